/*
 * Drives a live X server through one Xlib connection, owned by XSession, and runs the programs
 * under test as forked children, owned by Child. Window lookup, focus, XTest input, pixel capture
 * and EWMH client messages all share display_, so a test opens one XSession and passes the windows
 * that find_window returns to the other calls. Calls whose effect the test must see before it goes
 * on end with XSync; the others only flush. Child keeps the process id until wait_exit reaps it,
 * plus an optional pipe and a line buffer for the child's standard output.
 */
#include "tests/e2e/x_session.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// The constructor installs this in place of Xlib's default handler, which ends the process. With
// it, a request on a window that has gone away only makes the call report failure.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Searches depth-first over every descendant of parent, in the order XQueryTree lists the
// children. Each child's WM_NAME is checked before the search descends into that child, and the
// first exact match ends both loops.
std::optional<Window> search(Display* display, Window parent, const std::string& name) {
  Window root_return = 0, parent_return = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // A failed query, for example on a window destroyed meanwhile, counts as nothing found under it.
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) {
    return std::nullopt;
  }
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* window_name = nullptr;
    if (XFetchName(display, children[i], &window_name) && window_name != nullptr) {
      if (name == window_name) found = children[i];
      XFree(window_name);
    }
    if (!found) found = search(display, children[i], name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

// Opens the display named by DISPLAY. display_ stays null when that fails, which connected()
// reports; the other methods need a connection.
XSession::XSession() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(ignore_x_error); }

XSession::~XSession() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

std::optional<Window> XSession::find_window(const std::string& name, int timeout_ms) {
  // Polls every 20 ms, so a timeout_ms of 1000 gives 51 searches over about a second. A window
  // that exists but is not yet viewable keeps the loop going.
  for (int waited = 0; waited <= timeout_ms; waited += 20) {
    if (auto w = search(display_, DefaultRootWindow(display_), name)) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display_, *w, &attributes) && attributes.map_state == IsViewable) {
        return w;
      }
    }
    usleep(20000);
  }
  return std::nullopt;
}

bool XSession::window_exists(Window window) {
  XWindowAttributes attributes;
  // Nonzero only while the server still knows the window. The error handler turns a destroyed
  // window into a 0 here instead of ending the test.
  return XGetWindowAttributes(display_, window, &attributes) != 0;
}

void XSession::size_of(Window window, int* width, int* height) {
  // Zero-initialised, so a window the server no longer knows reports 0 by 0, and capture then
  // returns an empty vector.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  *width = attributes.width;
  *height = attributes.height;
}

std::string XSession::title_of(Window window) {
  char* name = nullptr;
  // An unnamed or vanished window gives an empty string.
  if (XFetchName(display_, window, &name) == 0 || name == nullptr) return "";
  std::string title(name);
  XFree(name);
  return title;
}

void XSession::move_to_origin(Window window, bool settle) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return;
  if (children != nullptr) XFree(children);
  // A parent other than the root means a window manager has reparented the window into its frame,
  // and such a window is left where it is.
  if (parent != root) return;
  XMoveWindow(display_, window, 0, 0);
  // The move is finished on the server before the optional 100 ms pause begins.
  XSync(display_, False);
  if (settle) usleep(100000);
}

void XSession::send_delete_window(Window window) {
  // This is the ICCCM WM_DELETE_WINDOW message. With an empty event mask, XSendEvent delivers it
  // to the client that created the window.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

void XSession::focus(Window window) {
  XRaiseWindow(display_, window);
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
}

void XSession::send_key(const char* keysym_name) {
  std::string name = keysym_name;
  std::vector<KeyCode> held;
  const std::pair<const char*, KeySym> modifiers[] = {
      {"ctrl+", XK_Control_L}, {"shift+", XK_Shift_L}, {"alt+", XK_Alt_L}};
  // Prefixes are stripped only from the front, and the loop repeats until none is left, so held
  // lists the modifiers in the order they are written. For example, "shift+ctrl+a" holds Shift,
  // then Ctrl, around the a. A repeated prefix is held twice.
  for (bool found = true; found;) {
    found = false;
    for (const auto& [prefix, sym] : modifiers) {
      if (name.rfind(prefix, 0) == 0) {
        held.push_back(XKeysymToKeycode(display_, sym));
        name = name.substr(std::strlen(prefix));
        found = true;
      }
    }
  }
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name.c_str()));
  for (KeyCode m : held) XTestFakeKeyEvent(display_, m, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  // Modifiers are released in the reverse of the order they were pressed.
  for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(display_, *m, False, CurrentTime);
  // Only flushes; type_key adds the XSync.
  XFlush(display_);
}

void XSession::sync() { XSync(display_, False); }

void XSession::type_key(Window window, const char* keysym_name) {
  // Focus comes first, because the faked key events go to whichever window has the keyboard focus.
  focus(window);
  send_key(keysym_name);
  XSync(display_, False);
}

