// The mouse event queue: the window's button, motion and wheel callbacks add to it on the
// window thread. Nothing in this program reads it (the mouse functions are not built).
#pragma once

#include <cstdint>

// One event, 12 bytes: the pointer position, the buttons held (bit value 1 for button 1,
// 2 for button 2 ...) and a relative movement.
struct MouseEvent {
  int16_t x;
  int16_t y;
  uint32_t buttons;
  int16_t move_x;
  int16_t move_y;
};
static_assert(sizeof(MouseEvent) == 12);

inline constexpr uint32_t kMouseQueueSize = 65536;

// Each new event starts as a copy of the previous one's position and buttons, with no
// movement. A full queue drops its oldest event.
void mouse_queue_position(int32_t x, int32_t y);
void mouse_queue_button(int32_t button, bool down);  // buttons 1 and up
void mouse_queue_movement(int32_t move_x, int32_t move_y);

// For tests: the number of events held and event i, oldest first.
uint32_t mouse_queue_count();
MouseEvent mouse_queue_event(uint32_t i);
