// Xlib connections of the platform layer: each is used by one thread only.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// Installs, once per process, an error handler that logs nothing and keeps the process
// alive (Xlib's default handler exits on any protocol error).
void install_error_handler();

// Opens a connection to the display named by DISPLAY; null when there is none.
Display* open_display();

// Sets the class of one of our windows: instance "ravok", class "Ravok".
void set_class(Display* display, Window window);

}  // namespace x11
