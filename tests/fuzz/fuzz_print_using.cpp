// Random pictures with random values of every type through the PRINT USING entry
// points. Beyond crashes and sanitizer reports it checks that each call returns a
// position inside the picture, appends no more than the picture and value explain, and
// lays a number out as its extended-precision twin does.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/frame/errors.h"
#include "runtime/strings/print_using.h"
#include "runtime/strings/string_store.h"

namespace {

enum Kind { single, double_, extended, int64, uint64, string, kind_count };

struct Value {
  Kind kind;
  float f = 0;
  double d = 0;
  long double e = 0;
  int64_t i = 0;
  uint64_t u = 0;
  std::string s = {};
};

template <typename T>
T from_bytes(FuzzedDataProvider& in, size_t size) {
  T v{};
  const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(size);
  if (!bytes.empty()) std::memcpy(&v, bytes.data(), bytes.size());
  return v;
}

Value consume_value(FuzzedDataProvider& in) {
  Value v{static_cast<Kind>(in.ConsumeIntegralInRange<int>(0, kind_count - 1))};
  switch (v.kind) {
    case single: v.f = from_bytes<float>(in, sizeof(float)); break;
    case double_: v.d = from_bytes<double>(in, sizeof(double)); break;
    case extended: v.e = from_bytes<long double>(in, 10); break;  // the x87 value bytes
    case int64: v.i = in.ConsumeIntegral<int64_t>(); break;
    case uint64: v.u = in.ConsumeIntegral<uint64_t>(); break;
    default: v.s = in.ConsumeRandomLengthString(64); break;
  }
  return v;
}

// The widest text a value's digits can need beyond the picture's own positions: all
// integer digits with commas, and an exponent of up to four digits.
size_t value_width(const Value& v) {
  switch (v.kind) {
    case single: return 39 * 4 / 3 + 8;
    case double_: return 309 * 4 / 3 + 8;
    case extended: return 4933 * 4 / 3 + 8;
    case int64:
    case uint64: return 20 * 4 / 3 + 8;
    default: return v.s.size();
  }
}

RtString* permanent(const std::string& text) {
  RtString* s = string_new(0, false);
  return string_assign(s, string_from_literal(text.data(), static_cast<int32_t>(text.size())));
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_print_using: %s\n", what);
    std::abort();
  }
}

// The same value in extended precision, where its digits are the same: the extended
// entry point reaches them by another road (fixed notation, or the exponent notation of
// values below 1), so the two layouts must agree but for the exponent letter. Doubles
// of 1E255 and more have more exact digits than the 256 taken from a double.
bool extended_twin(const Value& v, long double& twin, char& letter) {
  switch (v.kind) {
    case single: twin = v.f; letter = 'E'; return std::isfinite(v.f);
    case double_: twin = v.d; letter = 'D'; return std::isfinite(v.d) && std::fabs(v.d) < 1e255;
    case int64: twin = static_cast<long double>(v.i); letter = 'E'; return true;
    case uint64: twin = static_cast<long double>(v.u); letter = 'E'; return true;
    default: return false;
  }
}

void check_twin(RtString* picture, int32_t start, const Value& v, const std::string& text,
                int32_t returned) {
  long double twin = 0;
  char letter = 0;
  if (!extended_twin(v, twin, letter)) return;
  RtString* output = string_new(0, false);
  const int32_t next = using_float(picture, twin, start, output);
  check(pending_error.load() == 0, "extended twin raised an error");
  check(next == returned, "extended twin returned another position");
  const std::string got(reinterpret_cast<const char*>(output->data),
                        static_cast<size_t>(output->len));
  bool same = got.size() == text.size();
  for (size_t k = 0; same && k < text.size(); ++k) {
    same = got[k] == text[k] || (text[k] == letter && got[k] == 'F');
  }
  if (!same) std::fprintf(stderr, "[%s] vs extended [%s]\n", text.c_str(), got.c_str());
  check(same, "extended twin laid out differently");
  string_free(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    string_store_init();
    return true;
  }();
  (void)ready;

  FuzzedDataProvider in(data, size);
  const std::string picture_text = in.ConsumeRandomLengthString(200);
  // Now and then a start position the previous call did not return.
  const bool wild_start = in.ConsumeIntegralInRange<int>(0, 15) == 0;
  int32_t position = wild_start ? in.ConsumeIntegral<int32_t>() : 0;
  std::vector<Value> values;
  const int count = in.ConsumeIntegralInRange<int>(1, 4);
  for (int k = 0; k < count; ++k) values.push_back(consume_value(in));

  const uint32_t mark = string_tmp_mark();
  RtString* output = string_new(0, false);
  RtString* picture = permanent(picture_text);
  const size_t n = picture_text.size();
  for (const Value& v : values) {
    if (error_is_pending()) break;
    const size_t before = static_cast<size_t>(output->len);
    const int32_t start = position;
    switch (v.kind) {
      case single: position = using_single(picture, v.f, position, output); break;
      case double_: position = using_double(picture, v.d, position, output); break;
      case extended: position = using_float(picture, v.e, position, output); break;
      case int64: position = using_int64(picture, v.i, position, output); break;
      case uint64: position = using_uint64(picture, v.u, position, output); break;
      default: {
        RtString* s = permanent(v.s);
        position = using_string(picture, position, output, s);
        string_free(s);
      }
    }
    check(position >= 0 && (position == 0 || static_cast<size_t>(position) < n),
          "next position outside the picture");
    // Literals pass at most twice (a wild start re-reads the picture's head), each field
    // once, and the value adds at most its own width and a few marks.
    check(static_cast<size_t>(output->len) - before <= 3 * n + value_width(v) + 16,
          "appended text longer than the picture and value explain");
    const uint32_t error = pending_error.load();
    check(error == 0 || error == 5 || error == 13, "unexpected error number");
    if (error == 0) {
      // A copy: the twin's output may make the store move the bytes of this one.
      const std::string appended(reinterpret_cast<const char*>(output->data) + before,
                                 static_cast<size_t>(output->len) - before);
      check_twin(picture, start, v, appended, position);
    }
  }
  string_free(picture);
  string_free(output);
  string_release_tmps(mark, 0);
  pending_error = 0;
  return 0;
}
