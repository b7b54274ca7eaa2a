#include "runtime/platform/x11/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <mutex>
#include <vector>

#include "runtime/display/icon_picture.h"

namespace x11 {

namespace {

// The sizes a title bar, a task switcher and a dock pick from.
constexpr int kIconSizes[] = {16, 32, 48, 64, 128};

int ignore_error(Display*, XErrorEvent*) { return 0; }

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
  std::call_once(once, [] { XSetErrorHandler(ignore_error); });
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
