#include "runtime/input/key_ring.h"

#include "runtime/frame/low_memory.h"

namespace {

uint8_t next_slot(uint8_t offset) {
  const uint8_t next = static_cast<uint8_t>(offset + 2);
  return next == kKeyRingEnd ? kKeyRingFirst : next;
}

// A program may have written any value into the index bytes; an offset outside the
// slots or between two is read as the ring's first slot rather than used to address
// memory past the ring.
uint8_t load_index(std::size_t at) {
  const uint8_t offset = low_memory_byte(at).load(std::memory_order_acquire);
  return offset >= kKeyRingFirst && offset < kKeyRingEnd && offset % 2 == 0 ? offset
                                                                             : kKeyRingFirst;
}

}  // namespace

void key_ring_reset() {
  low_memory_byte(kKeyRingHead).store(kKeyRingFirst, std::memory_order_release);
  low_memory_byte(kKeyRingHead + 1).store(0, std::memory_order_relaxed);
  low_memory_byte(kKeyRingTail).store(kKeyRingFirst, std::memory_order_release);
  low_memory_byte(kKeyRingTail + 1).store(0, std::memory_order_relaxed);
}

bool key_ring_put(uint8_t character, uint8_t scan) {
  const uint8_t tail = load_index(kKeyRingTail);
  const uint8_t next = next_slot(tail);
  if (next == load_index(kKeyRingHead)) return false;
  low_memory_byte(0x400 + tail).store(character, std::memory_order_relaxed);
  low_memory_byte(0x401 + tail).store(scan, std::memory_order_relaxed);
  // Release: the reader that sees the new tail sees the slot's bytes.
  low_memory_byte(kKeyRingTail).store(next, std::memory_order_release);
  return true;
}

bool key_ring_take(uint8_t* character, uint8_t* scan) {
  const uint8_t head = load_index(kKeyRingHead);
  if (head == load_index(kKeyRingTail)) return false;
  *character = low_memory_byte(0x400 + head).load(std::memory_order_relaxed);
  *scan = low_memory_byte(0x401 + head).load(std::memory_order_relaxed);
  // Release: the writer that sees the slot free has finished with its bytes.
  low_memory_byte(kKeyRingHead).store(next_slot(head), std::memory_order_release);
  return true;
}
