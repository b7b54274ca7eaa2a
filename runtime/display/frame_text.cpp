// Text pages into frames: cell by cell through the built-in fonts, with the attribute
// colours, blinking and the cursor.
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/display/display_lock.h"
#include "runtime/display/fonts.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/frame_convert.h"
#include "runtime/display/frame_page_read.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/images.h"

namespace {

// What the newest text frame shows. With it, the next call redraws only the cells, blink state and
// cursor that differ.
struct TextFrameState {
  uint8_t last_blink = 0;
  int32_t last_cursor_col = -1;  // 0-based cell of the cursor in the newest text frame
  int32_t last_cursor_row = -1;
  // Two bytes per cell, the character and then the attribute. Only redrawn cells are updated, so
  // this stays equal to the newest frame cell by cell.
  std::vector<uint8_t> saved_cells;  // the page's cells as last drawn
  uint32_t saved_text_palette[256] = {};
  // Kept between calls so it is not reallocated every frame. Every cell is judged from this one
  // read.
  std::vector<uint8_t> page_cells;   // this frame's read of the page's cells
};

TextFrameState state;

struct Cell {
  int32_t col;
  int32_t row;
  bool operator==(const Cell&) const = default;
};

// The bottom rule: n rows upward from the last row; a 16-row cell starts at row 14.
CursorRows bottom_rule(int32_t n, int32_t cell_height) {
  // In a 16-row cell with n = 2 this gives rows 13-14; in an 8-row cell with n = 3, rows 5-7. The
  // max clips an n larger than the cell to row 0.
  const int32_t last = cell_height == 16 ? 14 : cell_height - 1;
  const int32_t first = std::max(last - n + 1, 0);
  return {first, std::max(last - first + 1, 0)};
}

CursorRows rows_between(int32_t first, int32_t last, int32_t cell_height) {
  // Clips the range to the cell. In an 8-row cell, first 10 to last 15 becomes first 10 to last 7,
  // which is empty.
  last = std::min(last, cell_height - 1);
  if (first > last) return {0, 0};
  return {first, last - first + 1};
}

struct CellDrawing {
  uint32_t* frame;
  int32_t frame_width;
  int32_t cell_width;
  int32_t cell_height;
  int32_t font;
  bool double_width;
  const uint32_t* palette;
};

void draw_cell(const CellDrawing& d, Cell cell, uint8_t character, uint8_t attribute,
               uint8_t blink_phase) {
  // Low four bits give the foreground, bits 4-6 the background, and bit 7 the blink. With
  // attribute 0x9E in blink phase 1 the whole cell is drawn in colour 1.
  uint32_t fg_index = attribute & 15u;
  const uint32_t bg_index = (attribute >> 4) & 7u;
  if ((attribute & 0x80) != 0 && blink_phase == 1) fg_index = bg_index;
  const uint32_t fg = d.palette[fg_index];
  const uint32_t bg = d.palette[bg_index];
  const uint8_t* glyph = glyph_rows(d.font, character);
  // Cell row 2, column 3, with 8-by-16 cells in a 640-pixel frame, starts at pixel 2 * 16 * 640 +
  // 3 * 8 = 20504.
  uint32_t* row = d.frame + static_cast<std::size_t>(cell.row) * d.cell_height * d.frame_width +
                  static_cast<std::size_t>(cell.col) * d.cell_width;
  for (int32_t y = 0; y < d.cell_height; ++y, row += d.frame_width) {
    if (glyph == nullptr) {
      std::fill_n(row, d.cell_width, bg);
      continue;
    }
    const uint8_t* bits = glyph + y * 8;
    for (int32_t x = 0; x < d.cell_width; ++x) {
      // Each glyph row is 8 bytes, and nonzero means foreground. For double width, pixel x reads
      // glyph column x / 2, so columns 0-7 cover 16 pixels.
      row[x] = bits[d.double_width ? x / 2 : x] != 0 ? fg : bg;
    }
  }
}

void draw_cursor(const CellDrawing& d, Cell cell, uint8_t attribute, CursorRows rows) {
  // The cursor takes the foreground colour without regard to the blink bit.
  const uint32_t colour = d.palette[attribute & 15u];
  uint32_t* row = d.frame +
                  (static_cast<std::size_t>(cell.row) * d.cell_height + rows.first) * d.frame_width +
                  static_cast<std::size_t>(cell.col) * d.cell_width;
  for (int32_t y = 0; y < rows.count; ++y, row += d.frame_width) {
    std::fill_n(row, d.cell_width, colour);
  }
}

}  // namespace

CursorRows cursor_rows(int32_t start, int32_t stop, int32_t cell_height) {
  const int32_t s = start, e = stop, ch = cell_height;
  // In a 16-row cell: start 0 stop 0 gives row 0; start 6 stop 7 gives rows 13-14; start 7 stop 2
  // wraps to rows 2-15; start 4 stop 10 gives the lower half, rows 8-15.
  if (e == 0) return s == 0 ? rows_between(0, 0, ch) : CursorRows{0, 0};
  if (e < s) return rows_between(e, ch - 1, ch);
  if (s == e) return s < 4 ? rows_between(s, s, ch) : bottom_rule(1, ch);
  if (s <= 1) return e < 4 ? rows_between(s, e, ch) : rows_between(s, ch - 1, ch);
  if (s == 2) {
    if (e == 3) return rows_between(2, 3, ch);
    if (e == 4) return bottom_rule(3, ch);
    return rows_between(2, ch - 1, ch);
  }
  if (e == s + 1) return bottom_rule(2, ch);
  if (e == s + 2) return bottom_rule(3, ch);
  return rows_between(ch - ch / 2, ch - 1, ch);  // the lower half
}

