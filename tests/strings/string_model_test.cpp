// Long random sequences of string operations, checked after every step against plain
// std::string values and against the store's layout invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "runtime/frame/value_storage.h"
#include "runtime/strings/program_strings.h"
#include "runtime/strings/string_functions.h"
#include "runtime/strings/string_store.h"
#include "runtime/strings/string_store_internals.h"
#include "tests/strings/store_invariants.h"

namespace {

using store_test::text_of;
namespace internals = string_store_internals;

// Which allocator a variable's string came from: assign() pads or cuts values for fixed ones and
// keeps values over 2000 bytes out of cmem ones, and renew_variable() remakes a local from the
// same area.
enum class Area { heap, cmem, fixed };

// A store string paired with the text the model expects it to hold after every step.
struct Variable {
  RtString* s;
  std::string value;
  Area area;
};

// A temporary the model expects to be live; check() requires its tmp flag and compares the pool's
// size with tmp_list's live entries.
struct Temporary {
  RtString* s;
  std::string value;
};

// The marks from procedure_enter, handed back to end_statement and procedure_exit, and the locals
// that exit_procedure frees.
struct Procedure {
  ProcedureMarks marks;
  std::vector<Variable> locals;
};

// The rules of the string functions, written plainly on std::string.
std::string model_mid(const std::string& s, int64_t start, int64_t length, bool has_length) {
  // A start below 1 shortens the length by the positions before 1: start -2, length 5 gives length
  // 2 from position 1, the first two characters.
  const auto n = static_cast<int64_t>(s.size());
  if (has_length) {
    if (start < 1) {
      length += start - 1;
      start = 1;
    }
    // substr stops at the end, so a length running past it yields the rest of the string.
    if (length < 1 || start > n) return "";
    return s.substr(start - 1, length);
  }
  // Without a length the result runs to the end; any start of 0 or less acts as 1.
  start = std::max<int64_t>(start, 1);
  return start > n ? "" : s.substr(start - 1);
}

// Returns a 1-based position or 0. An empty sub matches at start only when start is at least 1:
// for "abc" and "", start 2 gives 2, start 0 gives 0 and start 4 gives 0. An empty s gives 0 in
// every case.
int32_t model_instr(int32_t start, const std::string& s, const std::string& sub) {
  if (s.empty()) return 0;
  if (start <= 0) {
    start = 1;
    if (sub.empty()) return 0;
  }
  if (start > static_cast<int32_t>(s.size())) return 0;
  if (sub.empty()) return start;
  const std::size_t at = s.find(sub, start - 1);
  return at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1;
}

// Only bytes between first and last, inclusive, move by delta; every other byte is kept.
std::string model_case(std::string s, char first, char last, int delta) {
  for (char& c : s) {
    if (c >= first && c <= last) c = static_cast<char>(c + delta);
  }
  return s;
}

// Holds the globals, a stack of procedure levels with their locals, and a pool of live
// temporaries. step() runs one random store operation and updates the expected values to match;
// check() then compares everything still live with the store.
class StringModel {
 public:
  // Makes 40 literals (every fourth up to 60 characters, the rest up to 10), 8 heap and 4 cmem
  // globals, and two fixed globals of 5 and 12 bytes laid over fixed_bytes_. The fixed ones are
  // blanked so they match their all-space model values. The outer level entered here is never
  // exited.
  explicit StringModel(uint32_t seed) : random_(seed) {
    for (int i = 0; i < 40; ++i) literals_.push_back(text(i % 4 == 0 ? 60 : 10));
    for (int i = 0; i < 8; ++i) globals_.push_back({string_new(0, false), "", Area::heap});
    for (int i = 0; i < 4; ++i) globals_.push_back({string_new_cmem(0, false), "", Area::cmem});
    for (std::size_t i = 0; i < fixed_bytes_.size(); ++i) {
      RtString* s = string_new_fixed(fixed_bytes_[i].data(), 5 + 7 * static_cast<int32_t>(i), false);
      std::memset(s->data, ' ', s->len);
      globals_.push_back({s, std::string(s->len, ' '), Area::fixed});
    }
    procedures_.push_back({procedure_enter(), {}});
  }

