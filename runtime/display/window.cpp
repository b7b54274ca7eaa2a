#include "runtime/display/window.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

// Windows' GL header stops at OpenGL 1.1 (its drivers have more): the two names of 1.2
// the window uses, with their fixed values.
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/display/frame_ring.h"
#include "runtime/display/mouse_queue.h"
#include "runtime/frame/command_line.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/input/key_sources.h"
#include "runtime/platform/platform.h"
#include "runtime/strings/str_dollar.h"

std::atomic<int32_t> window_follows_frame{1};
std::atomic<int32_t> scale_mode{0};
std::atomic<int32_t> fullscreen_request{-1};
std::atomic<int32_t> fullscreen_smooth{0};
std::atomic<int32_t> frame_layer{2};
std::atomic<int32_t> fullscreen_draw_kind{0};

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr unsigned kTimerPeriodMs = 8;
// The window's size before the first frame.
constexpr int32_t kFirstWidth = 1024, kFirstHeight = 552;
// How long a request for the frame's size waits for the window manager's answer before
// the frame is drawn in the window as it is.
constexpr uint32_t kResizeAnswerWaitMs = 150;
// The one texture object the stretched path uploads frames into.
constexpr GLuint kFrameTexture = 0xFFFFFFFF;

// Window state: the window thread's alone.
struct WindowState {
  int32_t window_width = 640, window_height = 400;  // from the last reshape callback
  int32_t prev_window_width = 640, prev_window_height = 400;
  int32_t shown_frame_width = 640, shown_frame_height = 400;
  float frame_aspect = 1.6f;
  float set_aspect = 1.6f;
  int32_t resize_pending = 1;
  // The size the window manager was told the window must have, and the last request for
  // the frame's size: the window asked at most once for each pair of window and frame
  // size, so that a window manager that holds the window at another size (maximized,
  // tiled, full screen) is not asked again and again.
  WindowSize fixed_size{kFirstWidth, kFirstHeight};
  WindowSize asked_frame{0, 0}, asked_window{0, 0};
  uint32_t asked_at_ms = 0;
  int32_t force_redraw = 0;
  // Software GL drivers size their drawing buffers from the window's size at the first
  // drawing after a swap (or when the context became current) and keep that size until
  // the next swap: buffer_size is that size, taken at the first drawing since the swap.
  WindowSize buffer_size{kFirstWidth, kFirstHeight};
  bool drawn_since_swap = true;
  int32_t resize_seen = 0;
  int32_t resize_width = 0, resize_height = 0;
  int32_t fullscreen_kind = 0;  // 0: windowed
  int32_t target_width = 0, target_height = 0;
  int32_t saved_window = 0;
  int32_t mouse_offset_x = 0, mouse_offset_y = 0;
  float mouse_scale_x = 1, mouse_scale_y = 1;
  int32_t mouse_max_x = 0, mouse_max_y = 0;
};

WindowState win;

void set_mouse_mapping(const FramePlacement& p) {
  win.mouse_offset_x = p.mouse_offset_x;
  win.mouse_offset_y = p.mouse_offset_y;
  win.mouse_scale_x = p.mouse_scale_x;
  win.mouse_scale_y = p.mouse_scale_y;
  win.mouse_max_x = p.mouse_max_x;
  win.mouse_max_y = p.mouse_max_y;
}

// The game's path: one pixel transfer, the frame's first row at the top of the window.
// In a window that the window manager holds at another size the frame is scaled by
// whole pixels and centred on black.
void draw_one_to_one(const FrameSlot& frame) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport(0, 0, win.window_width, win.window_height);
  glOrtho(0, win.window_width, win.window_height, 0, -1, 1);
  const FrameFit fit = fit_frame(frame.width, frame.height, win.window_width, win.window_height);
  if (fit.zoom <= 0) return;
  glRasterPos2f(static_cast<float>(fit.x), static_cast<float>(fit.y));
  glPixelZoom(fit.zoom, -fit.zoom);
  set_mouse_mapping({0, 0, 0, 0, false, -fit.x, -fit.y, 1 / fit.zoom, 1 / fit.zoom,
                     fit.width - 1, fit.height - 1});
  glDrawPixels(frame.width, frame.height, GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels);
}

// Top-left origin over the target area, for the stretched frame and the bars.
void stretched_projection() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, win.target_width, 0, win.target_height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(1, -1, 1);
  glTranslatef(0, static_cast<float>(-win.target_height), 0);
}

