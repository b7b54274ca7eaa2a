// TIMER, _LIMIT, SLEEP, RANDOMIZE and RND on the scripted clock.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <thread>

#include "runtime/display/images.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/frame/time_base.h"
#include "runtime/input/timing.h"
#include "runtime/platform/scripted.h"
#include "tests/input/input_fixture.h"
#include "tests/support/console_fixture.h"
#include "tests/support/text_reader.h"

namespace {

// The time base of a start at local time day_ms, with the clock reading clock_ms then.
void start_at(uint32_t clock_ms, uint32_t day_ms) {
  scripted::set_clock_ms(clock_ms);
  clock_ms_at_start = clock_ms;
  day_ms_at_start = day_ms;
}

uint32_t total(const std::vector<uint32_t>& sleeps) { return std::accumulate(sleeps.begin(), sleeps.end(), 0u); }

}  // namespace

TEST(Timer, QuantisesTheTimeOfDay) {
  start_at(5000, 10 * 3600 * 1000);
  scripted::advance_clock_ms(40);  // 10:00:00.040
  EXPECT_EQ(timer(0.001), 36000.04);
  EXPECT_EQ(timer(), 36000.0549f);  // 655,201 steps of 1/18.2 s
  EXPECT_EQ(timer(1.0), 36000.0);
  EXPECT_EQ(timer(0.5), 36000.0);
  scripted::advance_clock_ms(210);  // .250: a half step of 0.5 goes to the even step
  EXPECT_EQ(timer(0.5), 36000.0);
  scripted::advance_clock_ms(500);  // .750
  EXPECT_EQ(timer(0.5), 36001.0);
}

TEST(Timer, WrapsAtMidnightAndAcrossTheClocksWrap) {
  start_at(0xFFFFFFF0u, 86399990);
  EXPECT_EQ(timer(0.001), 86399.99);
  scripted::advance_clock_ms(30);  // the clock's low 32 bits wrap; so does the day
  EXPECT_NEAR(timer(0.001), 0.02, 1e-9);
  EXPECT_EQ(ms_clock(), 0xFFFFFFF0LL + 30) << "ms_clock itself runs on";
}

TEST(Timer, AccuracyOfZeroOrLessIsError5) {
  for (double accuracy : {0.0, -1.0, std::nan("")}) {
    pending_error = 0;
    EXPECT_EQ(timer(accuracy), 0.0);
    EXPECT_EQ(pending_error.load(), 5u) << accuracy;
  }
  // While an error is pending TIMER gives 0.
  start_at(5000, 3600000);
  EXPECT_EQ(timer(), 0.0f);
  EXPECT_EQ(timer(0.001), 0.0);
}

TEST(Limit, KeepsTheCadenceOfItsRate) {
  struct Case {
    uint32_t after_mark_ms;
    std::vector<uint32_t> sleeps;
    double mark_moves_by;  // < 0: the mark is set to now
    bool event_check;
  };
  const double period = 1000.0 / 30;
  const Case cases[] = {
      {20, {9, 4}, period, true},  // 13.3 ms to wait: one slice, the event check, the rest
      {30, {3}, period, false},
      {33, {1}, period, false},  // 0.33 ms truncates to 0, which waits 1
      {45, {}, period, false},   // late by less than 16 ms: the cadence stays
      {49, {}, period, false},
      {60, {}, -1, false},  // later: start again from now
  };
  scripted::record_sleeps();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_mark_ms);
    limit_mark = 0;
    scripted::set_clock_ms(10000);
    limit(30);  // the first call only sets the mark
    EXPECT_EQ(limit_mark, 10000.0);
    const size_t before = scripted::recorded_sleeps().size();
    scripted::advance_clock_ms(c.after_mark_ms);
    event_pending = 1;
    limit(30);
    const std::vector<uint32_t> all = scripted::recorded_sleeps();
    EXPECT_EQ(std::vector<uint32_t>(all.begin() + static_cast<long>(before), all.end()), c.sleeps);
    EXPECT_EQ(event_pending.load() == 0, c.event_check);
    if (c.mark_moves_by < 0) {
      EXPECT_EQ(limit_mark, 10000.0 + c.after_mark_ms);
    } else {
      EXPECT_DOUBLE_EQ(limit_mark, 10000.0 + c.mark_moves_by);
    }
  }
}

TEST(Limit, AFrameAfterTheClockWentBackStartsAgain) {
  scripted::set_clock_ms(10000);
  limit(30);
  scripted::set_clock_ms(9000);
  limit(30);
  EXPECT_EQ(limit_mark, 9000.0);
}

// The wait's last piece is slept in whole milliseconds, so _LIMIT returns up to a
// millisecond before the mark it has just set; a loop whose body takes less than that
// calls again "before" its mark. That is the next frame's call, not a clock that went
// back, and must wait its period.
TEST(Limit, AQuickLoopMakesNoMorePassesThanItsRate) {
  scripted::set_clock_ms(10000);
  int passes = 0;
  while (ms_clock() < 11000) {
    limit(30);
    ++passes;
  }
  // The first call only sets the mark; then one call per 33.3 ms.
  EXPECT_GE(passes, 30);
  EXPECT_LE(passes, 31);
}

