// Key events as the window reports them, and what the ring, INKEY$, _KEYHIT, the flag
// bytes and the port queue make of them.
#include <atomic>

#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/frame/traps.h"
#include "runtime/input/key_code.h"
#include "runtime/input/key_sources.h"
#include "runtime/input/timing.h"
#include "tests/input/input_fixture.h"

namespace {

// One report of the window: a character callback (with the toolkit's modifier bits), a
// special-key callback, or a code straight from another source.
struct Event {
  // Picks the entry point send uses: character_key with the toolkit's modifier bits, special_key
  // with a special-key number, or key_down and key_up with a key code.
  enum Kind { character, special, code } kind;
  // The character byte, the special-key number or the key code, depending on kind.
  int value;
  bool press;
  // Only character events pass modifiers on; the cleanup loop in the table test hands it back
  // unchanged with each release.
  int modifiers = 0;
};

// The helpers build presses and releases of each kind; only the character ones take modifiers, the
// others leave them 0.
Event press_char(int c, int modifiers = 0) { return {Event::character, c, true, modifiers}; }
Event release_char(int c, int modifiers = 0) { return {Event::character, c, false, modifiers}; }
Event press_special(int key) { return {Event::special, key, true}; }
Event release_special(int key) { return {Event::special, key, false}; }
Event press_code(int code) { return {Event::code, code, true}; }
Event release_code(int code) { return {Event::code, code, false}; }

// Delivers one event as the window thread would; for code events, press chooses key_down and a
// release goes to key_up.
void send(const Event& e) {
  switch (e.kind) {
    case Event::character: character_key(static_cast<uint8_t>(e.value), e.modifiers, e.press); break;
    case Event::special: special_key(e.value, e.press); break;
    case Event::code: e.press ? key_down(e.value) : key_up(e.value); break;
  }
}

// One row of the table: the events, sent in order, then what is expected from the ring as
// (character, scan) pairs, from INKEY$ and from _KEYHIT.
struct Typing {
  const char* name;
  std::vector<Event> events;
  std::vector<RingPair> ring;
  std::vector<std::string> inkeys;
  std::vector<int32_t> hits;
};

// A one-byte string holding a zero byte; an extended key shows on INKEY$ as this byte and then its
// scan as a character, so F1 with scan 59 gives kNul + ";".
const std::string kNul(1, '\0');

}  // namespace

