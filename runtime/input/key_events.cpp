/*
 * Turns each key press and release, already reduced to one code, into what a DOS program would
 * see: keys_down with tags, the BIOS flag bytes, the emulated port queue, the KeyHitQueue and the
 * ring. key_down and key_up take key_lock and call the locked forms. A press is checked in this
 * order: Break and Pause, then user key traps, then soft-key texts, and only then does it reach
 * the KeyHitQueue and ring_and_port. Start-up and the lock-key poll feed tagged presses through
 * the same paths, so held modifiers and lock states match the platform. The state in ks is only
 * touched under key_lock.
 */
#include "runtime/input/key_events.h"

#include <algorithm>
#include <mutex>

#include "runtime/frame/events.h"
#include "runtime/frame/low_memory.h"
#include "runtime/frame/runtime.h"
#include "runtime/frame/traps.h"
#include "runtime/input/key_code_table.h"
#include "runtime/input/key_hit_queue.h"
#include "runtime/input/key_ring.h"
#include "runtime/platform/platform.h"
#include "runtime/strings/string_store.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
// When the port queue is full, port_put shifts out the oldest byte to make room.
constexpr int kPortQueueSize = 256;
constexpr int kSuppressedSlots = 256;

// Everything a key event touches apart from the ring and the KeyHitQueue, whose readers
// run without the lock.
struct KeyEventState {
  // add and remove keep codes and tags the same length and aligned by index.
  std::vector<int32_t> codes;  // keys_down: no duplicates, no order
  std::vector<int32_t> tags;   // parallel to codes
  // The tag that add records. It is non-zero only inside key_down_tagged_locked.
  int32_t current_tag = 0;
  uint8_t port_queue[kPortQueueSize] = {};
  int port_count = 0;
  // Codes whose next release is swallowed because their press went to a trap or a soft key.
  // key_down_locked maps code 0 to kZero before anything is stored here, so 0 can safely mark a
  // free slot.
  int32_t suppressed_releases[kSuppressedSlots] = {};  // 0: free slot
  // High-water mark of slots used. Freed slots below it are reused first.
  int suppressed_used = 0;
  bool typing_soft_key = false;
};

// Key events arrive on the window and update threads; this is the runtime's only lock.
std::mutex key_lock;
KeyEventState ks;

bool held(int32_t code) {
  return std::find(ks.codes.begin(), ks.codes.end(), code) != ks.codes.end();
}

// Duplicates are ignored, so an auto-repeat press keeps the tag of the first press.
void add(int32_t code) {
  if (held(code)) return;
  ks.codes.push_back(code);
  ks.tags.push_back(ks.current_tag);
}

void remove(int32_t code) {
  const auto at = std::find(ks.codes.begin(), ks.codes.end(), code);
  if (at == ks.codes.end()) return;
  ks.tags.erase(ks.tags.begin() + (at - ks.codes.begin()));
  ks.codes.erase(at);
}

// Lock and insert states live as pseudo-key entries in keys_down, so toggling one means adding or
// removing its entry.
void toggle(int32_t code) { held(code) ? remove(code) : add(code); }

bool shift_down() { return held(keys::kLeftShift) || held(keys::kRightShift); }
bool ctrl_down() { return held(keys::kLeftCtrl) || held(keys::kRightCtrl); }
bool alt_down() { return held(keys::kLeftAlt) || held(keys::kRightAlt); }

// Alt takes priority over Ctrl, and Ctrl over Shift. With Ctrl and Shift both held, the row's Ctrl
// column is used.
KeyModifierState modifier_state() {
  if (alt_down()) return kAlt;
  if (ctrl_down()) return kCtrl;
  if (shift_down()) return kShifted;
  return kNormal;
}

