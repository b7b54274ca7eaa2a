// The program thread's events with all worker threads running on the scripted platform.
// Every scenario ends the process, so each runs as a death test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/frame/low_memory.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/scripted.h"
#include "tests/support/death_messages.h"

using platform::BoxAnswer;

namespace {

// Shared with the program thread: the first program sets it to 1 past its first statement and the
// counting program adds one per statement, so the test body can see whether the program thread is
// moving.
std::atomic<int> statements_run{0};

void start(void (*program)()) {
  char prog[] = "ravok";
  char* argv[] = {prog};
  // runtime_start returns to the test body, which then polls or sleeps while the runtime's threads
  // run the program and end the process.
  runtime_start(1, argv, program);
}

// The death-test body must not return on its own; the exit code and output checked are those of
// the runtime's shutdown.
[[noreturn]] void wait_forever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Statement 1 fails with error 9 on line 283; statement 2 fails with 5 on line 284.
void two_failing_statements() {
  raise_error(9);
  raise_error(5);  // same statement: ignored
  // The box for this statement shows this number as "Line:283".
  statement_end(283);
  statements_run = 1;
  raise_error(5);
  statement_end(284);
  // Reached only when both boxes were answered yes; the second test expects no such line.
  fprintf(stderr, "continued after 284\n");
  platform::exit_process(0);
}

// Counts statements until the shutdown parks it.
void counting_program() {
  for (;;) {
    statements_run.fetch_add(1);
    // The 1 ms sleep bounds how many statements fit in the pause test's 50 ms and 100 ms windows.
    platform::sleep_ms(1);
    statement_end(10);
  }
}

// Up to 5000 polls 1 ms apart, about five seconds; on false each caller exits with its own code
// (4, 6 or 7), so the failed exit code names the wait that timed out.
bool wait_until(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(1000));
  }
  return false;
}

}  // namespace

TEST(ErrorAnswers, YesContinuesWithTheNextStatement) {
  EXPECT_EXIT(
      {
        scripted::queue_box_answer(BoxAnswer::yes);
        scripted::queue_box_answer(BoxAnswer::yes);
        start(two_failing_statements);
        wait_forever();
      },
      testing::ExitedWithCode(0),
      texts_in_order({"continued after 284\n",
                      "title=[Unhandled Error #9] text=[Line:283\\nSubscript out of range\\nContinue?] "
                      "buttons=yes_no modal=1\n"
                      "box title=[Unhandled Error #5] text=[Line:284\\nIllegal function call\\nContinue?]"}));
}

TEST(ErrorAnswers, NoParksTheProgramAndTheShutdownExitsZero) {
  EXPECT_EXIT(
      {
        scripted::queue_box_answer(BoxAnswer::no);
        start(two_failing_statements);
        if (!wait_until([] { return shutdown_started.load() != 0; })) std::_Exit(4);
        wait_forever();
      },
      testing::ExitedWithCode(0),
      texts_in_order({"title=[Unhandled Error #9] text=[Line:283\\nSubscript out of range\\nContinue?] "
                      "buttons=yes_no modal=1\nscripted exit 0"}));
  // (a program that went on would have raised a second box before the exit line)
}

TEST(Pause, ProgramWaitsUntilAKeyClearsItThenParksAtShutdown) {
  EXPECT_EXIT(
      {
        start(counting_program);
        if (!wait_until([] { return statements_run.load() > 5; })) std::_Exit(4);
        pause_request = 1;
        event_pending = 1;
        std::this_thread::sleep_for(std::chrono::microseconds(50000));
        const int paused_at = statements_run.load();
        std::this_thread::sleep_for(std::chrono::microseconds(100000));
        if (statements_run.load() > paused_at + 1) std::_Exit(5);  // still running while paused
        pause_request = 0;  // the next key press
        if (!wait_until([&] { return statements_run.load() > paused_at + 5; })) std::_Exit(6);
        pause_request = 1;
        event_pending = 1;
        std::this_thread::sleep_for(std::chrono::microseconds(50000));
        exit_requested = 1;  // the window's close button, while paused
        if (!wait_until([] { return (threads_done.load() & 1) != 0; })) std::_Exit(7);
        wait_forever();
      },
      testing::ExitedWithCode(0), "scripted exit 0");
}

TEST(UpdateThread, KeepsTheTickCountInLowMemory) {
  EXPECT_EXIT(
      {
        scripted::set_local_time(true, {1, 0, 0});
        start(counting_program);
        auto ticks = [] {
          // The three bytes form a little-endian count, lowest byte first: bytes 0xF0, 0xFF, 0x00
          // give 0xFFF0, which is 65520.
          return low_memory_byte(kTickCount).load() | low_memory_byte(kTickCount + 1).load() << 8 |
                 low_memory_byte(kTickCount + 2).load() << 16;
        };
        if (!wait_until([&] { return ticks() >= 65520; })) std::_Exit(4);
        stop_request = 1;
        wait_forever();
      },
      testing::ExitedWithCode(0), "scripted exit 0");
}
