#include "runtime/strings/str_dollar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/strings/string_store.h"

namespace {

std::string text(const StrText& t) { return std::string(t.bytes, static_cast<size_t>(t.len)); }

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

TEST(StrDollar, Double) {
  struct Case {
    double value;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0.1, " .1"},
      {0.1 + 0.2, " .3"},
      {1.0 / 3.0, " .3333333333333333"},
      {2.0 / 3.0, " .6666666666666666"},  // 16th digit 9 -> 15 digits, rounded, then 0
      {0.9999999999999999, " 1"},
      {1e15, " 1000000000000000"},
      {1e16, " 1D+16"},
      {123456789012345678.0, " 1.234567890123457D+17"},
      {1e-16, " .0000000000000001"},
      {1e-17, " 1D-17"},
      {1e100, " 1D+100"},
      {-1.5e-300, "-1.5D-300"},
      {-2.5, "-2.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(text(str_text(c.value)), c.expected);
  }
}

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
