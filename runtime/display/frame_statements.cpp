// _DISPLAY and _AUTODISPLAY: who builds the frames, the update thread or the program.
#include "runtime/display/display_lock.h"
#include "runtime/display/frame_builder.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"

void display() {
  if (pending_error.load(std::memory_order_relaxed) != 0) return;
  if (auto_display.load(std::memory_order_acquire) == 0) return build_frame();
  auto_display.store(-1);
  // acquire: the update thread's builder state is handed over with the 0.
  while (auto_display.load(std::memory_order_acquire) != 0) {
    // Once the update thread has begun the shutdown it builds no more frames; the
    // program parks at its next statement.
    if (shutdown_started.load(std::memory_order_relaxed) != 0) return;
    platform::sleep_ms(1);
  }
}

void autodisplay() {
  if (pending_error.load(std::memory_order_relaxed) != 0) return;
  auto_display.store(1);
}