TEST(Limit, RatesOfZeroOrBelowOneAMinuteAreError5) {
  scripted::set_clock_ms(10000);
  limit(60);
  for (double fps : {0.0, -30.0, 0.01, 1.0 / 61, std::nan("")}) {
    pending_error = 0;
    limit(fps);
    EXPECT_EQ(pending_error.load(), 5u) << fps;
    EXPECT_EQ(limit_mark, 10000.0);
  }
  pending_error = 0;
  scripted::advance_clock_ms(60000);
  limit(1.0 / 60);  // exactly one a minute is allowed
  EXPECT_EQ(pending_error.load(), 0u);
}

TEST(Sleep, WithACountWaitsThatLongInSlices) {
  scripted::set_clock_ms(10000);
  scripted::record_sleeps();
  sleep_statement(2, 1);
  const std::vector<uint32_t> sleeps = scripted::recorded_sleeps();
  EXPECT_EQ(total(sleeps), 2000u);
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 9u), static_cast<long>(sleeps.size()) - 1);
  EXPECT_EQ(sleeps.back(), 2000u % 9);
  EXPECT_EQ(ms_clock(), 12000);
}

TEST(Sleep, AKeyPressedBeforeItDoesNotEndIt) {
  string_store_init();
  keyboard_init();
  key_down('k');
  scripted::set_clock_ms(10000);
  sleep_statement(1, 1);
  EXPECT_EQ(ms_clock(), 11000);
  EXPECT_EQ(inkey_text(), "k");
}

TEST(Sleep, ShutdownEndsIt) {
  scripted::set_clock_ms(10000);
  shutdown_started = 1;
  sleep_statement(0, 0);  // would wait for a key
  sleep_statement(5, 1);
  EXPECT_EQ(ms_clock(), 10000) << "neither waited";
}

// SLEEP ends at a key pressed on another thread, and the key stays readable.
TEST(Sleep, EndsAtAKeyPressAndLeavesTheKey) {
  struct Case {
    int32_t seconds, passed;
  };
  for (const Case c : {Case{0, 0}, Case{-3, 1}, Case{0, 1}, Case{5, 1}}) {
    SCOPED_TRACE(c.seconds);
    string_store_init();
    keyboard_init();
    scripted::set_clock_ms(10000);
    std::atomic<bool> sent{false};
    std::thread window([&] {
      // A key at 1 s of scripted time, which the waiting itself moves on.
      while (ms_clock() < 11000) std::this_thread::yield();
      sent = true;
      key_down('z');
    });
    sleep_statement(c.seconds, c.passed);
    EXPECT_TRUE(sent.load()) << "returned before the key";
    window.join();
    EXPECT_LT(ms_clock(), 15000);
    EXPECT_EQ(inkey_text(), "z");
    EXPECT_EQ(keyhit(), 'z');
  }
}

TEST(Rnd, FollowsItsGenerator) {
  EXPECT_EQ(rnd(0, 1), 0.01953125f) << "0x50000 / 2^24 before any call";
  uint32_t state = 0x50000;
  for (int i = 0; i < 3; ++i) {
    state = static_cast<uint32_t>((uint64_t{state} * 16598013 + 12820163) % 16777216);
    EXPECT_EQ(rnd(0, 0), static_cast<float>(state / 16777216.0)) << "no argument is RND(1)";
  }
  EXPECT_EQ(rnd(0, 1), static_cast<float>(state / 16777216.0)) << "RND(0) repeats";
  // A negative argument restarts from its bit pattern: the same each time.
  const float first = rnd(-1, 1);
  rnd(5, 1);
  EXPECT_EQ(rnd(-1, 1), first);
  // -1.0f is 0xBF800000: 0x800000 + 0xBF, then one step.
  const uint32_t seeded = static_cast<uint32_t>((uint64_t{0x8000BF} * 16598013 + 12820163) % 16777216);
  EXPECT_EQ(first, static_cast<float>(seeded / 16777216.0));
  pending_error = 5;
  EXPECT_EQ(rnd(1, 1), 0.0f);
}

TEST(Randomize, SeedTakesTheHighWordOfTheDouble) {
  // 1.0 is 0x3FF00000'00000000: 0x3FF00000 ^ 0x3FF0 keeps 0x3FF0 in its low 16 bits.
  randomize(1.0, 1);
  EXPECT_EQ(rnd(0, 1), static_cast<float>(0x3FF000 / 16777216.0));
  rnd(1, 1);  // the low byte of the state survives a new seed
  const uint32_t after = static_cast<uint32_t>((uint64_t{0x3FF000} * 16598013 + 12820163) % 16777216);
  randomize(1.0, 1);
  EXPECT_EQ(rnd(0, 1), static_cast<float>((0x3FF000 + (after & 0xFF)) / 16777216.0));
}

TEST(Randomize, WithoutASeedAsksForOne) {
  start_console_runtime();
  keyboard_init();
  // Typed: -12, Backspace, then a letter and a second minus (both refused), 3999, and a
  // last 9 that would leave the range (refused), Enter.
  for (int32_t key : std::initializer_list<int32_t>{'-', '1', '2', 8, 'x', '-', '3', '9', '9', '9', '9', 13}) {
    key_down(key);
    key_up(key);
  }
  randomize(0, 0);
  const std::vector<std::string> rows = text_reader::trimmed(text_reader::read_image(*dest()));
  EXPECT_EQ(rows[0], "Random-number seed (-32768 to 32767)? -13999");
  EXPECT_EQ(dest()->cursor_row, 2) << "Enter ends the line";
  EXPECT_EQ(rnd(0, 1), static_cast<float>((static_cast<uint16_t>(-13999) * 256) / 16777216.0));
}
