// When the dispatcher runs a trap handler, and when the timer thread marks a slot due.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/frame/events.h"
#include "runtime/frame/traps.h"

namespace {
std::vector<int32_t> handlers_run;
// Appends each handler number the dispatcher passes in, so a test can compare the whole sequence
// in call order.
void record_handler(int32_t handler) { handlers_run.push_back(handler); }
}  // namespace

class TrapTest : public testing::Test {
 protected:
  void SetUp() override {
    traps_init();
    set_trap_runner(record_handler);
  }
  static TimerSlot& armed_slot(double interval) {
    // Slot 1 with the count raised to 2, so the poll covers it; slot 0 stays as traps_init left
    // it.
    TimerSlot& slot = timer_slots[1];
    slot.in_use = 1;
    slot.handler = 42;
    slot.enabled = 1;
    slot.interval = interval;
    timer_slot_count = 2;
    return slot;
  }
};

TEST_F(TrapTest, KeyCodesOfTheEntries) {
  EXPECT_EQ(key_traps[1].key_code, 0x3B00);
  EXPECT_EQ(key_traps[10].key_code, 0x4400);
  EXPECT_EQ(key_traps[11].second_key_code, 100264);
  EXPECT_EQ(key_traps[14].key_code, 0x5000);
  EXPECT_EQ(key_traps[31].key_code, 0x8600);
  EXPECT_EQ(timer_slots[0].in_use.load(), 1);
  EXPECT_EQ(timer_slot_count.load(), 1);
}

TEST_F(TrapTest, NothingArmedRunsNothing) {
  key_traps[3].pending_count = 2;  // pending but no handler and not ON
  timer_slots[0].pending = 1;      // slot 0 has no handler
  dispatch_traps();
  EXPECT_TRUE(handlers_run.empty());
  EXPECT_EQ(sleep_wake.load(), 0);
}

TEST_F(TrapTest, KeyTrapRunsOncePerPendingCount) {
  key_traps[2].handler = 7;
  key_traps[2].state = 1;
  key_traps[2].pending_count = 2;
  dispatch_traps();
  EXPECT_EQ(handlers_run, (std::vector<int32_t>{7, 7}));
  EXPECT_EQ(key_traps[2].pending_count.load(), 0);
}

TEST_F(TrapTest, TimerSlotFiresAfterItsIntervalAndWakesSleep) {
  TimerSlot& slot = armed_slot(1.0);
  poll_timer_slots(10.0);  // first look only starts the count
  EXPECT_EQ(slot.last_fire, 10.0);
  EXPECT_EQ(slot.pending.load(), 0);
  poll_timer_slots(10.9);
  // Only 0.9 has passed since the count started, under the 1.0 interval.
  EXPECT_EQ(slot.pending.load(), 0);
  // Cleared so that the check below shows this poll set it.
  event_pending = 0;
  poll_timer_slots(11.2);
  EXPECT_EQ(slot.pending.load(), 1);
  // last_fire moves on by one interval to 11.0, not to the poll time 11.2, so later firings keep
  // the one-second beat.
  EXPECT_EQ(slot.last_fire, 11.0);
  EXPECT_EQ(event_pending.load(), 1);
  dispatch_traps();
  EXPECT_EQ(handlers_run, std::vector<int32_t>{42});
  EXPECT_EQ(slot.pending.load(), 0);
  EXPECT_EQ(sleep_wake.load(), 1);
}

TEST_F(TrapTest, TimerFallenBehindRestartsFromNow) {
  TimerSlot& slot = armed_slot(1.0);
  slot.last_fire = 10.0;
  poll_timer_slots(15.5);
  // More than one interval behind, so last_fire jumps to the poll time and a single firing is
  // pending instead of one per missed interval.
  EXPECT_EQ(slot.last_fire, 15.5);
  EXPECT_EQ(slot.pending.load(), 1);
}
