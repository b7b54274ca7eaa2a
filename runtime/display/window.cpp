#include "runtime/display/window.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr unsigned kTimerPeriodMs = 8;

// Until key events have their own subsystem: any key press ends a pause.
void any_key_pressed() { pause_request.fetch_and(static_cast<uint8_t>(~1u), relaxed); }

void on_display() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
}

void on_keyboard(unsigned char, int, int) { any_key_pressed(); }
void on_keyboard_up(unsigned char, int, int) {}
void on_special(int, int, int) { any_key_pressed(); }
void on_special_up(int, int, int) {}
void on_mouse(int, int, int, int) {}
void on_motion(int, int) {}
void on_reshape(int width, int height) { glViewport(0, 0, width, height); }
void on_mouse_wheel(int, int, int, int) {}

void on_close() { exit_requested.fetch_or(1, relaxed); }

// Pause and Ctrl+Break never reach freeglut's callbacks; the platform's hook sees them.
void poll_window_hook() {
  for (;;) {
    switch (platform::window_hook_poll()) {
      case platform::HookKey::none: return;
      case platform::HookKey::pause_down:
        pause_request.fetch_or(1, relaxed);
        event_pending.store(1, relaxed);
        break;
      case platform::HookKey::break_down: stop_request.store(1, relaxed); break;
      case platform::HookKey::pause_up:
      case platform::HookKey::break_up: break;
    }
  }
}

void on_timer(int value) {
  poll_window_hook();
  glutTimerFunc(kTimerPeriodMs, on_timer, value);
}

}  // namespace

void window_run(int argc, char** argv) {
  glutInit(&argc, argv);
  // The window manager's close must not end the process from inside freeglut: the
  // close callback asks for the orderly shutdown instead.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(1024, 552);
  glutCreateWindow("Untitled");
  // Docks and taskbars name and group the window by its class.
  platform::window_set_class(static_cast<unsigned long>(glXGetCurrentDrawable()));
  window_created.store(1);
  // The GLX drawable freeglut made current is the X window itself.
  platform::window_hook_attach(static_cast<unsigned long>(glXGetCurrentDrawable()));

  glutDisplayFunc(on_display);
  glutTimerFunc(kTimerPeriodMs, on_timer, 0);
  glutKeyboardFunc(on_keyboard);
  glutKeyboardUpFunc(on_keyboard_up);
  glutSpecialFunc(on_special);
  glutSpecialUpFunc(on_special_up);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutPassiveMotionFunc(on_motion);
  glutReshapeFunc(on_reshape);
  glutMouseWheelFunc(on_mouse_wheel);
  glutCloseFunc(on_close);
  glutMainLoop();
}
