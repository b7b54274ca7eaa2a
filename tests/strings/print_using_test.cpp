/*
 * Checks PRINT USING output by sending values of each kind through the using_* calls against one
 * picture string. The position each call returns is passed into the next call, and the test
 * compares the text built up in the output string and the error left pending. The fixture's
 * print_using runs one statement the way program code does. It marks the temporaries, stops
 * placing values once an error is pending, reads the text and the error, frees the picture and the
 * output, releases temporaries back to the mark and clears the error. place picks the using_*
 * function that matches a Value's kind, and expect_cases runs a table of pictures and values that
 * must raise no error.
 */
#include "runtime/strings/print_using.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "runtime/frame/errors.h"
#include "runtime/strings/string_store.h"

namespace {

// Selects which using_* entry place calls; double_ carries an underscore only because double is a
// keyword.
enum class Kind { single, double_, extended, int64, uint64, string };

// place reads only the member that matches kind; single, double and extended values all travel in
// the long double real and are narrowed back to their own type in place.
struct Value {
  Kind kind;
  long double real = 0;
  int64_t i = 0;
  uint64_t u = 0;
  std::string s = {};
};

// Each builder sets kind and the one member place will read; a float or double converts exactly
// into long double, so S and D lose nothing on the way through real.
Value S(float v) { return {.kind = Kind::single, .real = v}; }
Value D(double v) { return {.kind = Kind::double_, .real = v}; }
Value F(long double v) { return {.kind = Kind::extended, .real = v}; }
Value I(int64_t v) { return {.kind = Kind::int64, .i = v}; }
Value U(uint64_t v) { return {.kind = Kind::uint64, .u = v}; }
Value T(std::string v) { return {.kind = Kind::string, .s = std::move(v)}; }

// The output text at the end of a statement, and the error that was pending when it ended.
struct Printed {
  std::string text;
  uint32_t error;
};

// Copies exactly len bytes, so zero bytes inside a string survive the comparison.
std::string text_of(const RtString* s) {
  return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->len));
}

// Builds a non-temporary string (second argument false) holding the text, so releasing the
// statement's temporaries does not take it and the caller frees it with string_free.
RtString* permanent(const std::string& text) {
  RtString* s = string_new(0, false);
  return string_assign(s, string_from_literal(text.data(), static_cast<int32_t>(text.size())));
}

// Returns the picture index where the next field starts, or 0 once the picture's end is reached;
// using_string takes the start and output before the string, unlike the numeric entries.
int32_t place(RtString* picture, const Value& v, int32_t start, RtString* output) {
  switch (v.kind) {
    case Kind::single: return using_single(picture, static_cast<float>(v.real), start, output);
    case Kind::double_: return using_double(picture, static_cast<double>(v.real), start, output);
    case Kind::extended: return using_float(picture, v.real, start, output);
    case Kind::int64: return using_int64(picture, v.i, start, output);
    case Kind::uint64: return using_uint64(picture, v.u, start, output);
    case Kind::string: {
      RtString* s = permanent(v.s);
      const int32_t next = using_string(picture, start, output, s);
      string_free(s);
      return next;
    }
  }
  // Reached only if kind holds a value outside the enum.
  return 0;
}

struct Case {
  const char* picture;
  std::vector<Value> values;
  const char* expected;
};

class PrintUsing : public ::testing::Test {
 protected:
  // pending_error is global and is read with load(), so each test resets it here together with the
  // store so that no state leaks from the test before.
  void SetUp() override {
    string_store_init();
    pending_error = 0;
  }

  // One PRINT USING statement as program code runs it; the error is taken and cleared.
  Printed print_using(const std::string& picture_text, const std::vector<Value>& values) {
    // Taken before anything is created so that string_release_tmps(mark, 0) drops every temporary
    // the using_* calls made.
    const uint32_t mark = string_tmp_mark();
    RtString* output = string_new(0, false);
    RtString* picture = permanent(picture_text);
    int32_t position = 0;
    for (const Value& v : values) {
      // Checked before each value so nothing after an error is placed: "# " with 1, NaN, 3 stops
      // at "1 " in the Errors table.
      if (error_is_pending()) break;
      position = place(picture, v, position, output);
    }
    // Text and error are read before the strings are freed and the error is cleared.
    Printed printed{text_of(output), pending_error.load()};
    string_free(picture);
    string_free(output);
    string_release_tmps(mark, 0);
    pending_error = 0;
    return printed;
  }

