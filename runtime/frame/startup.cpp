// Start-up in its fixed order, the worker threads' loops and the orderly shutdown.
#include <cstring>

#include "runtime/console/printer.h"
#include "runtime/display/display_lock.h"
#include "runtime/display/fonts.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/images.h"
#include "runtime/display/palettes.h"
#include "runtime/display/screen_statements.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/file_table.h"
#include "runtime/frame/command_line.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/frame/low_memory.h"
#include "runtime/frame/runtime.h"
#include "runtime/frame/time_base.h"
#include "runtime/frame/traps.h"
#include "runtime/frame/value_storage.h"
#include "runtime/input/key_events.h"
#include "runtime/platform/platform.h"
#include "runtime/strings/string_store.h"

std::atomic<uint8_t> stop_request{0};
std::atomic<uint8_t> shutdown_started{0};
std::atomic<uint32_t> threads_done{0};
std::atomic<int32_t> program_ended{0};
std::atomic<uint32_t> exit_requested{0};
std::atomic<int32_t> threads_started{0};
std::atomic<int32_t> window_created{0};

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

void (*program_entry)() = nullptr;

void on_floating_point_exception() { raise_error(11); }

void program_thread() {
  platform::thread_started("program", platform::ThreadWaits::polling);
  platform::set_extended_precision();
  platform::install_fpe_handler(on_floating_point_exception);
  program_entry();
  // A program ends through END; one that falls off its end parks all the same.
  park_program_thread();
}

void timer_thread() {
  platform::thread_started("timer", platform::ThreadWaits::polling);
  int passes = 0;
  while (shutdown_started.load(relaxed) == 0) {
    poll_timer_slots(platform::clock_ms() * 0.001);
    // Sleep 1 ms on every 4th pass, yield on the others.
    if (++passes == 4) {
      passes = 0;
      platform::sleep_ms(1);
    } else {
      platform::sleep_ms(0);
    }
  }
  threads_done.fetch_or(2);
}

[[noreturn]] void shutdown() {
  // No frames are built from here on: a SCREEN waiting for the builder's answer to the
  // display lock goes on, and the program reaches its next statement and parks.
  frame_builder_running.store(0);
  shutdown_started.store(1);
  event_pending.store(1);
  while (threads_done.load() != 3) platform::sleep_ms(16);
  printer_flush_at_exit();
  file_close_all();
  platform::exit_process(0);
}

void update_thread() {
  platform::thread_started("update", platform::ThreadWaits::timed);
  bool frame_pass = false;
  for (;;) {
    if (exit_requested.load(relaxed) != 0) break;
    store_tick_count(tick_count_at(platform::clock_ms()));
    platform::sleep_ms(15);
    platform::sleep_ms(1);
    if (stop_request.load(relaxed) != 0) break;
    frame_pass = !frame_pass;
    printer_check();
    if (frame_pass) {
      // 1: automatic display; -1: one frame asked for by _DISPLAY.
      if (auto_display.load(std::memory_order_acquire) != 0) build_frame();
      blink_counter.fetch_add(1, relaxed);
    } else {
      lock_keys_poll();
    }
  }
  shutdown();
}

}  // namespace

void park_program_thread() {
  program_ended.store(1);
  threads_done.fetch_or(1);
  while (shutdown_started.load(relaxed) == 0) platform::sleep_ms(16);
  for (;;) platform::sleep_ms(16);
}

void runtime_start(int argc, char** argv, void (*program)()) {
  program_entry = program;
  // The order is fixed: later steps rely on what earlier ones made. The file handle
  // pools and the frame ring come first.
  file_handles_init();  // the only pool made: nothing opens serial or network handles
  frame_ring_clear();
  traps_init();
  exe_folder_init();
  font_metrics_init();
  image_table_init();
  value_block_init();
  std::memset(LowMemory, 0, sizeof LowMemory);
  std::memset(ScratchBlock, 0, sizeof ScratchBlock);
  string_store_init();  // with the permanent empty and one-space cmem strings
  command_string_init(argc, argv);
  time_base_init();
  keyboard_init();  // held keys and lock states; empty ring and key-hit queue
  palettes_init();
  glyph_sets_init();
  screen(0, 0, 0, 0, 1);  // the 80 by 25 text screen
  locate_50_allowed = 1;
  platform::start_thread(program_thread);
  platform::start_thread(timer_thread);
  threads_started.store(1);
  platform::start_thread(update_thread);
}
