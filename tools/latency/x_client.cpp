/*
 * Wraps one Xlib connection to the display named by the environment for the latency tool. The
 * constructor opens it, installs a handler that swallows X errors and requires XTest, and exits
 * with code 2 if either step fails. Window lookup walks the root window's direct children, keys
 * are faked through XTest, closing sends the WM_DELETE_WINDOW client message, and captures read
 * pixels back with XGetImage. Calls whose effect the caller depends on end with XSync or XFlush.
 */
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// A capture of a window that is not (yet) shown whole is refused with an error; the
// caller sees an empty capture and looks again.
int ignore_errors(Display*, XErrorEvent*) { return 0; }
}  // namespace

XClient::XClient() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) {
    std::fprintf(stderr, "ravok-latency: no X display (run it under Xvfb)\n");
    std::exit(2);
  }
  // This replaces Xlib's default handler, which would end the process on the first error; with it,
  // a refused XGetImage or XGetWindowAttributes just yields null or zero, and callers poll again.
  XSetErrorHandler(ignore_errors);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    std::fprintf(stderr, "ravok-latency: the X server has no XTest extension\n");
    std::exit(2);
  }
}

XClient::~XClient() { XCloseDisplay(display_); }

std::optional<Window> XClient::game_window() {
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::optional<Window> found;
  // Only the root's direct children are searched, so a window reparented under a frame would not
  // be found.
  if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children,
                 &count) == 0) {
    return found;
  }
  // The first match ends the loop; later windows with the same name are never looked at.
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
      XWindowAttributes attributes{};
      // A window that is created but not yet viewable is skipped, so callers keep polling until it
      // shows.
      if (std::strcmp(name, "Untitled") == 0 &&
          XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool XClient::size_is(Window window, int width, int height) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.width == width && attributes.height == height;
}

void XClient::move_to_origin(Window window) {
  XMoveWindow(display_, window, 0, 0);
  // XSync waits until the server has handled the move, so a capture taken right after sees the
  // window at the origin.
  XSync(display_, False);
}

void XClient::focus(Window window) {
  XRaiseWindow(display_, window);
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
}

void XClient::send_key(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, 0);
  XTestFakeKeyEvent(display_, code, False, 0);
  // XFlush sends the queued press and release without waiting for a reply, so a timer started
  // before send_key measures the game's answer.
  XFlush(display_);
}

void XClient::send_close(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

std::vector<uint32_t> XClient::capture(Window window, Area area) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display_, window, area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      // Masking to 24 bits drops whatever the top byte holds, so a black pixel read as 0xFF000000
      // compares equal to 0 in any_lit.
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    }
  }
  XDestroyImage(image);
  return pixels;
}

// An empty capture, as a refused XGetImage gives, counts as not lit.
bool any_lit(const std::vector<uint32_t>& pixels) {
  for (const uint32_t pixel : pixels) {
    if (pixel != 0) return true;
  }
  return false;
}