  // The trace names the picture in every failure message of the table.
  void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("picture [") + c.picture + "]");
      const Printed p = print_using(c.picture, c.values);
      EXPECT_EQ(p.text, c.expected);
      EXPECT_EQ(p.error, 0u);
    }
  }
};


// The picture holds two fields joined by the literal ':'. The leading space is a literal before "
// ###", so 10 prints as "  10". Rounding 59.99951 to three places gives 60.000 inside the seconds
// field and never carries into the minutes.
TEST_F(PrintUsing, GameCountdownPicture) {
  const char* game = " ###:##.###";
  expect_cases({
      {game, {S(10), S(0)}, "  10: 0.000"},
      {game, {S(9), S(59.5f)}, "   9:59.500"},
      {game, {S(10), S(-0.5f)}, "  10:-0.500"},
      // Rounding reaches into the integer part of the seconds only.
      {game, {S(10), S(59.99951f)}, "  10:60.000"},
  });
}

// Picture " ###:##.###" has the literal space at 0, the first field at 1 to 3, ':' at 4 and the
// second field from 5. The first call prints its field and the ':' and returns 5; the second
// starts there, reaches the end and returns 0.
TEST_F(PrintUsing, ReturnsWhereTheNextFieldStartsThenZero) {
  RtString* output = permanent("");
  RtString* picture = permanent(" ###:##.###");
  EXPECT_EQ(using_single(picture, 10, 0, output), 5);
  EXPECT_EQ(text_of(output), "  10:");
  EXPECT_EQ(using_single(picture, 0, 5, output), 0);
  EXPECT_EQ(text_of(output), "  10: 0.000");
  EXPECT_EQ(pending_error.load(), 0u);
}

// A value too wide for its field is printed in full after '%', as 123.456 in "##.##" gives
// "%123.46". "$$" floats the dollar sign before the digits, "**" fills leading blanks with '*',
// and a commas field only inserts commas between digits that are present.
TEST_F(PrintUsing, NumericFieldKinds) {
  expect_cases({
      {"##.##", {S(123.456f)}, "%123.46"},
      {"#,###", {S(1234)}, "1,234"},
      {"##,###", {S(12)}, "    12"},
      {"#,###.##", {S(1234567)}, "%1,234,567.00"},
      {"$$###", {S(12)}, "  $12"},
      {"**$##", {S(12)}, "**$12"},
      {"**####", {S(12)}, "****12"},
      {"**####", {S(-12)}, "***-12"},
      {"$$#,###.##", {D(-1234.5)}, "-$1,234.50"},
      {"+##", {S(5)}, "+ 5"},
      {"+##", {S(-5)}, "- 5"},
      {"##+", {S(5)}, " 5+"},
      {"##+", {S(-5)}, " 5-"},
      {"##-", {S(-5)}, " 5-"},
      {"##-", {S(5)}, " 5 "},
      {"#", {S(-5)}, "%-5"},
      {"###.##", {S(-1.5f)}, " -1.50"},
      {".###", {S(0)}, ".000"},
      {"##.##", {S(0.5f)}, " 0.50"},
      {"#.##", {S(0.125f)}, "0.13"},
      {"#.#", {S(0.05f)}, "0.1"},
      {"#", {S(0.4f)}, "0"},
      {"#", {S(0.5f)}, "1"},
      {"##", {S(2.5f)}, " 3"},
      {"##", {S(3.5f)}, " 4"},
      {"#.##", {S(9.996f)}, "%10.00"},
  });
}

