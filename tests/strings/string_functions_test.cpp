/*
 * Checks the string functions against the string store: results, pending errors, whether each
 * result is a temporary, and the store's layout through check_store. SliceTest runs every slicing
 * and case case with arguments of four origins. A variable is never changed and is handed back
 * only when the value is unchanged, and a heap temporary is reworked in place. A literal or cmem
 * temporary is copied into a new temporary, and its own temporary entry becomes a tombstone.
 * INSTR, ASC and the comparisons are checked on their own, and the comparisons return -1 for true
 * and 0 for false.
 */
#include "runtime/strings/string_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "runtime/frame/errors.h"
#include "runtime/strings/string_store.h"
#include "runtime/strings/string_store_internals.h"
#include "tests/strings/store_invariants.h"

namespace {

using store_test::check_store;
using store_test::text_of;

// The int32 extremes probe how counts and positions are clamped.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class StringFunctionsTest : public ::testing::Test {
 protected:
  // A fresh store per test starts the temporary list empty, so its mark is 1 at the start of each
  // test.
  void SetUp() override { string_store_init(); }
};

// Creates a heap string that is a temporary or a variable's string according to the flag, copying
// bytes only when there are any.
RtString* heap_copy(const std::string& text, bool temporary) {
  RtString* s = string_new(static_cast<int32_t>(text.size()), temporary);
  if (!text.empty()) std::memcpy(s->data, text.data(), text.size());
  return s;
}

// name labels failures; call produces the result; expected holds its exact bytes, and error the
// code that must be pending afterwards.
struct BuildCase {
  const char* name;
  std::function<RtString*()> call;
  std::string expected;
  uint32_t error;
};

// 321 is 256 + 65, so STRING$ uses only the low byte and repeats 'A'. Negative counts give ""
// without an error, while CHR$ outside 0..255 raises 5. Every result is a temporary, including
// those returned with an error.
TEST_F(StringFunctionsTest, BuildingFunctions) {
  const BuildCase cases[] = {
      {"CHR$(65)", [] { return func_chr(65); }, "A", 0},
      {"CHR$(0)", [] { return func_chr(0); }, std::string(1, '\0'), 0},
      {"CHR$(255)", [] { return func_chr(255); }, "\xFF", 0},
      {"CHR$(256)", [] { return func_chr(256); }, "", 5},
      {"CHR$(-1)", [] { return func_chr(-1); }, "", 5},
      {"SPACE$(3)", [] { return func_space(3); }, "   ", 0},
      {"SPACE$(-3)", [] { return func_space(-3); }, "", 0},
      {"STRING$(3, 321)", [] { return func_string(3, 321); }, "AAA", 0},
      {"STRING$(-2, 65)", [] { return func_string(-2, 65); }, "", 0},
      {"CHR$(INT_MIN)", [] { return func_chr(kMin); }, "", 5},
      {"SPACE$(INT_MIN)", [] { return func_space(kMin); }, "", 0},
      {"STRING$(INT_MIN, 65)", [] { return func_string(kMin, 65); }, "", 0},
  };
  for (const BuildCase& c : cases) {
    // Cleared before each call so that each expectation sees only the error of its own call.
    pending_error = 0;
    RtString* result = c.call();
    EXPECT_EQ(text_of(result), c.expected) << c.name;
    EXPECT_TRUE(result->tmp) << c.name;
    EXPECT_EQ(pending_error.load(), c.error) << c.name;
  }
  pending_error = 0;
  // Releasing from mark 1 drops every temporary the cases made.
  string_release_tmps(1, 0);
  EXPECT_EQ(check_store(), "");
}

// How the argument reaches a string function decides what the function may do with it.
enum class Argument { variable, literal, heap_temporary, cmem_temporary };

struct SliceCase {
  const char* name;
  std::function<RtString*(RtString*)> call;
  std::string input;
  std::string expected;
  // When the result is the same string as its argument, nothing new was allocated for it.
  bool returns_argument;  // the result equals the argument: it comes back as it is
};