// The table shows where the ring and the key-hit queue differ: Ctrl+A keeps character 1 in the
// ring but gives 97 on _KEYHIT, Ctrl+1 has no ring pair yet still gives 49 and -49, and code 0
// reaches _KEYHIT as 200013, not as 0, which keyhit_all takes for an empty queue.
TEST_F(Keyboard, TypedKeysReachTheRingAndTheKeyHitQueue) {
  // The toolkit's modifier bits, as a character callback reports them with its character.
  const int ctrl = kToolkitCtrl, shift = kToolkitShift, alt = kToolkitAlt;
  const Typing cases[] = {
      {"a", {press_char('a'), release_char('a')}, {{97, 30}}, {"a"}, {97, -97}},
      {"Shift+a", {press_special(112), press_char('A', shift), release_char('A', shift), release_special(112)},
       {{65, 30}}, {"A"}, {100304, 65, -65, -100304}},
      {"Ctrl+A", {press_special(114), press_char(1, ctrl), release_char(1, ctrl), release_special(114)},
       {{1, 30}}, {"\x01"}, {100306, 97, -97, -100306}},
      {"F1", {press_special(1), release_special(1)}, {{0, 59}}, {kNul + ";"}, {0x3B00, -0x3B00}},
      {"Shift+F1", {press_special(112), press_special(1), release_special(1), release_special(112)},
       {{0, 84}}, {kNul + "T"}, {100304, 0x3B00, -0x3B00, -100304}},
      {"Ctrl+F10", {press_special(115), press_special(10), release_special(10), release_special(115)},
       {{0, 103}}, {kNul + "g"}, {100305, 0x4400, -0x4400, -100305}},
      {"Alt+F12", {press_special(117), press_special(12), release_special(12), release_special(117)},
       {{0, 0x8C}}, {kNul + "\x8C"}, {100307, 0x8600, -0x8600, -100307}},
      {"Up", {press_special(101), release_special(101)}, {{0, 72}}, {kNul + "H"}, {18432, -18432}},
      {"Ctrl+Left", {press_special(114), press_special(100), release_special(100), release_special(114)},
       {{0, 0x73}}, {kNul + "s"}, {100306, 0x4B00, -0x4B00, -100306}},
      {"Alt+A", {press_special(116), press_char('a', alt), release_char('a', alt), release_special(116)},
       {{0, 30}}, {kNul + "\x1E"}, {100308, 97, -97, -100308}},
      {"Ctrl+1", {press_special(114), press_char('1', ctrl), release_char('1', ctrl), release_special(114)},
       {}, {}, {100306, 49, -49, -100306}},
      {"Ctrl+2", {press_special(114), press_char('2', ctrl), release_char('2', ctrl), release_special(114)},
       {{0, 3}}, {kNul + "\x03"}, {100306, 50, -50, -100306}},
      {"Ctrl+Backspace is Ctrl+H here", {press_special(114), press_char(8, ctrl)}, {{8, 35}}, {"\x08"},
       {100306, 104}},
      {"Backspace", {press_char(8)}, {{8, 14}}, {"\x08"}, {8}},
      {"Enter", {press_char(13)}, {{13, 28}}, {"\r"}, {13}},
      {"Ctrl+Enter", {press_special(114), press_char(10, ctrl)}, {{10, 28}}, {"\n"}, {100306, 13}},
      {"Alt+Enter is not delivered", {press_special(116), press_char(13, alt), release_char(13, alt)},
       {}, {}, {100308, -13}},
      {"Shift+Tab", {press_special(112), press_char(9, shift)}, {{0, 15}}, {kNul + "\x0F"}, {100304, 9}},
      {"Esc", {press_char(27)}, {{27, 1}}, {"\x1B"}, {27}},
      {"Delete", {press_char(127), release_char(127)}, {{0, 0x53}}, {kNul + "S"}, {0x5300, -0x5300}},
      {"Insert", {press_special(108)}, {{0, 0x52}}, {kNul + "R"}, {0x5200}},
      {"a character without a row", {press_code(200), release_code(200)}, {{200, 0}}, {"\xC8"}, {200, -200}},
      {"code 0", {press_code(0), release_code(0)}, {{0, 0}}, {kNul}, {200013, -200013}},
      {"an extended code without a row", {press_code(0x0100)}, {{0, 1}}, {kNul + "\x01"}, {0x0100}},
      {"auto-repeat", {press_char('a'), press_char('a'), press_char('a'), release_char('a')},
       {{97, 30}, {97, 30}, {97, 30}}, {"a", "a", "a"}, {97, 97, 97, -97}},
      {"Pause then a key", {press_code(keys::kPause), release_code(keys::kPause), press_char('b'), release_char('b')},
       {}, {}, {-100019, -98}},
      {"a release without its press", {release_char('q')}, {}, {}, {-113}},
      {"special numbers outside the table", {press_special(109), press_special(111), press_special(118)}, {}, {}, {}},
  };
  for (const Typing& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh keyboard; pause_request is cleared separately, so a pause left
    // by an earlier case cannot swallow this case's first key.
    keyboard_init();
    pause_request = 0;
    for (const Event& e : c.events) send(e);
    // The order matters: ring_pairs only looks, then inkey_all empties the ring, then keyhit_all
    // empties the key-hit queue.
    EXPECT_EQ(ring_pairs(), c.ring);
    EXPECT_EQ(inkey_all(), c.inkeys);
    EXPECT_EQ(keyhit_all(), c.hits);
    // Several cases press without releasing (Ctrl+Enter leaves Ctrl down); a release for every
    // press keeps the next case's modifiers clear.
    for (const Event& e : c.events) {
      if (e.press) send({e.kind, e.value, false, e.modifiers});  // nothing stays held
    }
  }
}

