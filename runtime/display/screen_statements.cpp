/*
 * Carries out SCREEN, PCOPY and WIDTH. screen decides from its passed bits whether a whole new
 * screen is built or only the active or visible page changes, checks every argument before
 * changing anything, and rebuilds under the display lock while the frame builder runs. WIDTH
 * records the wanted text size in width_request and then calls screen as SCREEN 0, whose
 * make_text_screen uses the request and clears it; on pixel pages WIDTH picks a font through
 * fitting_font or resizes 32-bit and 256-colour images. PCOPY copies page memory between two
 * images of the same shape.
 */
#include "runtime/display/screen_statements.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/console/console_statements.h"
#include "runtime/console/key_line.h"
#include "runtime/console/printer.h"
#include "runtime/display/display_lock.h"
#include "runtime/display/fonts.h"
#include "runtime/display/images.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/low_memory.h"
#include "runtime/frame/runtime.h"

namespace {

constexpr int kCriticalNoPageMemory = 502;
constexpr std::size_t kTextMemoryBytes = 65536;
constexpr int32_t kTextPages = 8;

// The lock only matters once the frame builder runs: automatic display on and threads started.
bool lock_in_use() {
  return auto_display.load(std::memory_order_relaxed) != 0 &&
         threads_started.load(std::memory_order_relaxed) != 0;
}

// Release, so the frame builder sees the page's record as written before the index.
void show(int32_t index) { display_image.store(index, std::memory_order_release); }

struct TextSize {
  int32_t cols;
  int32_t rows;
  bool operator==(const TextSize&) const = default;
};

TextSize text_size_of(int32_t index) {
  // Index 0 gives 0 by 0, which no size choice below matches, so the defaults apply.
  if (index == 0) return {0, 0};
  const RtImage* im = image_at(index);
  if (im->is_text) return {im->width, im->height};
  return {im->width / font_cell_width(im->font), im->height / font_height[im->font]};
}

// Makes the destination's colours and text window those of a freshly shown page.
void page_switch_reset() {
  reset_colours();
  RtImage* im = dest();
  im->view_top = 1;
  const int32_t rows = image_text_rows(im);
  // A cursor below the page's rows goes back to row 1; one inside keeps its place.
  if (im->cursor_row > rows) im->cursor_row = 1;
  im->view_bottom = static_cast<int16_t>(std::max(rows - 1, 1));
}

// Frees pages 1 and up; references to them move to page 0's image first.
void free_pages_above_first() {
  const int32_t first = page_table[0];
  for (int32_t p = 1; p < page_count; ++p) {
    const int32_t index = page_table[p];
    if (index == 0) continue;
    // References move before the destroy so none is left on a freed record.
    if (display_image.load(std::memory_order_relaxed) == index) show(first);
    if (dest_image == index) dest_image = first;
    if (source_image == index) source_image = first;
    image_destroy(index);
    page_table[p] = 0;
  }
}

void free_screen() {
  for (int32_t p = 1; p < page_count; ++p) {
    if (page_table[p] != 0) image_destroy(page_table[p]);
  }
  const int32_t first = page_table[0];
  if (first != 0) {
    // An image made the screen through a handle stays the program's: it only stops being a page.
    if (screen_is_image) {
      image_at(first)->image_flags &= ~kImageIsPage;
    } else {
      image_destroy(first);
    }
  }
  screen_is_image = 0;
  page_table.assign(1, 0);
  page_count = 1;
}

// A page that cannot be made leaves no screen to refer to: that ends the process.
int32_t must(int32_t index) {
  if (index == 0) raise_error(kCriticalNoPageMemory);
  return index;
}

// The eight text pages of SCREEN 0; returns page 0's image.
int32_t make_text_screen(TextSize previous) {
  int32_t cols, rows, font;
  const bool cols_asked = width_request[0] != -1, rows_asked = width_request[1] != -1;
  // Four ways to choose: columns, rows and font all requested; rows only; columns only; or
  // nothing, where a previous 50- or 43-row size or 40 by 25 is kept and anything else becomes 80
  // by 25.
  if (cols_asked && rows_asked && width_request[2] != -1) {
    cols = width_request[0];
    rows = width_request[1];
    font = width_request[2];
  } else if (rows_asked && !cols_asked) {
    rows = width_request[1];
    // 43 rows take font 14, 50 take 8, any other 16; a previous 40-column screen keeps 40 columns
    // and the next font number.
    font = rows == 43 ? 14 : rows == 50 ? 8 : 16;
    cols = 80;
    if (previous.cols == 40) {
      cols = 40;
      ++font;
    }
  } else if (cols_asked) {
    cols = width_request[0];
    rows = 25;
    font = 16;
    if (previous.rows == 43) {
      rows = 43;
      font = 14;
    } else if (previous.rows == 50) {
      rows = 50;
      font = 8;
    }
    // WIDTH 40 from 80 by 43 gives 40 by 43 with font 15.
    if (cols == 40) ++font;
  } else {
    struct Kept {
      TextSize size;
      int32_t font;
    };
    constexpr Kept kKept[] = {{{80, 50}, 8}, {{40, 50}, 9}, {{80, 43}, 8}, {{40, 43}, 9},
                              {{40, 25}, 17}};
    cols = 80;
    rows = 25;
    font = 16;
    for (const Kept& k : kKept) {
      // A previous 40 by 43 screen gives 40 by 43 with font 9.
      if (k.size == previous) {
        cols = k.size.cols;
        rows = k.size.rows;
        font = k.font;
      }
    }
  }
  // Requests are used once; the next SCREEN 0 without WIDTH starts from the previous size.
  width_request[0] = width_request[1] = width_request[2] = -1;

  std::size_t page_size = static_cast<std::size_t>(cols) * rows * 2;
  // The 25-row sizes use fixed page strides and fonts: 80 by 25 needs 4000 bytes but its pages sit
  // 4096 apart.
  if (cols == 40 && rows == 25) {
    font = 17;
    page_size = 2048;
  } else if (cols == 80 && rows == 25) {
    font = 16;
    page_size = 4096;
  }
  const int32_t in_low_memory =
      static_cast<int32_t>(std::min<std::size_t>(kTextMemoryBytes / page_size, kTextPages));
  if (page_count < kTextPages) {
    page_table.resize(kTextPages, 0);
    page_count = kTextPages;
  }
  for (int32_t p = 0; p < kTextPages; ++p) {
    // Allocated pages come blank from image_create; low-memory pages are blanked after the loop.
    const int32_t index =
        p < in_low_memory
            ? must(image_create_on(LowMemory + kTextPageMemory + p * page_size, cols, rows, 0))
            : must(image_create(cols, rows, 0));
    image_set_font(font, index);
    image_at(index)->image_flags |= kImageIsPage;
    page_table[p] = index;
  }
  // Blank cells: one, then copies of what is there, doubling (the memory is a power of
  // two long), rather than 32,768 steps of two bytes.
  uint8_t* cells = LowMemory + kTextPageMemory;
  cells[0] = 0x20;
  cells[1] = 0x07;
  // The whole text memory is blanked, parts no page uses included.
  for (std::size_t done = 2; done < kTextMemoryBytes; done *= 2) std::memcpy(cells + done, cells, done);
  return page_table[0];
}

// Page 0 of a new screen of a mode that exists; the pages of SCREEN 0 are made too.
int32_t make_first_page(int32_t mode, TextSize previous) {
  int32_t index;
  switch (mode) {
    case 0: return make_text_screen(previous);
    case 13:
      // Mode 13 sits at its own offset in low memory, which the image does not own, so its 64000
      // bytes (320 by 200) are cleared here.
      index = must(image_create_on(LowMemory + kMode13Memory, 320, 200, 13));
      std::memset(LowMemory + kMode13Memory, 0, 64000);
      return index;
    case 12:
    case 11:
      index = must(image_create(640, 480, mode));
      // A previous 80 by 60 text size keeps font 8 on 640 by 480; modes 9 and 10 do the same for
      // 80 by 43.
      if (previous == TextSize{80, 60}) image_set_font(8, index);
      return index;
    case 10:
    case 9:
      index = must(image_create(640, 350, mode));
      if (previous == TextSize{80, 43}) image_set_font(8, index);
      return index;
    case 8:
    case 2: return must(image_create(640, 200, mode));
    default: return must(image_create(320, 200, mode));  // 7 and 1
  }
}

bool screen_mode_exists(int32_t mode) {
  // Modes SCREEN accepts by number; 32 and 256 images become the screen only through a handle.
  return mode == 0 || mode == 1 || mode == 2 || (mode >= 7 && mode <= 13);
}

// The font a pixel page takes for a WIDTH request, or 0 when none fits. The products
// are 64-bit so that huge values cannot wrap round to the page's size.
int32_t fitting_font(const RtImage* im, int32_t cols, int32_t rows, bool has_cols, bool has_rows) {
  const int64_t w = im->width, h = im->height;
  const int64_t c = cols, r = rows;
  // Columns fit when the page is exactly 8 pixels per column: 640 wide takes 80.
  const bool cols_fit = has_cols && w == c * 8;
  const int32_t mode = im->mode;
  const bool ega = mode == 9 || mode == 10, vga = mode == 11 || mode == 12;
  int32_t row_font = 0;
  if (has_rows) {
    if (h == r * 8) {
      row_font = 8;
    } else if (ega && h == r * 14) {
      row_font = 14;
    } else if (ega && r == 43 && h == 350) {
      row_font = 8;
    } else if (vga && h == r * 16) {
      row_font = 16;
    }
  }
  // With both given the columns must fit and the rows pick the font: 80,60 on a 640 by 480 page
  // gives 8, 80,30 gives 16.
  if (has_cols && has_rows) return cols_fit ? row_font : 0;
  if (has_rows) return row_font;
  if (!cols_fit) return 0;
  if (!ega && !vga) return 8;
  // Columns alone keep the font's height class: a font taller than 8 gives 14 on modes 9 and 10,
  // 16 on 11 and 12.
  return font_height[im->font] > 8 ? (ega ? 14 : 16) : 8;
}

void width_of_printer(int32_t columns, int32_t passed) {
  // Only the columns argument may be given (passed exactly 1), from 1 to 255.
  if (passed == 1 && columns >= 1 && columns <= 255) {
    printer_width = columns;
  } else {
    raise_error(5);
  }
}

// Before a screen page is rebuilt, pages 1 and up go; a destination on one of them has
// moved to page 0 by then, and the rebuild applies to page 0. Returns the destination.
RtImage* free_pages_of_destination() {
  if (dest()->image_flags & kImageIsPage) free_pages_above_first();
  return dest();
}

// A 32-bit or 256-colour destination takes a new pixel size.
void resize_image(int32_t columns, int32_t rows, int32_t passed) {
  RtImage* im = dest();
  const int32_t cw = font_cell_width(im->font), ch = font_height[im->font];
  if (((passed & 1) && columns < 1) || ((passed & 2) && rows < 1)) return raise_error(5), void();
  // Sizes count whole cells: 100 columns at a cell width of 8 ask for 800 pixels; 64-bit so a huge
  // count cannot wrap.
  const int64_t w = (passed & 1) ? int64_t{columns} * cw : im->width;
  const int64_t h = (passed & 2) ? int64_t{rows} * ch : im->height;
  // The record keeps 16-bit sizes.
  if (w > kMaxPixelSize || h > kMaxPixelSize) return raise_error(5), void();
  // An unchanged size frees and clears nothing.
  if (w == im->width && h == im->height) return;
  const bool locked = (im->image_flags & kImageIsPage) && lock_in_use();
  if (locked) display_lock_take();
  im = free_pages_of_destination();
  const int32_t index = dest_image;
  // Saved because image_reset returns colours and font to the mode's defaults.
  const uint32_t fg = im->fg, bg = im->bg;
  const int32_t font = im->font;
  // The new memory comes first, so a failed allocation leaves the image as it was; calloc also
  // leaves it cleared.
  auto* memory = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(w * h), im->bytes_per_pixel));
  if (memory == nullptr) {
    if (locked) display_lock_release();
    return raise_error(7), void();
  }
  // Memory the image does not own cannot hold another size: it gets memory of its own.
  if (im->image_flags & kImageOwnsData) std::free(im->data);
  im->data = memory;
  im->image_flags |= kImageOwnsData;
  // Set before image_reset, which reads the size from the record.
  im->width = static_cast<uint16_t>(w);
  im->height = static_cast<uint16_t>(h);
  image_reset(index);
  im->fg = fg;
  im->bg = bg;
  image_set_font(font, index);
  if (locked) display_lock_release();
}