// MID$(s, 0, 3) covers positions 0 to 2, and only 1 and 2 exist, so it gives "NO". MID$(s,
// -2147483647, 2147483647) covers -2147483647 to -1, which gives "". MID$(s, 2, INT_MAX) reaches
// the end without wrapping around. UCASE$ changes only a..z, and LTRIM$ removes spaces but not
// tabs.
const SliceCase kSliceCases[] = {
    {"LEFT$(s, 7)", [](RtString* s) { return func_left(s, 7); }, "SOUTH", "SOUTH", true},
    {"LEFT$(s, -1)", [](RtString* s) { return func_left(s, -1); }, "SOUTH", "", false},
    {"LEFT$(s, 2)", [](RtString* s) { return func_left(s, 2); }, "SOUTH", "SO", false},
    {"LEFT$(s, 0) of one character", [](RtString* s) { return func_left(s, 0); }, "A", "", false},
    {"RIGHT$(s, 2)", [](RtString* s) { return func_right(s, 2); }, "SOUTH", "TH", false},
    {"RIGHT$(s, 9)", [](RtString* s) { return func_right(s, 9); }, "SOUTH", "SOUTH", true},
    {"RIGHT$(s, -4)", [](RtString* s) { return func_right(s, -4); }, "SOUTH", "", false},
    {"MID$(s, 0, 3)", [](RtString* s) { return func_mid(s, 0, 3); }, "NORTH", "NO", false},
    {"MID$(s, 4)", [](RtString* s) { return func_mid(s, 4); }, "NORTH", "TH", false},
    {"MID$(s, 6)", [](RtString* s) { return func_mid(s, 6); }, "NORTH", "", false},
    {"MID$(s, 2, 100)", [](RtString* s) { return func_mid(s, 2, 100); }, "NORTH", "ORTH", false},
    {"MID$(s, 1, 5)", [](RtString* s) { return func_mid(s, 1, 5); }, "NORTH", "NORTH", true},
    {"MID$(s, 3, 0)", [](RtString* s) { return func_mid(s, 3, 0); }, "NORTH", "", false},
    {"MID$(s, -2147483647, 2147483647)",
     [](RtString* s) { return func_mid(s, -2147483647, 2147483647); }, "NORTH", "", false},
    {"MID$(s, 2, 2147483647)", [](RtString* s) { return func_mid(s, 2, 2147483647); }, "NORTH", "ORTH", false},
    {"MID$(s, -5)", [](RtString* s) { return func_mid(s, -5); }, "NORTH", "NORTH", true},
    // Extreme counts and positions are clamped like any other.
    {"LEFT$(s, INT_MIN)", [](RtString* s) { return func_left(s, kMin); }, "SOUTH", "", false},
    {"RIGHT$(s, INT_MIN)", [](RtString* s) { return func_right(s, kMin); }, "SOUTH", "", false},
    {"RIGHT$(s, INT_MAX)", [](RtString* s) { return func_right(s, kMax); }, "SOUTH", "SOUTH", true},
    {"MID$(s, INT_MIN, INT_MIN)", [](RtString* s) { return func_mid(s, kMin, kMin); }, "NORTH", "", false},
    {"MID$(s, INT_MIN, INT_MAX)", [](RtString* s) { return func_mid(s, kMin, kMax); }, "NORTH", "", false},
    {"MID$(s, 3, INT_MIN)", [](RtString* s) { return func_mid(s, 3, kMin); }, "NORTH", "", false},
    {"MID$(s, INT_MAX, INT_MAX)", [](RtString* s) { return func_mid(s, kMax, kMax); }, "NORTH", "", false},
    {"MID$(s, INT_MIN)", [](RtString* s) { return func_mid(s, kMin); }, "NORTH", "NORTH", true},
    {"MID$(s, INT_MAX)", [](RtString* s) { return func_mid(s, kMax); }, "NORTH", "", false},
    {"UCASE$(s)", func_ucase, "look ok", "LOOK OK", false},
    {"UCASE$(s) upper already", func_ucase, "INV", "INV", true},
    {"UCASE$(s) high bytes", func_ucase, "a\xE4z{`", "A\xE4Z{`", false},
    {"UCASE$(\"\")", func_ucase, "", "", true},
    {"LCASE$(s)", func_lcase, "Use KNIFE@[", "use knife@[", false},
    {"LCASE$(s) lower already", func_lcase, "north", "north", true},
    {"LTRIM$(three spaces)", func_ltrim, "   ", "", false},
    {"LTRIM$(s)", func_ltrim, "  GO  ", "GO  ", false},
    {"LTRIM$(tab)", func_ltrim, "\tGO", "\tGO", true},
    {"RTRIM$(s)", func_rtrim, "  GO  ", "  GO", false},
    {"RTRIM$(three spaces)", func_rtrim, "   ", "", false},
    {"RTRIM$(no trailing)", func_rtrim, " GO", " GO", true},
};

