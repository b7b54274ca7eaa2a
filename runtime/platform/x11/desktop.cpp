// Whether there is an X display to open a window on; the toolkit needs nothing more.
#include "runtime/platform/platform.h"

#include "runtime/platform/x11/x_connection.h"

namespace platform {

bool display_available() {
  // Asked before anything starts: the handlers are in place before the toolkit and the
  // other threads open their connections.
  x11::install_error_handler();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

void prepare_toolkit() {}

}  // namespace platform