// A pixel destination keeps its size and takes another font; the page is cleared.
void refont_pixel_page(int32_t font) {
  // Pages the frame builder may be showing are freed and page 0 is cleared: the same
  // rebuild as a resize, so it takes the lock the same way.
  const bool locked = (dest()->image_flags & kImageIsPage) && lock_in_use();
  if (locked) display_lock_take();
  RtImage* im = free_pages_of_destination();
  const int32_t index = dest_image;
  const uint32_t fg = im->fg, bg = im->bg;
  // Modes 9 to 12 keep their WINDOW coordinates but have the view state set to 0.
  const bool keeps_window = im->mode >= 9 && im->mode <= 12;
  const float window[4] = {im->win_x1, im->win_y1, im->win_x2, im->win_y2};
  image_reset(index);
  im->fg = fg;
  im->bg = bg;
  image_set_font(font, index);
  if (keeps_window) {
    im->win_x1 = window[0];
    im->win_y1 = window[1];
    im->win_x2 = window[2];
    im->win_y2 = window[3];
    im->view_state = 0;
  }
  if (locked) display_lock_release();
}

}  // namespace

void screen(int32_t mode, int32_t colour_switch, int32_t active_page, int32_t visual_page,
            int32_t passed) {
  (void)colour_switch;
  if (error_is_pending()) return;
  // Only a plain SCREEN 0 leaves locate_50_allowed set; any other call clears it.
  if (locate_50_allowed && !(passed == 1 && mode == 0)) locate_50_allowed = 0;
  bool new_screen = false, page_switch = false;
  const int32_t first = page_table[0];
  if (passed & 1) {
    if (mode < 0) {
      // A negative mode is an image handle; that image becomes the screen.
      const int32_t image = handle_index(mode);
      if (!image_is_live(image)) return raise_error(258), void();
      // Another page of this screen would be freed with the old screen it belongs to.
      if (image != first && (image_at(image)->image_flags & kImageIsPage)) {
        return raise_error(5), void();
      }
      // Naming the current page 0 again builds nothing.
      if (image != first) new_screen = true;
    } else {
      if (!screen_mode_exists(mode)) return raise_error(5), void();
      // The same mode with no pending WIDTH request keeps the screen; a different mode or any
      // request rebuilds it.
      if (first == 0 || image_at(first)->mode != mode) new_screen = true;
      if (width_request[0] != -1 || width_request[1] != -1 || width_request[2] != -1) {
        new_screen = true;
      }
    }
  }
  bool active_passed = passed & 4, visual_passed = passed & 8;
  // Page numbers are checked before anything changes, also when a new screen is made.
  if (active_passed && (active_page < 0 || active_page > kMaxPage)) return raise_error(5), void();
  // An active page given alone also becomes the visible page.
  if (active_passed && !visual_passed) {
    visual_page = active_page;
    visual_passed = true;
  }
  if (visual_passed && (visual_page < 0 || visual_page > kMaxPage)) return raise_error(5), void();
  if (active_passed && !new_screen) {
    if (!page_ensure(active_page)) return;
    const int32_t index = page_table[active_page];
    // A switch is needed unless the page is already both source and destination.
    if (index != source_image || index != dest_image) page_switch = true;
  }
  if (visual_passed && !new_screen) {
    if (!page_ensure(visual_page)) return;
    if (page_table[visual_page] != display_image.load(std::memory_order_relaxed)) {
      page_switch = true;
    }
  }
  if (!new_screen && !page_switch) return;

  // The frame builder must not read records while the old screen is freed.
  if (new_screen && lock_in_use()) display_lock_take();
  frame_valid.store(0, std::memory_order_relaxed);
  if (new_screen) {
    // Taken before the old screen goes, for the size and font choices of make_first_page.
    const TextSize previous = text_size_of(first);
    free_screen();
    int32_t index;
    if (mode < 0) {
      index = handle_index(mode);
      screen_is_image = 1;
    } else {
      index = make_first_page(mode, previous);
    }
    // A handle image becomes page 0; further pages are made from it through page_ensure.
    image_at(index)->image_flags |= kImageIsPage;
    page_table[0] = index;
    dest_image = source_image = index;
    show(index);
    RtImage* im = dest();
    im->draw_angle = 0;
    im->draw_scale = 1;
    last_active_page = 0;
    key_line_force = 1;
    refresh_key_line();
  }
  // After a rebuild page_ensure makes the active page from the new page 0; SCREEN 0 already made
  // pages 0 to 7.
  if (active_passed && page_ensure(active_page)) {
    const int32_t index = page_table[active_page];
    if (index != dest_image || index != source_image) {
      dest_image = source_image = index;
      page_switch_reset();
      if (active_page != last_active_page) {
        const int32_t previous = last_active_page < page_count ? page_table[last_active_page] : 0;
        // On pixel pages the graphics state moves from the previous active page to the new one;
        // the guard keeps the lookup inside the table.
        if (!dest()->is_text && previous != 0) copy_graphics_state(dest(), image_at(previous));
        last_active_page = active_page;
      }
    }
  }
  if (visual_passed && page_ensure(visual_page)) {
    const int32_t index = page_table[visual_page];
    if (index != display_image.load(std::memory_order_relaxed)) {
      show(index);
      page_switch_reset();
    }
  }
  if (lock_in_use()) display_lock_release();
}