// Four carets give a two-digit exponent and five give three. With "#.##^^^^" the one integer
// position holds the sign or a 0, so 9.995 becomes .9995E+01, rounds to 1.00 and renormalises to
// 0.10E+02.
TEST_F(PrintUsing, ExponentFields) {
  expect_cases({
      {"##.##^^^^", {S(123.45f)}, " 1.23E+02"},
      {"#.##^^^^", {S(9.995f)}, "0.10E+02"},
      {"#.##^^^^", {S(-0.5f)}, "-.50E+00"},
      {"#.##^^^^", {S(0)}, "0.00E+00"},
      {"+#.##^^^^", {S(123.45f)}, "+1.23E+02"},
      {"#.##^^^^-", {S(-123.45f)}, "1.23E+02-"},
      {"##^^^^^", {S(5)}, " 5E+000"},
      {".##^^^^", {S(5)}, "0.5E+01"},
      {".#^^^^", {S(5)}, " 5E+00"},
      {".#^^^^", {S(-5)}, "-5E+00"},
      {"#^^^^", {S(-5)}, "%-5E+00"},
      {"##.##^^^^^", {D(1e-100)}, " 1.00D-100"},
      // An exponent that needs more digits than the field has widens it.
      {"#.##^^^^", {D(1e100)}, "%0.10D+101"},
  });
}

// The exponent letter follows the kind: E for single and both integer kinds, D for double, F for
// extended. Integers with a decimal part print zeros after the point.
TEST_F(PrintUsing, EveryTypeTakesTheSameLayout) {
  expect_cases({
      {"#.##^^^^", {S(12.5f)}, "0.13E+02"},
      {"#.##^^^^", {D(12.5)}, "0.13D+02"},
      {"#.##^^^^", {F(12.5L)}, "0.13F+02"},
      {"#.##^^^^", {I(12)}, "0.12E+02"},
      {"#.##^^^^", {U(12)}, "0.12E+02"},
      {"###.#", {I(-12)}, "-12.0"},
      {"#", {I(std::numeric_limits<int64_t>::min())}, "%-9223372036854775808"},
      {"#,###", {U(std::numeric_limits<uint64_t>::max())}, "%18,446,744,073,709,551,615"},
      {"#.##", {F(1234.005L)}, "%1234.01"},
  });
}

// Rounding looks at the exact decimal expansion of the value the program holds.
TEST_F(PrintUsing, RoundsHalfUpOnTheExactDigits) {
  // 2.675 as a double lies just below 2.675, so half up on its exact digits gives 2.67. 0.15f lies
  // just above 0.15 and gives 0.2.
  expect_cases({
      {"#.##", {D(2.675)}, "2.67"},  // 2.67499999999999982236431605997495353221893310546875
      {"#.#", {S(0.15f)}, "0.2"},    // 0.1500000059604644775390625
      {"#.#", {D(0.15)}, "0.1"},     // 0.1499999999999999944488848768742172978818416595458984375
      {"+#.#", {S(-0.25f)}, "-0.3"},  // half up on the magnitude
      {"#.#", {S(-0.25f)}, "-.3"},    // the sign takes the only integer position
      {"#.####################", {D(0.1)}, "0.10000000000000000555"},
  });
}

// Rounding that carries into a new leading digit: a fixed field widens with '%', an
// exponent field keeps its digit positions and takes the new exponent, and an overflow
// of the first pass does not outlive the rounded one.
TEST_F(PrintUsing, RoundingCarriesIntoANewDigit) {
  // "##" with 99.5 rounds to 100, which needs three positions and so prints "%100". In "##.##^^^^"
  // 9.9999 rounds to 10.00 and is renormalised to 1.00D+01.
  expect_cases({
      {"##", {S(99.5f)}, "%100"},
      {"##", {S(-9.5f)}, "%-10"},
      {"#", {S(-0.5f)}, "%-1"},
      {".#", {S(0.96f)}, "%1.0"},
      {"#,###", {S(9999.5f)}, "%10,000"},
      {"##", {S(0.5f)}, " 1"},
      // The first digit of the value lies beyond the printed places.
      {"#.##", {D(0.0096)}, "0.01"},
      {"#.##", {D(0.0046)}, "0.00"},
      {"#.##", {D(0.0006)}, "0.00"},
      {"##.##^^^^", {D(9.9999)}, " 1.00D+01"},
      {"###.##^^^^", {D(999.999)}, " 10.00D+02"},
      {".##^^^^", {D(0.9999)}, "0.1D+01"},
      {"#.##^^^^", {D(9.9999e98)}, "%0.10D+100"},  // the carry needs a third exponent digit
      {"#.##^^^^", {D(9.9999e-101)}, "0.10D-99"},  // and here it no longer needs one
      {"##^^^^", {U(std::numeric_limits<uint64_t>::max())}, " 2E+19"},
  });
}

