#include "runtime/files/chain_file.h"

#include <cstring>
#include <vector>

#include "runtime/display/images.h"
#include "runtime/display/screen_statements.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/file_table.h"
#include "runtime/frame/errors.h"

namespace {

// One GET; false when the file ended before the bytes did or the read failed.
bool get(int32_t file_number, void* dest, uint32_t length) {
  file_get(file_number, 0, 0, dest, length);
  if (error_is_pending()) return false;
  const int32_t index = open_handle_of(file_number);
  return index >= 0 && !file_handles[static_cast<std::size_t>(index)].at_eof;
}

uint32_t word_at(const uint8_t* bytes, uint32_t index) {
  const uint8_t* p = bytes + index * 4;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// One 32-bit value, its bytes in file order lowest first.
bool get_word(int32_t file_number, uint32_t* value) {
  uint8_t bytes[4];
  if (!get(file_number, bytes, 4)) return false;
  *value = word_at(bytes, 0);
  return true;
}

int32_t int_at(const uint8_t* bytes, uint32_t index) { return static_cast<int32_t>(word_at(bytes, index)); }

bool mode_exists(int32_t mode) { return mode == 0 || mode == 1 || mode == 2 || (mode >= 7 && mode <= 13); }

// The image of a page of the current screen, or null when the page does not exist.
RtImage* page_image(int32_t page) {
  if (page < 0 || page >= page_count || page_table[static_cast<std::size_t>(page)] == 0) return nullptr;
  return image_at(page_table[static_cast<std::size_t>(page)]);
}

std::size_t page_bytes(const RtImage* im) {
  return std::size_t{im->width} * im->height * im->bytes_per_pixel;
}

bool restore_screen(const uint8_t* p) {
  const int32_t mode = int_at(p, 0), cols = int_at(p, 1), rows = int_at(p, 2);
  if (!mode_exists(mode)) return false;
  const bool sized = cols != 0 || rows != 0;
  if (mode == 0 && sized && (cols < 1 || cols > 255 || rows < 1 || rows > 255)) return false;
  screen(mode, 0, 0, 0, 1);
  if (mode == 0 && sized) width(0, cols, rows, 3);
  if (error_is_pending()) return false;
  // A pixel mode's text size follows from the mode; a record that says otherwise does not
  // describe this screen.
  const RtImage* first = page_image(0);
  return mode == 0 || !sized || (image_text_cols(first) == cols && image_text_rows(first) == rows);
}

bool restore_pages(const uint8_t* p) {
  const int32_t active = int_at(p, 0), visual = int_at(p, 1);
  if (page_image(active) == nullptr || page_image(visual) == nullptr) return false;
  screen(0, 0, active, visual, 4 | 8);
  return !error_is_pending();
}

bool restore_palette(const uint8_t* p, uint32_t count) {
  const int32_t first = int_at(p, 0);
  RtImage* im = page_image(0);
  if (im == nullptr || im->palette == nullptr || first < 0 || first > 256 || count > static_cast<uint32_t>(256 - first)) return false;
  // All pages of a screen share page 0's palette.
  for (uint32_t i = 0; i < count; ++i) im->palette[first + i] = word_at(p, 1 + i);
  return true;
}

bool restore_colours(const uint8_t* p) {
  RtImage* im = page_image(int_at(p, 0));
  const uint32_t fg = word_at(p, 1), bg = word_at(p, 2);
  if (im == nullptr) return false;
  const uint32_t fg_max = im->is_text ? 31 : im->colour_mask;
  const uint32_t bg_max = im->is_text ? 7 : im->colour_mask;
  if (fg > fg_max || bg > bg_max) return false;
  im->fg = fg;
  im->bg = bg;
  return true;
}

bool restore_cursor(const uint8_t* p) {
  RtImage* im = page_image(int_at(p, 0));
  if (im == nullptr) return false;
  const int32_t row = int_at(p, 1), col = int_at(p, 2), top = int_at(p, 3), bottom = int_at(p, 4);
  const int32_t rows = image_text_rows(im), cols = image_text_cols(im);
  if (top < 1 || bottom < top || bottom > rows || row < 1 || row > rows || col < 1 || col > cols) {
    return false;
  }
  im->view_top = static_cast<int16_t>(top);
  im->view_bottom = static_cast<int16_t>(bottom);
  im->cursor_row = static_cast<int16_t>(row);
  im->cursor_col = static_cast<int16_t>(col);
  im->pending_break = 0;
  return true;
}

// A page record: the page number, then exactly the page's memory. The size is checked
// against page 0 before a new page is made, so that pages come only with their bytes.
bool restore_page(int32_t file_number, uint32_t length) {
  uint32_t word = 0;
  if (length < 4 || !get_word(file_number, &word)) return false;
  const auto page = static_cast<int32_t>(word);
  const RtImage* first = page_image(0);
  if (first == nullptr || page < 0 || page > kMaxPage || length - 4 != page_bytes(first)) return false;
  std::vector<uint8_t> bytes(length - 4);
  if (!bytes.empty() && !get(file_number, bytes.data(), length - 4)) return false;
  if (!page_ensure(page)) return false;
  RtImage* im = page_image(page);
  if (page_bytes(im) != bytes.size()) return false;
  if (!bytes.empty()) std::memcpy(im->data, bytes.data(), bytes.size());
  return true;
}

// The payload length a fixed-size record must have, or -1 for the others.
int64_t fixed_length(uint32_t tag) {
  switch (tag) {
    case kChainScreen: return 12;
    case kChainPages: return 8;
    case kChainColours: return 12;
    case kChainCursor: return 20;
    case kChainEnd: return 0;
    default: return -1;
  }
}

// Restores records until the end record; false when reading stopped before it.
bool restore_screen_state(int32_t file_number) {
  for (;;) {
    uint32_t tag = 0, length = 0;
    if (!get_word(file_number, &tag) || !get_word(file_number, &length)) return false;
    if (tag == kChainEnd) return length == 0;
    if (tag == kChainPage) {
      if (!restore_page(file_number, length)) return false;
      continue;
    }
    // The other records are small: palettes take at most 256 colours.
    const int64_t fixed = fixed_length(tag);
    const bool palette_fits = tag == kChainPalette && length >= 4 && length % 4 == 0 && length <= 4 + 256 * 4;
    if (fixed < 0 ? !palette_fits : length != fixed) return false;
    uint8_t payload[4 + 256 * 4];
    if (!get(file_number, payload, length)) return false;
    bool restored = false;
    switch (tag) {
      case kChainScreen: restored = restore_screen(payload); break;
      case kChainPages: restored = restore_pages(payload); break;
      case kChainPalette: restored = restore_palette(payload, (length - 4) / 4); break;
      case kChainColours: restored = restore_colours(payload); break;
      case kChainCursor: restored = restore_cursor(payload); break;
      default: break;
    }
    if (!restored) return false;
  }
}

}  // namespace

std::string chain_file_read(int32_t file_number) {
  // The first word is read and then overwritten by the length: it means nothing.
  uint32_t length = 0;
  if (!get_word(file_number, &length) || !get_word(file_number, &length)) return {};
  if (length > kMaxChainDirectory) return {};
  std::vector<char> directory(std::size_t{length} + 1, '\0');
  if (length > 0 && !get(file_number, directory.data(), length)) return {};
  if (restore_screen_state(file_number)) {
    uint32_t trailer = 0;
    get_word(file_number, &trailer);
  }
  // The directory ends at its first zero byte, as a system call would read it.
  return std::string(directory.data());
}
