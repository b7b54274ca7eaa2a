// STR$ of random values of every type: the text must be short, carry the right sign
// character, and read back as the value (exactly for integers, to 7 or 16 significant
// digits for single and double).
#include <fuzzer/FuzzedDataProvider.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/strings/str_dollar.h"
#include "runtime/strings/string_store.h"

namespace {

// The text goes out through %.* with its length, so the bytes of a StrText need not end in a zero
// byte.
void check(bool ok, const char* what, const StrText& t) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_str_dollar: %s: [%.*s]\n", what, t.len, t.bytes);
    std::abort();
  }
}

template <typename T>
void check_integer(T value, const char* pattern) {
  // The expected text comes from snprintf with the caller's pattern. For example, an int8_t of -5
  // gives "-5", and 5 gives " 5" through the "% " flag. The unsigned patterns put a literal space
  // before every value.
  const StrText t = str_text(value);
  // 32 bytes hold the longest case, the 20 characters of the most negative int64_t, with room for
  // the zero byte.
  char expected[32];
  std::snprintf(expected, sizeof expected, pattern, value);
  check(t.len == static_cast<int32_t>(std::strlen(expected)) &&
            std::memcmp(t.bytes, expected, static_cast<size_t>(t.len)) == 0,
        "integer text", t);
}

void check_real(double value, const StrText& t, double tolerance) {
  // Every text carries one sign character, so the shortest is two characters, as in " 0".
  check(t.len >= 2 && t.len <= 31, "length", t);
  check(t.bytes[0] == ' ' || t.bytes[0] == '-', "sign character", t);
  std::string text(t.bytes, static_cast<size_t>(t.len));
  if (std::isnan(value)) check(text == " NAN", "NaN", t);
  if (std::isinf(value)) check(text == (value < 0 ? "-INF" : " INF"), "infinity", t);
  if (!std::isfinite(value)) return;
  // The exponent letter D is turned into E because strtold reads only E as an exponent.
  for (char& c : text) c = c == 'D' ? 'E' : c;
  char* end = nullptr;
  // Read back in extended precision: 16 digits of the largest double exceed its range.
  const long double read = std::strtold(text.c_str(), &end);
  // The whole text must be read, so any trailing character that is not part of a number fails
  // here.
  check(*end == '\0', "unreadable text", t);
  // The tolerance is relative to the value. For a value of 0 the right side is 0, so the text must
  // read back as exactly zero.
  check(std::fabs(read - value) <= tolerance * std::fabs(static_cast<long double>(value)),
        "value read back", t);
  // Zero is left out so that either sign character passes for it, negative zero included.
  check(value == 0 || (t.bytes[0] == '-') == (value < 0), "sign", t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    string_store_init();
    return true;
  }();
  (void)ready;

  FuzzedDataProvider in(data, size);
  // Kinds 0 to 7 are the integer widths, 8 is single, and 9, the default case, is double.
  const int kind = in.ConsumeIntegralInRange<int>(0, 9);
  // One 64-bit draw feeds every kind: the casts below keep only its low bits, so the same input
  // covers each width.
  const uint64_t bits = in.ConsumeIntegral<uint64_t>();
  switch (kind) {
    case 0: check_integer(static_cast<int8_t>(bits), "% " PRId8); break;
    case 1: check_integer(static_cast<int16_t>(bits), "% " PRId16); break;
    case 2: check_integer(static_cast<int32_t>(bits), "% " PRId32); break;
    case 3: check_integer(static_cast<int64_t>(bits), "% " PRId64); break;
    case 4: check_integer(static_cast<uint8_t>(bits), " %" PRIu8); break;
    case 5: check_integer(static_cast<uint16_t>(bits), " %" PRIu16); break;
    case 6: check_integer(static_cast<uint32_t>(bits), " %" PRIu32); break;
    case 7: check_integer(bits, " %" PRIu64); break;
    case 8: {
      float f;
      // The float takes the low 32 bits by memcpy, so every bit pattern, NaNs and infinities
      // included, reaches check_real.
      const auto low = static_cast<uint32_t>(bits);
      std::memcpy(&f, &low, sizeof f);
      check_real(f, str_text(f), 6e-7);
      break;
    }
    default: {
      double d;
      std::memcpy(&d, &bits, sizeof d);
      check_real(d, str_text(d), 1e-14);
    }
  }

  // The string store path once in a while: a temporary with the same text.
  if (bits % 64 == 0) {
    // Every temporary made after the mark is released at the end of this block.
    const uint32_t mark = string_tmp_mark();
    // bits % 64 == 0 picks about one input in 64. Both calls get the same int32_t, so the
    // temporary's bytes must match the StrText's exactly.
    RtString* s = str_dollar(static_cast<int32_t>(bits));
    const StrText t = str_text(static_cast<int32_t>(bits));
    check(s->len == t.len && std::memcmp(s->data, t.bytes, static_cast<size_t>(t.len)) == 0,
          "temporary differs", t);
    string_release_tmps(mark, 0);
  }
  return 0;
}
