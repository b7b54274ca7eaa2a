/*
 * Turns the toolkit's character and special-key callbacks into key_down and key_up calls. Before
 * each toolkit key, it first hands over the window hook's Pause and Break events that the window
 * system sent earlier, so both sources reach the key events in the order they were sent.
 * hook_keys_poll delivers hook events due while no toolkit key is waiting.
 */
#include "runtime/input/key_sources.h"

#include <GL/freeglut_std.h>

#include "runtime/input/key_events.h"
#include "runtime/platform/platform.h"

// The modifier bits callers pass are the toolkit's own, so these constants must equal GLUT's.
static_assert(kToolkitShift == GLUT_ACTIVE_SHIFT && kToolkitCtrl == GLUT_ACTIVE_CTRL &&
              kToolkitAlt == GLUT_ACTIVE_ALT);

namespace {

void deliver(platform::HookKey key) {
  switch (key) {
    case platform::HookKey::pause_down: key_down(keys::kPause); break;
    case platform::HookKey::pause_up: key_up(keys::kPause); break;
    case platform::HookKey::break_down: key_down(keys::kBreak); break;
    case platform::HookKey::break_up: key_up(keys::kBreak); break;
    case platform::HookKey::none: break;
  }
}

// Hands over the hook's Pause and Break presses and releases: with `reported`, those the
// server sent before that toolkit key; without, all that are due.
void hook_keys_deliver(const platform::ToolkitKey* reported) {
  // Drains the hook until it reports none.
  for (;;) {
    const platform::HookKey key = platform::window_hook_poll(reported);
    if (key == platform::HookKey::none) return;
    deliver(key);
  }
}

void send(KeyCode code, bool press) { press ? key_down(code) : key_up(code); }

}  // namespace

int32_t character_key_code(uint8_t character, int modifiers) {
  if ((modifiers & kToolkitCtrl) != 0) {
    if (character == 10) return 13;
    if (character >= 1 && character <= 26) {
      // Example: Ctrl+A arrives as 1, giving 64 + 1 = 65 ('A') with Shift and 97 ('a') without.
      return ((modifiers & kToolkitShift) != 0 ? 64 : 96) + character;
    }
  }
  if (character == 127) return keys::kDelete;
  return character;
}

int32_t special_key_code(int key) {
  // Numbers 1..10 are consecutive: F1 gives 0x3B00 and F10 gives (0x3B + 9) * 256 = 0x4400.
  if (key >= 1 && key <= 10) return (0x3B + key - 1) * 256;  // F1..F10
  switch (key) {
    case 11: return 0x8500;  // F11
    case 12: return 0x8600;  // F12
    case 100: return 0x4B00;  // Left
    case 101: return 0x4800;  // Up
    case 102: return 0x4D00;  // Right
    case 103: return 0x5000;  // Down
    case 104: return 0x4900;  // PgUp
    case 105: return 0x5100;  // PgDn
    case 106: return 0x4700;  // Home
    case 107: return 0x4F00;  // End
    case 108: return keys::kInsert;
    case 112: return keys::kLeftShift;
    case 113: return keys::kRightShift;
    case 114: return keys::kLeftCtrl;
    case 115: return keys::kRightCtrl;
    case 116: return keys::kLeftAlt;
    case 117: return keys::kRightAlt;
    default: return 0;
  }
}

void character_key(uint8_t character, int modifiers, bool press) {
  const platform::ToolkitKey reported{press, false, character};
  hook_keys_deliver(&reported);
  send(character_key_code(character, modifiers), press);
}

void special_key(int key, bool press) {
  const platform::ToolkitKey reported{press, true, key};
  hook_keys_deliver(&reported);
  // A number outside the table maps to 0 and sends nothing, though the hook events before it were
  // still delivered.
  if (const KeyCode code = special_key_code(key)) send(code, press);
}

void hook_keys_poll() { hook_keys_deliver(nullptr); }