void draw_stretched(const FrameSlot& frame, const FramePlacement& border) {
  glBindTexture(GL_TEXTURE_2D, kFrameTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_BGRA,
               GL_UNSIGNED_BYTE, frame.pixels);
  const bool windowed = win.fullscreen_kind == 0;
  stretched_projection();
  if (windowed) glViewport(0, 0, win.window_width, win.window_height);
  glEnable(GL_TEXTURE_2D);
  const bool smooth = windowed ? scale_mode.load(relaxed) == 2 : fullscreen_smooth.load(relaxed) == 1;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  FramePlacement area = border;
  if (!(fullscreen_draw_kind.load(relaxed) == 2 && border.border)) {
    const float scale_x = static_cast<float>(frame.width) / static_cast<float>(win.target_width);
    const float scale_y = static_cast<float>(frame.height) / static_cast<float>(win.target_height);
    area = {0,       0,       win.target_width,     win.target_height,    false, 0, 0,
            scale_x, scale_y, win.target_width - 1, win.target_height - 1};
    set_mouse_mapping(area);
  }
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(static_cast<float>(area.x1), static_cast<float>(area.y1));
  glTexCoord2f(1, 0);
  glVertex2f(static_cast<float>(area.x2), static_cast<float>(area.y1));
  glTexCoord2f(1, 1);
  glVertex2f(static_cast<float>(area.x2), static_cast<float>(area.y2));
  glTexCoord2f(0, 1);
  glVertex2f(static_cast<float>(area.x1), static_cast<float>(area.y2));
  glEnd();
}

void quad(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  glVertex2f(static_cast<float>(x1), static_cast<float>(y1));
  glVertex2f(static_cast<float>(x2), static_cast<float>(y1));
  glVertex2f(static_cast<float>(x2), static_cast<float>(y2));
  glVertex2f(static_cast<float>(x1), static_cast<float>(y2));
}

void draw_bars(const FramePlacement& p) {
  stretched_projection();
  glColor3f(0, 0, 0);
  glBegin(GL_QUADS);
  if (p.x1 > 0 || p.x2 < win.target_width) {
    quad(0, p.y1, p.x1, p.y2);
    quad(p.x2, p.y1, win.target_width, p.y2);
  } else {
    quad(p.x1, 0, p.x2, p.y1);
    quad(p.x1, p.y2, p.x2, win.target_height);
  }
  glEnd();
  glColor3f(1, 1, 1);
}

void register_callbacks();
void on_reshape(int width, int height);

// The program's name, for the toolkit's errors.
std::string name_for_messages;

// The toolkit's own errors (a display it cannot open, a window it cannot make) end the
// process as ours do, with one line and exit code 1: the toolkit would call exit(),
// whose teardown runs under the other threads.
void on_toolkit_error(const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  std::fprintf(stderr, "%s: %s\n", name_for_messages.c_str(), text);
  platform::exit_process(1);
}

// The game-mode text: width "x" height ":32", the numbers without spaces.
std::string game_mode_text(int32_t width, int32_t height) {
  auto number = [](int32_t value) {
    const StrText text = str_text(value);
    std::string digits(text.bytes, static_cast<std::size_t>(text.len));
    return digits.substr(digits.find_first_not_of(' '));
  };
  return number(width) + "x" + number(height) + ":32";
}

bool enter_game_mode(int32_t request, int32_t width, int32_t height) {
  glutGameModeString(game_mode_text(width, height).c_str());
  if (glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) == 0) return false;
  if (win.fullscreen_kind == 0) win.saved_window = glutGetWindow();
  glutEnterGameMode();
  win.target_width = width;
  win.target_height = height;
  register_callbacks();
  win.fullscreen_kind = request;
  fullscreen_request.store(-1, relaxed);
  return true;
}

// True when the display callback ends here: full screen entered or left.
bool switch_full_screen(int32_t frame_width_px, int32_t frame_height_px) {
  const int32_t request = fullscreen_request.load(relaxed);
  if (request == 0) {
    glutLeaveGameMode();
    glutSetWindow(win.saved_window);
    register_callbacks();
    win.fullscreen_kind = 0;
    fullscreen_request.store(-1, relaxed);
    return true;
  }
  if (request == 1 || request == 2) {
    // First the frame's own resolution, drawn 1:1; else the desktop's, stretched.
    if (enter_game_mode(request, frame_width_px, frame_height_px)) return true;
    if (enter_game_mode(request, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT))) {
      fullscreen_draw_kind.store(request, relaxed);
      return true;
    }
  }
  win.fullscreen_kind = 0;
  fullscreen_request.store(-1, relaxed);
  return false;
}

