// The pattern program code follows with strings and value storage, as helpers that
// let a procedure read statement by statement:
//
//   const ProcedureMarks marks = procedure_enter();
//   string_assign(name, func_ucase(string_concat(name, literal("!"))));
//   end_statement(marks);
//   if (release_condition(marks, string_equal(name, literal("GO")))) { ... }
//   procedure_exit(marks);
#pragma once

#include <cstdint>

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

// A numeric variable's cell, 0 at creation (extended cells: the first 12 bytes).
template <typename T>
T* numeric_variable() {
  T* cell = static_cast<T*>(value_alloc(sizeof(T)));
  *cell = T{};
  return cell;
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
