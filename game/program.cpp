// Stand-in program until the adventure lands: a few numbered statements that print on
// the start-up text screen, show the cursor and keep the event check running while the
// program waits, as the game's input loop will.
#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/files/chained_start.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"
#include "runtime/strings/program_strings.h"

void program_main() {
  chained_start_check();
  const ProcedureMarks marks = procedure_enter();
  print_string(literal("THE RAVOK"), 1);  // 10 PRINT "THE RAVOK"
  end_statement(marks);
  statement_end(10);
  print_string(literal(""), 1);  // 20 PRINT
  end_statement(marks);
  statement_end(20);
  print_string(literal("The adventure is still being written."), 1);  // 30 PRINT "..."
  end_statement(marks);
  statement_end(30);
  print_string(literal("Close the window to leave."), 1);  // 40 PRINT "..."
  end_statement(marks);
  statement_end(40);
  locate(0, 0, 1, 0, 0, 4);  // 50 LOCATE , , 1
  statement_end(50);
  for (;;) {
    platform::sleep_ms(16);  // stands in for _LIMIT 30 of the input loop
    statement_end(60);
  }
}
