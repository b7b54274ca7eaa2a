// The BIOS keyboard ring in LowMemory: head at 0x41A, tail at 0x41C, 16 two-byte slots
// at 0x41E..0x43D (character, scan), 15 keys at most. Key events write it under the
// key-event lock; the program thread reads it. Each side moves only its own index.
#pragma once

#include <cstdint>

inline constexpr uint8_t kKeyRingFirst = 0x1E;  // offsets relative to 0x400
inline constexpr uint8_t kKeyRingEnd = 0x3E;

// Empties the ring: head = tail = 0x1E, high bytes 0.
void key_ring_reset();
// Appends a pair; false (the key is dropped) when the ring is full.
bool key_ring_put(uint8_t character, uint8_t scan);
// Takes the oldest pair; false when the ring is empty.
bool key_ring_take(uint8_t* character, uint8_t* scan);
