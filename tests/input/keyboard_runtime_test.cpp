// The keyboard inside the running runtime on the scripted platform: start-up reads the
// lock states, the update thread follows them, and key events sent from another thread
// (as the window thread sends them) pause and stop the program. Each scenario ends the
// process, so each runs as a death test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "runtime/frame/events.h"
#include "runtime/frame/low_memory.h"
#include "runtime/frame/runtime.h"
#include "runtime/input/key_code.h"
#include "runtime/input/key_events.h"
#include "runtime/platform/scripted.h"

namespace {

std::atomic<int> statements_run{0};

void counting_program() {
  for (;;) {
    statements_run.fetch_add(1);
    platform::sleep_ms(1);
    statement_end(10);
  }
}

void start() {
  char prog[] = "ravok";
  char* argv[] = {prog};
  runtime_start(1, argv, counting_program);
}

bool wait_until(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(1000));
  }
  return false;
}

[[noreturn]] void wait_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

int flags() { return low_memory_byte(kBiosKeyFlags1).load(); }

}  // namespace

TEST(KeyboardRuntime, StartUpReadsTheLocksAndTheUpdateThreadFollowsThem) {
  EXPECT_EXIT(
      {
        platform::KeyState state{};
        state.caps_lock_on = true;
        scripted::set_key_state(state);
        start();
        if (flags() != 0x40) std::_Exit(4);
        state.caps_lock_on = false;
        state.num_lock_on = true;
        scripted::set_key_state(state);
        if (!wait_until([] { return flags() == 0x20; })) std::_Exit(5);
        stop_request = 1;
        wait_forever();
      },
      testing::ExitedWithCode(0), "scripted exit 0");
}

TEST(KeyboardRuntime, PauseHoldsTheProgramUntilTheNextKeyPress) {
  EXPECT_EXIT(
      {
        start();
        if (!wait_until([] { return statements_run.load() > 5; })) std::_Exit(4);
        key_down(keys::kPause);
        key_up(keys::kPause);
        std::this_thread::sleep_for(std::chrono::microseconds(50000));
        const int paused_at = statements_run.load();
        std::this_thread::sleep_for(std::chrono::microseconds(100000));
        if (statements_run.load() > paused_at + 1) std::_Exit(5);
        key_down('x');
        if (!wait_until([&] { return statements_run.load() > paused_at + 5; })) std::_Exit(6);
        key_down(keys::kBreak);  // the stop: the update thread ends the process
        wait_forever();
      },
      testing::ExitedWithCode(0), "scripted exit 0");
}
