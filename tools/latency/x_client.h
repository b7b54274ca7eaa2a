// The little the latency tool asks of the X server: find the game's window, put it where
// it can be captured whole, give it keys, read its pixels.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <vector>

struct Area {
  int x, y, width, height;
};

class XClient {
 public:
  XClient();  // ends the process with a message when there is no display
  ~XClient();

  // The mapped top-level window named exactly "Untitled", if there is one now.
  std::optional<Window> game_window();
  bool size_is(Window window, int width, int height);
  // Without a window manager the toolkit puts the window at (-1, -1), a pixel off the
  // screen, which would cut every capture.
  void move_to_origin(Window window);
  void focus(Window window);
  // Sends the press and the release of the key (a keysym such as XK_a) without waiting.
  void send_key(unsigned long keysym);
  // What a window manager sends for the title bar's close button.
  void send_close(Window window);
  // The area's pixels as 0xRRGGBB, row by row; empty when the server refused (the window
  // is not yet shown, or smaller than the area).
  std::vector<uint32_t> capture(Window window, Area area);

 private:
  Display* display_;
};

// True when any pixel of the capture is not black.
bool any_lit(const std::vector<uint32_t>& pixels);
