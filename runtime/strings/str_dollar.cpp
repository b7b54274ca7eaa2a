#include "runtime/strings/str_dollar.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

StrText signed_text(int64_t value) {
  StrText t{};
  t.len = std::snprintf(t.bytes, sizeof t.bytes, "% " PRId64, value);
  return t;
}

// Unsigned values always get the leading space: they can never be negative.
StrText unsigned_text(uint64_t value) {
  StrText t{};
  t.len = std::snprintf(t.bytes, sizeof t.bytes, " %" PRIu64, value);
  return t;
}

void put(StrText& t, char c) { t.bytes[t.len++] = c; }

// The rules a precision follows: how many significant digits, where fixed notation
// stops, and which exponent letter the exponent notation uses.
struct RealRules {
  int digits;
  int max_fixed_exponent;
  int min_fixed_gap;  // smallest exponent - significant digits still printed fixed
  char letter;
};

StrText real_text(double value, const RealRules& rules) {
  StrText t{};
  const char sign = std::signbit(value) ? '-' : ' ';
  if (std::isnan(value)) {
    // The sign bit of a NaN says nothing (the processor's default NaN, as from
    // INF - INF, has it set), so it is not shown.
    for (const char* p = " NAN"; *p; ++p) put(t, *p);
    return t;
  }
  if (std::isinf(value)) {
    put(t, sign);
    for (const char* p = "INF"; *p; ++p) put(t, *p);
    return t;
  }

  // "% .NE": sign, one digit, the point, N digits, E, the exponent's sign and digits.
  char text[48];
  std::snprintf(text, sizeof text, "% .*E", rules.digits - 1, value);
  char mantissa[17];
  mantissa[0] = text[1];
  std::memcpy(mantissa + 1, text + 3, rules.digits - 1);
  int exponent = std::atoi(std::strchr(text, 'E') + 1);

  // A 16th digit of 9 is where binary noise shows (0.1 + 0.2 and the like); the double
  // form then keeps 15 digits, rounded, and a 0 in the 16th place.
  if (rules.digits == 16 && mantissa[15] == '9') {
    std::snprintf(text, sizeof text, "% .14E", value);
    mantissa[0] = text[1];
    std::memcpy(mantissa + 1, text + 3, 14);
    mantissa[15] = '0';
    exponent = std::atoi(std::strchr(text, 'E') + 1);
  }

  int significant = rules.digits;
  while (significant > 0 && mantissa[significant - 1] == '0') --significant;
  if (significant == 0) {
    put(t, ' ');
    put(t, '0');
    return t;
  }

  put(t, sign);
  if (exponent <= rules.max_fixed_exponent && exponent - significant >= rules.min_fixed_gap) {
    if (exponent >= 0) {
      for (int i = 0; i <= exponent; ++i) put(t, i < significant ? mantissa[i] : '0');
      if (significant > exponent + 1) {
        put(t, '.');
        for (int i = exponent + 1; i < significant; ++i) put(t, mantissa[i]);
      }
    } else {
      // Below 1 the zero before the point is left out: " .5", "-.5".
      put(t, '.');
      for (int i = 1; i < -exponent; ++i) put(t, '0');
      for (int i = 0; i < significant; ++i) put(t, mantissa[i]);
    }
    return t;
  }

  put(t, mantissa[0]);
  if (significant > 1) {
    put(t, '.');
    for (int i = 1; i < significant; ++i) put(t, mantissa[i]);
  }
  put(t, rules.letter);
  put(t, exponent < 0 ? '-' : '+');
  const int magnitude = std::abs(exponent);
  if (magnitude >= 100) put(t, static_cast<char>('0' + magnitude / 100));
  put(t, static_cast<char>('0' + magnitude / 10 % 10));
  put(t, static_cast<char>('0' + magnitude % 10));
  return t;
}

constexpr RealRules single_rules{7, 6, -8, 'E'};
constexpr RealRules double_rules{16, 15, -17, 'D'};

RtString* to_string(const StrText& t) {
  RtString* s = string_new(t.len, true);
  std::memcpy(s->data, t.bytes, static_cast<size_t>(t.len));
  return s;
}

}  // namespace

StrText str_text(int8_t value) { return signed_text(value); }
StrText str_text(int16_t value) { return signed_text(value); }
StrText str_text(int32_t value) { return signed_text(value); }
StrText str_text(int64_t value) { return signed_text(value); }
StrText str_text(uint8_t value) { return unsigned_text(value); }
StrText str_text(uint16_t value) { return unsigned_text(value); }
StrText str_text(uint32_t value) { return unsigned_text(value); }
StrText str_text(uint64_t value) { return unsigned_text(value); }
StrText str_text(float value) { return real_text(static_cast<double>(value), single_rules); }
StrText str_text(double value) { return real_text(value, double_rules); }

RtString* str_dollar(int8_t value) { return to_string(str_text(value)); }
RtString* str_dollar(int16_t value) { return to_string(str_text(value)); }
RtString* str_dollar(int32_t value) { return to_string(str_text(value)); }
RtString* str_dollar(int64_t value) { return to_string(str_text(value)); }
RtString* str_dollar(uint8_t value) { return to_string(str_text(value)); }
RtString* str_dollar(uint16_t value) { return to_string(str_text(value)); }
RtString* str_dollar(uint32_t value) { return to_string(str_text(value)); }
RtString* str_dollar(uint64_t value) { return to_string(str_text(value)); }
RtString* str_dollar(float value) { return to_string(str_text(value)); }
RtString* str_dollar(double value) { return to_string(str_text(value)); }