// Asks the window manager for the frame's size: once for each pair of window and frame
// size, with fixed size hints that follow the frame. True while the answer is awaited,
// for a while; after that, or once a reshape has answered otherwise, the frame is drawn
// in the window as the window manager keeps it.
bool ask_for_frame_size(WindowSize frame) {
  const WindowSize window{win.window_width, win.window_height};
  if (win.fixed_size != frame) {
    platform::window_fix_size(frame.width, frame.height);
    win.fixed_size = frame;
  }
  const uint32_t now = platform::clock_ms();
  if (win.asked_frame != frame || win.asked_window != window) {
    win.asked_frame = frame;
    win.asked_window = window;
    win.asked_at_ms = now;
    glutReshapeWindow(frame.width, frame.height);
    glutPostRedisplay();
    win.resize_pending = 1;
    return true;
  }
  return win.resize_pending == 1 && now - win.asked_at_ms < kResizeAnswerWaitMs;
}

// The window's size as the server has it, when no reshape has told it yet: drawing
// buffers take the window's size from the server when a drawing starts, so a drawing
// laid out for an older size would land in the wrong place.
void take_server_window_size() {
  int width = 0, height = 0;
  if (!platform::window_size_now(&width, &height)) return;
  if (width != win.window_width || height != win.window_height) on_reshape(width, height);
}

void swap_buffers() {
  glutSwapBuffers();
  win.drawn_since_swap = false;
}

// Whether a drawing now lands in buffers of the window's size. When the window changed
// size since the buffers were sized, an empty swap comes first (nothing is shown rather
// than a picture in the wrong place) and the drawing waits for the next callback.
bool buffers_fit_window() {
  const WindowSize window{win.window_width, win.window_height};
  if (!win.drawn_since_swap) {
    win.buffer_size = window;
    win.drawn_since_swap = true;
    return true;
  }
  if (win.buffer_size == window) return true;
  win.force_redraw = 1;
  // While paused the window keeps its picture; the swap waits for the pause's end.
  if ((pause_request.load(relaxed) & 1) != 0) return false;
  glClear(GL_COLOR_BUFFER_BIT);
  swap_buffers();
  return false;
}

// True when the callback returns without drawing, waiting for the reshape it asked for.
bool follow_frame_size(int32_t w, int32_t h) {
  win.frame_aspect = static_cast<float>(w) / static_cast<float>(h);
  const bool frame_size_changed = w != win.shown_frame_width || h != win.shown_frame_height;
  win.shown_frame_width = w;
  win.shown_frame_height = h;
  const float window_aspect =
      static_cast<float>(win.window_width) / static_cast<float>(win.window_height);
  if (scale_mode.load(relaxed) == 0 || window_aspect == win.set_aspect ||
      window_aspect == win.frame_aspect) {
    const bool other_size = win.window_width != w || win.window_height != h;
    if (other_size && (window_follows_frame.load(relaxed) == 1 || frame_size_changed)) {
      return ask_for_frame_size({w, h});
    }
    return false;
  }
  // Scaling, and the user gave the window another shape: give it the frame's back.
  const WindowSize size = keep_frame_aspect({win.window_width, win.window_height},
                                            {win.prev_window_width, win.prev_window_height},
                                            win.frame_aspect);
  win.set_aspect = static_cast<float>(size.width) / static_cast<float>(size.height);
  win.resize_pending = 1;
  glutReshapeWindow(size.width, size.height);
  glutPostRedisplay();
  return false;
}

