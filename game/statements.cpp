/*
 * Carries out the PRINT, PRINT USING and INKEY$ loop forms declared in statements.h; the two print
 * forms stop once an error is pending.
 */
#include "game/statements.h"

#include "runtime/console/text_output.h"
#include "runtime/frame/errors.h"
#include "runtime/input/keyboard_functions.h"
#include "runtime/strings/print_using.h"
#include "runtime/strings/string_functions.h"

// Items print with no break between them; the closing break is an empty string printed afterwards.
void print_items(std::initializer_list<RtString*> items, bool line_break) {
  for (RtString* item : items) {
    if (error_is_pending()) return;
    print_fit_check(item);
    print_string(item, 0);
  }
  if (line_break && !error_is_pending()) print_string(string_empty(), 1);
}

void print_using_singles(RtString* picture, float a, float b) {
  RtString* output = string_new(0, false);
  RtString* pattern = string_assign(string_new(0, false), picture);
  // The second value continues at the picture position that the first call returns.
  int32_t position = using_single(pattern, a, 0, output);
  if (!error_is_pending()) using_single(pattern, b, position, output);
  if (!error_is_pending()) {
    print_string(output, 1);
  } else {
    // What was laid out before the failure still shows, without ending the line.
    const uint32_t error = pending_error.exchange(0);
    // The pending error is taken out for this print and put back after it, so the caller still
    // sees it.
    print_string(output, 0);
    pending_error.store(error);
  }
  string_free(output);
  string_free(pattern);
}

void wait_for_key(const ProcedureMarks& marks, int32_t line) {
  for (;;) {
    const int32_t got = release_condition(marks, string_not_equal(inkey(), literal("")));
    statement_end(line);
    if (got) return;
  }
}

void drain_keys(const ProcedureMarks& marks, int32_t line) {
  for (;;) {
    const int32_t got = release_condition(marks, string_not_equal(inkey(), literal("")));
    statement_end(line);
    if (!got) return;
  }
}
