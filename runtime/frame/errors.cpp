/*
 * Records run-time errors raised while a statement runs and reports them when statement_event
 * finds the flag. raise_error stores the number and sets event_pending; handle_pending_error then
 * shows the dialog and clears the number when the user continues. Critical numbers skip the record
 * and end the process at once.
 */
#include "runtime/frame/errors.h"

#include <string>

#include "runtime/frame/error_table.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"

std::atomic<uint32_t> pending_error{0};
std::atomic<uint32_t> error_line{0};

int32_t raise_error(int32_t number) {
  if (const CriticalError* critical = critical_error(number)) {
    platform::message_box(critical->text, critical->title, platform::BoxButtons::ok, true);
    platform::exit_process(0);
  }
  uint32_t earlier = pending_error.load(std::memory_order_relaxed);
  // Only the first error of a statement is kept; later calls get the earlier number back
  // unchanged.
  if (earlier != 0) return static_cast<int32_t>(earlier);
  // Zero or a negative number is recorded as 5, Illegal function call.
  if (number <= 0) number = 5;
  pending_error.store(static_cast<uint32_t>(number), std::memory_order_relaxed);
  event_pending.store(1, std::memory_order_relaxed);
  return number;
}

void handle_pending_error() {
  const uint32_t number = pending_error.load(std::memory_order_relaxed);
  // 300 to 313 offer no way to continue: an OK box, then the process ends.
  const bool critical = number >= 300 && number <= 313;
  std::string body = "Line:" + std::to_string(error_line.load(std::memory_order_relaxed)) +
                     "\n" + error_message(number);
  if (!critical) body += "\nContinue?";
  // The texts live in 256-byte buffers: nothing longer reaches the box.
  if (body.size() > 255) body.resize(255);
  const std::string title =
      (critical ? "Critical Error #" : "Unhandled Error #") + std::to_string(number);

  if (critical) {
    platform::message_box(body, title, platform::BoxButtons::ok, false);
    platform::exit_process(0);
  }
  if (platform::message_box(body, title, platform::BoxButtons::yes_no, true) ==
      platform::BoxAnswer::no) {
    // Answering No asks the update thread to shut down and parks this thread, so the clearing
    // below never runs.
    stop_request.store(1, std::memory_order_relaxed);
    park_program_thread();
  }
  pending_error.store(0, std::memory_order_relaxed);
}
