#include "runtime/console/text_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/console/console_statements.h"
#include "runtime/console/printer.h"
#include "runtime/display/fonts.h"
#include "runtime/display/images.h"
#include "runtime/frame/errors.h"
#include "runtime/platform/platform.h"

uint8_t control_chars_off = 0;
uint8_t raw_glyphs = 0;

namespace {

// A page narrower than one cell still has column 1 for the cursor; nothing is drawn there.
int32_t last_column(const RtImage* im) { return std::max(image_text_cols(im), 1); }

bool is_control(uint32_t code) {
  return code == 7 || code == 9 || code == 10 || code == 11 || code == 12 || code == 13 ||
         (code >= 28 && code <= 31);
}

void write_console(const uint8_t* bytes, int32_t length, int32_t line_break) {
  const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(length));
  const std::size_t n = zero ? static_cast<const uint8_t*>(zero) - bytes : length;
  platform::attach_standard_output();
  std::fwrite(bytes, 1, n, stdout);
  if (line_break) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

// The byte position print_bytes is at. just_broken is set by the Character steps when
// they break the line and cleared only when the next position starts: a tab draws
// several spaces in one position, and a wrap among them counts as well as the last.
struct Position {
  bool last;           // the last byte of the string
  int32_t line_break;  // the string ends with a line break
  bool just_broken;
};

// One character: draw, advance, and wrap or owe the break at the right edge.
void draw_character(uint32_t code, Position& at) {
  put_char(code);
  RtImage* im = dest();
  if (printer_active) {
    if (++printer_col > printer_width) {
      next_line();
      printer_col = 1;
      at.just_broken = true;
      return;
    }
  }
  // The next column is worked out in 32 bits: on the widest text page it is one past
  // what the 16-bit cursor holds.
  const int32_t col = im->cursor_col + 1;
  bool fits;
  if (im->is_text) {
    fits = col <= im->width;
  } else {
    const int32_t cw = font_cell_width(im->font);
    fits = (col - 1) * cw <= im->width - cw;
  }
  if (fits) {
    im->cursor_col = static_cast<int16_t>(col);
    return;
  }
  if (at.last && !at.line_break) {
    // A string that ends in the last column owes its line break to the next output.
    im->cursor_col = static_cast<int16_t>(last_column(im));
    im->pending_break = 1;
    return;
  }
  next_line();
  at.just_broken = true;
}

// Acts on a control code.
void control(uint32_t code, Position& at) {
  RtImage* im = dest();
  const int32_t last_col = last_column(im);
  switch (code) {
    case 7:
      platform::sleep_ms(250);
      return;
    case 9:
      // Spaces up to the next stop (8k + 1), always at least one. The tab ends early
      // where going on would never reach a stop: when a space filled the last column
      // and owes the break, or when it wrapped on a page of fewer than 8 columns.
      while (dest()->cursor_col & 7) {
        draw_character(' ', at);
        if (dest()->pending_break || (at.just_broken && last_col < 8)) return;
      }
      draw_character(' ', at);
      return;
    case 10:
    case 13:
      next_line();
      if (printer_active) printer_col = 1;
      return;
    case 11:
      im->cursor_col = 1;
      im->cursor_row = im->view_top;
      if (printer_active) printer_col = 1;
      return;
    case 12:
      if (printer_active) {
        printer_hand_over();
        printer_dirty.store(0, std::memory_order_relaxed);
      }
      cls(0, 0, 0);
      if (printer_active) printer_col = 1;
      return;
    case 28:
      if (printer_active && printer_col < printer_width) ++printer_col;
      if (im->cursor_row >= im->view_bottom && im->cursor_col >= last_col) return;
      if (im->cursor_col + 1 > last_col) {
        im->cursor_col = 1;
        ++im->cursor_row;
      } else {
        ++im->cursor_col;
      }
      return;
    case 29:
      if (printer_active && printer_col > 1) --printer_col;
      if (im->cursor_col == 1 &&
          (im->cursor_row == im->view_top || im->cursor_row > im->view_bottom)) {
        return;
      }
      if (--im->cursor_col == 0) {
        im->cursor_col = static_cast<int16_t>(last_col);
        --im->cursor_row;
      }
      return;
    case 30:
      if (im->view_top < im->cursor_row && im->cursor_row <= im->view_bottom) --im->cursor_row;
      return;
    case 31:
      if (im->view_top <= im->cursor_row && im->cursor_row < im->view_bottom) ++im->cursor_row;
      return;
    default:
      return;
  }
}

void fill_pixel_rows(RtImage* im, int32_t first_y, int32_t rows, uint32_t colour) {
  const std::size_t count = static_cast<std::size_t>(rows) * im->width;
  if (im->bytes_per_pixel == 1) {
    std::memset(im->data + static_cast<std::size_t>(first_y) * im->width,
                static_cast<uint8_t>(colour), count);
    return;
  }
  uint32_t* p = reinterpret_cast<uint32_t*>(im->data) + static_cast<std::size_t>(first_y) * im->width;
  for (std::size_t i = 0; i < count; ++i) p[i] = colour;
}

// One 8-pixel-wide glyph on a page of one byte per pixel, a row of eight pixels at a
// time: PRINT draws every character of the game this way, about 30 times a second. A
// glyph row is its own mask, its pixels being 0 or 255.
void draw_glyph_rows(uint8_t* out, std::size_t stride, const uint8_t* glyph, int32_t rows, uint8_t fg,
                     uint8_t bg, bool draw_fg, bool draw_bg) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t fg8 = fg * kOnes;
  const uint64_t bg8 = bg * kOnes;
  for (int32_t y = 0; y < rows; ++y, out += stride) {
    uint64_t mask;
    std::memcpy(&mask, glyph + y * 8, 8);
    uint64_t pixels;
    if (draw_fg && draw_bg) {
      pixels = (mask & fg8) | (~mask & bg8);
    } else {
      uint64_t old;
      std::memcpy(&old, out, 8);
      pixels = (mask & (draw_fg ? fg8 : old)) | (~mask & (draw_bg ? bg8 : old));
    }
    std::memcpy(out, &pixels, 8);
  }
}

}  // namespace

