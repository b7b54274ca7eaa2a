// Whether there is an X display to open a window on, and the class of the game window.
#include "runtime/platform/platform.h"
#include "runtime/platform/x11/x_connection.h"

namespace platform {

bool display_available() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

void window_set_class(unsigned long window_id) {
  if (window_id == 0) return;
  // The toolkit's connection is not ours to use; the property outlives this one.
  Display* display = x11::open_display();
  if (display == nullptr) return;
  x11::set_class(display, static_cast<Window>(window_id));
  XCloseDisplay(display);  // sends the request
}

}  // namespace platform
