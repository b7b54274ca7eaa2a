// Key events: every press and release, reduced to one KeyCode, updates keys_down, the
// BIOS keyboard ring and flag bytes in LowMemory, the KeyHitQueue and the port queue,
// and raises Break, Pause and SLEEP's wake-up. Key events come from the window and
// update threads and run under one lock; the program thread reads the ring and queue.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/input/key_code.h"

// A key pressed (auto-repeat presses again without a release) / released.
void key_down(int32_t code);
void key_up(int32_t code);
// A press registered with a tag (300..308 for the lock and modifier keys that start-up
// and the lock-key check report); key_down registers tag 0.
void key_down_tagged(int32_t code, int32_t tag);

// 1 if the code is in keys_down, else 0.
int32_t key_is_down(int32_t code);
// Adds the code to keys_down if absent (tag 0) / removes it if present.
void key_state_add(int32_t code);
void key_state_remove(int32_t code);
// Rewrites the flag bytes 0x417, 0x418 and 0x496 from keys_down.
void bios_key_flags_refresh();

// Start-up: the lock states and held keys from the platform's key state, then an
// empty KeyHitQueue and an empty ring.
void keyboard_init();
// The update thread's check of the Scroll, Caps and Num Lock toggles against keys_down.
void lock_keys_poll();

// What the tests look at: the codes held with their tags, in order, and the bytes an
// emulated keyboard port would deliver, oldest first.
struct HeldKey {
  int32_t code;
  int32_t tag;
};
std::vector<HeldKey> keys_down_snapshot();
std::vector<uint8_t> port_queue_snapshot();
