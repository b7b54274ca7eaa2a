#include "runtime/platform/x11/x_connection.h"

#include <X11/Xutil.h>

#include <mutex>

namespace x11 {

namespace {
int ignore_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

void install_error_handler() {
  static std::once_flag once;
  std::call_once(once, [] { XSetErrorHandler(ignore_error); });
}

Display* open_display() {
  install_error_handler();
  return XOpenDisplay(nullptr);
}

void set_class(Display* display, Window window) {
  char instance[] = "ravok";
  char name[] = "Ravok";
  XClassHint hint{instance, name};
  XSetClassHint(display, window, &hint);
}

}  // namespace x11
