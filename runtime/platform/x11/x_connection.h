// Xlib connections of the platform layer: each is used by one thread only.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// Installs, once per process, an error handler that logs nothing and keeps the process
// alive (Xlib's default handler exits on any protocol error).
void install_error_handler();

// Opens a connection to the display named by DISPLAY; null when there is none.
Display* open_display();

// Names one of our windows for window managers, docks and task switchers: class
// "ravok", "Ravok" and the game's icon in several sizes. Before the window is mapped.
void set_identity(Display* display, Window window);

}  // namespace x11