// All three bytes are rebuilt from keys_down on every call. Example: Left Shift and Right Ctrl
// held gives flags1 = 2|4 = 6, flags2 = 0 and flags3 = 4|16 = 20, since bit 4 of flags3 is always
// set.
void refresh_flags() {
  const auto bit = [](int32_t code, int shift) { return held(code) ? 1 << shift : 0; };
  const int flags1 = bit(keys::kRightShift, 0) | bit(keys::kLeftShift, 1) |
                     (ctrl_down() ? 1 << 2 : 0) | (alt_down() ? 1 << 3 : 0) |
                     bit(keys::kScrollLockOn, 4) | bit(keys::kNumLockOn, 5) |
                     bit(keys::kCapsLockOn, 6) | bit(keys::kInsertModeOn, 7);
  const int flags2 = bit(keys::kLeftCtrl, 0) | bit(keys::kLeftAlt, 1) | bit(keys::kPause, 3) |
                     bit(keys::kScrollLockKey, 4) | bit(keys::kInsert, 7);
  const int flags3 = bit(keys::kRightCtrl, 2) | bit(keys::kRightAlt, 3) | 1 << 4;
  low_memory_byte(kBiosKeyFlags1).store(static_cast<uint8_t>(flags1), relaxed);
  low_memory_byte(kBiosKeyFlags2).store(static_cast<uint8_t>(flags2), relaxed);
  low_memory_byte(kBiosKeyFlags3).store(static_cast<uint8_t>(flags3), relaxed);
}

// A release byte (scan + 0x80) sits between two presses, so a real second press of the same key is
// still shown.
void port_put(uint8_t byte) {
  // Auto-repeat sends the same scan code again: the port shows it once.
  if (ks.port_count > 0 && ks.port_queue[ks.port_count - 1] == byte) return;
  if (ks.port_count == kPortQueueSize) {
    std::copy(ks.port_queue + 1, ks.port_queue + kPortQueueSize, ks.port_queue);
    --ks.port_count;
  }
  ks.port_queue[ks.port_count++] = byte;
}

// Port scan codes of the modifier and lock keys; 0 for other codes above 0xFFFF.
uint8_t modifier_port_scan(int32_t code) {
  switch (code) {
    case keys::kLeftShift: return 42;
    case keys::kRightShift: return 54;
    case keys::kLeftCtrl:
    case keys::kRightCtrl: return 29;
    case keys::kLeftAlt:
    case keys::kRightAlt: return 56;
    case keys::kNumLockOn: return 69;
    case keys::kCapsLockOn: return 58;
    case keys::kScrollLockKey: return 70;
    default: return 0;
  }
}

// Codes 0..255 index rows directly. Codes 0x100..0xFFFF use their high byte, so Up (0x4800) maps
// to row 256 + 0x48. A row with scan 0 counts as absent, as do negative codes and codes above
// 0xFFFF.
const KeyCodeRow* row_of(int32_t code) {
  const KeyCodeRow* row = nullptr;
  if (code >= 0 && code <= 0xFF) row = &KeyCodeTable[code];
  if (code > 0xFF && code <= 0xFFFF) row = &KeyCodeTable[256 + code / 256];
  return row != nullptr && row->scan != 0 ? row : nullptr;
}

// Fills the first freed slot, or else appends. With all 256 slots in use the code is not recorded,
// and its release is delivered as usual.
void suppress_release(int32_t code) {
  for (int i = 0; i < ks.suppressed_used; ++i) {
    if (ks.suppressed_releases[i] == 0) {
      ks.suppressed_releases[i] = code;
      return;
    }
  }
  if (ks.suppressed_used < kSuppressedSlots) ks.suppressed_releases[ks.suppressed_used++] = code;
}

// Clears only the first matching slot, so each suppressed press swallows exactly one release.
bool release_suppressed(int32_t code) {
  for (int i = 0; i < ks.suppressed_used; ++i) {
    if (ks.suppressed_releases[i] == code) {
      ks.suppressed_releases[i] = 0;
      return true;
    }
  }
  return false;
}