void on_display() {
  const uint32_t newest = retire_older_frames();
  if (newest == 0) return;  // no frame yet: nothing drawn, nothing swapped
  const FrameSlot& frame = frame_slot(newest);
  if (frame_shown(newest) && fullscreen_request.load(relaxed) == -1 && win.force_redraw == 0) {
    return;
  }
  if (platform::window_destroyed()) return;
  if (win.fullscreen_kind == 0) take_server_window_size();
  win.force_redraw = 0;
  if (win.fullscreen_kind == 0 && fullscreen_request.load(relaxed) == -1) {
    // Waiting for the window manager's answer: the frame is drawn once it comes or the
    // wait is over, even when no newer frame follows.
    if (follow_frame_size(frame.width, frame.height)) {
      win.force_redraw = 1;
      return;
    }
  }
  if (win.resize_pending == 0 && fullscreen_request.load(relaxed) != -1) {
    if (switch_full_screen(frame.width, frame.height)) return;
  }

  if (win.fullscreen_kind == 0 && !buffers_fit_window()) return;

  mark_frame_shown(newest);
  const int32_t draw_kind = fullscreen_draw_kind.load(relaxed);
  const int32_t layer = frame_layer.load(relaxed);
  FramePlacement border{};
  if (win.fullscreen_kind == 0) {  // in a window the frame is stretched over the window
    win.target_width = win.window_width;
    win.target_height = win.window_height;
  }
  for (int pass = 1; pass <= 4; ++pass) {
    if (draw_kind == 2 && win.target_width > 0 && win.target_height > 0) {
      border = place_with_border(frame.width, frame.height, win.target_width, win.target_height);
      set_mouse_mapping(border);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    if (pass == 1) glClear(GL_COLOR_BUFFER_BIT);
    if ((pass == 1 && layer == 2) || (pass == 3 && layer == 1)) {
      if (pass == 3) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
      glClear(GL_DEPTH_BUFFER_BIT);
      if (draw_kind == 0 && scale_mode.load(relaxed) == 0) {
        draw_one_to_one(frame);
      } else {
        draw_stretched(frame, border);
      }
    }
    if (pass == 4 && border.border) draw_bars(border);
  }
  retire_older_frames();
  // While paused the window keeps showing what it showed when the pause began.
  if ((pause_request.load(relaxed) & 1) == 0) swap_buffers();
}

void on_timer(int value);

void on_keyboard(unsigned char c, int, int) { character_key(c, glutGetModifiers(), true); }
void on_keyboard_up(unsigned char c, int, int) { character_key(c, glutGetModifiers(), false); }
void on_special(int key, int, int) { special_key(key, true); }
void on_special_up(int key, int, int) { special_key(key, false); }

// freeglut numbers the buttons from 0 (left, middle, right); the queue from 1.
void on_mouse(int button, int state, int x, int y) {
  mouse_queue_position(x, y);
  if (state == GLUT_DOWN) mouse_queue_button(button + 1, true);
  if (state == GLUT_UP) mouse_queue_button(button + 1, false);
}

void on_motion(int x, int y) { mouse_queue_position(x, y); }

void on_mouse_wheel(int, int direction, int, int) {
  const int32_t button = direction > 0 ? 4 : 5;
  if (direction == 0) return;
  mouse_queue_button(button, true);
  mouse_queue_button(button, false);
}

void on_reshape(int width, int height) {
  win.resize_width = width;
  win.resize_height = height;
  win.resize_seen = -1;
  win.prev_window_width = win.window_width;
  win.prev_window_height = win.window_height;
  win.window_width = width;
  win.window_height = height;
  win.resize_pending = 0;
  win.force_redraw = 1;
}

void on_close() { exit_requested.fetch_or(1, relaxed); }

// The toolkit asks for a redraw on exposure just as for any other, and the display
// callback skips frames already shown; a window that comes back into view (uncovered,
// moved back onto the screen) therefore forces one.
void on_window_status(int status) {
  if (status == GLUT_FULLY_RETAINED || status == GLUT_PARTIALLY_RETAINED) win.force_redraw = 1;
}

// Pause and Ctrl+Break never reach freeglut's callbacks; the platform's hook sees them.
// The key callbacks take the ones sent before their own key first.
void poll_window_hook() { hook_keys_poll(); }

void on_timer(int value) {
  poll_window_hook();
  // A close that only the hook saw ends the game as the toolkit's close callback does;
  // so does a window destroyed by another client, which the toolkit does not notice and
  // would go on drawing into.
  if (platform::window_close_requested() || platform::window_destroyed()) {
    on_close();
  } else if (glutGetWindow() != 0) {
    // Once the window manager has closed the window there is nothing to redraw; the
    // update thread is ending the process.
    glutPostRedisplay();
  }
  glutTimerFunc(kTimerPeriodMs, on_timer, value);
}

// The window's callbacks. freeglut's timers belong to no window, so the timer is
// registered once at set-up and not again when full screen makes a new window.
void register_callbacks() {
  glutDisplayFunc(on_display);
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
  glutWindowStatusFunc(on_window_status);
}

}  // namespace

