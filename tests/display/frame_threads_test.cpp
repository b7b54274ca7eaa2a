// The frame ring between threads: a builder and a consumer that retires like the window
// thread, and the update thread's frames and _DISPLAY hand-over in a started runtime.
// Suites ending in Threads also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/display_lock.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/image_functions.h"
#include "runtime/display/images.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"
#include "tests/support/console_fixture.h"
#include "tests/support/frame_taker.h"
#include "tests/support/text_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frame number i paints pixel p with a value that no other frame gives it.
constexpr uint32_t kPattern = 0x9E3779B1u;
constexpr uint32_t kPatternInverse = 0x0E8B2F51u;  // kPattern * kPatternInverse = 1 (mod 2^32)
static_assert(kPattern * kPatternInverse == 1u);
uint32_t pattern(uint32_t frame, uint32_t pixel) { return frame * kPattern ^ pixel; }

struct PageOfSize {
  int32_t index;
  int32_t width;
  int32_t height;
};

// A builder on one thread paints a 32-bit page with frame number i and builds it, over
// and over, switching between two sizes; the consumer takes frames the way the window
// thread does, sometimes slowly enough that the ring fills. Every frame taken must be
// exactly one painting, and the frame numbers must only grow.
TEST(FrameRingThreads, EveryFrameTakenIsCompleteAndNewer) {
  frame_ring_clear();
  start_console_runtime();
  const PageOfSize pages[] = {{handle_index(new_image(320, 200, 32, 1)), 320, 200},
                              {handle_index(new_image(256, 160, 32, 1)), 256, 160}};
  auto_display.store(0);
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> built{0};

  std::thread builder([&] {
    for (uint32_t i = 1; !stop.load(std::memory_order_relaxed); ++i) {
      const PageOfSize& page = pages[(i / 40) % 2];
      auto* pixels = reinterpret_cast<uint32_t*>(image_at(page.index)->data);
      const uint32_t n = static_cast<uint32_t>(page.width * page.height);
      for (uint32_t p = 0; p < n; ++p) pixels[p] = pattern(i, p);
      display_image.store(page.index, std::memory_order_release);
      display();  // automatic display is off: builds here
      built.store(i, std::memory_order_relaxed);
    }
  });

  uint32_t taken = 0, last_frame = 0, bad = 0, sizes_seen = 0;
  int32_t last_width = 0;
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < end && bad == 0) {
    const auto frame = frame_taker::take_newest();
    if (frame && frame->is_new) {
      ++taken;
      const uint32_t i = frame->pixels[0] * kPatternInverse;  // pixel 0 holds i * k
      const bool size_ok = (frame->width == 320 && frame->height == 200) ||
                           (frame->width == 256 && frame->height == 160);
      bool pixels_ok = size_ok && frame->pixels.size() ==
                                      static_cast<std::size_t>(frame->width) * frame->height;
      for (uint32_t p = 0; pixels_ok && p < frame->pixels.size(); ++p) {
        pixels_ok = frame->pixels[p] == pattern(i, p);
      }
      if (!pixels_ok || i <= last_frame) ++bad;
      last_frame = i;
      if (frame->width != last_width) ++sizes_seen;
      last_width = frame->width;
    }
    // Mostly about the window's 8 ms, sometimes at once, sometimes long enough for the
    // builder to fill the ring.
    const uint32_t pace = taken % 50;
    if (pace == 49) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    else if (pace % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop.store(true);
  builder.join();
  EXPECT_EQ(bad, 0u) << "frame " << last_frame << " was not complete, or not newer";
  EXPECT_GT(taken, 100u);
  EXPECT_GT(sizes_seen, 4u);
  EXPECT_GT(built.load(), taken);
}

void start_runtime(void (*program)()) {
  char name[] = "ravok";
  char* argv[] = {name};
  runtime_start(1, argv, program);
}

[[noreturn]] void wait_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

bool wait_until(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(1000));
  }
  return false;
}

void print(const char* text) {
  print_bytes(reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(std::strlen(text)), 1);
}