void XSession::click(Window window, int x, int y) {
  int root_x = 0, root_y = 0;
  Window child = 0;
  // x and y are relative to the window; the motion event needs root coordinates. For example, (5,
  // 5) in a window at (100, 50) becomes (105, 55). Button 1 is the left button.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y,
                        &child);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

std::vector<uint32_t> XSession::capture(Window window, int* width, int* height) {
  // size_of fills width and height first, so a window that cannot be read gives 0 by 0 and an
  // empty vector.
  size_of(window, width, height);
  return capture_area(window, 0, 0, *width, *height);
}

std::vector<uint32_t> XSession::capture_area(Window window, int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  if (width <= 0 || height <= 0) return pixels;
  XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // XGetImage returns null when it fails, and the result is then an empty vector.
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // Keeps the low 24 bits of each pixel and forces alpha to 0xFF: 0x00336699 becomes
      // 0xFF336699. Pixels are appended row by row, so pixel (column, row) sits at index row *
      // width + column.
      pixels.push_back(0xFF000000u |
                       (static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFFu));
    }
  }
  XDestroyImage(image);
  return pixels;
}

namespace {

// A client message to the root window, as EWMH has pagers and tools send their requests.
void send_to_root(Display* display, Window window, const char* type, const long (&data)[5]) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  // The event names the target window, but it is sent to the root with the substructure masks,
  // which is where an EWMH window manager listens for it.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

}  // namespace

void XSession::request_state(Window window, bool add, const char* state, const char* other) {
  // l[0] is 1 to add or 0 to remove, and l[1] and l[2] are the state atoms. l[2] is 0 when other
  // is null.
  const long second = other != nullptr ? static_cast<long>(XInternAtom(display_, other, False)) : 0;
  // Source 2: the request comes from the user, through a pager or a tool.
  send_to_root(display_, window, "_NET_WM_STATE",
               {add ? 1 : 0, static_cast<long>(XInternAtom(display_, state, False)), second, 2, 0});
}

void XSession::request_close(Window window) {
  // For _NET_CLOSE_WINDOW, the timestamp comes first and the source indication second.
  send_to_root(display_, window, "_NET_CLOSE_WINDOW", {CurrentTime, 2, 0, 0, 0});
}

bool XSession::request_activation(Window window, int timeout_ms) {
  // For _NET_ACTIVE_WINDOW, the source indication comes first and the timestamp second.
  send_to_root(display_, window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0, 0, 0});
  XSync(display_, False);
  // The focus is checked before each 20 ms sleep, so it is checked at least once even with a
  // timeout of 0. The default of 5000 allows up to 250 sleeps.
  for (int waited = 0; focused_window() != window; waited += 20) {
    if (waited >= timeout_ms) return false;
    usleep(20000);
  }
  return true;
}

Window XSession::focused_window() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

Child::Child(const std::vector<std::string>& argv, bool capture_stdout,
             const std::string& stderr_path) {
  int out[2] = {-1, -1};
  // If pipe fails, out is reset to -1. The program then runs without captured output, and
  // read_line returns nothing at once.
  if (capture_stdout && pipe(out) != 0) out[0] = out[1] = -1;
  pid_ = fork();
  if (pid_ == 0) {
    if (!stderr_path.empty() && std::freopen(stderr_path.c_str(), "w", stderr) == nullptr) {
      // _exit(127) ends the child without running the test process's exit handlers; the same code
      // follows a failed execv.
      _exit(127);
    }
    if (out[1] >= 0) {
      // After dup2, both original pipe descriptors are closed, so the child's only write end is
      // its standard output.
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv searches no PATH: args[0] is both the file executed and the program's own argv[0].
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent closes its write end, so read sees the end of the output once the child's copies
  // are closed.
  if (out[1] >= 0) close(out[1]);
  stdout_fd_ = out[0];
  started_pid_ = pid_;
}

Child::~Child() {
  // pid_ is positive only while the process is unreaped. SIGKILL followed by waitpid leaves no
  // zombie behind.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

std::optional<int> Child::wait_exit(int timeout_ms) {
  // Polled every millisecond: the robustness tests time the exit after a close.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    // Once reaped, pid_ becomes -1, so terminate and the destructor leave the process alone. At a
    // timeout the process keeps running and pid_ is kept. A timeout of 0 still checks once.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() >= give_up) break;
    usleep(1000);
  }
  return std::nullopt;
}

void Child::terminate(int timeout_ms) {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  wait_exit(timeout_ms);
}

std::optional<std::string> Child::read_line(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Lines already in pending_ are returned before the descriptor is touched, so a single read of
    // "a\nb\n" answers two calls. A last line without a line feed stays in pending_ and is never
    // returned.
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    if (stdout_fd_ < 0) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return std::nullopt;
    pollfd ready{stdout_fd_, POLLIN, 0};
    // poll returns 0 at the timeout and a negative value on error; both give nothing.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t n = read(stdout_fd_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;  // the program closed its output
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}
