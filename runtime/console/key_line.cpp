/*
 * Draws the key label line on the last text row of page 0: each function key's number followed by
 * its text, shown in inverse on text pages. refresh_key_line draws when key_line_wanted differs
 * from key_line_shown or when key_line_force is set. It borrows the destination, cursor and
 * colours and puts all of them back afterwards.
 */
#include "runtime/console/key_line.h"

#include <cstring>
#include <string>

#include "runtime/console/text_output.h"
#include "runtime/display/fonts.h"
#include "runtime/display/images.h"

uint8_t key_line_wanted = 0;
uint8_t key_line_shown = 0;
uint8_t key_line_force = 0;

namespace {

std::string key_texts[32];

// Control codes show as visible glyphs on the label line.
uint8_t visible(uint8_t code) {
  switch (code) {
    case 7: return 14;
    case 8: return 254;
    case 9: return 26;
    case 10: return 60;
    case 11: return 127;
    case 12: return 22;
    case 13: return 27;
    case 28: return 16;
    case 29: return 17;
    case 30: return 24;
    case 31: return 25;
    default: return code;
  }
}

void clear_last_row(RtImage* im, int32_t cols, int32_t rows) {
  if (im->is_text) {
    const std::string spaces(static_cast<std::size_t>(cols), ' ');
    print_bytes(reinterpret_cast<const uint8_t*>(spaces.data()), cols, 0);
    return;
  }
  const int32_t ch = font_height[im->font];
  const uint32_t colour = im->bg | 0xFF000000u;
  // With 30 rows and a 16-pixel font this clears y 464 to 479, in the background colour with full
  // alpha.
  for (int32_t y = (rows - 1) * ch; y < rows * ch; ++y) {
    for (int32_t x = 0; x < im->width; ++x) pixel_store(x, y, colour);
  }
}

void draw_label(RtImage* im, int32_t key, int32_t slot_start, int32_t slot_width, int32_t row) {
  im->cursor_row = static_cast<int16_t>(row);
  im->cursor_col = static_cast<int16_t>(slot_start);
  im->pending_break = 0;
  const std::string number = std::to_string(key);
  print_bytes(reinterpret_cast<const uint8_t*>(number.data()), static_cast<int32_t>(number.size()), 0);
  // Keys 1 to 10 use their own index; keys 11 and 12 use 30 and 31.
  const std::string& text = key_texts[key <= 10 ? key : key + 19];
  if (text.empty()) return;
  const uint32_t fg = im->fg, bg = im->bg;
  if (im->is_text) {
    im->fg = bg == 0 ? 0 : 7;
    im->bg = bg == 0 ? 7 : 0;
  }
  // Text fills up to the slot's next-to-last column and is padded with spaces, leaving one blank
  // column between slots.
  const int32_t last = slot_start + slot_width - 2;
  std::string shown;
  for (std::size_t i = 0; im->cursor_col + static_cast<int32_t>(shown.size()) <= last; ++i) {
    shown += i < text.size() ? static_cast<char>(visible(static_cast<uint8_t>(text[i]))) : ' ';
  }
  raw_glyphs = 1;
  print_bytes(reinterpret_cast<const uint8_t*>(shown.data()), static_cast<int32_t>(shown.size()), 0);
  raw_glyphs = 0;
  im->fg = fg;
  im->bg = bg;
}

}  // namespace

void set_key_text(int32_t key, const char* text) {
  if (key >= 1 && key < 32) key_texts[key] = text;
}

void refresh_key_line() {
  // A forced call draws only when the line is wanted and leaves key_line_shown as it is. A normal
  // call draws only on a change, which also clears the row when the line is turned off.
  if (key_line_force) {
    key_line_force = 0;
    if (!key_line_wanted) return;
  } else {
    if (key_line_wanted == key_line_shown) return;
    key_line_shown = key_line_wanted;
  }
  const int32_t previous = dest_image;
  dest_image = page_table[0];
  RtImage* im = dest();
  const int16_t col = im->cursor_col, row = im->cursor_row;
  const uint8_t pending = im->pending_break;
  const uint32_t fg = im->fg, bg = im->bg;
  const int32_t rows = image_text_rows(im), cols = image_text_cols(im);
  if (rows < 1) {
    // A page less than one row high has no last row to draw the line on.
    dest_image = previous;
    return;
  }

  im->cursor_col = 1;
  im->cursor_row = static_cast<int16_t>(rows);
  im->pending_break = 0;
  clear_last_row(im, cols, rows);
  if (key_line_wanted) {
    int32_t slot = cols / 12;
    int32_t keys = 12;
    // Below 96 columns, slots are 8 wide and only keys that start within the last whole 8 columns
    // fit: 80 columns give 10 keys, 40 give 5, and fewer than 8 give none.
    if (slot <= 7) {
      slot = cols < 8 ? cols : 8;
      const int32_t span = cols / 8 * 8;
      keys = 0;
      while (keys < 12 && keys * slot + 1 <= span) ++keys;
    }
    for (int32_t k = 1; k <= keys; ++k) draw_label(im, k, (k - 1) * slot + 1, slot, rows);
  }
  im->cursor_col = col;
  im->cursor_row = row;
  im->pending_break = pending;
  im->fg = fg;
  im->bg = bg;
  dest_image = previous;
}