void print_string(const RtString* s, int32_t line_break) {
  print_bytes(s->data, s->len, line_break);
}

void print_bytes(const uint8_t* bytes, int32_t length, int32_t line_break) {
  if (error_is_pending()) return;
  RtImage* im = dest();
  if (im->is_console) {
    write_console(bytes, length, line_break);
    return;
  }
  if (im->pending_break) {
    if (length > 0) {
      im->pending_break = 0;
      next_line();
    } else if (line_break) {
      im->pending_break = 0;
    }
  }
  const bool four_byte_codes =
      im->font < kFirstLoadedFont ? (font_flags[im->font] & kFontFourByteCodes) != 0 : false;
  Position at{false, line_break, false};
  for (int32_t i = 0; i < length; ++i) {
    at.just_broken = false;
    uint32_t code = bytes[i];
    if (four_byte_codes) {
      if (length - i < 4) break;
      code = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24;
      i += 3;
    }
    at.last = i == length - 1;
    if (printer_active) printer_dirty.store(1, std::memory_order_relaxed);
    if (!control_chars_off && !raw_glyphs && is_control(code)) {
      control(code, at);
    } else {
      draw_character(code, at);
    }
  }
  if (line_break && !at.just_broken) next_line();
  if (printer_active && line_break) printer_col = 1;
}

void print_fit_check(const RtString* s) { print_fit_check_length(s->len); }

void print_fit_check_length(int32_t length) {
  RtImage* im = dest();
  if (im->pending_break || im->cursor_col == 1) return;
  // 64-bit sums: an item of any length must not wrap round to one that fits.
  if (im->is_text) {
    if (int64_t{im->cursor_col} + length - 1 > im->width) next_line();
    return;
  }
  const int64_t cw = font_cell_width(im->font);
  // The item's pixel width: a cell per byte (8 pixels, or 16 for the double-width fonts).
  if ((im->cursor_col - 1) * cw + cw * length > im->width) next_line();
}

void print_comma() {
  if (error_is_pending()) return;
  RtImage* im = dest();
  if (im->pending_break) {
    next_line();
    im->pending_break = 0;
    return;
  }
  const int32_t n = image_text_cols(im);
  const uint8_t space = ' ';
  for (;;) {
    print_bytes(&space, 1, 0);
    const int32_t col = dest()->cursor_col;
    if (col == 1 || ((col - 1) % 14 == 0 && col <= n - 13) || col >= n) break;
  }
}

