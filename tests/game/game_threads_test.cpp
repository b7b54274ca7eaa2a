// A whole game on all the threads a real run has, none of them held in step: the
// program, timer and update threads of the runtime, a thread that sends keys through
// key_down and key_up as the window thread does, and one that takes frames from the
// ring as the window does. The keys come whenever the screen asks for them, so the
// threads meet at whatever moments the scheduler makes. The test command runs this
// suite under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/frame/runtime.h"
#include "runtime/input/key_code.h"
#include "runtime/input/key_events.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/scripted.h"
#include "tests/support/frame_taker.h"
#include "tests/support/game_screens.h"
#include "tests/support/text_reader.h"

namespace {

using Rows = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using game_screens::location_shown;

// The newest screen the frame thread has read; the key thread looks at it.
class SharedScreen {
 public:
  void set(Rows rows) {
    std::lock_guard lock(mutex_);
    rows_ = std::move(rows);
  }
  Rows get() {
    std::lock_guard lock(mutex_);
    return rows_;
  }

 private:
  std::mutex mutex_;
  Rows rows_;
};

SharedScreen screen;
std::atomic<bool> stop_taking{false};
std::atomic<int> frames_taken{0};

// The window's side of the ring: newest frame, as often as a fast window would look.
void take_frames() {
  while (!stop_taking.load()) {
    const std::optional<frame_taker::Frame> frame = frame_taker::take_newest();
    if (frame && frame->is_new) {
      ++frames_taken;
      screen.set(text_reader::trimmed(
          text_reader::read_pixels(frame->pixels.data(), frame->width, frame->height, frame->width)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The key thread's script. Each step waits for the screen it needs; a failure names the
// step and what the screen showed.
class Player {
 public:
  std::string failure;

  bool wait_for(const std::function<bool(const Rows&)>& test, const std::string& what,
                int timeout_ms = 60000) {
    const auto give_up = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < give_up) {
      const Rows rows = screen.get();
      if (rows.size() == 30 && test(rows)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const Rows rows = screen.get();
    failure = "waited in vain for " + what + "; row 1 reads \"" + (rows.empty() ? "" : rows[0]) + "\"";
    return false;
  }

  // A turn screen whose command line runs: the countdown shows, so the key sources
  // have been emptied and typed keys count.
  bool wait_for_prompt(int location) {
    return wait_for(
        [location](const Rows& r) {
          return location_shown(r) == location && r[1].find(':') != std::string::npos;
        },
        "the prompt at location " + std::to_string(location));
  }

  static void key(int32_t code) {
    key_down(code);
    key_up(code);
  }
  // A command typed faster than the input loop reads it, then Enter.
  static void command(const std::string& text) {
    for (const char c : text) key(static_cast<uint8_t>(c));
    key(13);
  }

  // A screen that waits for any key may first throw away the keys that came early:
  // press again until the next screen is there.
  bool press_until(const std::function<bool(const Rows&)>& test, const std::string& what) {
    for (int tries = 0; tries < 40; ++tries) {
      key(' ');
      if (wait_for(test, what, 1500)) {
        failure.clear();
        return true;
      }
    }
    return false;
  }
  bool row_is(int row, const std::string& text) {
    return press_until([&](const Rows& r) { return r[static_cast<std::size_t>(row - 1)] == text; },
                       "\"" + text + "\"");
  }
  bool back_to_prompt(int location) {
    return press_until(
        [location](const Rows& r) {
          return location_shown(r) == location && r[1].find(':') != std::string::npos;
        },
        "the prompt at location " + std::to_string(location));
  }

  // From the introduction to the fight and END's prompt, by way of help, the inventory
  // and a pause.
  bool play() {
    if (!wait_for([](const Rows& r) { return r[2] == "You come back from a long hike along the ridge, tired but happy."; },
                  "the introduction")) {
      return false;
    }
    if (!back_to_prompt(1)) return false;
    command("help");
    if (!wait_for([](const Rows& r) { return r[0] == "HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME..."; },
                  "the help screen")) {
      return false;
    }
    if (!back_to_prompt(1)) return false;
    command("i");
    if (!wait_for([](const Rows& r) { return r[0] == "INVENTORY..."; }, "the inventory")) return false;
    if (!back_to_prompt(1)) return false;

    // Pause in the middle of the command line's passes; a key ends it and is not typed.
    key(keys::kPause);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    key('x');

    const std::pair<const char*, int> walk[] = {{"s", 2}, {"w", 4}, {"s", 5}, {"s", 6},
                                                {"e", 7}, {"e", 8}, {"n", 9}};
    for (const auto& [move, location] : walk) {
      command(move);
      if (!wait_for_prompt(location)) return false;
    }
    command("use knife");
    if (!wait_for([](const Rows& r) { return r[0] == "You draw the hunting knife and grip it tightly in your fist."; },
                  "the drawn knife")) {
      return false;
    }
    if (!row_is(1, "The bear charges. You hold out the knife and swing it blindly, again")) return false;
    if (!row_is(30, game_screens::kEndPrompt)) return false;
    // END's prompt takes a key that comes after it; the process then ends.
    for (int tries = 0; tries < 40 && scripted::exit_code() < 0; ++tries) {
      key(' ');
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (scripted::exit_code() < 0) failure = "END's prompt took no key";
    return scripted::exit_code() >= 0;
  }
};

TEST(GameThreads, AWholeGameWithKeysAndFramesOnThreadsOfTheirOwn) {
  scripted::hold_exit(true);  // the update thread stops where it would end the process
  scripted::set_local_time(true, {10, 0, 0});
  static char name[] = "ravok";
  static char* argv[] = {name, nullptr};
  // The scripted clock moves as the threads sleep: time passes as they wait.
  runtime_start(1, argv, program_main);

  std::thread frames(take_frames);
  Player player;
  std::thread keys([&player] { player.play(); });
  keys.join();
  stop_taking.store(true);
  frames.join();

  std::printf("frames taken: %d; game clock at the end: %.1f s\n", frames_taken.load(),
              static_cast<double>(platform::clock_ms()) / 1000);
  EXPECT_EQ(player.failure, "");
  EXPECT_EQ(scripted::exit_code(), 0);
  EXPECT_GT(frames_taken.load(), 20);
}

}  // namespace