  void step() {
    // Out of 14 draws, temporaries, unary functions, assignments and releases get two each. Depth
    // stays between 1 and 5 levels, and big temporaries come up in 1 draw of 42.
    switch (pick(14)) {
      case 0:
      case 1:
        make_temporary();
        break;
      case 2:
      case 3:
        unary_function();
        break;
      case 4:
        concat();
        break;
      case 5:
      case 6:
        assign();
        break;
      case 7:
        compare_and_search();
        break;
      case 8:
        renew_variable();
        break;
      case 9:
      case 10:
        end_statement_release();
        break;
      case 11:
        if (procedures_.size() < 5) enter_procedure();
        break;
      case 12:
        if (procedures_.size() > 1) exit_procedure();
        break;
      case 13:
        if (pick(3) == 0) big_temporary();
        break;
    }
  }

  // "" when every live value and the store's layout agree with the model.
  std::string check() const {
    // Layout faults from store_test::check_store come first, ahead of any value mismatch.
    std::string fault = store_test::check_store();
    if (!fault.empty()) return fault;
    int32_t heap_strings = 0;
    int32_t cmem_strings = 2;  // the permanent empty and one-space strings
    auto count = [&](const RtString* s) {
      // Fixed and readonly strings are left out of both counts.
      if (s->fixed || s->readonly) return;
      ++(s->in_cmem ? cmem_strings : heap_strings);
    };
    for (const Variable* v : variables()) {
      if (text_of(v->s) != v->value) return "variable holds \"" + text_of(v->s) + "\", expected \"" + v->value + "\"";
      count(v->s);
    }
    for (const Temporary& t : temporaries_) {
      if (text_of(t.s) != t.value) return "temporary holds \"" + text_of(t.s) + "\", expected \"" + t.value + "\"";
      if (!t.s->tmp) return "a temporary lost its flag";
      count(t.s);
    }
    // Each live string listed exactly once: the lists hold no more entries than the model.
    auto live = [](const internals::ListView& list) {
      int32_t n = 0;
      for (int32_t i = 0; i < list.count; ++i) {
        n += list.entries[i] != internals::tombstone() && list.entries[i] != nullptr ? 1 : 0;
      }
      return n;
    };
    if (live(internals::heap_list()) != heap_strings) return "heap_list does not hold exactly the live heap strings";
    if (live(internals::cmem_list()) != cmem_strings) return "cmem_list does not hold exactly the live cmem strings";
    if (live(internals::tmp_list()) != static_cast<int32_t>(temporaries_.size())) {
      return "tmp_list does not hold exactly the live temporaries";
    }
    if (text_of(string_space()) != " " || string_empty()->len != 0) return "a permanent cmem string changed";
    return "";
  }

 private:
  // Uniform in 0 to n - 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string text(int max_length) {
    static const char kAlphabet[] = "  abcxyzABCXYZ,.\xE9\x01";
    // The length is uniform from 0 to max_length; sizeof - 1 leaves the terminating null out of
    // the draw.
    std::string s(pick(max_length + 1), ' ');
    for (char& c : s) c = kAlphabet[pick(sizeof kAlphabet - 1)];
    return s;
  }

  // Range -5 to 24, so negative and zero counts, lengths and starts occur.
  int32_t small_int() { return pick(30) - 5; }

  // Every level's locals are listed, not just the innermost, because check() verifies every
  // variable that is still live.
  std::vector<const Variable*> variables() const {
    std::vector<const Variable*> all;
    for (const Variable& v : globals_) all.push_back(&v);
    for (const Procedure& p : procedures_) {
      for (const Variable& v : p.locals) all.push_back(&v);
    }
    return all;
  }

  // Only globals and the innermost level's locals are in scope. The pointer stays valid until
  // globals_ or that level's locals change.
  Variable& any_variable() {
    std::vector<Variable*> all;
    for (Variable& v : globals_) all.push_back(&v);
    for (Variable& v : procedures_.back().locals) all.push_back(&v);
    return *all[pick(static_cast<int>(all.size()))];
  }

  void push_temporary(RtString* s, std::string value) { temporaries_.push_back({s, std::move(value)}); }

