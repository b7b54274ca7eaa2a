// The keyboard state read at start-up and the update thread's lock-key check.
#include <gtest/gtest.h>

#include "runtime/frame/events.h"
#include "runtime/input/key_code.h"
#include "runtime/input/timing.h"
#include "runtime/platform/scripted.h"
#include "tests/input/input_fixture.h"

namespace {
// Copies the snapshot into (code, tag) pairs in the snapshot's own order, so one EXPECT_EQ checks
// which keys are held, their order and their tags together.
std::vector<std::pair<int32_t, int32_t>> held_with_tags() {
  std::vector<std::pair<int32_t, int32_t>> held;
  for (const HeldKey& k : keys_down_snapshot()) held.emplace_back(k.code, k.tag);
  return held;
}
}  // namespace

// keyboard_init takes the platform's key state once: held modifiers come first and locks after
// them, each with its own tag. The flag bytes get one bit per held key or lock that is on, and the
// key ring and the key queues start empty.
TEST(KeyboardStart, HeldKeysAndLocksWithTheirTagsThenEmptyQueues) {
  string_store_init();
  platform::KeyState state{};
  state.caps_lock_on = true;
  state.num_lock_on = true;
  state.left_shift_down = true;
  state.right_alt_down = true;
  state.right_ctrl_down = true;
  scripted::set_key_state(state);
  keyboard_init();
  EXPECT_EQ(held_with_tags(), (std::vector<std::pair<int32_t, int32_t>>{
                                  {keys::kLeftShift, 304},
                                  {keys::kRightCtrl, 305},
                                  {keys::kRightAlt, 307},
                                  {keys::kCapsLockOn, 301},
                                  {keys::kNumLockOn, 300},
                              }));
  EXPECT_EQ(LowMemory[kBiosKeyFlags1], 0x02 | 0x04 | 0x08 | 0x20 | 0x40);
  EXPECT_EQ(LowMemory[kBiosKeyFlags2], 0x00);
  EXPECT_EQ(LowMemory[kBiosKeyFlags3], 0x10 | 0x04 | 0x08);
  // Head equal to tail means an empty ring, which is why keyhit gives 0 and inkey_text gives
  // nothing.
  EXPECT_EQ(LowMemory[kKeyRingHead], 0x1E);
  EXPECT_EQ(LowMemory[kKeyRingTail], 0x1E);
  EXPECT_EQ(keyhit(), 0);
  EXPECT_EQ(inkey_text(), "");
}

TEST(KeyboardStart, ScrollLockOnIsAddedWithoutAnEvent) {
  string_store_init();
  platform::KeyState state{};
  state.scroll_lock_on = true;
  scripted::set_key_state(state);
  // Cleared first, so the check below sees only what keyboard_init itself does: Scroll Lock is
  // held with tag 0 and sets 0x10, yet it wakes nothing.
  sleep_wake = 0;
  keyboard_init();
  EXPECT_EQ(held_with_tags(), (std::vector<std::pair<int32_t, int32_t>>{{keys::kScrollLockOn, 0}}));
  EXPECT_EQ(LowMemory[kBiosKeyFlags1], 0x10);
  EXPECT_EQ(sleep_wake.load(), 0);
}

// lock_keys_poll compares the platform's state with the last one it saw. A lock that turns off
// leaves the held list, and Caps going off is queued as -kCapsLockOn. Scroll Lock changes only the
// held list and the flag bit.
TEST_F(Keyboard, LockKeyCheckFollowsTheToggles) {
  platform::KeyState state{};
  state.caps_lock_on = true;
  state.scroll_lock_on = true;
  scripted::set_key_state(state);
  lock_keys_poll();
  EXPECT_EQ(held_with_tags(), (std::vector<std::pair<int32_t, int32_t>>{{keys::kScrollLockOn, 0},
                                                                        {keys::kCapsLockOn, 301}}));
  EXPECT_EQ(LowMemory[kBiosKeyFlags1], 0x10 | 0x40);
  lock_keys_poll();  // nothing changed: no event
  state = {};
  state.num_lock_on = true;
  scripted::set_key_state(state);
  lock_keys_poll();
  EXPECT_EQ(held_with_tags(), (std::vector<std::pair<int32_t, int32_t>>{{keys::kNumLockOn, 300}}));
  EXPECT_EQ(LowMemory[kBiosKeyFlags1], 0x20);
  // Caps and Num Lock changes are key events (Scroll Lock's state is not).
  EXPECT_EQ(keyhit_all(), (std::vector<int32_t>{keys::kCapsLockOn, -keys::kCapsLockOn, keys::kNumLockOn}));
  // The lock changes reach keyhit's queue only; the key ring gets no pairs.
  EXPECT_EQ(ring_pairs(), std::vector<RingPair>{});
}
