/*
 * Carries out CLS, COLOR, LOCATE, VIEW PRINT, POS and CSRLIN on the page that dest() returns. A
 * value out of range raises error 5, and while an error is pending CLS, COLOR, LOCATE and VIEW
 * PRINT return at once. Text pages hold a character byte and an attribute byte per cell; graphics
 * pages hold 8-bit or 32-bit pixels.
 */
#include "runtime/console/console_statements.h"

#include <cstring>

#include "runtime/console/key_line.h"
#include "runtime/console/text_output.h"
#include "runtime/display/fonts.h"
#include "runtime/display/images.h"
#include "runtime/display/palettes.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/low_memory.h"

namespace {

// Rows are 1-based: on an 80-column page, row 3 starts at byte 320.
void fill_text_rows(RtImage* im, int32_t first_row, int32_t last_row, uint8_t attribute) {
  for (int32_t r = first_row; r <= last_row; ++r) {
    uint8_t* cell = im->data + static_cast<std::size_t>(r - 1) * im->width * 2;
    for (int32_t c = 0; c < im->width; ++c) {
      cell[c * 2] = ' ';
      cell[c * 2 + 1] = attribute;
    }
  }
}

// The inclusive rectangle is clipped to the page; if nothing is left after clipping, nothing is
// drawn.
void fill_pixels(RtImage* im, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fill) {
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 > im->width - 1) x2 = im->width - 1;
  if (y2 > im->height - 1) y2 = im->height - 1;
  if (x1 > x2 || y1 > y2) return;
  for (int32_t y = y1; y <= y2; ++y) {
    if (im->bytes_per_pixel == 1) {
      std::memset(im->data + static_cast<std::size_t>(y) * im->width + x1,
                  static_cast<uint8_t>(fill), x2 - x1 + 1);
    } else {
      // 32-bit pages are filled without blending.
      uint32_t* row = reinterpret_cast<uint32_t*>(im->data) + static_cast<std::size_t>(y) * im->width;
      for (int32_t x = x1; x <= x2; ++x) row[x] = fill;
    }
  }
}

}  // namespace

// Bit 2 marks a given fill and bit 1 a given mode. Outside 32-bit pages a fill above colour_mask
// is refused; without a fill the background is used.
void cls(int32_t mode, uint32_t fill, int32_t passed) {
  if (error_is_pending()) return;
  RtImage* im = dest();
  if (passed & 2) {
    if (im->bytes_per_pixel != 4 && fill > im->colour_mask) {
      raise_error(5);
      return;
    }
  } else {
    fill = im->bg;
  }
  const bool mode_given = (passed & 1) != 0;
  if (mode_given && (mode < 0 || mode > 2)) {
    raise_error(5);
    return;
  }
  // The cursor resets before the mode is looked at, so even CLS 1 on a text page moves it to the
  // view's top.
  im->cursor_row = im->view_top;
  im->cursor_col = 1;
  im->draw_angle = 0;
  im->draw_scale = 1;
  const bool viewport = im->view_state != 0;
  if (im->is_text) {
    const uint8_t attribute = text_attribute(im->fg, fill);
    if (!mode_given) {
      // The last row is cleared too, because the key label line uses it.
      fill_text_rows(im, im->view_top, im->view_bottom, attribute);
      fill_text_rows(im, im->height, im->height, attribute);
    } else if (mode == 0) {
      fill_text_rows(im, 1, im->height, attribute);
    } else if (mode == 1) {
      // Text CLS 1 clears nothing and, like CLS 2, skips the key line redraw.
      return;
    } else {
      fill_text_rows(im, im->view_top, im->view_bottom, attribute);
      return;
    }
  } else {
    if (mode_given && mode == 2) {
      const int32_t ch = font_height[im->font];
      // View rows 1 to 25 with a 16-pixel font clear y 0 to 399.
      fill_pixels(im, 0, (im->view_top - 1) * ch, im->width - 1, im->view_bottom * ch - 1, fill);
      return;
    }
    // CLS 0 clears the whole page even when a viewport is set.
    if (viewport && !(mode_given && mode == 0)) {
      fill_pixels(im, im->gview_x1, im->gview_y1, im->gview_x2, im->gview_y2, fill);
    } else {
      fill_pixels(im, 0, 0, im->width - 1, im->height - 1, fill);
    }
    // The graphics cursor goes to the middle of the viewport (VIEW and WINDOW do not
    // exist yet, so no window mapping applies).
    int32_t x1 = 0, y1 = 0, x2 = im->width - 1, y2 = im->height - 1;
    if (viewport) {
      x1 = im->gview_x1;
      y1 = im->gview_y1;
      x2 = im->gview_x2;
      y2 = im->gview_y2;
    }
    // The cursor is half the area's size, not offset by its corner: a 640 by 480 page with no
    // viewport gives 320, 240.
    im->gfx_x = (x2 - x1 + 1) / 2.0f;
    im->gfx_y = (y2 - y1 + 1) / 2.0f;
  }
  // The label row may just have been wiped, so it is drawn again even if it is unchanged.
  key_line_force = 1;
  refresh_key_line();
}

