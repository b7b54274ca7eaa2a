// The freeglut window: created on the window thread, which then stays in the event loop.
#pragma once

// Creates the window titled "Untitled", registers every callback and enters
// glutMainLoop. Returns only once the window has been closed and destroyed.
void window_run(int argc, char** argv);
