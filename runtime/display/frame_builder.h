// The frame builder: turns the display image into a frame in the frame ring when
// something visible has changed, and the statements that decide who builds.
#pragma once

#include <atomic>
#include <cstdint>

// Builds at most one frame from the display image. Called by the update thread on every
// second pass while auto_display is not 0, and by _DISPLAY on the program thread while it
// is 0; the two never run at once. Answers the display lock at its start and end, and
// ends a pending _DISPLAY (auto_display -1 becomes 0) whenever it returns.
void build_frame();

// _DISPLAY: with automatic display off, builds a frame here; otherwise asks the update
// thread for one and waits until it has been built (or nothing had changed). Automatic
// display is off afterwards.
void display();
// _AUTODISPLAY: the update thread builds frames again.
void autodisplay();

// Counted up by the update thread on every second pass; bit value 8 is the blink phase.
extern std::atomic<uint32_t> blink_counter;
// 1: no frames are built at all (a hidden-screen service; nothing in the game sets it).
extern std::atomic<int32_t> screen_hidden;
