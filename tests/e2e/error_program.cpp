// Test program for the error dialog: two failing statements, then an idle loop.
#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"

void program_main() {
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