FrameResult text_page_frame(const RtImage& page, int32_t width, int32_t height, bool valid) {
  // An 80 by 25 page takes 4000 bytes.
  const std::size_t cell_bytes = static_cast<std::size_t>(page.width) * page.height * 2;
  if (state.saved_cells.size() != cell_bytes) {
    if (!resize_saved_copy(state.saved_cells, cell_bytes)) return {FrameOutcome::failed, 0};
    valid = false;
  }
  if (!resize_saved_copy(state.page_cells, cell_bytes)) return {FrameOutcome::failed, 0};
  read_page_memory(state.page_cells.data(), page.data, cell_bytes, false);

  uint32_t palette[256];
  read_page_memory(palette, page.palette, sizeof palette, false);
  // A palette change recolours every cell, so it forces a full redraw.
  if (!valid || std::memcmp(palette, state.saved_text_palette, sizeof palette) != 0) {
    std::memcpy(state.saved_text_palette, palette, sizeof palette);
    valid = false;
  }

  // The counter advances every second pass, so the phase flips every 8 counts.
  const uint8_t blink =
      (blink_counter.load(std::memory_order_relaxed) & 8) != 0 ? uint8_t{1} : uint8_t{0};
  // The page's cursor is 1-based, and cells here are 0-based.
  Cell cursor{page.cursor_col - 1, page.cursor_row - 1};
  // With pending_break 2, the cursor is shown at column 0 of the next row. On the last row it
  // stays where it is.
  if (page.pending_break == 2 && page.cursor_row - 1 < page.height - 1) {
    cursor = {0, page.cursor_row};
  }
  const Cell last_cursor{state.last_cursor_col, state.last_cursor_row};
  const bool cursor_moved = cursor != last_cursor;
  if (valid) {
    const bool changed = std::memcmp(state.page_cells.data(), state.saved_cells.data(),
                                     cell_bytes) != 0 ||
                         blink != state.last_blink || cursor_moved;
    if (!changed) return {FrameOutcome::unchanged, 0};
  }

  // A frame to copy from must exist and be of this size; otherwise every cell is drawn.
  const uint32_t newest = newest_frame.load(std::memory_order_relaxed);
  const uint32_t slot = frame_slot_take(width, height);
  if (slot == 0) return {FrameOutcome::failed, 0};
  FrameSlot& frame = frame_ring[slot];
  // The old frame's pixels are copied only when its byte size matches. Otherwise valid is cleared
  // and every cell is drawn.
  if (valid && newest != 0 && frame_ring[newest].pixels != nullptr &&
      frame_ring[newest].bytes == frame.bytes) {
    std::memcpy(frame.pixels, frame_ring[newest].pixels, frame.bytes);
  } else {
    valid = false;
  }

  const CellDrawing drawing{frame.pixels,
                            width,
                            font_cell_width(page.font),
                            font_height[page.font],
                            page.font,
                            page.font == 9 || page.font == 15 || page.font == 17,
                            state.saved_text_palette};
  const CursorRows rows = cursor_rows(page.cursor_start, page.cursor_stop, drawing.cell_height);
  const bool blink_changed = blink != state.last_blink;
  // The new cursor cell is drawn when the cursor moved, too: otherwise a cursor that
  // moves in blink phase 1 would stay hidden until the phase changes.
  for (int32_t r = 0; r < page.height; ++r) {
    for (int32_t c = 0; c < page.width; ++c) {
      const std::size_t i = (static_cast<std::size_t>(r) * page.width + c) * 2;
      const uint8_t character = state.page_cells[i];
      const uint8_t attribute = state.page_cells[i + 1];
      const Cell cell{c, r};
      const bool is_cursor = cell == cursor;
      // A cell is drawn when its bytes differ, when it blinks and the phase flipped, when it is
      // the cursor cell and the cursor moved or the phase flipped, or when it held the cursor that
      // has just moved away.
      const bool draw = !valid || character != state.saved_cells[i] ||
                        attribute != state.saved_cells[i + 1] ||
                        ((attribute & 0x80) != 0 && blink_changed) ||
                        (is_cursor && (blink_changed || cursor_moved)) ||
                        (cell == last_cursor && cursor_moved);
      if (!draw) continue;
      state.saved_cells[i] = character;
      state.saved_cells[i + 1] = attribute;
      draw_cell(drawing, cell, character, attribute, blink);
      // The cursor shows only in blink phase 1, the same phase in which blinking characters
      // vanish.
      if (page.cursor_visible != 0 && blink == 1 && is_cursor && rows.count > 0) {
        draw_cursor(drawing, cell, attribute, rows);
      }
    }
  }
  // Recorded after the loop so every cell was judged against the previous frame's phase and
  // cursor.
  state.last_blink = blink;
  state.last_cursor_col = cursor.col;
  state.last_cursor_row = cursor.row;
  return {FrameOutcome::built, slot};
}
