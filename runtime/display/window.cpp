#include "runtime/display/window.h"

#include <GL/freeglut.h>
#include <GL/glx.h>

#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/input/key_sources.h"
#include "runtime/platform/platform.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr unsigned kTimerPeriodMs = 8;

void on_display() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glutSwapBuffers();
}

void on_keyboard(unsigned char c, int, int) { character_key(c, glutGetModifiers(), true); }
void on_keyboard_up(unsigned char c, int, int) { character_key(c, glutGetModifiers(), false); }
void on_special(int key, int, int) { special_key(key, true); }
void on_special_up(int key, int, int) { special_key(key, false); }
void on_mouse(int, int, int, int) {}
void on_motion(int, int) {}
void on_reshape(int width, int height) { glViewport(0, 0, width, height); }
void on_mouse_wheel(int, int, int, int) {}

void on_close() { exit_requested.fetch_or(1, relaxed); }

// Pause and Ctrl+Break never reach freeglut's callbacks; the platform's hook sees them.
// The key callbacks take the ones sent before their own key first.
void poll_window_hook() { hook_keys_poll(); }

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
  window_created.store(1);
  // The GLX drawable freeglut made current is the X window itself; the hook also
  // needs freeglut's connection, so that both see auto-repeat as repeated presses.
  platform::window_hook_attach(static_cast<unsigned long>(glXGetCurrentDrawable()),
                               glXGetCurrentDisplay());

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