WindowSize keep_frame_aspect(WindowSize now, WindowSize before, float frame_aspect) {
  const int32_t width_change = std::abs(now.width - before.width);
  const int32_t height_change = std::abs(now.height - before.height);
  const bool keep_width =
      before.height == now.height ||
      (before.width != now.width && width_change > height_change);
  if (keep_width) {
    return {now.width, static_cast<int32_t>(static_cast<float>(now.width) / frame_aspect)};
  }
  return {static_cast<int32_t>(frame_aspect * static_cast<float>(now.height)), now.height};
}

FramePlacement place_with_border(int32_t frame_width_px, int32_t frame_height_px,
                                 int32_t target_width, int32_t target_height) {
  const float w = static_cast<float>(frame_width_px), h = static_cast<float>(frame_height_px);
  FramePlacement p{0,
                   0,
                   target_width,
                   target_height,
                   false,
                   0,
                   0,
                   w / static_cast<float>(target_width),
                   h / static_cast<float>(target_height),
                   target_width - 1,
                   target_height - 1};
  const float target_aspect = static_cast<float>(target_width) / static_cast<float>(target_height);
  const float frame_aspect = w / h;
  if (frame_aspect == target_aspect) return p;
  p.border = true;
  if (frame_aspect >= target_aspect) {  // wider: bars above and below
    const int32_t k = static_cast<int32_t>(static_cast<float>(target_width) / frame_aspect);
    p.y1 = target_height / 2 - k / 2;
    p.y2 = p.y1 + k;
    p.mouse_offset_y = -p.y1;
    p.mouse_scale_y = h / static_cast<float>(k);
    p.mouse_max_y = k - 1;
  } else {  // narrower: bars left and right
    const int32_t k = static_cast<int32_t>(frame_aspect * static_cast<float>(target_height));
    p.x1 = target_width / 2 - k / 2;
    p.x2 = p.x1 + k;
    p.mouse_offset_x = -p.x1;
    p.mouse_scale_x = w / static_cast<float>(k);
    p.mouse_max_x = k - 1;
  }
  return p;
}

FrameFit fit_frame(int32_t frame_width_px, int32_t frame_height_px, int32_t window_width_px,
                   int32_t window_height_px) {
  if (frame_width_px <= 0 || frame_height_px <= 0 || window_width_px <= 0 ||
      window_height_px <= 0) {
    return {0, 0, 0, 0, 0};
  }
  const int32_t whole = std::min(window_width_px / frame_width_px, window_height_px / frame_height_px);
  float zoom = static_cast<float>(whole);
  int32_t width = frame_width_px * whole, height = frame_height_px * whole;
  if (whole == 0) {
    const float zoom_x = static_cast<float>(window_width_px) / static_cast<float>(frame_width_px);
    const float zoom_y = static_cast<float>(window_height_px) / static_cast<float>(frame_height_px);
    zoom = std::min(zoom_x, zoom_y);
    width = std::min(window_width_px, static_cast<int32_t>(static_cast<float>(frame_width_px) * zoom));
    height = std::min(window_height_px, static_cast<int32_t>(static_cast<float>(frame_height_px) * zoom));
  }
  return {(window_width_px - width) / 2, (window_height_px - height) / 2, zoom, width, height};
}

void window_run(int argc, char** argv) {
  platform::prepare_toolkit();
  name_for_messages = program_name(argc, argv);
  glutInitErrorFunc(on_toolkit_error);
  glutInit(&argc, argv);
  // The window manager's close must not end the process from inside freeglut: the
  // close callback asks for the orderly shutdown instead.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(kFirstWidth, kFirstHeight);
  // Window managers, docks and taskbars read the class, the icon and the size hints
  // when the window is first mapped, inside glutCreateWindow.
  platform::window_prepare_map(kFirstWidth, kFirstHeight);
  glutCreateWindow("Untitled");
  window_created.store(1);
  platform::window_hook_attach();

  // Display and timer first, then the rest (display again among them, harmlessly).
  glutDisplayFunc(on_display);
  glutTimerFunc(kTimerPeriodMs, on_timer, 0);
  register_callbacks();
  glutMainLoop();
}
