#include "runtime/frame/program_end.h"

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/display_lock.h"
#include "runtime/display/image_functions.h"
#include "runtime/display/images.h"
#include "runtime/files/file_statements.h"
#include "runtime/frame/runtime.h"
#include "runtime/input/keyboard_functions.h"
#include "runtime/platform/platform.h"
#include "runtime/strings/program_strings.h"

void program_end() {
  program_ended.store(1);
  file_close_all();
  set_dest(display_handle());
  // The prompt takes the bottom row alone; scrolling that one-row window clears it and
  // leaves the rest of the page as it is.
  const int32_t rows = image_text_rows(dest());
  view_print(rows, rows, 1);
  print_string(string_empty(), 1);
  print_string(literal("Press any key to continue"), 0);

  const uint32_t mark = string_tmp_mark();
  // Keys typed before END (the letters of the command, say) do not answer the prompt.
  while (string_release_tmps(mark, inkey()->len) != 0) platform::sleep_ms(0);
  // Shown even when the program had taken the display over with _DISPLAY.
  auto_display.store(1);
  for (;;) {
    platform::sleep_ms(0);
    if (shutdown_started.load(std::memory_order_relaxed) != 0) park_program_thread();
    if (string_release_tmps(mark, inkey()->len) != 0) break;
  }
  stop_request.store(1);
  park_program_thread();
}
