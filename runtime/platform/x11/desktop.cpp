// Whether there is an X display to open a window on; the toolkit needs nothing more.
#include "runtime/platform/platform.h"

#include <X11/Xlib.h>

namespace platform {

bool display_available() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

void prepare_toolkit() {}

}  // namespace platform
