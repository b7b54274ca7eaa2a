#include "runtime/display/display_lock.h"

#include "runtime/platform/platform.h"

std::atomic<int32_t> display_lock{0};
std::atomic<int32_t> auto_display{1};
std::atomic<uint8_t> frame_valid{0};
std::atomic<int32_t> frame_builder_running{0};

void display_lock_take() {
  int32_t idle = 0;
  // Sequentially consistent, like the builder's store of frame_builder_running and its
  // look at the lock: either this side sees the builder running, or the builder sees the
  // request before it reads a page.
  display_lock.compare_exchange_strong(idle, 1);
  // The answer (2) publishes that the builder has let go of the pages: acquire it.
  while (display_lock.load(std::memory_order_acquire) != 2) {
    if (frame_builder_running.load() == 0) return;
    platform::sleep_ms(0);
  }
}

void display_lock_release() { display_lock.store(0, std::memory_order_release); }

void display_lock_answer() {
  int32_t asked = 1;
  display_lock.compare_exchange_strong(asked, 2, std::memory_order_acq_rel);
}
