/*
 * Does the work a flagged statement end calls for. Pause and shutdown are handled first, then a
 * pending error, and traps are dispatched only when no error was pending.
 */
#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/frame/traps.h"
#include "runtime/platform/platform.h"

std::atomic<int32_t> event_pending{0};
std::atomic<uint8_t> pause_request{0};

void statement_event(int32_t line) {
  // Cleared first, so a flag set while this runs brings another call at the next statement end.
  event_pending.store(0, std::memory_order_relaxed);
  while (pause_request.load(std::memory_order_relaxed) != 0 ||
         shutdown_started.load(std::memory_order_relaxed) != 0) {
    if (shutdown_started.load(std::memory_order_relaxed) != 0) park_program_thread();
    platform::sleep_ms(10);
  }
  if (pending_error.load(std::memory_order_relaxed) != 0) {
    error_line.store(static_cast<uint32_t>(line), std::memory_order_relaxed);
    handle_pending_error();
    return;
  }
  dispatch_traps();
}