// The border is only checked: mode 0 accepts and ignores it, and every other mode refuses it.
void color(uint32_t fg, uint32_t bg, uint32_t border, int32_t passed) {
  (void)border;
  if (error_is_pending() || (passed & 7) == 0) return;
  RtImage* im = dest();
  const bool has_fg = passed & 1, has_bg = passed & 2, has_border = passed & 4;
  auto refuse = [] { raise_error(5); };
  switch (im->mode) {
    case 0:
      if ((has_fg && fg > 31) || (has_bg && bg > 15)) return refuse();
      if (has_fg) im->fg = fg;
      // Only the low three bits are kept: background 12 is stored as 4.
      if (has_bg) im->bg = bg & 7;
      return;
    case 1:
      if (has_border) return refuse();
      if (has_fg) {
        if (fg > 15) return refuse();
        im->palette[0] = base_palette_256[fg];
      }
      if (has_bg) {
        // Odd backgrounds give palette entries 1 to 3 the base colours 3, 5 and 7; even ones give
        // 2, 4 and 6.
        const int first = (bg & 1) ? 3 : 2;
        for (int i = 0; i < 3; ++i) im->palette[1 + i] = base_palette_256[first + i * 2];
      }
      return;
    case 2:
    case 7:
    case 8:
    case 9: {
      const uint32_t fg_max = im->mode == 2 ? 1 : 15;
      const uint32_t bg_max = im->mode == 9 ? 63 : 15;
      if (has_border || (has_fg && fg > fg_max) || (has_bg && bg > bg_max)) return refuse();
      if (has_fg) im->fg = fg;
      // The background goes into palette entry 0, taken from the 64-entry EGA table in mode 9.
      if (has_bg) im->palette[0] = im->mode == 9 ? ega_palette_64[bg] : base_palette_256[bg];
      return;
    }
    case 10:
      if (has_border || (has_fg && fg > 3) || (has_bg && bg > 8)) return refuse();
      if (has_fg) im->fg = fg;
      if (has_bg) im->palette[4] = bg;
      return;
    case 11:
    case 12:
    case 13:
    case 256:
    case 32: {
      const uint32_t max = im->mode == 11 ? 1 : im->mode == 12 ? 15 : im->mode == 32 ? 0xFFFFFFFF : 255;
      if (has_border || (has_fg && fg > max) || (has_bg && bg > max)) return refuse();
      if (has_fg) im->fg = fg;
      if (has_bg) im->bg = bg;
      return;
    }
    default:
      return refuse();
  }
}

void reset_colours() {
  RtImage* im = dest();
  switch (im->mode) {
    case 0: im->fg = 7; im->bg = 0; break;
    case 1:
    case 10: im->fg = 3; im->bg = 0; break;
    case 2:
    case 11: im->fg = 1; im->bg = 0; break;
    case 32: im->fg = 0xFFFFFFFF; im->bg = 0xFF000000; break;
    default: im->fg = 15; im->bg = 0; break;
  }
  im->draw_colour = im->fg;
}