// With "#", FLT_MAX prints every integer digit after '%'. The denormals show the exponent reaching
// past the normal range, where 4.9e-324 needs a third exponent digit and so widens.
TEST_F(PrintUsing, LargestAndSmallestValues) {
  expect_cases({
      {"#", {S(FLT_MAX)}, "%340282346638528859811704183484516925440"},
      {"#.##^^^^", {S(FLT_MAX)}, "0.34E+39"},
      {"#.##^^^^", {S(1e-45f)}, "0.14E-44"},  // the smallest denormal
      {"##.##^^^^^", {D(DBL_MAX)}, " 1.80D+308"},
      {"#.##^^^^", {D(4.9e-324)}, "%0.49D-323"},
      {"#.#", {D(4.9e-324)}, "0.0"},
      {"#", {I(std::numeric_limits<int64_t>::max())}, "%9223372036854775807"},
      {"#.##^^^^", {I(std::numeric_limits<int64_t>::min())}, "-.92E+19"},
      {"#.##^^^^^", {F(3.6e-4951L)}, "%0.36F-4950"},  // the smallest extended denormal
  });
}

// The sign comes from the formatted text, so a negative zero and a negative value that
// rounds to zero both keep their minus.
TEST_F(PrintUsing, NegativeZero) {
  // -0.004 rounds to .00 in "#.##" but still prints its minus in the one integer position. With
  // "#" and -0.4 the sign alone fills the field.
  expect_cases({
      {"#.##", {S(-0.0f)}, "-.00"},
      {"##.##", {D(-0.0)}, "-0.00"},
      {"+#.##", {S(-0.0f)}, "-0.00"},
      {"#.##-", {S(-0.0f)}, "0.00-"},
      {"#.##^^^^", {S(-0.0f)}, "-.00E+00"},
      {"#.##^^^^", {F(-0.0L)}, "-.00F+00"},
      {"#.##", {S(-0.004f)}, "-.00"},
      {"#", {S(-0.4f)}, "-"},
  });
}

// Extended values between -1 and 1 must print as single and double values do: no
// digit may be lost or gained when a leading zero has no integer position to go to.
TEST_F(PrintUsing, ExtendedValuesBelowOne) {
  // 0.015L is stored just below 0.015 and rounds down to .01, while 0.025L is stored just above
  // and rounds up to .03; 0.995L carries into a new digit and widens with '%'.
  expect_cases({
      {".##", {F(0.5L)}, ".50"},
      {"#.##", {F(0.5L)}, "0.50"},
      {"##.##", {F(0.05L)}, " 0.05"},
      {".##", {F(0.015L)}, ".01"},  // 1.4999999999999999999695e-02
      {".##", {F(0.025L)}, ".03"},  // 2.5000000000000000000339e-02
      {".##", {F(0.995L)}, "%1.00"},
      {".##", {F(0)}, ".00"},
      {"#.##", {F(-0.5L)}, "-.50"},
      {"#.##^^^^", {F(0.5L)}, "0.50F+00"},
      {"#.##^^^^", {F(0.05L)}, "0.50F-01"},
      {"##.##^^^^", {F(0.05L)}, " 5.00F-02"},
      {".##^^^^", {F(-0.05L)}, "-.5F-01"},
      {"#.##^^^^", {F(0)}, "0.00F+00"},
      // Far below the 255 decimals of fixed notation, the digits are still there.
      {"##.##^^^^^", {F(1.5e-300L)}, " 1.50F-300"},
  });
}

