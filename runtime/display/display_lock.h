// The handshake that keeps the frame builder away while the program thread rebuilds a
// screen, and the words the frame builder shares with the screen statements.
#pragma once

#include <atomic>
#include <cstdint>

// 0 idle; 1 the program thread asks the frame builder to hold off; 2 it has seen that.
extern std::atomic<int32_t> display_lock;
// 1 frames are built by the update thread; 0 only on _DISPLAY; -1 one frame requested.
extern std::atomic<int32_t> auto_display;
// The last frame can be reused for change detection; cleared when a screen changes.
extern std::atomic<uint8_t> frame_valid;
// Set by the frame builder while it runs and answers the lock at the start and end of
// every frame. While it is 0 nobody reads pages, so taking the lock does not wait.
extern std::atomic<int32_t> frame_builder_running;

// Program thread: asks for the lock and yields until the frame builder has answered.
void display_lock_take();
void display_lock_release();

// Frame builder: answers a pending request (1 becomes 2).
void display_lock_answer();
