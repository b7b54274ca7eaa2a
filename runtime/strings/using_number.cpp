// The PRINT USING entry points: each reduces its value to a UsingNumber and hands it to
// the picture interpreter.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/frame/errors.h"
#include "runtime/strings/print_using.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The formatted text and the digits taken from it, one set per runtime. Sized to the
// text: an extended value in fixed notation runs to thousands of digits.
struct NumberState {
  std::vector<char> text;
  std::vector<char> digits;
  UsingNumber number{};
};

NumberState& state() {
  static NumberState s;
  return s;
}

// Formats into the buffer as it is, and only when the text does not fit a second time
// into one grown to its length: the exact digits of a large value cost thousands of
// multiplications each time. The buffer keeps its largest size.
template <typename... Args>
const char* format(const char* pattern, Args... args) {
  std::vector<char>& text = state().text;
  if (text.size() < 64) text.resize(64);
  const int length = std::snprintf(text.data(), text.size(), pattern, args...);
  if (length < 0) return nullptr;
  if (static_cast<size_t>(length) >= text.size()) {
    text.resize(static_cast<size_t>(length) + 1);
    std::snprintf(text.data(), text.size(), pattern, args...);
  }
  return text.data();
}

// Takes a run of digits into the digit buffer; returns where the run ends.
const char* take_digits(const char* p, std::vector<char>& digits) {
  while (is_digit(*p)) digits.push_back(*p++);
  return p;
}

// Reads "S D.DDD", with an exponent "E[+-]DDD" when `scientific`, into the number.
// The exponent is the one of the last digit. False when the text has another shape,
// as for an infinity or a NaN.
bool read_number(const char* text, bool scientific) {
  NumberState& s = state();
  if (!text || (*text != ' ' && *text != '-' && *text != '+')) return false;
  s.number.negative = *text == '-';
  const char* p = text + 1;
  s.digits.clear();
  const char* q = take_digits(p, s.digits);
  if (q == p || *q != '.') return false;
  p = q + 1;
  q = take_digits(p, s.digits);
  const auto decimals = static_cast<int32_t>(q - p);
  int32_t exponent = 0;
  if (scientific) {
    if (*q != 'E' && *q != 'e') return false;
    ++q;
    const bool negative_exponent = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    if (!is_digit(*q)) return false;
    for (; is_digit(*q); ++q) {
      exponent = exponent * 10 + (*q - '0');
      if (exponent > 100000) return false;
    }
    if (negative_exponent) exponent = -exponent;
  }
  if (*q != '\0') return false;
  s.number.digits = s.digits.data();
  s.number.count = static_cast<int32_t>(s.digits.size());
  s.number.exponent = exponent - decimals;
  return true;
}

// An integer's digits are its text after the sign character.
void read_integer(const char* text) {
  NumberState& s = state();
  s.number.negative = *text == '-';
  if (*text == '-' || *text == ' ') ++text;
  s.digits.clear();
  take_digits(text, s.digits);
  s.number.digits = s.digits.data();
  s.number.count = static_cast<int32_t>(s.digits.size());
  s.number.exponent = 0;
}

int32_t place_real(RtString* picture, const char* text, bool scientific, char letter,
                   int32_t start, RtString* output) {
  if (!read_number(text, scientific)) {
    raise_error(5);
    return 0;
  }
  return using_format(picture, start, output, &state().number, letter, nullptr);
}

}  // namespace

int32_t using_single(RtString* picture, float value, int32_t start, RtString* output) {
  if (error_is_pending()) return 0;
  return place_real(picture, format("% .255E", static_cast<double>(value)), true, 'E', start,
                    output);
}

int32_t using_double(RtString* picture, double value, int32_t start, RtString* output) {
  if (error_is_pending()) return 0;
  return place_real(picture, format("% .255E", value), true, 'D', start, output);
}

// Extended values are taken in fixed notation, all integer digits and 255 decimals,
// except between -1 and 1: there the fixed text would start with zeros and keep fewer
// significant digits the smaller the value (none at all below 1E-255), so those values
// take the 256 significant digits of exponent notation, as single and double do.
int32_t using_float(RtString* picture, long double value, int32_t start, RtString* output) {
  if (error_is_pending()) return 0;
  const bool below_one = value != 0 && std::fabs(value) < 1;
  return place_real(picture, format(below_one ? "% .255Le" : "% .255Lf", value), below_one,
                    'F', start, output);
}

int32_t using_int64(RtString* picture, int64_t value, int32_t start, RtString* output) {
  if (error_is_pending()) return 0;
  read_integer(format("% " PRId64, value));
  return using_format(picture, start, output, &state().number, 'E', nullptr);
}

int32_t using_uint64(RtString* picture, uint64_t value, int32_t start, RtString* output) {
  if (error_is_pending()) return 0;
  read_integer(format("%" PRIu64, value));
  return using_format(picture, start, output, &state().number, 'E', nullptr);
}

int32_t using_string(RtString* picture, int32_t start, RtString* output, RtString* value) {
  return using_format(picture, start, output, nullptr, 0, value);
}
