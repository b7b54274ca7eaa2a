// Pause and Ctrl+Break on the game window. The toolkit drops both keys, so a second
// connection listens to the same window's key events (key masks may be selected by
// any number of clients; button presses by one only, so those stay the toolkit's).
// It sees every key event, so it also knows where Pause and Break stand among the
// keys the toolkit reports, and hands them over in that order. It also watches for the
// window's destruction by another client, which the toolkit ignores.
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <deque>

#include "runtime/platform/platform.h"
#include "runtime/platform/x11/x_connection.h"

namespace platform {

namespace {

// A key event read from the hook connection: Pause or Break, or a key the toolkit
// reports to its callbacks.
struct HookEvent {
  HookKey hook;         // none: a toolkit key
  ToolkitKey toolkit;
  uint32_t read_at_ms;
};

// How long a key the toolkit has not reported yet holds back the events behind it.
// The toolkit reads its own connection in the same loop, so it reports a key within
// one pass; a key it never reports must not hold Pause back for long.
constexpr uint32_t kUnreportedWaitMs = 50;

Display* hook_display = nullptr;  // window thread only
std::deque<HookEvent> events;     // likewise
bool destroyed = false;           // likewise

// The toolkit's special-key numbers for key symbols without a character.
int toolkit_special(KeySym sym) {
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<int>(sym - XK_F1) + 1;
  switch (sym) {
    case XK_Left: case XK_KP_Left: return 100;
    case XK_Up: case XK_KP_Up: return 101;
    case XK_Right: case XK_KP_Right: return 102;
    case XK_Down: case XK_KP_Down: return 103;
    case XK_Prior: case XK_KP_Prior: return 104;
    case XK_Next: case XK_KP_Next: return 105;
    case XK_Home: case XK_KP_Home: return 106;
    case XK_End: case XK_KP_End: return 107;
    case XK_Insert: case XK_KP_Insert: return 108;
    case XK_Num_Lock: return 109;
    case XK_KP_Begin: return 110;
    case XK_KP_Delete: return 111;
    case XK_Shift_L: return 112;
    case XK_Shift_R: return 113;
    case XK_Control_L: return 114;
    case XK_Control_R: return 115;
    case XK_Alt_L: return 116;
    case XK_Alt_R: return 117;
    default: return -1;
  }
}

HookKey hook_key_of(XKeyEvent& key) {
  const bool press = key.type == KeyPress;
  KeySym sym = NoSymbol;
  unsigned int consumed = 0;
  XkbLookupKeySym(hook_display, key.keycode, key.state, &consumed, &sym);
  switch (sym) {
    case XK_Pause:
      // Ctrl+Pause is Break on PC keyboards; some keymaps report it as Pause.
      if (key.state & ControlMask) return press ? HookKey::break_down : HookKey::break_up;
      return press ? HookKey::pause_down : HookKey::pause_up;
    case XK_Break: return press ? HookKey::break_down : HookKey::break_up;
    default: return HookKey::none;
  }
}

// What the toolkit's callbacks receive for the event: the first character the key
// types, or else its special-key number (-1: it calls no callback).
ToolkitKey toolkit_key_of(XKeyEvent& key) {
  char text[32];
  KeySym sym = NoSymbol;
  const int length = XLookupString(&key, text, sizeof text, &sym, nullptr);
  const bool press = key.type == KeyPress;
  if (length > 0) return {press, false, static_cast<unsigned char>(text[0])};
  return {press, true, toolkit_special(sym)};
}

void read_events(bool sync) {
  // A round trip: every event the server sent before the toolkit's current key is
  // then in this connection's queue.
  if (sync) XSync(hook_display, False);
  while (XPending(hook_display) > 0) {
    XEvent event;
    XNextEvent(hook_display, &event);
    if (event.type == DestroyNotify) destroyed = true;
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    const HookKey hook = hook_key_of(event.xkey);
    if (hook != HookKey::none) {
      events.push_back({hook, {}, clock_ms()});
      continue;
    }
    const ToolkitKey toolkit = toolkit_key_of(event.xkey);
    if (toolkit.value >= 0) events.push_back({HookKey::none, toolkit, clock_ms()});
  }
}

}  // namespace

void window_hook_attach() {
  // The GLX drawable the toolkit made current is the X window itself, on the toolkit's
  // own connection.
  const Window window_id = glXGetCurrentDrawable();
  Display* toolkit_display = glXGetCurrentDisplay();
  // Without detectable auto-repeat a held key arrives as release/press pairs.
  if (toolkit_display != nullptr) XkbSetDetectableAutoRepeat(toolkit_display, True, nullptr);
  hook_display = x11::open_display();
  if (hook_display == nullptr || window_id == 0) return;
  XkbSetDetectableAutoRepeat(hook_display, True, nullptr);
  XSelectInput(hook_display, window_id,
               KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  XFlush(hook_display);
}

HookKey window_hook_poll(const ToolkitKey* reported) {
  if (hook_display == nullptr) return HookKey::none;
  read_events(reported != nullptr);
  const uint32_t now = clock_ms();
  while (!events.empty()) {
    const HookEvent event = events.front();
    if (event.hook != HookKey::none) {
      events.pop_front();
      return event.hook;
    }
    if (reported != nullptr) {
      // Keys before the reported one that the toolkit passed over are dropped too.
      events.pop_front();
      if (event.toolkit == *reported) return HookKey::none;
      continue;
    }
    if (now - event.read_at_ms < kUnreportedWaitMs) return HookKey::none;
    events.pop_front();
  }
  return HookKey::none;
}

// The toolkit's close callback sees the window manager's close.
bool window_close_requested() { return false; }

bool window_destroyed() {
  if (hook_display != nullptr && !destroyed) read_events(false);
  return destroyed;
}

}  // namespace platform
