// The freeglut window: created on the window thread, which then stays in the event loop,
// draws the newest display frame about every 8 ms and keeps the window at the frame's size.
#pragma once

#include <atomic>
#include <cstdint>

// Creates the window titled "Untitled", registers every callback and enters
// glutMainLoop. Returns only once the window has been closed and destroyed.
void window_run(int argc, char** argv);

// Settings that statements of a program may change (the game changes none); the window
// thread reads them on every redraw.
// 1: the window is always put back to the frame size.
extern std::atomic<int32_t> window_follows_frame;
// 0: draw 1:1; 1: stretch the frame over the window; 2: stretch with smoothing.
extern std::atomic<int32_t> scale_mode;
// -1: none; 0: leave full screen; 1: full screen, stretched; 2: full screen keeping the aspect.
extern std::atomic<int32_t> fullscreen_request;
// 1: smooth stretching in full screen.
extern std::atomic<int32_t> fullscreen_smooth;
// 2: the frame is drawn in pass 1; 1: in pass 3, blended by its alpha.
extern std::atomic<int32_t> frame_layer;
// How drawing follows full screen: 0 1:1, 1 stretched, 2 stretched with black bars. The
// full-screen switch sets it and it keeps its value afterwards; in a window of the
// frame's size every kind draws the same picture. Test programs set it directly.
extern std::atomic<int32_t> fullscreen_draw_kind;

// The window size that gives a frame of aspect frame_aspect (width / height) its shape
// after the user made the window `now` from `before`: the side that did not change, or
// the one that changed more, is kept; the other is derived, truncated toward zero.
struct WindowSize {
  int32_t width;
  int32_t height;
  bool operator==(const WindowSize&) const = default;
};
WindowSize keep_frame_aspect(WindowSize now, WindowSize before, float frame_aspect);

// Where a stretched frame of frame_width by frame_height goes on a target area: the
// whole area, or with black bars (border set) where the aspects differ; and the mouse
// mapping from drawn pixels to frame pixels.
struct FramePlacement {
  int32_t x1, y1, x2, y2;
  bool border;
  int32_t mouse_offset_x, mouse_offset_y;
  float mouse_scale_x, mouse_scale_y;
  int32_t mouse_max_x, mouse_max_y;
};
FramePlacement place_with_border(int32_t frame_width, int32_t frame_height, int32_t target_width,
                                 int32_t target_height);

// Where a frame drawn pixel for pixel goes in a window of another size (one the window
// manager holds maximized, tiled or full screen): scaled by the largest whole number
// that fits and centred, or scaled down keeping its aspect when not even 1:1 fits. The
// drawn area is x, y, width, height; zoom 0 when nothing can be drawn.
struct FrameFit {
  int32_t x, y;
  float zoom;
  int32_t width, height;
};
FrameFit fit_frame(int32_t frame_width, int32_t frame_height, int32_t window_width,
                   int32_t window_height);