void pcopy(int32_t source, int32_t destination) {
  if (error_is_pending()) return;
  auto side = [](int32_t n) -> int32_t {
    if (n < 0) {
      // A dead handle raises 5 here, where resolve_image would raise 258.
      if (!image_is_live(handle_index(n))) return raise_error(5), 0;
      return handle_index(n);
    }
    return page_ensure(n) ? page_table[n] : 0;
  };
  const int32_t from = side(source);
  if (from == 0) return;
  const int32_t to = side(destination);
  // A page copied onto itself is left as it is.
  if (to == 0 || from == to) return;
  const RtImage* s = image_at(from);
  RtImage* d = image_at(to);
  if (s->bytes_per_pixel != d->bytes_per_pixel || s->width != d->width ||
      s->height != d->height || (s->bytes_per_pixel == 1 && d->colour_mask < s->colour_mask)) {
    return raise_error(5), void();
  }
  std::memcpy(d->data, s->data, static_cast<std::size_t>(s->width) * s->height * s->bytes_per_pixel);
}

void width(int32_t which, int32_t columns, int32_t rows, int32_t passed) {
  if (error_is_pending()) return;
  // Device 2 sets the printer width; apart from it only 0, the screen, is accepted.
  if (which == 2) return width_of_printer(columns, passed);
  if (which != 0) return raise_error(5), void();
  locate_50_allowed = 0;
  const bool has_cols = passed & 1, has_rows = passed & 2;
  if (!has_cols && !has_rows) return raise_error(5), void();
  RtImage* im = dest();
  // 32-bit and 256-colour destinations change pixel size instead of switching screen.
  if (im->mode == 32 || im->mode == 256) return resize_image(columns, rows, passed);
  if (im->is_text) {
    const int32_t c = has_cols ? columns : im->width;
    const int32_t r = has_rows ? rows : im->height;
    // Text pages larger than this would not be a screen anybody can read; refusing them
    // keeps a stray value from asking for gigabytes of cells.
    if (c < 1 || r < 1 || c > 255 || r > 255) return raise_error(5), void();
    // WIDTH 40,25 gives font 17, 80,50 gives 8, 80,43 gives 14.
    int32_t f = r >= 50 ? 8 : r >= 43 ? 14 : 16;
    if (c <= 40) ++f;
    // The size and font already in place change nothing.
    if (im->font == f && im->width == c && im->height == r) return;
    width_request[0] = c;
    width_request[1] = r;
    width_request[2] = f;
    // screen sees the pending request and rebuilds as mode 0.
    screen(0, 0, 0, 0, 1);
    return;
  }
  // A size the pixel page can show with another font keeps the page and only changes the font.
  const int32_t font = fitting_font(im, columns, rows, has_cols, has_rows);
  if (font != 0) {
    if (font != im->font) refont_pixel_page(font);
    return;
  }
  // Anything else must be a text size; the screen then switches to SCREEN 0 with it.
  const bool text_cols = columns == 40 || columns == 80;
  const bool text_rows = rows == 25 || rows == 43 || rows == 50;
  if (has_cols && has_rows) {
    if (!text_cols || !text_rows) return raise_error(5), void();
    width_request[0] = columns;
    width_request[1] = rows;
    // 40 columns add 1 to the font number: 40,43 gives 15.
    width_request[2] = (rows == 43 ? 14 : rows == 50 ? 8 : 16) + (columns == 40 ? 1 : 0);
  } else if (has_cols) {
    if (!text_cols) return raise_error(5), void();
    // Only columns are requested; make_text_screen takes the rows from the previous screen.
    width_request[0] = columns;
  } else {
    if (!text_rows) return raise_error(5), void();
    width_request[1] = rows;
  }
  screen(0, 0, 0, 0, 1);
}
