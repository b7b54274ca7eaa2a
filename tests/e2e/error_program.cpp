// Test program for the error dialogs. With no arguments: two failing statements, then
// an idle loop. With the argument "divide": an integer division by zero.
#include <cstring>

#include "runtime/frame/command_line.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"
#include "runtime/strings/string_store.h"

namespace {
// Both volatile: with a constant dividend the compiler replaces the division by a test.
volatile int dividend = 1;
volatile int divisor = 0;
}  // namespace

void program_main() {
  if (command_string->len == 6 && std::memcmp(command_string->data, "divide", 6) == 0) {
    volatile int quotient = dividend / divisor;
    (void)quotient;
  }
  raise_error(9);
  statement_end(283);
  raise_error(5);
  statement_end(284);
  for (;;) {
    platform::sleep_ms(16);
    statement_end(285);
  }
}

int main(int argc, char** argv) { return runtime_main(argc, argv); }