class SliceTest : public StringFunctionsTest, public ::testing::WithParamInterface<Argument> {
 protected:
  // Creates the argument with the origin under test: a variable as a non-temporary heap string, a
  // literal, a heap temporary, or a cmem temporary from string_new_cmem.
  static RtString* argument(const std::string& text, Argument kind) {
    switch (kind) {
      case Argument::variable:
        return heap_copy(text, false);
      case Argument::literal:
        return string_from_literal(text.data(), static_cast<int32_t>(text.size()));
      case Argument::heap_temporary:
        return heap_copy(text, true);
      case Argument::cmem_temporary: {
        RtString* s = string_new_cmem(static_cast<int32_t>(text.size()), true);
        if (!text.empty()) std::memcpy(s->data, text.data(), text.size());
        return s;
      }
    }
    return nullptr;
  }
};

std::string argument_name(const ::testing::TestParamInfo<Argument>& info) {
  // Indexed by the enum's value, so the names must stay in the same order as Argument.
  static const char* const kNames[] = {"Variable", "Literal", "HeapTemporary", "CmemTemporary"};
  return kNames[static_cast<int>(info.param)];
}

// For each case, the mark, the heap fill mark and the argument's temporary index are taken before
// the call, so the checks can tell whether bytes were taken and whether the argument's entry was
// tombstoned.
TEST_P(SliceTest, ResultAndOwnershipOfTheArgument) {
  const Argument kind = GetParam();
  for (const SliceCase& c : kSliceCases) {
    const uint32_t mark = string_tmp_mark();
    RtString* s = argument(c.input, kind);
    const int64_t fill_mark = string_store_internals::heap_used();
    // Read before the call because the call may free the argument and remove it from the list.
    const int32_t argument_entry = s->tmp_index;
    RtString* result = c.call(s);
    EXPECT_EQ(text_of(result), c.expected) << c.name;
    switch (kind) {
      case Argument::variable:
        // Never changed; handed back only when the value is the same.
        EXPECT_EQ(text_of(s), c.input) << c.name;
        EXPECT_EQ(result == s, c.returns_argument) << c.name;
        if (result != s) {
          EXPECT_TRUE(result->tmp) << c.name;
        }
        break;
      case Argument::heap_temporary:
        // Worked on in place: no new string, no bytes taken.
        EXPECT_EQ(result, s) << c.name;
        EXPECT_EQ(string_store_internals::heap_used(), fill_mark) << c.name;
        break;
      case Argument::literal:
      case Argument::cmem_temporary:
        // Not reusable: copied into a new temporary, and the argument freed.
        EXPECT_EQ(result == s, c.returns_argument) << c.name;
        if (result != s) {
          EXPECT_TRUE(result->tmp) << c.name;
          EXPECT_EQ(string_store_internals::tmp_list().entries[argument_entry], string_store_internals::tombstone())
              << c.name;
        }
        break;
    }
    EXPECT_EQ(check_store(), "") << c.name;
    string_release_tmps(mark, 0);
    // A variable's string is not a temporary, so the release does not take it and it is freed
    // here.
    if (kind == Argument::variable) string_free(s);
  }
  // Back at 1 shows that every temporary from every case was released.
  EXPECT_EQ(string_tmp_mark(), 1u);
  EXPECT_EQ(check_store(), "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, SliceTest,
                         ::testing::Values(Argument::variable, Argument::literal, Argument::heap_temporary,
                                           Argument::cmem_temporary),
                         argument_name);

// UCASE$ of an already upper-case variable returns the variable itself. Assigning it to itself
// keeps the same data pointer and text.
TEST_F(StringFunctionsTest, UpperCaseVariableAssignedToItselfChangesNothing) {
  RtString* v = heap_copy("NORTH", false);
  uint8_t* bytes = v->data;
  RtString* result = func_ucase(v);
  ASSERT_EQ(result, v);
  string_assign(v, result);
  EXPECT_EQ(v->data, bytes);
  EXPECT_EQ(text_of(v), "NORTH");
  EXPECT_EQ(check_store(), "");
}

// The concatenation yields a heap temporary, so UCASE$ folds it in place and the heap fill mark
// does not move. The CHR$ result is consumed by the join.
TEST_F(StringFunctionsTest, UpperCaseOfAConcatenationWorksInPlace) {
  RtString* typed = heap_copy("go nort", false);
  RtString* joined = string_concat(typed, func_chr('h'));
  const int64_t fill_mark = string_store_internals::heap_used();
  RtString* upper = func_ucase(joined);
  EXPECT_EQ(upper, joined);
  EXPECT_EQ(string_store_internals::heap_used(), fill_mark);
  string_assign(typed, upper);
  EXPECT_EQ(text_of(typed), "GO NORTH");
  // The CHR$ and the join are gone from the temporaries.
  const auto tmps = string_store_internals::tmp_list();
  for (int32_t i = 1; i < tmps.count; ++i) EXPECT_EQ(tmps.entries[i], string_store_internals::tombstone());
  EXPECT_EQ(check_store(), "");
}

// Case folding works on words of eight bytes: every byte value, at every position of a
// word and of the tail, against the plain rule.
TEST_F(StringFunctionsTest, CaseFoldingOfEveryByteAtEveryPosition) {
  // The reference flips bit 0x20 only inside the given range. The byte is inserted at each of the
  // 19 positions of the 18-character base, so it lands at every position of an eight-byte word and
  // of the tail.
  auto reference = [](std::string text, char first, char last) {
    for (char& c : text) {
      if (c >= first && c <= last) c = static_cast<char>(c ^ 0x20);
    }
    return text;
  };
  for (int value = 0; value < 256; ++value) {
    for (std::size_t position = 0; position < 19; ++position) {
      std::string text = "aZ!{@`mN~qRs0zA9xy";  // neighbours of the ranges' edges
      text.insert(position, 1, static_cast<char>(value));
      EXPECT_EQ(text_of(func_ucase(heap_copy(text, true))), reference(text, 'a', 'z'))
          << value << " at " << position;
      EXPECT_EQ(text_of(func_lcase(heap_copy(text, true))), reference(text, 'A', 'Z'))
          << value << " at " << position;
      string_release_tmps(1, 0);
    }
  }
}

// Short strings (the typed command) fold byte by byte and long ones by words: every byte
// value in strings of every length up to past two words, folded in place and as a copy.
TEST_F(StringFunctionsTest, CaseFoldingOfEveryByteInStringsOfEveryLength) {
  auto reference = [](std::string text, char first, char last) {
    for (char& c : text) {
      if (c >= first && c <= last) c = static_cast<char>(c ^ 0x20);
    }
    return text;
  };
  // The base is 20 characters long, so lengths run from 1 to 20; value % length chooses the byte
  // that is replaced.
  const std::string base = "aZ!{@`mN~qRs0zA9xyQb";
  for (std::size_t length = 1; length <= base.size(); ++length) {
    for (int value = 0; value < 256; ++value) {
      std::string text = base.substr(0, length);
      text[static_cast<std::size_t>(value) % length] = static_cast<char>(value);
      for (const bool temporary : {true, false}) {
        RtString* upper_source = heap_copy(text, temporary);
        EXPECT_EQ(text_of(func_ucase(upper_source)), reference(text, 'a', 'z')) << value << ", length " << length;
        RtString* lower_source = heap_copy(text, temporary);
        EXPECT_EQ(text_of(func_lcase(lower_source)), reference(text, 'A', 'Z')) << value << ", length " << length;
        if (!temporary) {
          EXPECT_EQ(text_of(upper_source), text) << "a variable's string is not changed";
          EXPECT_EQ(text_of(lower_source), text) << "a variable's string is not changed";
          string_free(upper_source);
          string_free(lower_source);
        }
        string_release_tmps(1, 0);
      }
    }
  }
}

TEST_F(StringFunctionsTest, Instr) {
  struct Case {
    int32_t start;  // 0 with has_start false: INSTR without a start
    bool has_start;
    const char* s;
    const char* sub;
    int32_t expected;
  };
  // With a start, an empty search string returns the start when it lies within 1..len, and 0
  // otherwise. Without a start it gives 1, or 0 in an empty string. A start below 1 searches from
  // 1, so kMin finds "AB" at 1.
  const Case cases[] = {
      {0, false, "NORTH, EAST, OR WEST", "EAST", 8},
      {0, false, "SOUTH", "NORTH", 0},
      {0, false, "SOUTH", "", 1},
      {0, true, "SOUTH", "", 0},
      {6, true, "SOUTH", "", 0},
      {3, true, "SOUTH", "", 3},
      {0, false, "", "", 0},
      {0, false, "", "A", 0},
      {0, false, "AAAB", "AAB", 2},
      {2, true, "ABAB", "AB", 3},
      {4, true, "ABAB", "AB", 0},
      {-5, true, "ABAB", "BA", 2},
      {0, false, "NORTHEAST", "EAST", 6},
      {0, false, "EAS", "EAST", 0},
      {0, false, "XEASXEAST", "EAST", 6},
      {kMin, true, "ABAB", "AB", 1},
      {kMin, true, "ABAB", "", 0},
      {kMax, true, "ABAB", "B", 0},
      {kMax, true, "ABAB", "", 0},
  };
  for (const Case& c : cases) {
    RtString* s = string_from_text(c.s);
    RtString* sub = string_from_text(c.sub);
    const int32_t got = c.has_start ? func_instr(c.start, s, sub) : func_instr(s, sub);
    EXPECT_EQ(got, c.expected) << c.s << " / " << c.sub << " from " << c.start;
  }
  // Zero bytes are ordinary bytes.
  static const char kWithZero[] = {'a', '\0', 'b', '\0', 'c'};
  static const char kZeroC[] = {'\0', 'c'};
  EXPECT_EQ(func_instr(string_from_literal(kWithZero, 5), string_from_literal(kZeroC, 2)), 4);
  // INSTR frees nothing: its temporaries wait for the end of the statement.
  EXPECT_GT(string_tmp_mark(), 30u);
}

TEST_F(StringFunctionsTest, Asc) {
  struct Case {
    const char* s;
    int32_t position;  // 0: without a position
    int32_t expected;
    uint32_t error;
  };
  // 0xE9 comes back as 233, so bytes are read unsigned. An empty string, or a position outside
  // 1..len, raises 5 and returns 0.
  const Case cases[] = {
      {"A", 0, 65, 0}, {"\xE9t", 0, 0xE9, 0}, {"", 0, 0, 5},  {"AB", 2, 66, 0},
      {"AB", 3, 0, 5}, {"AB", 0, 65, 0},      {"AB", -1, 0, 5},  {"AB", kMin, 0, 5}, {"AB", kMax, 0, 5},
  };
  for (const Case& c : cases) {
    pending_error = 0;
    RtString* s = string_from_text(c.s);
    const int32_t got = c.position == 0 ? func_asc(s) : func_asc(s, c.position);
    EXPECT_EQ(got, c.expected) << c.s << " at " << c.position;
    EXPECT_EQ(pending_error.load(), c.error) << c.s << " at " << c.position;
  }
  pending_error = 0;
}

TEST_F(StringFunctionsTest, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    int32_t eq, ne, lt, gt, le, ge;
  };
  // A string that is a prefix of another sorts first, so "INV" < "INVENTORY".
  const Case cases[] = {
      {"INV", "INV", -1, 0, 0, 0, -1, -1},
      {"INV", "INVENTORY", 0, -1, -1, 0, -1, 0},
      {"INVENTORY", "INV", 0, -1, 0, -1, 0, -1},
      {"", "", -1, 0, 0, 0, -1, -1},
      {"", "A", 0, -1, -1, 0, -1, 0},
      {"B", "AZ", 0, -1, 0, -1, 0, -1},
      {"\x80", "\x7F", 0, -1, 0, -1, 0, -1},  // bytes compare unsigned
      {"abc", "abd", 0, -1, -1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    RtString* a = string_from_text(c.a);
    RtString* b = string_from_text(c.b);
    EXPECT_EQ(string_equal(a, b), c.eq) << c.a << " = " << c.b;
    EXPECT_EQ(string_not_equal(a, b), c.ne) << c.a << " <> " << c.b;
    EXPECT_EQ(string_less(a, b), c.lt) << c.a << " < " << c.b;
    EXPECT_EQ(string_greater(a, b), c.gt) << c.a << " > " << c.b;
    EXPECT_EQ(string_less_equal(a, b), c.le) << c.a << " <= " << c.b;
    EXPECT_EQ(string_greater_equal(a, b), c.ge) << c.a << " >= " << c.b;
  }
}

TEST_F(StringFunctionsTest, EqualityOfDifferentLengthsReadsNoBytes) {
  // Descriptors whose bytes cannot be read: only the lengths may decide.
  RtString* a = string_from_literal(nullptr, 0);
  // The lengths 0 and 3 differ, so equality must be settled without reading either data pointer.
  RtString* b = string_new_fixed(nullptr, 3, true);
  EXPECT_EQ(string_equal(a, b), 0);
  EXPECT_EQ(string_not_equal(b, a), -1);
}

}  // namespace
