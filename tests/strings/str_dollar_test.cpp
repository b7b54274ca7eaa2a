/*
 * Checks the text STR$ gives for integers of every width and for single and double values. The
 * checks go through str_text, which returns bytes and a length, while str_dollar wraps the same
 * text as a temporary string. Non-negative values start with a space and negatives with '-', and a
 * zero before the point is dropped. Singles keep up to 7 significant digits and doubles up to 16
 * before switching to an exponent written with E or D. Infinities read INF and NaN reads " NAN"
 * whatever its sign.
 */
#include "runtime/strings/str_dollar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/strings/string_store.h"

namespace {

// Builds a std::string from exactly len bytes of the returned text.
std::string text(const StrText& t) { return std::string(t.bytes, static_cast<size_t>(t.len)); }

// Every width shares one form, and each signed minimum keeps all its digits, as
// -9223372036854775808 shows.
TEST(StrDollar, Integers) {
  struct Case {
    StrText got;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {str_text(int32_t{640}), " 640"},
      {str_text(int32_t{-5}), "-5"},
      {str_text(int32_t{0}), " 0"},
      {str_text(int8_t{-128}), "-128"},
      {str_text(int8_t{127}), " 127"},
      {str_text(int16_t{-32768}), "-32768"},
      {str_text(int16_t{32767}), " 32767"},
      {str_text(std::numeric_limits<int32_t>::max()), " 2147483647"},
      {str_text(int64_t{0}), " 0"},
      {str_text(uint8_t{0}), " 0"},
      {str_text(uint64_t{0}), " 0"},
      {str_text(std::numeric_limits<int32_t>::min()), "-2147483648"},
      {str_text(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {str_text(std::numeric_limits<int64_t>::max()), " 9223372036854775807"},
      {str_text(uint8_t{255}), " 255"},
      {str_text(uint16_t{0}), " 0"},
      {str_text(std::numeric_limits<uint32_t>::max()), " 4294967295"},
      {str_text(std::numeric_limits<uint64_t>::max()), " 18446744073709551615"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.got), c.expected);
}

// 1234567 fits the 7 digits and prints fixed, while 12345678 needs 8 and becomes 1.234568E+07.
// -0.0 prints " 0" with no sign.
TEST(StrDollar, Single) {
  struct Case {
    float value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {0.00000001f, " 1E-08"},
      {0.0000001f, " .0000001"},
      {0.000000123f, " 1.23E-07"},
      {0.00000015f, " 1.5E-07"},   // two digits at 1E-07 are one too many for fixed
      {9999999.0f, " 9999999"},
      {16777216.0f, " 1.677722E+07"},
      {0.9999999f, " .9999999"},
      {0.99999999f, " 1"},  // rounds to 1 in single precision itself
      {1.17549435e-38f, " 1.175494E-38"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {100.0f, " 100"},
      {1000000.0f, " 1000000"},
      {10000000.0f, " 1E+07"},
      {0.1f, " .1"},
      {123.456f, " 123.456"},
      {-2.5f, "-2.5"},
      {3.4028235e38f, " 3.402823E+38"},
      {1.0e-45f, " 1.401298E-45"},
      {INFINITY, " INF"},
      {-INFINITY, "-INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(text(str_text(c.value)), c.expected);
  }
}

// 1e15 still prints fixed with 16 digits, while 1e16 switches to D+16. 4.35 * 100 is held as
// 434.9999999999999, whose 16th digit is 9, so 15 digits rounded give 435.
TEST(StrDollar, Double) {
  struct Case {
    double value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0.1, " .1"},
      {0.1 + 0.2, " .3"},
      {1.0 / 3.0, " .3333333333333333"},
      {2.0 / 3.0, " .6666666666666666"},
      {0.9999999999999999, " 1"},
      {1e15, " 1000000000000000"},
      {1e16, " 1D+16"},
      {123456789012345678.0, " 1.234567890123457D+17"},
      {1e-16, " .0000000000000001"},
      {1e-17, " 1D-17"},
      {1e100, " 1D+100"},
      {-1.5e-300, "-1.5D-300"},
      {-2.5, "-2.5"},
      {-0.0, " 0"},
      // A 16th digit of 9 falls back to 15 digits, rounded, so carries reach the front.
      {0.7 + 0.1, " .8"},                      // 7.999999999999999E-01
      {999999999999999.9, " 1000000000000000"},  // 9.999999999999999E+14
      {4.35 * 100, " 435"},                      // 4.349999999999999E+02
      {1.2345678901234589, " 1.23456789012346"},  // 1.234567890123459E+00
      {1.7976931348623157e308, " 1.797693134862316D+308"},
      {2.2250738585072014e-308, " 2.225073858507201D-308"},
      {4.9406564584124654e-324, " 4.940656458412465D-324"},
      {INFINITY, " INF"},
      {-INFINITY, "-INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(text(str_text(c.value)), c.expected);
  }
}

// NaN has no sign worth showing: whatever its sign bit, it reads " NAN".
TEST(StrDollar, NanHasNoSign) {
  EXPECT_EQ(text(str_text(std::numeric_limits<float>::quiet_NaN())), " NAN");
  EXPECT_EQ(text(str_text(-std::numeric_limits<float>::quiet_NaN())), " NAN");
  EXPECT_EQ(text(str_text(std::numeric_limits<double>::quiet_NaN())), " NAN");
  EXPECT_EQ(text(str_text(-std::numeric_limits<double>::quiet_NaN())), " NAN");
  const double inf = std::numeric_limits<double>::infinity();
  // inf - inf produces a NaN by arithmetic rather than from a constant, and it reads the same.
  EXPECT_EQ(text(str_text(inf - inf)), " NAN");
}

// The result is flagged as a temporary and raises the mark; releasing back to the earlier mark
// brings string_tmp_mark back to exactly that value.
TEST(StrDollar, ReturnsATemporaryThatTheStatementEndReleases) {
  string_store_init();
  const uint32_t mark = string_tmp_mark();
  RtString* s = str_dollar(0.5f);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s->data), static_cast<size_t>(s->len)), " .5");
  EXPECT_EQ(s->tmp, 1);
  EXPECT_GT(string_tmp_mark(), mark);
  string_release_tmps(mark, 0);
  EXPECT_EQ(string_tmp_mark(), mark);
}

}  // namespace
