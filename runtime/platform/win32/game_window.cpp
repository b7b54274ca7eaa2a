// The game window as Windows shows it. A window-creation hook, armed just before the
// toolkit creates the window, puts the window hook in place before the window's first
// message, so that the hook sees everything the toolkit sees, and gives the window its
// icons: the program's GLUT_ICON resource (which the toolkit's window class names too)
// in the sizes Windows asks for, not one size scaled.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "runtime/platform/platform.h"
#include "runtime/platform/win32/win32.h"

namespace {

std::atomic<HWND> created{nullptr};
HHOOK creation_hook = nullptr;  // window thread

void set_icons(HWND window) {
  const HINSTANCE program = GetModuleHandleA(nullptr);
  const struct {
    WPARAM kind;
    int width_metric, height_metric;
  } icons[] = {{ICON_SMALL, SM_CXSMICON, SM_CYSMICON}, {ICON_BIG, SM_CXICON, SM_CYICON}};
  for (const auto& icon : icons) {
    HANDLE picture = LoadImageA(program, "GLUT_ICON", IMAGE_ICON, GetSystemMetrics(icon.width_metric),
                                GetSystemMetrics(icon.height_metric), LR_DEFAULTCOLOR | LR_SHARED);
    if (picture != nullptr) {
      SendMessageA(window, WM_SETICON, icon.kind, reinterpret_cast<LPARAM>(picture));
    }
  }
}

LRESULT CALLBACK on_creation(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    const HWND window = reinterpret_cast<HWND>(wparam);
    const CBT_CREATEWNDA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lparam);
    char class_name[16] = {};
    GetClassNameA(window, class_name, sizeof class_name);
    if (create->lpcs->hwndParent == nullptr && std::strcmp(class_name, "FREEGLUT") == 0) {
      created.store(window, std::memory_order_release);
      win32::hook_window(window);
      set_icons(window);
      UnhookWindowsHookEx(creation_hook);
      creation_hook = nullptr;
      return 0;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

namespace win32 {

HWND game_window() { return created.load(std::memory_order_acquire); }

}  // namespace win32

namespace platform {

void window_prepare_map(int, int) {
  if (creation_hook != nullptr) return;
  creation_hook = SetWindowsHookExA(WH_CBT, on_creation, nullptr, GetCurrentThreadId());
}

// The window has no border to drag and no maximize button (the hook keeps them off):
// its size changes only when the game asks for one.
void window_fix_size(int, int) {}

bool window_size_now(int* width, int* height) {
  const HWND window = win32::game_window();
  RECT client{};
  if (window == nullptr || !GetClientRect(window, &client)) return false;
  *width = client.right - client.left;
  *height = client.bottom - client.top;
  return true;
}

// Only the thread that made a window can destroy it, and the hook keeps the close
// message from the toolkit: the window lives as long as the process.
bool window_destroyed() { return false; }

}  // namespace platform