void next_line() {
  RtImage* im = dest();
  ++im->cursor_row;
  im->cursor_col = 1;
  if (im->cursor_row <= im->view_bottom) return;
  if (printer_active) {
    // A full printer sheet goes to the printer and a fresh one starts: no scrolling.
    printer_hand_over();
    cls(0, 15, 2);
    printer_dirty.store(0, std::memory_order_relaxed);
    return;
  }
  const int32_t window_rows = im->view_bottom - im->view_top;
  if (im->is_text) {
    uint8_t* top = im->data + static_cast<std::size_t>(im->view_top - 1) * im->width * 2;
    const std::size_t row_bytes = static_cast<std::size_t>(im->width) * 2;
    std::memmove(top, top + row_bytes, window_rows * row_bytes);
    uint8_t* bottom = top + window_rows * row_bytes;
    const uint8_t attribute = text_attribute(im->fg, im->bg);
    for (int32_t c = 0; c < im->width; ++c) {
      bottom[c * 2] = ' ';
      bottom[c * 2 + 1] = attribute;
    }
  } else if (im->view_bottom <= image_text_rows(im)) {
    // A page less than one row high has no whole row to move or clear.
    const int32_t ch = font_height[im->font];
    const std::size_t row_bytes = static_cast<std::size_t>(im->width) * im->bytes_per_pixel;
    uint8_t* top = im->data + static_cast<std::size_t>(im->view_top - 1) * ch * row_bytes;
    std::memmove(top, top + ch * row_bytes, static_cast<std::size_t>(window_rows) * ch * row_bytes);
    fill_pixel_rows(im, (im->view_bottom - 1) * ch, ch, im->bg);
  }
  im->cursor_row = im->view_bottom;
}

void put_char(uint32_t code) {
  RtImage* im = dest();
  if (im->is_text) {
    uint8_t* cell =
        im->data + (static_cast<std::size_t>(im->cursor_row - 1) * im->width + im->cursor_col - 1) * 2;
    cell[0] = static_cast<uint8_t>(code);
    cell[1] = text_attribute(im->fg, im->bg);
    return;
  }
  const uint8_t* glyph = glyph_rows(im->font, code);
  if (glyph == nullptr) return;  // loaded fonts: no font renderer exists
  const int32_t cw = font_width[im->font];
  const int32_t ch = font_height[im->font];
  const int32_t x0 = (im->cursor_col - 1) * cw;
  const int32_t y0 = (im->cursor_row - 1) * ch;
  // Only a page smaller than one cell has a cursor cell that is not whole: draw nothing.
  if (x0 + cw > im->width || y0 + ch > im->height) return;
  const bool draw_fg = im->print_mode == 1 || im->print_mode == 3;
  const bool draw_bg = im->print_mode == 2 || im->print_mode == 3;
  if (!draw_fg && !draw_bg) return;
  if (im->bytes_per_pixel == 1 && cw == 8) {
    draw_glyph_rows(im->data + static_cast<std::size_t>(y0) * im->width + x0, im->width, glyph, ch,
                    static_cast<uint8_t>(im->fg & im->colour_mask), static_cast<uint8_t>(im->bg & im->colour_mask),
                    draw_fg, draw_bg);
    return;
  }
  // Handles 9, 15 and 17 draw every glyph column twice.
  const int32_t shift = cw == 16 ? 1 : 0;
  if (im->bytes_per_pixel == 1) {
    const uint8_t fg = static_cast<uint8_t>(im->fg & im->colour_mask);
    const uint8_t bg = static_cast<uint8_t>(im->bg & im->colour_mask);
    for (int32_t y = 0; y < ch; ++y) {
      uint8_t* out = im->data + static_cast<std::size_t>(y0 + y) * im->width + x0;
      const uint8_t* row = glyph + y * 8;
      for (int32_t x = 0; x < cw; ++x) {
        if (row[x >> shift]) {
          if (draw_fg) out[x] = fg;
        } else if (draw_bg) {
          out[x] = bg;
        }
      }
    }
    return;
  }
  for (int32_t y = 0; y < ch; ++y) {
    const uint8_t* row = glyph + y * 8;
    for (int32_t x = 0; x < cw; ++x) {
      if (row[x >> shift]) {
        if (draw_fg) pixel_store(x0 + x, y0 + y, im->fg);
      } else if (draw_bg) {
        pixel_store(x0 + x, y0 + y, im->bg);
      }
    }
  }
}

int32_t glyph_advance(uint32_t) { return 0; }
