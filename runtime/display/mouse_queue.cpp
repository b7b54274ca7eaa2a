/*
 * Keeps mouse events in a ring buffer: each call appends one event that starts as a copy of the
 * newest, so position and buttons carry forward, and changes only what that call reports. Nothing
 * here removes events; once 65536 are held, each new one pushes out the oldest.
 */
#include "runtime/display/mouse_queue.h"

#include <algorithm>

namespace {

struct MouseQueue {
  MouseEvent events[kMouseQueueSize];
  uint32_t first = 0;  // index of the oldest event
  uint32_t count = 0;
  MouseEvent last{};   // the newest event, kept when the queue is empty
};

MouseQueue queue;

int16_t clamp16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

MouseEvent& push() {
  // Full: advancing first drops the oldest; with first 0 the new event lands in slot (1 + 65535) %
  // 65536 = 0.
  if (queue.count == kMouseQueueSize) {
    queue.first = (queue.first + 1) % kMouseQueueSize;
    --queue.count;
  }
  MouseEvent& event = queue.events[(queue.first + queue.count) % kMouseQueueSize];
  ++queue.count;
  event = queue.last;
  // Movement is never carried over; only mouse_queue_movement sets it.
  event.move_x = event.move_y = 0;
  return event;
}

}  // namespace

void mouse_queue_position(int32_t x, int32_t y) {
  MouseEvent& event = push();
  event.x = clamp16(x);
  event.y = clamp16(y);
  queue.last = event;
}

void mouse_queue_button(int32_t button, bool down) {
  MouseEvent& event = push();
  // A button outside 1 to 32 still adds an event, unchanged from the last one.
  if (button >= 1 && button <= 32) {
    const uint32_t bit = 1u << (button - 1);
    event.buttons = down ? event.buttons | bit : event.buttons & ~bit;
  }
  queue.last = event;
}

void mouse_queue_movement(int32_t move_x, int32_t move_y) {
  MouseEvent& event = push();
  event.move_x = clamp16(move_x);
  event.move_y = clamp16(move_y);
  queue.last = event;
}

uint32_t mouse_queue_count() { return queue.count; }

MouseEvent mouse_queue_event(uint32_t i) {
  return queue.events[(queue.first + i) % kMouseQueueSize];
}