  void make_temporary() {
    switch (pick(6)) {
      case 0: {
        // One value in five may run up to 300 characters.
        const std::string value = text(pick(5) == 0 ? 300 : 20);
        RtString* s = string_new(static_cast<int32_t>(value.size()), true);
        if (!value.empty()) std::memcpy(s->data, value.data(), value.size());
        push_temporary(s, value);
        break;
      }
      case 1: {
        const std::string value = text(30);
        RtString* s = string_new_cmem(static_cast<int32_t>(value.size()), true);
        if (!value.empty()) std::memcpy(s->data, value.data(), value.size());
        push_temporary(s, value);
        break;
      }
      case 2: {
        const std::string& value = literals_[pick(static_cast<int>(literals_.size()))];
        push_temporary(string_from_literal(value.data(), static_cast<int32_t>(value.size())), value);
        break;
      }
      case 3: {
        const int code = pick(256);
        push_temporary(func_chr(code), std::string(1, static_cast<char>(code)));
        break;
      }
      case 4: {
        const int32_t n = small_int();
        push_temporary(func_space(n), std::string(std::max(n, 0), ' '));
        break;
      }
      case 5: {
        const int32_t n = small_int();
        // Codes go up to 599, and the model keeps only the low byte: 300 becomes 44.
        const int32_t code = pick(600);
        push_temporary(func_string(n, code), std::string(std::max(n, 0), static_cast<char>(code & 0xFF)));
        break;
      }
    }
  }

  void big_temporary() {
    // Large values make the heap area pack, and enlarge it once they are assigned.
    const std::string value(20000 + pick(300000), static_cast<char>('a' + pick(26)));
    RtString* s = string_new(static_cast<int32_t>(value.size()), true);
    std::memcpy(s->data, value.data(), value.size());
    push_temporary(s, value);
  }

  // An operand: a temporary (taken out of the pool: the callee may consume it) or a
  // variable's string (never consumed).
  struct Operand {
    RtString* s;
    std::string value;
    // True when the operand came out of the pool, so concat() can put back an empty temporary that
    // was not consumed.
    bool temporary;
  };

  Operand take_operand() {
    // When the pool has entries, two draws in three take a temporary. Removing it from the pool
    // leaves take_result to decide whether the result goes back.
    if (!temporaries_.empty() && pick(3) != 0) {
      const std::size_t i = pick(static_cast<int>(temporaries_.size()));
      Operand o{temporaries_[i].s, temporaries_[i].value, true};
      temporaries_.erase(temporaries_.begin() + static_cast<std::ptrdiff_t>(i));
      return o;
    }
    const Variable& v = any_variable();
    return {v.s, v.value, false};
  }

  // A string function's result: a temporary goes into the pool; otherwise it must be
  // the variable operand handed back.
  void take_result(RtString* result, const Operand& operand, const std::string& expected) {
    // A result flagged tmp joins the pool. Any other result must be the variable operand itself,
    // holding the expected text.
    if (result->tmp) {
      push_temporary(result, expected);
    } else {
      EXPECT_EQ(result, operand.s) << "a function returned a permanent string other than its argument";
      EXPECT_EQ(text_of(result), expected);
    }
  }

  void unary_function() {
    const Operand o = take_operand();
    // n, start and length are drawn on their own, so every case sees out-of-range and negative
    // values.
    const int32_t n = small_int();
    const int32_t start = small_int();
    const int32_t length = small_int();
    const auto size = static_cast<int64_t>(o.value.size());
    RtString* result = nullptr;
    std::string expected;
    switch (pick(9)) {
      case 0:
        result = func_left(o.s, n);
        expected = o.value.substr(0, std::clamp<int64_t>(n, 0, size));
        break;
      case 1:
        result = func_right(o.s, n);
        // With n 3 on a 10-character value, the last 3 characters are taken, from index 7.
        expected = o.value.substr(size - std::clamp<int64_t>(n, 0, size));
        break;
      case 2:
        result = func_mid(o.s, start, length);
        expected = model_mid(o.value, start, length, true);
        break;
      case 3:
        result = func_mid(o.s, start);
        expected = model_mid(o.value, start, 0, false);
        break;
      case 4:
        result = func_ucase(o.s);
        expected = model_case(o.value, 'a', 'z', -32);
        break;
      case 5:
        result = func_lcase(o.s);
        expected = model_case(o.value, 'A', 'Z', 32);
        break;
      case 6: {
        result = func_ltrim(o.s);
        const std::size_t first = o.value.find_first_not_of(' ');
        expected = first == std::string::npos ? "" : o.value.substr(first);
        break;
      }
      case 7: {
        result = func_rtrim(o.s);
        const std::size_t last = o.value.find_last_not_of(' ');
        expected = last == std::string::npos ? "" : o.value.substr(0, last + 1);
        break;
      }
      case 8: {
        // Each inner result is the next call's argument, so the expected value is uppercased and
        // then trimmed of spaces on both sides.
        result = func_ltrim(func_rtrim(func_ucase(o.s)));
        expected = model_case(o.value, 'a', 'z', -32);
        const std::size_t first = expected.find_first_not_of(' ');
        // When every byte is a space, first is npos and the result is empty, so the length sum is
        // never used.
        expected = first == std::string::npos ? "" : expected.substr(first, expected.find_last_not_of(' ') - first + 1);
        break;
      }
    }
    take_result(result, o, expected);
  }

