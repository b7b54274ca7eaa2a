// The game window as the window manager sees it: its class, its icon and the size it
// must have. The toolkit creates and maps the window in one call and sets none of these,
// and a window manager reads them when the map request reaches it, so they have to be
// on the window before that request goes out. XMapWindow is therefore defined here: the
// toolkit's call binds to this definition (the executable's own symbols come first), which
// adds them on the toolkit's connection, in order before the map, and then maps.
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>

#include "runtime/platform/x11/game_window.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/x11/x_connection.h"

namespace {

// Armed on the window thread just before the toolkit creates the window; the release
// store publishes the thread and the size to a map call on any thread.
std::atomic<bool> map_armed{false};
pthread_t armed_thread;
int armed_width = 0, armed_height = 0;

// The game window and the toolkit's connection: the window thread's alone.
Display* game_display = nullptr;
Window game_window = 0;
// The game window for the other threads, once it is being mapped.
std::atomic<unsigned long> published_window{0};

// Minimum and maximum size both width by height; the hints the toolkit set stay.
void set_fixed_size(Display* display, Window window, int width, int height) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  if (XGetWMNormalHints(display, window, hints, &supplied) == 0) hints->flags = 0;
  hints->flags |= PMinSize | PMaxSize;
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

}  // namespace

// Default visibility: the toolkit's call binds to it only if the executable exports it,
// and a build with hidden visibility would otherwise quietly map the window bare.
extern "C" __attribute__((visibility("default"))) int XMapWindow(Display* display, Window window) {
  using MapWindow = int (*)(Display*, Window);
  static const auto real_map = reinterpret_cast<MapWindow>(dlsym(RTLD_NEXT, "XMapWindow"));
  if (real_map == nullptr) {
    // Not mapping would leave the toolkit waiting for the map for ever.
    std::fprintf(stderr, "%s: Xlib's XMapWindow was not found, so no window can open\n",
                 program_invocation_short_name);
    platform::exit_process(1);
  }
  if (map_armed.load(std::memory_order_acquire) && pthread_equal(armed_thread, pthread_self())) {
    map_armed.store(false, std::memory_order_relaxed);
    game_display = display;
    game_window = window;
    published_window.store(window, std::memory_order_relaxed);
    x11::set_identity(display, window);
    set_fixed_size(display, window, armed_width, armed_height);
  }
  return real_map(display, window);
}

namespace x11 {

Window game_window() { return published_window.load(std::memory_order_relaxed); }

}  // namespace x11

namespace platform {

void window_prepare_map(int width, int height) {
  x11::install_error_handler();  // the toolkit's connection is open now
  armed_thread = pthread_self();
  armed_width = width;
  armed_height = height;
  map_armed.store(true, std::memory_order_release);
}

void window_fix_size(int width, int height) {
  if (game_display == nullptr) return;
  set_fixed_size(game_display, game_window, width, height);
}

bool window_size_now(int* width, int* height) {
  if (game_display == nullptr) return false;
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (XGetGeometry(game_display, game_window, &root, &x, &y, &w, &h, &border, &depth) == 0) {
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace platform