// These values are binary fractions held exactly in both types, so the extended text must equal
// the single text once its E is turned into F.
TEST_F(PrintUsing, ExtendedAgreesWithSingleWhereBothAreExact) {
  const char* pictures[] = {".##", "#.##", "##.###", "#.##^^^^", ".###^^^^", "##^^^^", "+.#^^^^", "#"};
  const float values[] = {0.5f, 0.25f, 0.125f, 0.0625f, 0.75f, 0.0009765625f, 0.0f, -0.375f, 3.0f};
  for (const char* picture : pictures) {
    for (const float v : values) {
      SCOPED_TRACE(std::string(picture) + " " + std::to_string(v));
      std::string single = print_using(picture, {S(v)}).text;
      for (char& c : single) c = c == 'E' ? 'F' : c;
      EXPECT_EQ(print_using(picture, {F(v)}).text, single);
    }
  }
}

// Fixed notation of the largest extended values runs to thousands of digits.
TEST_F(PrintUsing, WidestExtendedValuesAreWidenedInFull) {
  // The ASSERT fixes the reference at 4933 integer digits, the fixed-notation length of LDBL_MAX
  // that snprintf prints here.
  const long double v = LDBL_MAX;
  char expected[6000];
  const int digits = std::snprintf(expected, sizeof expected, "%.0Lf", v);
  ASSERT_EQ(digits, 4933);

  const Printed plain = print_using("#", {F(v)});
  EXPECT_EQ(plain.text, std::string("%") + expected);

  const Printed grouped = print_using("#,###.#", {F(-v)});
  // '%' and '-' add 2, the digits add 4933, commas between groups of three add (4933 - 1) / 3 =
  // 1644, and ".0" adds 2.
  ASSERT_EQ(grouped.text.size(), 1u + 1 + 4933 + 4932 / 3 + 2);
  EXPECT_EQ(grouped.text.substr(0, 7), "%-1,189");
  EXPECT_EQ(grouped.text.substr(grouped.text.size() - 2), ".0");

  // The mantissa .12 needs exponent 4933, four digits where four carets leave room for two, so the
  // field widens with '%'.
  EXPECT_EQ(print_using("#.##^^^^", {F(v)}).text, "%0.12F+4933");
}

TEST_F(PrintUsing, StringFields) {
  expect_cases({
      {"&", {T("hello")}, "hello"},
      {"!", {T("hello")}, "h"},
      {"!", {T("")}, " "},
      {"\\  \\", {T("abcdef")}, "abcd"},
      {"\\  \\", {T("ab")}, "ab  "},
      {"\\\\", {T("abc")}, "ab"},
      {"[&]", {T("x")}, "[x]"},
  });
}

// '_' makes the next picture character a literal. In "# #" the value 2 reaches the picture's end,
// so 3 starts it again and is followed by the literal space, giving "1 23 ".
TEST_F(PrintUsing, LiteralsAndPictureReuse) {
  expect_cases({
      {"#", {I(1), I(2), I(3)}, "123"},
      {"(#)", {I(1), I(2)}, "(1)(2)"},
      {"ab&", {T("x"), T("y")}, "abxaby"},
      {"&-&", {T("a"), T("b")}, "a-b"},
      {"_##", {I(7)}, "#7"},
      {"#_", {I(7)}, "7_"},
      {"_&&", {T("x")}, "&x"},
      {"# #", {I(1), I(2), I(3)}, "1 23 "},
  });
}

// Fewer values than fields leave the rest of the picture unprinted; more values start
// the picture again, and literals after the last field are printed only when a value
// has reached them.
TEST_F(PrintUsing, ValuesAndFieldsOutOfStep) {
  // After each value, the literals up to the next field or the end are printed, so "#:#:#" with
  // one value stops at "1:".
  expect_cases({
      {"#:#:#", {I(1)}, "1:"},
      {"#:#:#", {I(1), I(2)}, "1:2:"},
      {"#:#:#", {I(1), I(2), I(3)}, "1:2:3"},
      {"#:#:#", {I(1), I(2), I(3), I(4), I(5)}, "1:2:34:5:"},
      {"<#>", {I(1), I(2), I(3)}, "<1><2><3>"},
      {"# items", {I(1), I(2)}, "1 items2 items"},
      {"& has # points.", {T("a"), I(3), T("b"), I(4)}, "a has 3 points.b has 4 points."},
      {"& has # points.", {T("a")}, "a has "},
  });
}