// The keys of the extended block: arrows, Insert, Delete, Home, End, PgUp, PgDn, and
// the right Ctrl and Alt.
bool extended_key(int32_t code) {
  constexpr int32_t kExtended[] = {0x4800, 0x4B00, 0x4D00, 0x5000, 0x5200,          0x5300,
                                   0x4700, 0x4F00, 0x4900, 0x5100, keys::kRightCtrl, keys::kRightAlt};
  return std::find(std::begin(kExtended), std::end(kExtended), code) != std::end(kExtended);
}

// Returns 0 when the code has neither a table row nor a modifier scan, and trap_key then skips
// matching by scan.
uint8_t trap_scan_of(int32_t code) {
  if (const KeyCodeRow* row = row_of(code)) return row->scan;
  return modifier_port_scan(code);
}

// The shift flags of a user-defined key trap against the keys held now.
bool shift_flags_match(uint8_t flags, int32_t code) {
  const auto group_ok = [](bool required, bool down, bool key_is_that_modifier) {
    return key_is_that_modifier || required == down;
  };
  if (!group_ok((flags & 3) != 0, shift_down(),
                code == keys::kLeftShift || code == keys::kRightShift)) {
    return false;
  }
  if (!group_ok((flags & 4) != 0, ctrl_down(),
                code == keys::kLeftCtrl || code == keys::kRightCtrl)) {
    return false;
  }
  if (!group_ok((flags & 8) != 0, alt_down(), code == keys::kLeftAlt || code == keys::kRightAlt)) {
    return false;
  }
  if ((flags & 0x20) != 0 && !held(keys::kNumLockOn)) return false;
  if ((flags & 0x40) != 0 && !held(keys::kCapsLockOn)) return false;
  return ((flags & 0x80) != 0) == extended_key(code);
}

bool trap_armed(const KeyTrap& t) {
  return t.handler.load(relaxed) != 0 && t.state.load(relaxed) != 0;
}

// In state 1 each hit adds to pending_count. Any other armed state sets it to 1.
void take_trap(KeyTrap& t) {
  const int32_t count = t.pending_count.load(relaxed);
  t.pending_count.store(t.state.load(relaxed) == 1 ? count + 1 : 1, relaxed);
}

// A trapped key goes to its handler instead of the program's queues.
bool trap_key(int32_t code, int32_t hit) {
  bool taken = false;
  const uint8_t scan = trap_scan_of(code);
  if (scan != 0) {
    for (KeyTrap& t : key_traps) {
      if (trap_armed(t) && t.scan.load(relaxed) == scan &&
          shift_flags_match(t.shift_flags.load(relaxed), code)) {
        take_trap(t);
        taken = true;
      }
    }
  }
  if (!taken) {
    for (KeyTrap& t : key_traps) {
      if (trap_armed(t) &&
          (t.key_code.load(relaxed) == hit || t.second_key_code.load(relaxed) == code)) {
        take_trap(t);
        taken = true;
      }
    }
  }
  if (!taken) return false;
  event_pending.store(1, relaxed);
  suppress_release(code);
  return true;
}

// type_soft_key and the two locked handlers call each other, hence these declarations.
void key_down_locked(int32_t code);
void key_up_locked(int32_t code);

// A key with a soft-key text types that text instead.
bool type_soft_key(int32_t code, int32_t hit) {
  for (KeyTrap& t : key_traps) {
    const RtString* text = t.soft_key.load(std::memory_order_acquire);
    if (text == nullptr || text->len == 0) continue;
    if (t.key_code.load(relaxed) != hit && t.second_key_code.load(relaxed) != code) continue;
    suppress_release(code);
    for (int32_t i = 0; i < text->len; ++i) {
      // Typed bytes are not trapped or expanded again, so a text cannot type itself.
      ks.typing_soft_key = true;
      key_down_locked(text->data[i]);
      key_up_locked(text->data[i]);
      ks.typing_soft_key = false;
    }
    return true;
  }
  return false;
}