  void concat() {
    const Operand a = take_operand();
    const Operand b = take_operand();
    RtString* result = string_concat(a.s, b.s);
    // An empty operand leaves the other untouched and is itself not consumed.
    if (b.value.empty()) {
      if (b.temporary) push_temporary(b.s, b.value);
      take_result(result, a, a.value);
    } else if (a.value.empty()) {
      if (a.temporary) push_temporary(a.s, a.value);
      take_result(result, b, b.value);
    } else {
      // With both operands non-empty, the result is a new temporary and neither temporary operand
      // returns to the pool.
      push_temporary(result, a.value + b.value);
    }
  }

  void assign() {
    // The destination may be the same variable as the source.
    Variable* dest_choice = &any_variable();
    std::string value;
    RtString* source;
    if (!temporaries_.empty() && pick(2) == 0) {
      const Operand o = take_operand();
      source = o.s;
      value = o.value;
    } else {
      const Variable& v = any_variable();
      source = v.s;
      value = v.value;
    }
    // The cmem area holds less than 64 KB: large values go to heap variables.
    if (dest_choice->area == Area::cmem && value.size() > 2000) dest_choice = &globals_[pick(8)];
    Variable& dest = *dest_choice;
    // string_assign returns its destination.
    EXPECT_EQ(string_assign(dest.s, source), dest.s);
    if (dest.area == Area::fixed) {
      // resize pads with spaces or cuts to the fixed length: "ABCDEFG" into 5 bytes keeps "ABCDE".
      value.resize(dest.value.size(), ' ');
    }
    dest.value = value;
  }

  // The functions that return numbers; their literal arguments wait for the release.
  RtString* held_literal(const std::string& value) {
    // Appending to a deque leaves earlier elements where they are, so the bytes behind earlier
    // literal strings stay valid. The literal waits in the pool until a release frees it.
    const std::string& held = literals_.emplace_back(value);
    RtString* s = string_from_literal(held.data(), static_cast<int32_t>(held.size()));
    push_temporary(s, held);
    return s;
  }

  void compare_and_search() {
    const Variable& a = any_variable();
    const std::string b_value =
        pick(2) == 0 ? literals_[pick(static_cast<int>(literals_.size()))] : any_variable().value;
    RtString* b = held_literal(b_value);
    // The comparison functions return -1 for true and 0 for false.
    auto truth = [](bool v) { return v ? -1 : 0; };
    const int bytes = std::memcmp(a.value.data(), b_value.data(), std::min(a.value.size(), b_value.size()));
    // Compares bytes over the common prefix first and then lengths, so "ab" orders before "abc".
    const int order = bytes != 0 ? bytes : (a.value.size() < b_value.size() ? -1 : a.value.size() > b_value.size() ? 1 : 0);
    EXPECT_EQ(string_equal(a.s, b), truth(a.value == b_value));
    EXPECT_EQ(string_not_equal(a.s, b), truth(a.value != b_value));
    EXPECT_EQ(string_less(a.s, b), truth(order < 0));
    EXPECT_EQ(string_greater(a.s, b), truth(order > 0));
    EXPECT_EQ(string_less_equal(a.s, b), truth(order <= 0));
    EXPECT_EQ(string_greater_equal(a.s, b), truth(order >= 0));
    // One needle in four is random text of up to 3 characters. The others are a piece of a's
    // value, starting at offset 0 to 5 and clamped to its end, up to 3 long and possibly empty.
    const std::string sub = pick(4) == 0 ? text(3) : a.value.substr(std::min<std::size_t>(pick(6), a.value.size()), pick(4));
    RtString* needle = held_literal(sub);
    const int32_t start = small_int();
    EXPECT_EQ(func_instr(start, a.s, needle), model_instr(start, a.value, sub));
    // The two-argument form searches from position 1.
    EXPECT_EQ(func_instr(a.s, needle), model_instr(1, a.value, sub));
    if (!a.value.empty()) {
      // ASC is compared as the unsigned value of the first byte.
      EXPECT_EQ(func_asc(a.s), static_cast<uint8_t>(a.value[0]));
    }
  }

