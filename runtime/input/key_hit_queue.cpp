#include "runtime/input/key_hit_queue.h"

#include <atomic>

namespace {

constexpr uint32_t kMask = kKeyHitQueueSize - 1;

struct KeyHitQueue {
  // Atomic entries: when the queue is full a writer may wrap onto the entry a reader
  // is looking at; the reader then finds the tail moved and reads again.
  std::atomic<int32_t> value[kKeyHitQueueSize];
  std::atomic<int32_t> keypad[kKeyHitQueueSize];
  std::atomic<uint32_t> head{0};  // next to write
  std::atomic<uint32_t> tail{0};  // next to read
};

KeyHitQueue queue;

}  // namespace

void key_hit_queue_clear() {
  queue.tail.store(queue.head.load(std::memory_order_acquire), std::memory_order_release);
}

void key_hit_queue_put(int32_t value) {
  const uint32_t head = queue.head.load(std::memory_order_relaxed);
  const uint32_t next = (head + 1) & kMask;
  // Full: the oldest value goes. The reader may take it at the same moment, so the
  // tail only moves from where it is.
  uint32_t tail = queue.tail.load(std::memory_order_acquire);
  while (next == tail &&
         !queue.tail.compare_exchange_weak(tail, (tail + 1) & kMask, std::memory_order_acq_rel)) {
  }
  queue.value[head].store(value, std::memory_order_relaxed);
  queue.keypad[head].store(0, std::memory_order_relaxed);
  queue.head.store(next, std::memory_order_release);
}

int32_t key_hit_queue_take() {
  uint32_t tail = queue.tail.load(std::memory_order_acquire);
  for (;;) {
    if (tail == queue.head.load(std::memory_order_acquire)) return 0;
    const int32_t value = queue.value[tail].load(std::memory_order_relaxed);
    if (queue.tail.compare_exchange_weak(tail, (tail + 1) & kMask, std::memory_order_acq_rel)) {
      return value;
    }
  }
}

uint32_t key_hit_queue_tail() { return queue.tail.load(std::memory_order_acquire); }