// Example: 0x4800 goes into the ring as (0, 0x48), while 'a' with scan 30 goes in as (97, 30).
void put_pair(int32_t ring_code, uint8_t scan) {
  if ((ring_code & 0xFF00) != 0) {
    key_ring_put(0, static_cast<uint8_t>(ring_code >> 8));
  } else {
    key_ring_put(static_cast<uint8_t>(ring_code), scan);
  }
}

void ring_and_port(int32_t code, bool insert_was_down, bool scroll_key_was_down) {
  // kZero becomes 0 here. Row 0 has scan 0, so row_of returns null and put_pair puts (0, 0).
  if (code == keys::kZero) code = 0;
  if (code >= 0 && code <= 0xFFFF) {
    const KeyCodeRow* row = row_of(code);
    if (row == nullptr) {
      // A character with no scan code, or an extended key as CHR$(0) + its code's high byte.
      put_pair(code, 0);
      return;
    }
    port_put(row->scan);
    // insert_was_down was read before add, so auto-repeat of Insert does not toggle insert mode
    // again.
    if (code == keys::kInsert && !insert_was_down && !shift_down() && !ctrl_down() && !alt_down()) {
      toggle(keys::kInsertModeOn);
      refresh_flags();
    }
    // A zero entry puts nothing in the ring, as with the Alt column of Enter.
    const int32_t ring_code = row->ring[modifier_state()];
    if (ring_code != 0) put_pair(ring_code, row->scan);
  } else if (code > 0xFFFF) {
    if (const uint8_t scan = modifier_port_scan(code)) port_put(scan);
    if (code == keys::kScrollLockKey && !scroll_key_was_down && !ctrl_down()) {
      toggle(keys::kScrollLockOn);
    }
    refresh_flags();
  }
}

// Code 0 is mapped to kZero because 0 marks a free suppressed slot, and because releases are
// queued as the negative code.
void key_down_locked(int32_t code) {
  // Every way out wakes a running SLEEP.
  struct WakeSleep {
    // The destructor runs on every return path below.
    ~WakeSleep() { sleep_wake.store(1, relaxed); }
  } wake;
  if (code == 0) code = keys::kZero;
  // Auto-repeat presses again without a release: the toggles act on the first press.
  const bool insert_was_down = code == keys::kInsert && held(keys::kInsert);
  const bool scroll_key_was_down = code == keys::kScrollLockKey && held(keys::kScrollLockKey);
  add(code);
  // The key stays in keys_down, but nothing is queued for it.
  if (code == keys::kBreak || (code == keys::kScrollLockKey && ctrl_down())) {
    stop_request.store(1, relaxed);
    return;
  }
  if (code == keys::kPause || (code == keys::kNumLockOn && ctrl_down())) {
    pause_request.fetch_or(1, relaxed);
    event_pending.store(1, relaxed);
    return;
  }
  // The key that ends a pause is not delivered.
  if ((pause_request.load(relaxed) & 1) != 0) {
    pause_request.fetch_and(static_cast<uint8_t>(~1u), relaxed);
    return;
  }
  // The key is still recorded in keys_down.
  if (code == 13 && alt_down()) return;  // Alt+Enter belongs to the window
  const int32_t hit = code;
  // Soft keys are tried only when no trap took the key.
  if (!ks.typing_soft_key && (trap_key(code, hit) || type_soft_key(code, hit))) return;
  key_hit_queue_put(hit);
  ring_and_port(code, insert_was_down, scroll_key_was_down);
}

// The key leaves keys_down even when its release is suppressed. For example, releasing 'a' queues
// -97 and puts 30 + 0x80 = 158 on the port.
void key_up_locked(int32_t code) {
  if (code == 0) code = keys::kZero;
  remove(code);
  if (release_suppressed(code)) return;
  key_hit_queue_put(-code);
  if (const KeyCodeRow* row = row_of(code)) {
    port_put(static_cast<uint8_t>(row->scan + 0x80));
    if (code == keys::kInsert) refresh_flags();
  } else if (const uint8_t scan = modifier_port_scan(code)) {
    port_put(static_cast<uint8_t>(scan + 0x80));
    refresh_flags();
  }
}

