// The window's key reports turned into key events: the toolkit's character and
// special-key callbacks, and the window hook's Pause and Break, delivered in the order
// the window system sent them. Window thread. (Key codes are plain int32_t here: the
// window code includes Xlib, whose own KeyCode type would clash.)
#pragma once

#include <cstdint>

// The modifier bits of the toolkit's modifier query.
inline constexpr int kToolkitShift = 1;
inline constexpr int kToolkitCtrl = 2;
inline constexpr int kToolkitAlt = 4;

// The code of a character callback's character: with Ctrl held 10 becomes 13 and 1..26
// the letter again ('A'.. with Shift, 'a'.. without); 127 is Delete.
int32_t character_key_code(uint8_t character, int modifiers);
// The code of a special-key number; 0 for numbers outside the table (ignored).
int32_t special_key_code(int key);

// The callbacks' work: the hook's keys sent before this key first, then this key.
void character_key(uint8_t character, int modifiers, bool press);
void special_key(int key, bool press);
// The window timer's share: the hook's keys that no toolkit key is waiting for.
void hook_keys_poll();