// ring_pairs steps from 0x1E to 0x3C by 2, which is 16 slots; head equal to tail means empty, so
// one slot stays free and 15 keys fit.
TEST_F(Keyboard, TheRingHoldsFifteenKeys) {
  const std::string typed = "abcdefghijklmnop";  // 16 keys
  // The sixteenth key, 'p', finds the ring full and is dropped from it.
  for (char c : typed) key_down(c);
  EXPECT_EQ(ring_pairs().size(), 15u);
  EXPECT_EQ(keyhit_all().size(), 16u) << "the key-hit queue still gets every press";
  EXPECT_EQ(inkey_text(), "a");
  // Taking 'a' frees one slot: 'q' goes in, 'r' is dropped again, so the ring reads b to o and
  // then q.
  key_down('q');  // room for one more after one INKEY$
  key_down('r');  // full again
  std::string read;
  for (const std::string& k : inkey_all()) read += k;
  EXPECT_EQ(read, "bcdefghijklmnoq");
}

// Head and tail both on the last slot, 0x3C: the key goes to 0x400 + 0x3C and 0x43D, and both
// indexes wrap to 0x1E rather than moving on to 0x3E.
TEST_F(Keyboard, HeadAndTailWrapFrom0x3CTo0x1E) {
  LowMemory[kKeyRingHead] = 0x3C;
  LowMemory[kKeyRingTail] = 0x3C;
  key_down('a');
  EXPECT_EQ(LowMemory[kKeyRingTail], 0x1E);
  EXPECT_EQ(LowMemory[0x43C], 97);
  EXPECT_EQ(LowMemory[0x43D], 30);
  EXPECT_EQ(inkey_text(), "a");
  EXPECT_EQ(LowMemory[kKeyRingHead], 0x1E);
  EXPECT_EQ(LowMemory[kKeyRingHead + 1], 0);
  EXPECT_EQ(inkey_text(), "");
}

// 0xF0 lies past the ring and 0x21 is inside it but odd, so not a slot; both read as 0x1E, the key
// goes in there and the tail moves on by 2 to 0x20.
TEST_F(Keyboard, IndexBytesOutsideTheRingReadAsItsStart) {
  // A program may poke anything there; the ring must not address memory past itself.
  LowMemory[kKeyRingHead] = 0xF0;
  LowMemory[kKeyRingTail] = 0x21;
  key_down('a');
  EXPECT_EQ(LowMemory[kKeyRingTail], 0x20);
  EXPECT_EQ(inkey_text(), "a");
  EXPECT_EQ(inkey_text(), "");
}

// While pending_error is nonzero, INKEY$ returns empty and _KEYHIT returns 0 without taking
// anything; once it is cleared, both the ring's 'a' and the queue's 97 are still there.
TEST_F(Keyboard, InkeyWhileAnErrorIsPendingLeavesTheRingAlone) {
  key_down('a');
  pending_error = 5;
  EXPECT_EQ(inkey_text(), "");
  EXPECT_EQ(keyhit(), 0);
  pending_error = 0;
  EXPECT_EQ(inkey_text(), "a");
  EXPECT_EQ(keyhit(), 97);
  EXPECT_EQ(inkey()->tmp, 1) << "INKEY$ gives a temporary";
}

// 8,192 presses and no releases: the queue holds 8,191 values, so only the first, 1000001, is lost
// and the rest stay in order.
TEST_F(Keyboard, AFullKeyHitQueueLosesItsOldestValue) {
  for (int32_t i = 1; i <= 8192; ++i) key_down(1000000 + i);
  // 8,191 values fit; the first one went.
  const std::vector<int32_t> values = keyhit_all();
  ASSERT_EQ(values.size(), 8191u);
  EXPECT_EQ(values.front(), 1000002);
  EXPECT_EQ(values.back(), 1008192);
}

// Pressing 'a' twice lists it once, so a single release clears it; the snapshot keeps press order,
// adding a code already held or removing one not held changes nothing, and a new code goes at the
// end.
TEST_F(Keyboard, HeldKeysAreListedOnceAndReleasedInOrder) {
  key_down('a');
  key_down('a');
  key_down(keys::kLeftShift);
  key_down('b');
  EXPECT_EQ(key_is_down('a'), 1);
  key_up('a');
  EXPECT_EQ(key_is_down('a'), 0);
  std::vector<int32_t> codes;
  for (const HeldKey& k : keys_down_snapshot()) codes.push_back(k.code);
  EXPECT_EQ(codes, (std::vector<int32_t>{keys::kLeftShift, 'b'}));
  key_state_add('b');  // already there
  key_state_add(500);
  key_state_remove(keys::kLeftShift);
  key_state_remove(777);  // not there
  codes.clear();
  for (const HeldKey& k : keys_down_snapshot()) codes.push_back(k.code);
  EXPECT_EQ(codes, (std::vector<int32_t>{'b', 500}));
}