// The tag is reset afterwards so later add calls record 0.
void key_down_tagged_locked(int32_t code, int32_t tag) {
  ks.current_tag = tag;
  key_down_locked(code);
  ks.current_tag = 0;
}

}  // namespace

void key_down(int32_t code) {
  std::lock_guard lock(key_lock);
  key_down_locked(code);
}

void key_up(int32_t code) {
  std::lock_guard lock(key_lock);
  key_up_locked(code);
}

void key_down_tagged(int32_t code, int32_t tag) {
  std::lock_guard lock(key_lock);
  key_down_tagged_locked(code, tag);
}

int32_t key_is_down(int32_t code) {
  std::lock_guard lock(key_lock);
  return held(code) ? 1 : 0;
}

void key_state_add(int32_t code) {
  std::lock_guard lock(key_lock);
  add(code);
}

void key_state_remove(int32_t code) {
  std::lock_guard lock(key_lock);
  remove(code);
}

void bios_key_flags_refresh() {
  std::lock_guard lock(key_lock);
  refresh_flags();
}

// The platform state is read before taking the lock. The tags equal code minus 100000. Held keys
// go through the full press path, and the queue and ring are then cleared of what those presses
// put there.
void keyboard_init() {
  const platform::KeyState state = platform::key_state();
  std::lock_guard lock(key_lock);
  if (state.scroll_lock_on) add(keys::kScrollLockOn);
  const struct {
    bool down;
    int32_t code;
    int32_t tag;
  } held_keys[] = {
      {state.scroll_lock_down, keys::kScrollLockKey, 302},
      {state.left_shift_down, keys::kLeftShift, 304},
      {state.right_shift_down, keys::kRightShift, 303},
      {state.left_ctrl_down, keys::kLeftCtrl, 306},
      {state.right_ctrl_down, keys::kRightCtrl, 305},
      {state.left_alt_down, keys::kLeftAlt, 308},
      {state.right_alt_down, keys::kRightAlt, 307},
      {state.caps_lock_on, keys::kCapsLockOn, 301},
      {state.num_lock_on, keys::kNumLockOn, 300},
  };
  for (const auto& k : held_keys) {
    if (k.down) key_down_tagged_locked(k.code, k.tag);
  }
  refresh_flags();
  key_hit_queue_clear();
  key_ring_reset();
}

void lock_keys_poll() {
  const platform::KeyState state = platform::key_state();
  std::lock_guard lock(key_lock);
  bool changed = false;
  // Scroll Lock's on-state is set directly, without a press or release.
  if (state.scroll_lock_on != held(keys::kScrollLockOn)) {
    state.scroll_lock_on ? add(keys::kScrollLockOn) : remove(keys::kScrollLockOn);
    changed = true;
  }
  const struct {
    bool on;
    int32_t code;
    int32_t tag;
  } locks[] = {{state.caps_lock_on, keys::kCapsLockOn, 301},
               {state.num_lock_on, keys::kNumLockOn, 300}};
  for (const auto& l : locks) {
    if (l.on == held(l.code)) continue;
    // Caps and Num Lock changes take the press and release paths, so they reach the queue and
    // port. A Num Lock press while Ctrl is held takes the pause branch.
    l.on ? key_down_tagged_locked(l.code, l.tag) : key_up_locked(l.code);
    changed = true;
  }
  if (changed) refresh_flags();
}

std::vector<HeldKey> keys_down_snapshot() {
  std::lock_guard lock(key_lock);
  std::vector<HeldKey> held_keys;
  // Entries come out in the order they were added, since erase keeps the relative order.
  for (std::size_t i = 0; i < ks.codes.size(); ++i) held_keys.push_back({ks.codes[i], ks.tags[i]});
  return held_keys;
}

std::vector<uint8_t> port_queue_snapshot() {
  std::lock_guard lock(key_lock);
  return std::vector<uint8_t>(ks.port_queue, ks.port_queue + ks.port_count);
}