// In "ab#cd##ef" the second field starts at index 5. The first call returns 5, the second runs to
// the end and returns 0, and the third starts over and returns 5 again.
TEST_F(PrintUsing, ReturnsTheStartOfTheNextField) {
  struct PositionCase {
    const char* picture;
    std::vector<Value> values;
    std::vector<int32_t> returned;
  };
  const std::vector<PositionCase> cases = {
      {"ab#cd##ef", {I(1), I(2), I(3)}, {5, 0, 5}},
      {"#", {I(1), I(2)}, {0, 0}},
      {"&=#.#", {T("x"), S(1), T("y")}, {2, 0, 2}},
      {"_##", {I(1), I(2)}, {0, 0}},
      {"!\\ \\", {T("a"), T("b"), T("c")}, {1, 0, 1}},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(std::string("picture [") + c.picture + "]");
    RtString* output = permanent("");
    RtString* picture = permanent(c.picture);
    int32_t position = 0;
    std::vector<int32_t> returned;
    for (const Value& v : c.values) {
      position = place(picture, v, position, output);
      returned.push_back(position);
    }
    EXPECT_EQ(returned, c.returned);
    EXPECT_EQ(pending_error.load(), 0u);
    string_free(picture);
    string_free(output);
  }
}

// A picture with no field, or one whose only field is escaped or left unclosed, prints its
// literals and raises 5. A value whose kind does not suit its field raises 13 after the literals
// before it, as "x=" shows. Infinities and NaN raise 5 before any literal is printed.
TEST_F(PrintUsing, Errors) {
  struct ErrorCase {
    const char* picture;
    std::vector<Value> values;
    const char* expected;
    uint32_t error;
  };
  const std::vector<ErrorCase> cases = {
      {"abc", {S(1)}, "abc", 5},
      {"", {S(1)}, "", 5},
      {"_#", {I(1)}, "#", 5},
      {"\\ ", {T("a")}, "\\ ", 5},
      {"&", {S(1)}, "", 13},
      {"x=#", {T("s")}, "x=", 13},
      {"#:&", {S(1), S(2), S(3)}, "1:", 13},
      {"x=#", {S(INFINITY)}, "", 5},
      {"x=#", {D(NAN)}, "", 5},
      {"x=#", {F(-INFINITY)}, "", 5},
      {"# ", {I(1), D(NAN), I(3)}, "1 ", 5},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string("picture [") + c.picture + "]");
    const Printed p = print_using(c.picture, c.values);
    EXPECT_EQ(p.text, c.expected);
    EXPECT_EQ(p.error, c.error);
  }
}

// While error 9 is pending, every entry returns 0, writes nothing to the output and leaves the
// error as it was.
TEST_F(PrintUsing, DoesNothingWhileAnErrorIsPending) {
  RtString* output = permanent("");
  RtString* picture = permanent("#");
  RtString* text = permanent("t");
  raise_error(9);
  EXPECT_EQ(using_single(picture, 1, 0, output), 0);
  EXPECT_EQ(using_double(picture, 1, 0, output), 0);
  EXPECT_EQ(using_float(picture, 1, 0, output), 0);
  EXPECT_EQ(using_int64(picture, 1, 0, output), 0);
  EXPECT_EQ(using_uint64(picture, 1, 0, output), 0);
  EXPECT_EQ(using_string(picture, 0, output, text), 0);
  EXPECT_EQ(output->len, 0);
  EXPECT_EQ(pending_error.load(), 9u);
}

// A start position the previous call did not return must not hang or read outside.
TEST_F(PrintUsing, StartOutsideAFieldIsRefused) {
  RtString* picture = permanent("abc");
  // -1, the end index 3, 4 past the end, and 1 inside a literal are all refused with error 5 and a
  // return of 0.
  for (const int32_t start : {-1, 3, 4, 1}) {
    SCOPED_TRACE(start);
    RtString* output = permanent("");
    EXPECT_EQ(using_int64(picture, 1, start, output), 0);
    EXPECT_EQ(pending_error.load(), 5u);
    pending_error = 0;
  }
}

}  // namespace
