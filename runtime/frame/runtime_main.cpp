// The process entry; kept apart so that only executables, which supply program_main,
// pull it in.
#include "runtime/display/window.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"

int runtime_main(int argc, char** argv) {
  runtime_start(argc, argv, program_main);
  window_run(argc, argv);  // the window thread stays in the toolkit's loop
  // The window is gone (closed through the window manager): the update thread is
  // shutting down, and returning would run static destruction under the other threads.
  for (;;) platform::sleep_ms(16);
}