// Three presses of 'a' put a single 30 on the port and its release 30 + 0x80; Shift gives 42 and
// code 0x4800 gives 0x48.
TEST_F(Keyboard, PortQueueTakesScanCodesOnceAndKeepsTheNewest256) {
  key_down('a');
  key_down('a');
  key_down('a');
  key_up('a');
  key_down(keys::kLeftShift);
  key_up(keys::kLeftShift);
  key_down(0x4800);
  key_up(0x4800);
  key_down(200);  // no row: nothing on the port
  EXPECT_EQ(port_queue_snapshot(), (std::vector<uint8_t>{30, 30 + 0x80, 42, 42 + 0x80, 0x48, 0x48 + 0x80}));
  // 400 presses alternating 'a' and 'b' overflow the 256 bytes; what stays is the newest, ending
  // with a's 30 and then b's 48.
  for (int i = 0; i < 200; ++i) {
    key_down('a');
    key_down('b');
  }
  const std::vector<uint8_t> port = port_queue_snapshot();
  ASSERT_EQ(port.size(), 256u);
  EXPECT_EQ(port.back(), 48);
  EXPECT_EQ(port[254], 30);
}

// Each modifier or lock, pressed alone, sets its bits in the three flag bytes; the right Ctrl and
// Alt show in the third byte (0x04, 0x08), the left ones in the second (0x01, 0x02).
TEST_F(Keyboard, FlagBytesFollowEveryModifierAndLock) {
  struct Case {
    int32_t code;
    int flags1, flags2, flags3;
  };
  const Case cases[] = {
      {keys::kRightShift, 0x01, 0x00, 0x10}, {keys::kLeftShift, 0x02, 0x00, 0x10},
      {keys::kRightCtrl, 0x04, 0x00, 0x14},  {keys::kLeftCtrl, 0x04, 0x01, 0x10},
      {keys::kRightAlt, 0x08, 0x00, 0x18},   {keys::kLeftAlt, 0x08, 0x02, 0x10},
      {keys::kNumLockOn, 0x20, 0x00, 0x10},  {keys::kCapsLockOn, 0x40, 0x00, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    key_down(c.code);
    EXPECT_EQ(LowMemory[kBiosKeyFlags1], c.flags1);
    EXPECT_EQ(LowMemory[kBiosKeyFlags2], c.flags2);
    EXPECT_EQ(LowMemory[kBiosKeyFlags3], c.flags3);
    key_up(c.code);
    EXPECT_EQ(LowMemory[kBiosKeyFlags1], 0);
    EXPECT_EQ(LowMemory[kBiosKeyFlags2], 0);
    // With nothing held the third byte still reads 0x10, not 0.
    EXPECT_EQ(LowMemory[kBiosKeyFlags3], 0x10);
  }
  // Codes set straight into keys_down show at the next refresh.
  for (int32_t code : {keys::kScrollLockOn, keys::kInsertModeOn, keys::kPause, keys::kScrollLockKey, keys::kInsert}) {
    // Codes added straight to the held set leave the flag bytes alone until bios_key_flags_refresh
    // recomputes them.
    key_state_add(code);
  }
  bios_key_flags_refresh();
  // By the Scroll Lock and Insert tests below, 0x10 and 0x80 are their states in the first byte
  // and their held keys in the second, which leaves 0x08 in the second byte to Pause.
  EXPECT_EQ(LowMemory[kBiosKeyFlags1], 0x10 | 0x80);
  EXPECT_EQ(LowMemory[kBiosKeyFlags2], 0x08 | 0x10 | 0x80);
}

// Scroll Lock toggles its state on a press, not on a press while it is still held; a release and a
// new press turn it off again.
TEST_F(Keyboard, ScrollLockKeyTogglesItsStateOncePerPress) {
  key_down(keys::kScrollLockKey);
  EXPECT_EQ(key_is_down(keys::kScrollLockOn), 1);
  EXPECT_EQ(LowMemory[kBiosKeyFlags1] & 0x10, 0x10);
  EXPECT_EQ(LowMemory[kBiosKeyFlags2] & 0x10, 0x10) << "the key itself is down";
  key_down(keys::kScrollLockKey);  // auto-repeat
  EXPECT_EQ(key_is_down(keys::kScrollLockOn), 1);
  key_up(keys::kScrollLockKey);
  key_down(keys::kScrollLockKey);
  EXPECT_EQ(key_is_down(keys::kScrollLockOn), 0);
  EXPECT_EQ(LowMemory[kBiosKeyFlags1] & 0x10, 0);
  // The press while held added no byte to the port queue: only press, release, press.
  EXPECT_EQ(port_queue_snapshot(), (std::vector<uint8_t>{70, 70 + 0x80, 70}));
}

// Insert mode toggles only on a fresh, unmodified press: the first byte shows the mode (0x80), the
// second shows the key held (0x80).
TEST_F(Keyboard, InsertTogglesInsertModeOnlyUnmodifiedAndOncePerPress) {
  key_down(keys::kInsert);
  EXPECT_EQ(LowMemory[kBiosKeyFlags1], 0x80);
  EXPECT_EQ(LowMemory[kBiosKeyFlags2], 0x80);
  key_down(keys::kInsert);  // auto-repeat
  EXPECT_EQ(key_is_down(keys::kInsertModeOn), 1);
  key_up(keys::kInsert);
  EXPECT_EQ(LowMemory[kBiosKeyFlags2], 0x00);
  key_down(keys::kLeftShift);
  key_down(keys::kInsert);
  EXPECT_EQ(key_is_down(keys::kInsertModeOn), 1) << "Shift+Insert does not toggle";
  key_up(keys::kInsert);
  key_up(keys::kLeftShift);
  key_down(keys::kInsert);
  EXPECT_EQ(key_is_down(keys::kInsertModeOn), 0);
  EXPECT_EQ(LowMemory[kBiosKeyFlags1], 0x00);
}

// Break, or either Ctrl with Scroll Lock, sets stop_request, and the key that asks for the stop
// does not reach _KEYHIT, so the queue holds one value fewer than there were presses.
TEST_F(Keyboard, BreakAndCtrlScrollLockRequestTheStop) {
  struct Case {
    std::vector<int32_t> presses;
    bool stop;
  };
  const Case cases[] = {
      {{keys::kBreak}, true},
      {{keys::kLeftCtrl, keys::kScrollLockKey}, true},
      {{keys::kRightCtrl, keys::kScrollLockKey}, true},
      {{keys::kScrollLockKey}, false},
  };
  for (const Case& c : cases) {
    keyboard_init();
    for (int32_t code : c.presses) key_down(code);
    EXPECT_EQ(stop_request.load() != 0, c.stop) << c.presses.back();
    EXPECT_TRUE(keyhit_all().size() == c.presses.size() - (c.stop ? 1 : 0));
    for (int32_t code : c.presses) key_up(code);
    // stop_request is cleared by hand so the next case starts without a stop.
    stop_request = 0;
  }
}

// Pause, or Ctrl with Num Lock, sets pause_request and event_pending; releases leave the pause on,
// the next press ends it and is swallowed, and the press after that is delivered as usual.
TEST_F(Keyboard, PauseAndCtrlNumLockPauseUntilTheNextPress) {
  for (const std::vector<int32_t>& pause : {std::vector<int32_t>{keys::kPause},
                                            std::vector<int32_t>{keys::kLeftCtrl, keys::kNumLockOn}}) {
    keyboard_init();
    event_pending = 0;
    for (int32_t code : pause) key_down(code);
    EXPECT_EQ(pause_request.load(), 1);
    EXPECT_EQ(event_pending.load(), 1);
    for (int32_t code : pause) key_up(code);
    EXPECT_EQ(pause_request.load(), 1) << "releases do not end a pause";
    key_down('x');
    EXPECT_EQ(pause_request.load(), 0);
    EXPECT_EQ(ring_pairs(), std::vector<RingPair>{}) << "the key that ends a pause is not delivered";
    key_down('y');
    EXPECT_EQ(inkey_all(), std::vector<std::string>{"y"});
  }
}

// Every press wakes a sleep, modifiers, Pause, Break and code 0 included; a release does not.
TEST_F(Keyboard, EveryPressWakesSleep) {
  for (int32_t code : {int32_t{'a'}, keys::kPause, int32_t{'b'}, keys::kLeftShift, keys::kBreak, int32_t{0}}) {
    sleep_wake = 0;
    key_down(code);
    EXPECT_EQ(sleep_wake.load(), 1) << code;
  }
  sleep_wake = 0;
  key_up('a');
  EXPECT_EQ(sleep_wake.load(), 0) << "a release does not";
}

// A trap with a handler and state 1 counts each press in pending_count and keeps both the press
// and its release out of the ring and the key-hit queue; traps_init runs before the fields are set
// so these values stand.
TEST_F(Keyboard, ArmedTrapTakesTheKeyAndItsRelease) {
  KeyTrap& up = key_traps[11];
  traps_init();
  up.handler = 5;
  up.state = 1;
  event_pending = 0;
  for (int i = 0; i < 2; ++i) {
    key_down(0x4800);
    key_up(0x4800);
  }
  EXPECT_EQ(up.pending_count.load(), 2);
  EXPECT_EQ(event_pending.load(), 1);
  EXPECT_EQ(ring_pairs(), std::vector<RingPair>{});
  EXPECT_EQ(keyhit_all(), std::vector<int32_t>{}) << "trapped presses and their releases";
  key_up(0x4800);  // a release whose press was not trapped
  EXPECT_EQ(keyhit_all(), std::vector<int32_t>{-0x4800});
  // A stopped trap (state 2) remembers one press only; the alternate code takes it too.
  up.state = 2;
  up.pending_count = 0;
  // Two presses in state 2 leave pending_count at 1.
  for (int i = 0; i < 2; ++i) {
    key_down(100264);
    key_up(100264);
  }
  EXPECT_EQ(up.pending_count.load(), 1);
  // Off, or without a handler, the key passes on.
  up.state = 0;
  // With state 0, or with state 1 but handler 0, Up passes through to the ring both times.
  key_down(0x4800);
  up.state = 1;
  up.handler = 0;
  key_down(0x4800);
  EXPECT_EQ(inkey_all(), (std::vector<std::string>{kNul + "H", kNul + "H"}));
}

// A user trap fires only when the scan and the modifier bits both match: 'a' alone and
// Ctrl+Shift+A do not count, Ctrl+a does.
TEST_F(Keyboard, UserDefinedKeyTrapMatchesScanAndModifiers) {
  KeyTrap& t = key_traps[15];
  t.handler = 9;
  t.state = 1;
  t.scan = 30;         // the A key
  t.shift_flags = 0x04;  // with Ctrl
  key_down('a');
  EXPECT_EQ(t.pending_count.load(), 0);
  key_down(keys::kLeftCtrl);
  key_down('a');
  EXPECT_EQ(t.pending_count.load(), 1);
  key_down(keys::kLeftShift);
  key_down('A');
  EXPECT_EQ(t.pending_count.load(), 1) << "Shift is down but not asked for";
  t.shift_flags = 0x80;  // an extended key without modifiers: Up, but not 'a'
  t.scan = 0x48;
  // Shift and Ctrl are released first, so Up arrives unmodified and matches the 0x80 setting.
  key_up(keys::kLeftShift);
  key_up(keys::kLeftCtrl);
  key_down(0x4800);
  EXPECT_EQ(t.pending_count.load(), 2);
}

// Pressing a key that has a soft-key text types the text instead, each character as a press and a
// release on _KEYHIT, and the key's own release is dropped too.
TEST_F(Keyboard, SoftKeyTextIsTypedInstead) {
  static const char kText[] = "ok";
  RtString* text = string_from_literal(kText, 2);
  key_traps[1].key_code = 0x3B00;
  key_traps[1].soft_key = text;
  key_down(0x3B00);
  key_up(0x3B00);  // suppressed
  EXPECT_EQ(inkey_all(), (std::vector<std::string>{"o", "k"}));
  EXPECT_EQ(keyhit_all(), (std::vector<int32_t>{'o', -'o', 'k', -'k'}));
  // A text that contains its own key's code is typed once, not expanded again.
  key_traps[2].key_code = 'x';
  key_traps[2].soft_key = string_from_literal("xy", 2);
  key_down('x');
  EXPECT_EQ(inkey_all(), (std::vector<std::string>{"x", "y"}));
}
