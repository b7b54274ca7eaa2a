// Lock-key toggles and held modifiers, read from the X server.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "runtime/platform/platform.h"
#include "runtime/platform/x11/x_connection.h"

namespace platform {

namespace {

// Start-up and the update thread both ask; a connection per thread needs no lock.
Display* connection() {
  thread_local Display* display = x11::open_display();
  return display;
}

bool indicator_on(Display* display, const char* name) {
  Bool on = False;
  const Atom atom = XInternAtom(display, name, False);
  // A keymap without that indicator (Xvfb has no Scroll Lock) reads as off.
  if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
  return on == True;
}

bool key_down(Display* display, const char keys[32], KeySym sym) {
  const KeyCode code = XKeysymToKeycode(display, sym);
  return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

}  // namespace

KeyState key_state() {
  KeyState state{};
  Display* display = connection();
  if (display == nullptr) return state;
  state.caps_lock_on = indicator_on(display, "Caps Lock");
  state.num_lock_on = indicator_on(display, "Num Lock");
  state.scroll_lock_on = indicator_on(display, "Scroll Lock");
  char keys[32] = {};
  XQueryKeymap(display, keys);
  state.scroll_lock_down = key_down(display, keys, XK_Scroll_Lock);
  state.left_shift_down = key_down(display, keys, XK_Shift_L);
  state.right_shift_down = key_down(display, keys, XK_Shift_R);
  state.left_ctrl_down = key_down(display, keys, XK_Control_L);
  state.right_ctrl_down = key_down(display, keys, XK_Control_R);
  state.left_alt_down = key_down(display, keys, XK_Alt_L);
  state.right_alt_down = key_down(display, keys, XK_Alt_R);
  return state;
}

}  // namespace platform
