// The window hook on a window of the toolkit's class, made by the test: the messages the
// hook takes (close, Pause, Break) never reach the toolkit's procedure, the keys come out
// in the order of their messages, a Break release is never a Pause release, and the
// window keeps no border to drag nor a maximize button.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "runtime/platform/platform.h"
#include "runtime/platform/win32/win32.h"

namespace {

using platform::HookKey;

// What the toolkit's procedure was given.
std::vector<UINT> toolkit_messages;
std::vector<WPARAM> toolkit_characters;

LRESULT CALLBACK toolkit_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE || message == WM_KEYDOWN || message == WM_KEYUP) {
    toolkit_messages.push_back(message);
  }
  if (message == WM_CHAR) toolkit_characters.push_back(wparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

class Win32WindowHook : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA toolkit_class{};
    toolkit_class.lpfnWndProc = toolkit_procedure;
    toolkit_class.hInstance = GetModuleHandleA(nullptr);
    toolkit_class.lpszClassName = "FREEGLUT";
    ASSERT_NE(RegisterClassA(&toolkit_class), 0);
    platform::window_prepare_map(640, 480);
    window_ = CreateWindowA("FREEGLUT", "Untitled", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(win32::game_window(), window_);
    platform::window_hook_attach();
  }
  void TearDown() override { DestroyWindow(window_); }

  void key(UINT message, WPARAM virtual_key) { SendMessageA(window_, message, virtual_key, 0); }
  static std::vector<HookKey> hook_keys() {
    std::vector<HookKey> keys;
    for (HookKey k = platform::window_hook_poll(); k != HookKey::none; k = platform::window_hook_poll()) {
      keys.push_back(k);
    }
    return keys;
  }
  // Ctrl held or not, as the thread's key state reports it.
  static void hold_ctrl(bool held) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = state[VK_LCONTROL] = held ? 0x80 : 0;
    SetKeyboardState(state);
  }

  HWND window_ = nullptr;
};

TEST_F(Win32WindowHook, PauseAndBreakInTheOrderOfTheirMessages) {
  const struct {
    const char* what;
    bool ctrl;
    std::vector<std::pair<UINT, WPARAM>> messages;
    std::vector<HookKey> keys;
  } cases[] = {
      {"Pause", false, {{WM_KEYDOWN, VK_PAUSE}, {WM_KEYUP, VK_PAUSE}},
       {HookKey::pause_down, HookKey::pause_up}},
      {"Ctrl+Break", true, {{WM_KEYDOWN, VK_CANCEL}, {WM_KEYUP, VK_CANCEL}},
       {HookKey::break_down, HookKey::break_up}},
      {"Ctrl+Break released as Pause (Wine)", true, {{WM_KEYDOWN, VK_CANCEL}, {WM_KEYUP, VK_PAUSE}},
       {HookKey::break_down, HookKey::break_up}},
      {"Ctrl+Pause sent as Pause", true, {{WM_KEYDOWN, VK_PAUSE}, {WM_KEYUP, VK_PAUSE}},
       {HookKey::break_down, HookKey::break_up}},
      {"Pause held across Break", false,
       {{WM_KEYDOWN, VK_PAUSE}, {WM_KEYDOWN, VK_CANCEL}, {WM_KEYUP, VK_PAUSE}, {WM_KEYUP, VK_CANCEL}},
       {HookKey::pause_down, HookKey::break_down, HookKey::pause_up, HookKey::break_up}},
      {"Pause held, repeating", false,
       {{WM_KEYDOWN, VK_PAUSE}, {WM_KEYDOWN, VK_PAUSE}, {WM_KEYDOWN, VK_PAUSE}, {WM_KEYUP, VK_PAUSE}},
       {HookKey::pause_down, HookKey::pause_down, HookKey::pause_down, HookKey::pause_up}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    hold_ctrl(c.ctrl);
    toolkit_messages.clear();
    for (const auto& [message, virtual_key] : c.messages) key(message, virtual_key);
    EXPECT_EQ(hook_keys(), c.keys);
    EXPECT_TRUE(toolkit_messages.empty()) << "the toolkit saw a key it would report wrongly";
  }
  hold_ctrl(false);
  key(WM_KEYDOWN, 'A');
  key(WM_KEYUP, 'A');
  EXPECT_EQ(toolkit_messages, (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP})) << "other keys go on";
  EXPECT_TRUE(hook_keys().empty());
}

// Ctrl+Break is also translated into the character 3, which the toolkit would report as
// Ctrl+C; a Ctrl+C of its own still reaches it.
TEST_F(Win32WindowHook, BreaksCharacterStaysWithTheHook) {
  hold_ctrl(true);
  key(WM_KEYDOWN, VK_CANCEL);
  SendMessageA(window_, WM_CHAR, 3, 0);
  key(WM_KEYUP, VK_CANCEL);
  EXPECT_TRUE(toolkit_characters.empty());
  key(WM_KEYDOWN, 'C');
  SendMessageA(window_, WM_CHAR, 3, 0);
  EXPECT_EQ(toolkit_characters, std::vector<WPARAM>{3});
  hold_ctrl(false);
}

TEST_F(Win32WindowHook, TheCloseAsksForTheEndAndTheWindowStays) {
  EXPECT_FALSE(platform::window_close_requested());
  SendMessageA(window_, WM_CLOSE, 0, 0);
  EXPECT_TRUE(platform::window_close_requested());
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_TRUE(toolkit_messages.empty()) << "the toolkit would destroy the window";
}

TEST_F(Win32WindowHook, TheWindowKeepsItsSize) {
  constexpr LONG_PTR kResizable = WS_THICKFRAME | WS_MAXIMIZEBOX;
  EXPECT_EQ(GetWindowLongPtrA(window_, GWL_STYLE) & kResizable, 0);
  // The toolkit sets its style again after making the window.
  SetWindowLongPtrA(window_, GWL_STYLE, WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(GetWindowLongPtrA(window_, GWL_STYLE) & kResizable, 0);
  EXPECT_EQ(GetWindowLongPtrA(window_, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  int width = 0, height = 0;
  EXPECT_TRUE(platform::window_size_now(&width, &height));
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
}

}  // namespace
