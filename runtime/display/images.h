// Image records, the image table, the page table and the current-image references.
// Everything here runs on the program thread; the frame builder reads only the
// display image, its record and the memory it refers to.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// image_flags bits.
inline constexpr uint32_t kImageOwnsPalette = 1;
inline constexpr uint32_t kImageIsPage = 2;
inline constexpr uint32_t kImageOwnsData = 4;

// One image or page. Text pages: cells of character byte and attribute byte (bits 0-3
// foreground, 4-6 background, 7 blink). Palette pages: one index per pixel. 32-bit
// pages: 0xAARRGGBB per pixel. Rows follow each other without a gap.
struct RtImage {
  void* mem_link;
  uint64_t mem_link_serial;
  uint8_t in_use;
  uint8_t is_text;
  uint8_t is_console;
  uint16_t width;   // columns (text page) or pixels
  uint16_t height;  // rows (text page) or pixels
  uint8_t bytes_per_pixel;
  uint8_t bits_per_pixel;
  uint32_t colour_mask;
  uint16_t mode;
  uint32_t fg;
  uint32_t bg;
  uint32_t draw_colour;
  int32_t font;
  int16_t view_top;     // text window, 1-based rows
  int16_t view_bottom;
  int16_t cursor_col;   // 1-based
  int16_t cursor_row;   // 1-based
  uint8_t cursor_visible;
  uint8_t cursor_start;
  uint8_t cursor_stop;
  uint8_t* data;
  uint32_t image_flags;
  uint32_t* palette;
  int32_t clear_colour;
  uint8_t no_blend;
  uint8_t pending_break;  // 0, 1 or 2: a line break owed by text output
  uint8_t print_mode;     // 1 keep background, 2 only background, 3 fill background
  // The graphics state, gview_x1 through draw_scale, moves as one block between pages.
  int32_t gview_x1, gview_y1, gview_x2, gview_y2;  // inclusive pixels
  int32_t gview_origin_x, gview_origin_y;
  float gfx_x, gfx_y;
  uint8_t view_state;  // 0 none, 1 VIEW, 2 WINDOW
  float map_scale_x, map_scale_y;
  float map_offset_x, map_offset_y;
  float win_x1, win_y1, win_x2, win_y2;
  double draw_angle;
  double draw_scale;
};

// Copies the graphics-state block (gview_x1 through draw_scale) from one record to another.
void copy_graphics_state(RtImage* to, const RtImage* from);

// Largest sizes a record holds: 16-bit pixel counts, and text pages whose cursor
// (16-bit signed) can reach every cell.
inline constexpr int32_t kMaxPixelSize = 65535;
inline constexpr int32_t kMaxTextSize = 32767;
// Whether an image of this size and mode fits the record's fields (sizes of at least 1).
bool image_size_fits(int32_t width, int32_t height, int32_t mode);

// Highest page number; a larger one is refused before the page table grows.
inline constexpr int32_t kMaxPage = 65535;

// The table index a (negative) handle names; 0, never a live image, for the most
// negative number, which has no positive counterpart.
inline int32_t handle_index(int32_t handle) { return handle == INT32_MIN ? 0 : -handle; }

// The table grows in chunks of this many records; a record never moves once made.
inline constexpr int32_t kImageChunk = 4096;

// The record of table index `index` (0 <= index < image_capacity).
RtImage* image_at(int32_t index);
// Whether `index` names a live record (0 < index < image_count and in use).
bool image_is_live(int32_t index);

extern int32_t image_capacity;
extern int32_t image_count;

// Page number -> image index, 0 = not made yet. page_count mirrors its size.
extern std::vector<int32_t> page_table;
extern int32_t page_count;

// The image shown (read by the frame builder), written to, and read from.
extern std::atomic<int32_t> display_image;
extern int32_t dest_image;
extern int32_t source_image;
inline RtImage* dest() { return image_at(dest_image); }

extern int32_t screen_is_image;
extern int32_t last_active_page;
extern int32_t width_request[3];  // columns, rows, font for the next SCREEN 0; -1 = none
extern int32_t locate_50_allowed;

// Start-up: zero records, indices 0 and 1 taken and marked not in use.
void image_table_init();

int32_t image_slot_new();
int32_t image_slot_free(int32_t index);
// A new image over `memory` (may be null, not owned), initialised by mode; 0 on failure.
int32_t image_create_on(uint8_t* memory, int32_t width, int32_t height, int32_t mode);
// The same with newly allocated, cleared page memory.
int32_t image_create(int32_t width, int32_t height, int32_t mode);
// Re-initialises image `index` by its mode and clears its page memory (WIDTH).
void image_reset(int32_t index);
// Sets the font, homes the cursor and resets the text window.
int32_t image_set_font(int32_t font, int32_t index);
// Frees the owned memory and palette of image `index` and releases its record.
void image_destroy(int32_t index);
// Makes page `page` if it does not exist yet; false with error 5 raised for a page number
// above kMaxPage or before any screen exists, error 7 when memory ran out.
bool page_ensure(int32_t page);
// Negative: an image handle (error 258 when not live, result 0); otherwise a page number,
// made if needed.
int32_t resolve_image(int32_t handle_or_page);
// Writes one pixel of the destination image, no clipping.
void pixel_store(int32_t x, int32_t y, uint32_t colour);

// Text rows of an image: `height` on a text page, height div font_height otherwise.
int32_t image_text_rows(const RtImage* image);
// Text columns: `width` on a text page, width div font_width (or width) otherwise.
int32_t image_text_cols(const RtImage* image);
