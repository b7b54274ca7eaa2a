// What the end-to-end tests do to the real programs: start them, find their windows in
// the X server named by DISPLAY, send window-manager messages and keys, capture pixels.
#pragma once

// GoogleTest first: Xlib defines macros (None, Bool) that its templates would trip over.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class XSession {
 public:
  XSession();
  ~XSession();
  bool connected() const { return display_ != nullptr; }

  // The first top-level window whose name is exactly name, waiting up to timeout_ms.
  std::optional<Window> find_window(const std::string& name, int timeout_ms);
  bool window_exists(Window window);
  void size_of(Window window, int* width, int* height);
  // The window's title (WM_NAME).
  std::string title_of(Window window);
  // Without a window manager the toolkit puts the window at (-1, -1), a pixel off the
  // screen, which cuts a capture; at (0, 0) all of it shows. A window that a window
  // manager has framed stays where the manager put it.
  void move_to_origin(Window window, bool settle = true);
  // What a window manager sends for the title bar's close button.
  void send_delete_window(Window window);
  // Gives the window the keyboard focus, then presses and releases the key (XTest):
  // a keysym name such as "y" or "Pause", optionally prefixed by modifiers held around
  // it ("ctrl+", "shift+", "alt+", in any combination: "ctrl+shift+F1").
  void type_key(Window window, const char* keysym_name);
  // Gives the window the keyboard focus and waits until the server has done it.
  void focus(Window window);
  // Sends the whole key (modifiers, press, release) without focusing or waiting.
  void send_key(const char* keysym_name);
  // Waits until the server has handled everything sent so far.
  void sync();
  // Moves the pointer to (x, y) of the window and clicks the left button (XTest).
  void click(Window window, int x, int y);
  // The window's pixels as 0xAARRGGBB, row by row.
  std::vector<uint32_t> capture(Window window, int* width, int* height);
  // The pixels of a rectangle of the window; empty when it cannot be read.
  std::vector<uint32_t> capture_area(Window window, int x, int y, int width, int height);

  // What pagers and tools such as wmctrl ask of an EWMH window manager: to add or remove
  // window states (for example "_NET_WM_STATE_FULLSCREEN"), and to close a window.
  void request_state(Window window, bool add, const char* state, const char* other = nullptr);
  void request_close(Window window);
  // What a pager or a click on the window asks of an EWMH window manager: to activate
  // (raise and focus) it. Waits up to timeout_ms for the window to have the keyboard
  // focus; false when it did not get it.
  bool request_activation(Window window, int timeout_ms = 5000);
  // The window that has the keyboard focus.
  Window focused_window();
  Display* display() { return display_; }

 private:
  Display* display_;
};

// A started program; the destructor kills it if it is still running.
class Child {
 public:
  // With capture_stdout the program's standard output comes through a pipe; with a
  // stderr_path its standard error goes to that file.
  explicit Child(const std::vector<std::string>& argv, bool capture_stdout = false,
                 const std::string& stderr_path = "");
  ~Child();
  // The exit status (as waitpid gives it) once the process ended within timeout_ms.
  std::optional<int> wait_exit(int timeout_ms);
  // Asks a program that cleans up after itself on SIGTERM to end, and waits up to
  // timeout_ms for it (the destructor kills it if it is still running).
  void terminate(int timeout_ms);
  // The next line of the captured output, without its line feed, once one arrived
  // within timeout_ms; none at a timeout or at the end of the output.
  std::optional<std::string> read_line(int timeout_ms);
  // The process id it was started with, also once it has ended.
  pid_t started_pid() const { return started_pid_; }

 private:
  pid_t pid_ = -1;
  pid_t started_pid_ = -1;
  int stdout_fd_ = -1;
  std::string pending_;  // read but not yet returned
};

// Fixture of the end-to-end tests: a connection to the test's X server.
class X11Test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x.connected()) << "no X server: run the end-to-end tests under Xvfb";
  }
  // Expects the program to end with exit code 0 within timeout_ms.
  static void expect_clean_exit(Child& program, int timeout_ms) {
    const auto status = program.wait_exit(timeout_ms);
    ASSERT_TRUE(status) << "still running after " << timeout_ms << " ms";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
  XSession x;
};
