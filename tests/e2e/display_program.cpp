// Test program for the window's drawing. Words of the command line choose what it does:
//   screen12    switch to the game's SCREEN 12 before printing
//   stretch     draw through the stretched path, as after full screen has ended
//   fullscreen  ask for full screen keeping the aspect, once the first frame is shown
// It prints a few coloured lines and then waits, as the game waits for keys.
#include <string>

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/screen_statements.h"
#include "runtime/display/window.h"
#include "runtime/frame/command_line.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"
#include "runtime/strings/program_strings.h"

namespace {

bool has_word(const char* word) {
  const std::string words(reinterpret_cast<const char*>(command_string->data),
                          static_cast<std::size_t>(command_string->len));
  return (" " + words + " ").find(" " + std::string(word) + " ") != std::string::npos;
}

}  // namespace

void program_main() {
  const ProcedureMarks marks = procedure_enter();
  if (has_word("stretch")) fullscreen_draw_kind.store(1);
  if (has_word("screen12")) screen(12, 0, 0, 0, 1);  // 10 SCREEN 12
  statement_end(10);
  color(14, 1, 0, 3);  // 20 COLOR 14, 1
  statement_end(20);
  print_string(literal("THE RAVOK"), 1);  // 30 PRINT "THE RAVOK"
  end_statement(marks);
  statement_end(30);
  color(10, 0, 0, 3);  // 40 COLOR 10, 0
  statement_end(40);
  print_string(literal("Frames reach the window."), 1);  // 50 PRINT "..."
  end_statement(marks);
  statement_end(50);
  color(7, 4, 0, 3);  // 60 COLOR 7, 4
  statement_end(60);
  print_string(literal("Grey on red, then white."), 1);  // 70 PRINT "..."
  end_statement(marks);
  statement_end(70);
  color(15, 0, 0, 3);  // 80 COLOR 15, 0
  statement_end(80);
  print_string(literal("The end."), 1);  // 90 PRINT "..."
  end_statement(marks);
  statement_end(90);
  if (has_word("fullscreen")) {
    platform::sleep_ms(500);
    fullscreen_request.store(2);
  }
  for (;;) {
    platform::sleep_ms(16);
    statement_end(100);
  }
}

int main(int argc, char** argv) { return runtime_main(argc, argv); }
