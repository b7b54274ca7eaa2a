// The process entry; kept apart so that only executables, which supply program_main,
// pull it in.
#include <cstdio>
#include <string>

#include "runtime/display/window.h"
#include "runtime/frame/command_line.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"

int runtime_main(int argc, char** argv) {
  // Without a display the toolkit would end the process with a terse message of its
  // own; say what is missing and what to do instead, before anything has started.
  if (!platform::display_available()) {
    const std::string name = program_name(argc, argv);
    std::fprintf(stderr,
                 "%s: no X display found, so the game window cannot open. Run it from a "
                 "desktop session, or set DISPLAY to a running X server.\n",
                 name.c_str());
    return 1;
  }
  runtime_start(argc, argv, program_main);
  window_run(argc, argv);  // the window thread stays in the toolkit's loop
  // The window is gone (closed through the window manager): the update thread is
  // shutting down, and returning would run static destruction under the other threads.
  for (;;) platform::sleep_ms(16);
}
