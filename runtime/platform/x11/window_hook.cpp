// Pause and Ctrl+Break on the game window. The toolkit drops both keys, so a second
// connection listens to the same window's key events (key masks may be selected by
// any number of clients; button presses by one only, so those stay the toolkit's).
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "runtime/platform/platform.h"
#include "runtime/platform/x11/x_connection.h"

namespace platform {

namespace {
Display* hook_display = nullptr;  // window thread only
}  // namespace

void window_hook_attach(unsigned long window_id) {
  hook_display = x11::open_display();
  if (hook_display == nullptr || window_id == 0) return;
  // Without detectable auto-repeat a held key arrives as release/press pairs.
  XkbSetDetectableAutoRepeat(hook_display, True, nullptr);
  XSelectInput(hook_display, static_cast<Window>(window_id), KeyPressMask | KeyReleaseMask);
  XFlush(hook_display);
}

HookKey window_hook_poll() {
  if (hook_display == nullptr) return HookKey::none;
  while (XPending(hook_display) > 0) {
    XEvent event;
    XNextEvent(hook_display, &event);
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    const bool press = event.type == KeyPress;
    KeySym sym = NoSymbol;
    unsigned int consumed = 0;
    XkbLookupKeySym(hook_display, event.xkey.keycode, event.xkey.state, &consumed, &sym);
    switch (sym) {
      case XK_Pause:
        // Ctrl+Pause is Break on PC keyboards; some keymaps report it as Pause.
        if (event.xkey.state & ControlMask) return press ? HookKey::break_down : HookKey::break_up;
        return press ? HookKey::pause_down : HookKey::pause_up;
      case XK_Break: return press ? HookKey::break_down : HookKey::break_up;
      default: break;
    }
  }
  return HookKey::none;
}

}  // namespace platform
