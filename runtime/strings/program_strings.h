// The pattern program code follows with strings and value storage, as helpers that
// let a procedure read statement by statement:
//
//   const ProcedureMarks marks = procedure_enter();
//   string_assign(name, func_ucase(string_concat(name, literal("!"))));
//   end_statement(marks);
//   if (release_condition(marks, string_equal(name, literal("GO")))) { ... }
//   procedure_exit(marks);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/frame/value_storage.h"
#include "runtime/strings/string_store.h"

// What a procedure saves at entry and puts back at exit.
struct ProcedureMarks {
  uint32_t tmp_mark;
  uint32_t record_top;
  void* value_next;
};

inline ProcedureMarks procedure_enter() {
  return ProcedureMarks{string_tmp_mark(), string_record_top(), value_mark()};
}

// Releases the procedure's cells and the records of its cmem strings; its local strings
// are freed by the procedure itself (all but a FUNCTION's result).
inline void procedure_exit(const ProcedureMarks& marks) {
  value_release(marks.value_next);
  string_set_record_top(marks.record_top);
}

// After every statement: the statement's temporaries go.
inline void end_statement(const ProcedureMarks& marks) { string_release_tmps(marks.tmp_mark, 0); }

// A condition computed from strings passes through the release before the branch.
inline int32_t release_condition(const ProcedureMarks& marks, int32_t value) {
  return string_release_tmps(marks.tmp_mark, value);
}

// A string variable (or array element) as its procedure starts: a permanent "".
inline RtString* string_variable() { return string_new(0, false); }

// A numeric variable's cell, 0 at creation: 4 bytes for a single, 8 for a double, 32 for
// an extended value (the 80-bit value in the first 10 bytes; the first 12 are zeroed).
// Each cell is aligned for its type, so that a double made after a single is not a
// misaligned access.
template <typename T>
T* numeric_variable() {
  constexpr bool kExtended = std::is_same_v<T, long double>;
  constexpr int32_t kBytes = kExtended ? 32 : static_cast<int32_t>(sizeof(T));
  constexpr std::size_t kZeroed = kExtended ? 12 : sizeof(T);
  const auto mark = reinterpret_cast<uintptr_t>(value_mark());
  const auto pad = static_cast<int32_t>((alignof(T) - mark % alignof(T)) % alignof(T));
  auto* cell = static_cast<uint8_t*>(value_alloc(kBytes + pad));
  // A request that started a new block got the block's start, which malloc aligned.
  if (reinterpret_cast<uintptr_t>(cell) == mark) cell += pad;
  std::memset(cell, 0, kZeroed);
  return reinterpret_cast<T*>(cell);
}

// A string literal of the source text: a read-only temporary over it, no copy.
template <int32_t N>
RtString* literal(const char (&text)[N]) {
  return string_from_literal(text, N - 1);
}

// PRINT of a literal: copied into a fresh permanent string, printed, freed.
template <int32_t N, typename Print>
void print_literal(const char (&text)[N], Print print) {
  RtString* copy = string_assign(string_new(0, false), literal(text));
  print(copy);
  string_free(copy);
}

// A FUNCTION's string result, kept in a permanent local, becomes a temporary that the
// caller's next release frees.
inline RtString* function_result(RtString* result) { return string_make_tmp(result); }
