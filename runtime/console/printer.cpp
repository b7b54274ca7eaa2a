#include "runtime/console/printer.h"

#include <cmath>

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/images.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/time_base.h"
#include "runtime/platform/platform.h"

std::atomic<uint8_t> printer_active{0};
int32_t printer_page = 0;
int32_t printer_col = 1;
int32_t printer_width = 80;
std::atomic<uint8_t> printer_dirty{0};
std::atomic<double> printer_last_time{0};
std::atomic<uint8_t> printer_check_busy{0};
std::atomic<int32_t> printer_pages_handed{0};

namespace {
// The update thread handed the page over; the program thread clears it before the next
// LPRINT, so the destination page never changes under a running statement.
std::atomic<uint8_t> printer_clear_owed{0};
}  // namespace

namespace {

// Seconds since local midnight at 0.001 resolution, as TIMER(0.001) reports them.
double timer_now() {
  const uint32_t since_start = platform::clock_ms() - clock_ms_at_start;
  const uint64_t day_ms = (uint64_t{day_ms_at_start} + since_start) % 86400000u;
  return static_cast<double>(day_ms) / 1000.0;
}

}  // namespace

void printer_hand_over() { printer_pages_handed.fetch_add(1, std::memory_order_relaxed); }

void lprint_string(const RtString* s, int32_t line_break) {
  if (error_is_pending()) return;
  // Each side raises its own flag before it looks at the other's (sequentially
  // consistent), so the update thread and LPRINT never work on the page together.
  for (;;) {
    while (printer_check_busy.load() != 0) platform::sleep_ms(64);
    printer_active.store(1);
    if (printer_check_busy.load() == 0) break;
    printer_active.store(0);
  }
  const int32_t previous = dest_image;
  if (printer_page == 0) {
    const int32_t index = image_create(640, 960, 13);
    if (index == 0) {
      printer_active = 0;
      raise_error(7);
      return;
    }
    dest_image = index;
    cls(0, 15, 2);
    image_set_font(16, index);
    color(0, 15, 0, 3);
    view_print(1, 60, 1);
    printer_page = index;
  } else {
    dest_image = printer_page;
    if (printer_clear_owed.exchange(0) != 0) cls(0, 15, 2);
  }
  printer_dirty.store(1, std::memory_order_relaxed);
  printer_last_time.store(timer_now(), std::memory_order_relaxed);
  print_string(s, line_break);
  dest_image = previous;
  printer_active.store(0);
}

void printer_check() {
  printer_check_busy.store(1);
  if (printer_active.load() == 0 && printer_dirty.load() == 1 &&
      std::fabs(timer_now() - printer_last_time.load()) >= 10.0) {
    printer_hand_over();
    printer_dirty.store(0);
    printer_clear_owed.store(1);
  }
  printer_check_busy.store(0);
}

void printer_flush_at_exit() {
  if (printer_dirty.load() == 1) printer_hand_over();
}

int32_t lpos(int32_t n) {
  if (n < 0 || n > 3) {
    raise_error(5);
    return 0;
  }
  return printer_col;
}
