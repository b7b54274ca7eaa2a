// Xlib connections of the platform layer: each is used by one thread only.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// Installs, once per process, Xlib's handlers for every connection, the toolkit's too:
// a protocol error is ignored (Xlib's default would exit), and a connection that breaks,
// because the X server went away, ends the process at once with exit code 1 and one
// line on standard error.
void install_error_handler();

// Opens a connection to the display named by DISPLAY; null when there is none.
Display* open_display();

// Names one of our windows for window managers, docks and task switchers: class
// "ravok", "Ravok" and the game's icon in several sizes. Before the window is mapped.
void set_identity(Display* display, Window window);

}  // namespace x11
