// The window's key reports as key codes, and the hook's Pause and Break in their place
// among them.
#include <gtest/gtest.h>

#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/input/key_code.h"
#include "runtime/input/key_sources.h"
#include "runtime/platform/scripted.h"
#include "tests/input/input_fixture.h"

// Ctrl with characters 1 to 26 gives the letter back, lowercase unless Shift is in the bits,
// except that Ctrl+10 gives 13; 127 is kDelete with or without Ctrl, and with Alt, or outside 1 to
// 26, the character stays as it is.
TEST(KeySources, CharactersWithTheCtrlAndDeleteMapping) {
  const int ctrl = kToolkitCtrl, shift = kToolkitShift, alt = kToolkitAlt;
  struct Case {
    int character, modifiers;
    int32_t code;
  };
  const Case cases[] = {
      {'a', 0, 'a'},          {'A', shift, 'A'},          {1, ctrl, 'a'},          {1, ctrl | shift, 'A'},
      {26, ctrl, 'z'},        {26, ctrl | shift, 'Z'},    {10, ctrl, 13},          {10, 0, 10},
      {13, ctrl, 'm'},        {13, 0, 13},                {8, 0, 8},               {27, ctrl, 27},
      {0, ctrl, 0},           {127, 0, keys::kDelete},    {127, ctrl, keys::kDelete}, {'1', ctrl, '1'},
      {'a', alt, 'a'},        {1, alt, 1},                {200, ctrl, 200},        {255, 0, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(character_key_code(static_cast<uint8_t>(c.character), c.modifiers), c.code)
        << c.character << " with modifiers " << c.modifiers;
  }
}

// Numbers 1 to 12 give the function keys, 100 to 108 the movement keys, 112 to 117 the modifiers;
// everything else gives 0, which the key-event table shows reaches nowhere.
TEST(KeySources, SpecialKeyTable) {
  const std::pair<int, int32_t> cases[] = {
      {1, 0x3B00},   {2, 0x3C00},   {9, 0x4300},   {10, 0x4400},  {11, 0x8500},  {12, 0x8600},
      {100, 0x4B00}, {101, 0x4800}, {102, 0x4D00}, {103, 0x5000}, {104, 0x4900}, {105, 0x5100},
      {106, 0x4700}, {107, 0x4F00}, {108, 0x5200}, {112, 100304}, {113, 100303}, {114, 100306},
      {115, 100305}, {116, 100308}, {117, 100307},
      // Ignored: Num Lock, Begin and keypad Delete, and anything outside the table.
      {109, 0},      {110, 0},      {111, 0},      {118, 0},      {13, 0},       {0, 0},        {-1, 0},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(special_key_code(key), code) << key;
}

// character_key first handles what the hook has queued, so the pause starts, 'a' ends it and is
// swallowed, and only Pause's release reaches _KEYHIT.
TEST_F(Keyboard, HookKeysSentBeforeAKeyAreHandledBeforeIt) {
  // The hook had Pause waiting when the toolkit reported 'a': the pause comes first,
  // and 'a' ends it.
  scripted::queue_hook_key(platform::HookKey::pause_down);
  scripted::queue_hook_key(platform::HookKey::pause_up);
  character_key('a', 0, true);
  EXPECT_EQ(pause_request.load(), 0);
  EXPECT_EQ(ring_pairs(), std::vector<RingPair>{});
  EXPECT_EQ(keyhit_all(), std::vector<int32_t>{-keys::kPause});
  special_key(101, true);
  EXPECT_EQ(inkey_all(), std::vector<std::string>{std::string(1, '\0') + "H"});
}

// Without a window key, hook_keys_poll empties the hook's queue itself: Pause goes down and then
// up, Break sets stop_request, and _KEYHIT gets only the two releases.
TEST_F(Keyboard, TheTimerHandsOverPauseAndBreak) {
  scripted::queue_hook_key(platform::HookKey::pause_down);
  hook_keys_poll();
  EXPECT_EQ(pause_request.load(), 1);
  EXPECT_EQ(key_is_down(keys::kPause), 1);
  scripted::queue_hook_key(platform::HookKey::pause_up);
  scripted::queue_hook_key(platform::HookKey::break_down);
  scripted::queue_hook_key(platform::HookKey::break_up);
  hook_keys_poll();
  EXPECT_EQ(stop_request.load(), 1);
  EXPECT_EQ(key_is_down(keys::kPause), 0);
  EXPECT_EQ(keyhit_all(), (std::vector<int32_t>{-keys::kPause, -keys::kBreak}));
}
