// The window hook: the toolkit's window procedure subclassed from the window's
// creation on. The close message (close button, Alt+F4, the taskbar) asks for the
// orderly end and does not reach the toolkit, which would destroy the window; Pause and
// Ctrl+Break, which the toolkit drops (and whose releases it would report as
// characters), become hook keys, queued in the order of the messages, so they come
// before any key the toolkit reports later. Key messages also refresh the key-state
// snapshot the other threads read. The window's size is the frame's: the hook keeps
// the border that could be dragged and the maximize button off the window, whatever
// style the toolkit gives it.
#include <windows.h>

#include <deque>

#include "runtime/platform/platform.h"
#include "runtime/platform/win32/win32.h"

namespace platform {

namespace {

// All of it the window thread's.
WNDPROC toolkit_procedure = nullptr;
std::deque<HookKey> pending;
bool close_requested = false;
bool pause_held = false;
bool break_held = false;
// Ctrl+Break is translated into the character 3 as well, which the toolkit would
// report as Ctrl+C.
bool break_character_due = false;

constexpr DWORD kResizable = WS_THICKFRAME | WS_MAXIMIZEBOX;

void queue(HookKey key) { pending.push_back(key); }

// True when the key message is the hook's: Pause or Break.
bool take_key(UINT message, WPARAM key) {
  const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  if (key == VK_CANCEL) {  // Ctrl+Break
    break_held = press;
    break_character_due = press;
    queue(press ? HookKey::break_down : HookKey::break_up);
    return true;
  }
  if (key != VK_PAUSE) return false;
  if (press) {
    // Some keyboards send Ctrl+Pause as Pause with Ctrl held, not as Break.
    if (GetKeyState(VK_CONTROL) < 0) {
      break_held = true;
      queue(HookKey::break_down);
    } else {
      pause_held = true;
      queue(HookKey::pause_down);
    }
    return true;
  }
  // Wine reports the release of Ctrl+Break as Pause's: while Break is held and Pause is
  // not, the release is Break's, never a Pause release.
  if (break_held && !pause_held) {
    break_held = false;
    queue(HookKey::break_up);
  } else {
    pause_held = false;
    queue(HookKey::pause_up);
  }
  return true;
}

LRESULT CALLBACK hook_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      close_requested = true;
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      win32::key_state_refresh();
      break_character_due = false;
      if (take_key(message, wparam)) return 0;
      break;
    case WM_CHAR:
      if (break_character_due && wparam == 3) {
        break_character_due = false;
        return 0;
      }
      break;
    case WM_STYLECHANGING:
      if (wparam == static_cast<WPARAM>(GWL_STYLE)) {
        reinterpret_cast<STYLESTRUCT*>(lparam)->styleNew &= ~static_cast<DWORD>(kResizable);
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Windows brings the thread's key state up to date when the focus moves.
      win32::key_state_refresh();
      break;
    default: break;
  }
  return CallWindowProcA(toolkit_procedure, window, message, wparam, lparam);
}

}  // namespace

// The hook has been in place since the window's creation.
void window_hook_attach() { win32::key_state_refresh(); }

// Every queued key came in a message before the toolkit's current key, if there is one.
HookKey window_hook_poll(const ToolkitKey*) {
  if (pending.empty()) return HookKey::none;
  const HookKey key = pending.front();
  pending.pop_front();
  return key;
}

bool window_close_requested() { return close_requested; }

}  // namespace platform

namespace win32 {

void hook_window(HWND window) {
  platform::toolkit_procedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(platform::hook_procedure)));
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(platform::kResizable));
}

}  // namespace win32
