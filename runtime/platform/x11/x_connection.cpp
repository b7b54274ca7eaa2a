#include "runtime/platform/x11/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/display/icon_picture.h"
#include "runtime/platform/platform.h"

namespace x11 {

namespace {

// The sizes a title bar, a task switcher and a dock pick from.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128};

int ignore_error(Display*, XErrorEvent*) { return 0; }

std::atomic<bool> connection_lost{false};

// Xlib calls this on the thread that found a connection broken, and ends the process
// with exit() when it returns: static destructors and the toolkit's and GL's teardown
// would then run while other threads are still inside Xlib or GL. So the first thread
// to get here says so and leaves at once. Every connection breaks with the server, so
// others follow; they say nothing and leave it to the first, unless its flush blocks.
int connection_lost_handler(Display*) {
  if (connection_lost.exchange(true, std::memory_order_relaxed)) {
    sleep(2);
    _exit(1);
  }
  // writev, not stdio: a thread stopped inside stdio may hold its lock.
  static const char kLost[] = ": the connection to the X server was lost\n";
  iovec line[] = {{program_invocation_short_name, std::strlen(program_invocation_short_name)},
                  {const_cast<char*>(kLost), sizeof kLost - 1}};
  [[maybe_unused]] const ssize_t written = writev(STDERR_FILENO, line, 2);
  platform::exit_process(1);
}

void set_class(Display* display, Window window) {
  char instance[] = "ravok";
  char name[] = "Ravok";
  XClassHint hint{instance, name};
  XSetClassHint(display, window, &hint);
}

// _NET_WM_ICON: for each size its width, height and 0xAARRGGBB pixels, as 32-bit items
// (which Xlib takes as longs).
void set_icon(Display* display, Window window) {
  std::vector<unsigned long> items;
  for (int size : kIconSizes) {
    items.push_back(static_cast<unsigned long>(size));
    items.push_back(static_cast<unsigned long>(size));
    for (uint32_t pixel : icon_pixels(size)) items.push_back(pixel);
  }
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                  static_cast<int>(items.size()));
}

}  // namespace

void install_error_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    XSetErrorHandler(ignore_error);
    XSetIOErrorHandler(connection_lost_handler);
  });
}

Display* open_display() {
  install_error_handler();
  return XOpenDisplay(nullptr);
}

void set_identity(Display* display, Window window) {
  set_class(display, window);
  set_icon(display, window);
}

}  // namespace x11