// The text of the newest frame. Nothing retires frames in these runs, so the newest
// slot's pixels stay where they are.
std::vector<std::string> newest_text() {
  const uint32_t slot = newest_frame.load(std::memory_order_acquire);
  if (slot == 0) return {};
  const FrameSlot& frame = frame_slot(slot);
  return text_reader::trimmed(
      text_reader::read_pixels(frame.pixels, frame.width, frame.height, frame.width));
}

std::string first_rows(int rows) {
  std::string out;
  const auto text = newest_text();
  for (int i = 0; i < rows && i < static_cast<int>(text.size()); ++i) out += text[i] + "|";
  return out;
}

// The update thread builds the start-up text screen's frames while the program prints,
// and counts the blink on every second pass.
void printing_program() {
  print("HELLO");
  locate(0, 0, 1, 0, 0, 4);
  const bool shown = wait_until([] { return first_rows(1) == "HELLO|"; });
  const uint32_t counted = blink_counter.load();
  const bool blinking = wait_until([&] { return blink_counter.load() >= counted + 16; });
  std::fprintf(stderr, "shown %d blinking %d size %dx%d\n", shown, blinking, frame_width.load(),
               frame_height.load());
  platform::exit_process(0);
}

TEST(FrameDisplayThreads, UpdateThreadBuildsTheTextScreenAndCountsTheBlink) {
  EXPECT_EXIT(
      {
        start_runtime(printing_program);
        wait_forever();
      },
      testing::ExitedWithCode(0), "shown 1 blinking 1 size 640x400\n");
}

void display_program() {
  screen(12, 0, 0, 0, 1);  // takes the display lock from the running update thread
  print("A");
  wait_until([] { return first_rows(1) == "A|"; });
  print("B");
  display();
  // The frame that ended the request was begun after it: it shows what was printed
  // before _DISPLAY. (A build already under way when the request came may add one more
  // frame before it.)
  const uint32_t after = newest_frame.load();
  std::fprintf(stderr, "auto %d, shown %s\n", auto_display.load(), first_rows(2).c_str());
  print("C");
  std::this_thread::sleep_for(std::chrono::microseconds(100000));  // many update-thread passes
  std::fprintf(stderr, "while off: %s\n", newest_frame.load() == after ? "none" : "built");
  display();
  std::fprintf(stderr, "own frame: %s\n", first_rows(3).c_str());
  autodisplay();
  print("D");
  const bool again = wait_until([] { return first_rows(4) == "A|B|C|D|"; });
  std::fprintf(stderr, "automatic again %d\n", again);
  platform::exit_process(0);
}

TEST(FrameDisplayThreads, DisplayWhileAutomaticLeavesItOff) {
  EXPECT_EXIT(
      {
        start_runtime(display_program);
        wait_forever();
      },
      testing::ExitedWithCode(0),
      "auto 0, shown A\\|B\\|\nwhile off: none\nown frame: A\\|B\\|C\\|\nautomatic again 1\n");
}

// The window closes while the program is about to wait for the frame builder: SCREEN's
// display lock and a _DISPLAY request must not wait for a builder that has stopped, or
// the shutdown, which waits for the program to park, would never end.
void (*statement_at_shutdown)() = nullptr;

void closing_program() {
  wait_until([] { return newest_frame.load() != 0; });
  exit_requested.fetch_or(1);  // the close button
  wait_until([] { return shutdown_started.load() != 0; });
  statement_at_shutdown();
  std::fprintf(stderr, "returned\n");
  statement_end(10);  // parks here
}

TEST(FrameDisplayThreads, WaitsForTheBuilderEndWhenTheWindowCloses) {
  struct Case {
    const char* name;
    void (*statement)();
  };
  const Case cases[] = {
      {"SCREEN 12", [] { screen(12, 0, 0, 0, 1); }},
      {"_DISPLAY", [] { display(); }},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          statement_at_shutdown = c.statement;
          std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::fprintf(stderr, "still waiting\n");
            std::_Exit(3);
          }).detach();
          start_runtime(closing_program);
          wait_forever();
        },
        testing::ExitedWithCode(0), "returned\n")
        << c.name;
  }
}

}  // namespace
