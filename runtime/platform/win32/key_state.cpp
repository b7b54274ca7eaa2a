// Lock-key toggles and held modifiers, from GetKeyState. Windows keeps key state per
// thread and moves a thread's state on only as that thread reads key messages, so only
// the window thread's follows the keyboard: the window thread reads it (before the
// window exists, and as each key message arrives) and the other threads read its
// snapshot.
#include <windows.h>

#include <atomic>

#include "runtime/platform/platform.h"
#include "runtime/platform/win32/win32.h"

namespace platform {

namespace {

bool down(int key) { return GetKeyState(key) < 0; }
bool toggled(int key) { return (GetKeyState(key) & 1) != 0; }

KeyState read_now() {
  KeyState state{};
  state.scroll_lock_on = toggled(VK_SCROLL);
  state.caps_lock_on = toggled(VK_CAPITAL);
  state.num_lock_on = toggled(VK_NUMLOCK);
  state.scroll_lock_down = down(VK_SCROLL);
  state.left_shift_down = down(VK_LSHIFT);
  state.right_shift_down = down(VK_RSHIFT);
  state.left_ctrl_down = down(VK_LCONTROL);
  state.right_ctrl_down = down(VK_RCONTROL);
  state.left_alt_down = down(VK_LMENU);
  state.right_alt_down = down(VK_RMENU);
  return state;
}

// The snapshot, one bit per field in KeyState's order.
std::atomic<uint32_t> snapshot{0};
std::atomic<bool> snapshot_taken{false};

uint32_t pack(const KeyState& s) {
  const bool bits[] = {s.scroll_lock_on,  s.caps_lock_on,     s.num_lock_on,
                       s.scroll_lock_down, s.left_shift_down, s.right_shift_down,
                       s.left_ctrl_down,  s.right_ctrl_down,  s.left_alt_down,
                       s.right_alt_down};
  uint32_t packed = 0;
  for (unsigned i = 0; i < std::size(bits); ++i) packed |= static_cast<uint32_t>(bits[i]) << i;
  return packed;
}

KeyState unpack(uint32_t p) {
  auto bit = [p](unsigned i) { return ((p >> i) & 1) != 0; };
  return {bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7), bit(8), bit(9)};
}

}  // namespace

KeyState key_state() {
  // The window thread, and any thread before the window thread has taken a snapshot
  // (start-up reads the state before the window exists), read the keyboard themselves.
  const HWND window = win32::game_window();
  if (!snapshot_taken.load(std::memory_order_acquire) || window == nullptr ||
      GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    return read_now();
  }
  return unpack(snapshot.load(std::memory_order_relaxed));
}

}  // namespace platform

namespace win32 {

void key_state_refresh() {
  platform::snapshot.store(platform::pack(platform::read_now()), std::memory_order_relaxed);
  platform::snapshot_taken.store(true, std::memory_order_release);
}

}  // namespace win32
