// The game window as the platform's other windows see it.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// The game window once the toolkit has mapped it, for a dialog to belong to; 0 before.
// Any thread.
Window game_window();

}  // namespace x11