  void renew_variable() {
    // Only the innermost level's locals are remade; they are heap or cmem, never fixed.
    std::vector<Variable>& locals = procedures_.back().locals;
    if (locals.empty()) return;
    Variable& v = locals[pick(static_cast<int>(locals.size()))];
    string_free(v.s);
    v.s = v.area == Area::cmem ? string_new_cmem(0, false) : string_new(0, false);
    v.value.clear();
  }

  void end_statement_release() {
    // The model drops the same temporaries as end_statement, judged by each one's tmp_index
    // against the level's mark.
    const uint32_t mark = procedures_.back().marks.tmp_mark;
    // Released: every temporary listed at or above the procedure's mark.
    std::erase_if(temporaries_, [mark](const Temporary& t) { return static_cast<uint32_t>(t.s->tmp_index) >= mark; });
    end_statement(procedures_.back().marks);
  }

  void enter_procedure() {
    // The heap local comes from string_variable(), the cmem local from string_new_cmem.
    Procedure p{procedure_enter(), {}};
    p.locals.push_back({string_variable(), "", Area::heap});
    p.locals.push_back({string_new_cmem(0, false), "", Area::cmem});
    procedures_.push_back(std::move(p));
  }

  void exit_procedure() {
    // Temporaries at or above this level's mark are released before the locals are freed.
    end_statement_release();
    Procedure& p = procedures_.back();
    // Half of the calls are FUNCTIONs handing their heap local back as the result.
    const bool function = pick(2) == 0;
    for (std::size_t i = 0; i < p.locals.size(); ++i) {
      if (function && i == 0) continue;
      string_free(p.locals[i].s);
    }
    procedure_exit(p.marks);
    // The kept heap local goes through function_result, and whatever it returns joins the pool
    // holding the local's value.
    if (function) push_temporary(function_result(p.locals[0].s), p.locals[0].value);
    procedures_.pop_back();
  }

  // Seeded per test, so a failing seed and step reproduce.
  std::mt19937 random_;
  std::deque<std::string> literals_;
  // Storage for the two fixed globals: 12 bytes each, enough for lengths 5 and 12.
  std::array<std::array<uint8_t, 12>, 2> fixed_bytes_{};
  std::vector<Variable> globals_;
  std::vector<Procedure> procedures_;
  std::vector<Temporary> temporaries_;
};

class StringModelTest : public ::testing::TestWithParam<uint32_t> {};

// The run happens in a child process that must end with its own code: a critical
// error of the store would end it with exit code 0, which must not pass for success.
constexpr int kRunCompleted = 42;

// Runs 6000 steps, checking after each one, and reports the seed and step of the first fault.
// std::_Exit ends the child without running destructors or atexit handlers.
[[noreturn]] void run_model(uint32_t seed) {
  value_block_init();
  string_store_init();
  StringModel model(seed);
  for (int i = 0; i < 6000; ++i) {
    model.step();
    const std::string fault = model.check();
    // HasFailure also catches the EXPECT_EQ checks that failed inside step().
    if (!fault.empty() || ::testing::Test::HasFailure()) {
      std::fprintf(stderr, "seed %u, step %d: %s\n", seed, i, fault.empty() ? "a check failed" : fault.c_str());
      std::_Exit(1);
    }
  }
  std::_Exit(kRunCompleted);
}

TEST_P(StringModelTest, RandomOperationsKeepValuesAndInvariants) {
  // EXPECT_EXIT runs run_model in a child process, and only exit code 42 passes.
  EXPECT_EXIT(run_model(GetParam()), ::testing::ExitedWithCode(kRunCompleted), "");
}

// Range excludes its end, so seeds 1 to 8 run.
INSTANTIATE_TEST_SUITE_P(Seeds, StringModelTest, ::testing::Range(1u, 9u));

}  // namespace