// The passed bits are 1 row, 2 column, 4 cursor shown, 8 start line and 16 stop line. Nothing is
// stored until all checks pass, except that the 50-row switch stays if a later check fails.
void locate(int32_t row, int32_t col, int32_t cursor, int32_t start, int32_t stop,
            int32_t passed) {
  if (error_is_pending()) return;
  RtImage* im = dest();
  int32_t rows = image_text_rows(im);
  int32_t cols = image_text_cols(im);
  const bool has_row = passed & 1, has_col = passed & 2;
  if (has_row) {
    if (row < im->view_top) return raise_error(5), void();
    // Below the view only the page's last row is allowed, unless locate_50_allowed is set; it is
    // cleared here, so one LOCATE switches to 50 rows.
    if (row > im->view_bottom && row != rows) {
      if (!locate_50_allowed) return raise_error(5), void();
      locate_50_allowed = 0;
      if (row > 50 || (has_col && (col < 1 || col > cols))) return raise_error(5), void();
      // The switch to 50 rows keeps what the 25-row page showed and its colours.
      const uint32_t fg = im->fg, bg = im->bg;
      // 80 by 25 cells at two bytes each are copied out and back around width(), so the switch
      // keeps the shown text.
      uint8_t kept[4000];
      std::memcpy(kept, LowMemory + kTextPageMemory, sizeof kept);
      width(0, 80, 50, 3);
      std::memcpy(LowMemory + kTextPageMemory, kept, sizeof kept);
      // width() may change the destination, so it and its size are read again.
      im = dest();
      im->fg = fg;
      im->bg = bg;
      rows = image_text_rows(im);
      cols = image_text_cols(im);
      if (error_is_pending()) return;
    }
  }
  if (has_col && (col < 1 || col > cols)) return raise_error(5), void();
  if ((passed & 4) && cursor != 0 && cursor != 1) return raise_error(5), void();
  if ((passed & 8) && (start < 0 || start > 31)) return raise_error(5), void();
  if ((passed & 16) && (stop < 0 || stop > 31)) return raise_error(5), void();
  if (has_row) {
    im->cursor_row = static_cast<int16_t>(row);
    im->pending_break = 0;
  }
  if (has_col) {
    im->cursor_col = static_cast<int16_t>(col);
    im->pending_break = 0;
  }
  // With no position given, an owed break stays but is marked 2.
  if (!has_row && !has_col && im->pending_break) im->pending_break = 2;
  const bool screen_page = im->image_flags & kImageIsPage;
  if (passed & 4) {
    im->cursor_visible = static_cast<uint8_t>(cursor);
    // On a screen page, every page in the table takes the setting.
    if (screen_page) {
      for (int32_t p = 0; p < page_count; ++p) {
        if (page_table[p] != 0) image_at(page_table[p])->cursor_visible = im->cursor_visible;
      }
    }
  }
  if (passed & (8 | 16)) {
    if (passed & 8) im->cursor_start = static_cast<uint8_t>(start);
    if (passed & 16) im->cursor_stop = static_cast<uint8_t>(stop);
    if (screen_page) {
      for (int32_t p = 0; p < page_count; ++p) {
        if (page_table[p] == 0) continue;
        RtImage* page = image_at(page_table[p]);
        page->cursor_start = im->cursor_start;
        page->cursor_stop = im->cursor_stop;
      }
    }
  }
}

void view_print(int32_t top, int32_t bottom, int32_t range_given) {
  if (error_is_pending()) return;
  RtImage* im = dest();
  const int32_t rows = image_text_rows(im);
  if (range_given) {
    if (top < 1 || top > rows || bottom < top || bottom > rows) return raise_error(5), void();
    im->view_top = static_cast<int16_t>(top);
    im->view_bottom = static_cast<int16_t>(bottom);
    im->cursor_row = static_cast<int16_t>(top);
  } else {
    im->view_top = 1;
    // A page less than one row high keeps row 1, as a new page does.
    im->view_bottom = static_cast<int16_t>(rows < 1 ? 1 : rows);
    im->cursor_row = 1;
  }
  im->cursor_col = 1;
  im->pending_break = 0;
}

int16_t pos() {
  const RtImage* im = dest();
  // An owed break sends the next character to column 1.
  return im->pending_break ? 1 : im->cursor_col;
}

int16_t csrlin() {
  const RtImage* im = dest();
  if (!im->pending_break) return im->cursor_row;
  // Row 10 reads 11; row 25 on a view ending at 25 reads 25.
  return im->cursor_row < im->view_bottom ? im->cursor_row + 1 : im->view_bottom;
}
