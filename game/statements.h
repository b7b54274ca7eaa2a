// The statement forms the game is written in, each carried out on the runtime the way
// the game's source states it, so that program.cpp reads statement by statement.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "runtime/frame/events.h"
#include "runtime/strings/program_strings.h"

// The end of every statement: its temporaries go, then the event check with its line.
inline void statement_done(const ProcedureMarks& marks, int32_t line) {
  end_statement(marks);
  statement_end(line);
}

// PRINT a; b; ... with a line break at the end, or without one (PRINT a;).
void print_items(std::initializer_list<RtString*> items, bool line_break);
inline void print_line(RtString* item) { print_items({item}, true); }
inline void print_line() { print_items({}, true); }

// PRINT USING picture; a; b — two single-precision values, with a line break.
void print_using_singles(RtString* picture, float a, float b);

// DO: LOOP UNTIL INKEY$ <> "" — waits for one key and consumes it.
void wait_for_key(const ProcedureMarks& marks, int32_t line);
// DO WHILE INKEY$ <> "": LOOP — throws away every key left in the keyboard ring.
void drain_keys(const ProcedureMarks& marks, int32_t line);
