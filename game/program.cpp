// Stand-in program until the adventure lands: a few numbered statements that keep the
// event check running while the program waits, as the game's input loop will.
#include "runtime/files/chained_start.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"

void program_main() {
  chained_start_check();
  for (;;) {
    platform::sleep_ms(16);  // stands in for _LIMIT 30 of the input loop
    statement_end(10);
  }
}
