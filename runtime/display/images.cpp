/*
 * Keeps the table of image records and the page table that maps screen pages onto it. Records live
 * in fixed chunks reached through an atomic directory, so the frame builder can read one while the
 * program thread grows the table; freed indices go on a stack and are reused last in, first out.
 * image_create_on sets a record up from its mode through init_by_mode and gives it its own
 * palette, image_create adds page memory, and image_destroy frees what the record owns and returns
 * the slot. page_ensure builds pages on demand from page 0's size and mode, sharing its palette,
 * and resolve_image maps program arguments onto indices.
 */
#include "runtime/display/images.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/display/blend.h"
#include "runtime/display/fonts.h"
#include "runtime/display/palettes.h"
#include "runtime/frame/errors.h"

// image_capacity counts records reachable through chunks; image_count is the highest index handed
// out plus one, so slots below it that sit on the free stack are not live.
int32_t image_capacity = kImageChunk;
int32_t image_count = 0;
// Page 0 has no image (0) until a screen is made.
std::vector<int32_t> page_table(1, 0);
int32_t page_count = 1;
// Atomic because the frame builder reads it on another thread.
std::atomic<int32_t> display_image{0};
int32_t dest_image = 0;
int32_t source_image = 0;
int32_t screen_is_image = 0;
int32_t last_active_page = 0;
int32_t width_request[3] = {-1, -1, -1};
int32_t locate_50_allowed = 1;

namespace {

// The table is a directory of fixed chunks, so growing never moves a record that the
// frame builder may be reading. The directory words are published with release.
constexpr int32_t kMaxChunks = 1024;
RtImage first_chunk[kImageChunk];
// Only the first entry is set; the rest stay null until image_slot_new publishes a calloc'd chunk.
std::atomic<RtImage*> chunks[kMaxChunks] = {first_chunk};

// Reserved up front so the first kImageChunk frees need no allocation; image_slot_free grows it a
// chunk at a time before it is full.
std::vector<int32_t> free_images = [] {
  std::vector<int32_t> v;
  v.reserve(kImageChunk);
  return v;
}();

constexpr int kCriticalImageTable = 502;
constexpr int kCriticalFreeStack = 503;

struct ModeRow {
  uint16_t mode;
  uint8_t bits_per_pixel;
  int32_t font;
  uint32_t fg;
};

// Modes whose settings are only bits, font and foreground; 0 and 32 are special-cased.
constexpr ModeRow kModes[] = {{1, 2, 8, 3},    {2, 1, 8, 1},   {7, 4, 8, 15},  {8, 4, 8, 15},
                              {9, 4, 14, 15},  {10, 2, 14, 3}, {11, 1, 16, 1}, {12, 4, 16, 15},
                              {13, 8, 8, 15},  {256, 8, 16, 15}};

// Steps shared by image_create_on and image_reset: everything but the record and the
// palette memory. False for a mode that does not exist.
bool init_by_mode(RtImage* im, int32_t width, int32_t height, int32_t mode) {
  im->width = static_cast<uint16_t>(width);
  im->height = static_cast<uint16_t>(height);
  im->bytes_per_pixel = 1;
  im->font = 16;
  im->fg = 15;
  im->bg = 0;
  im->mode = static_cast<uint16_t>(mode);
  im->print_mode = 3;
  im->draw_angle = 0;
  im->draw_scale = 1;
  if (mode == 0) {
    im->bits_per_pixel = 16;
    im->is_text = 1;
    im->bytes_per_pixel = 2;
    im->fg = 7;
    im->cursor_visible = 0;
    im->cursor_start = 4;
    im->cursor_stop = 4;
  } else if (mode == 32) {
    im->bits_per_pixel = 32;
    im->bytes_per_pixel = 4;
    im->fg = 0xFFFFFFFF;
    im->bg = 0xFF000000;
  } else {
    const ModeRow* row = nullptr;
    // Each mode appears once in kModes, so at most one row matches.
    for (const ModeRow& r : kModes) {
      if (r.mode == mode) row = &r;
    }
    if (row == nullptr) return false;
    im->bits_per_pixel = row->bits_per_pixel;
    im->font = row->font;
    im->fg = row->fg;
  }
  im->draw_colour = im->fg;
  // Shifting 1u by 32 is undefined, so 32-bit images take an all-ones mask; 4 bits give 0xF and 8
  // give 0xFF.
  im->colour_mask = im->bits_per_pixel >= 32 ? 0xFFFFFFFFu : (1u << im->bits_per_pixel) - 1;
  im->cursor_col = im->cursor_row = im->view_top = 1;
  const int32_t rows = image_text_rows(im);
  // The window ends one row above the last but never above row 1: a 25-row text page gives 24, a
  // 1-row page 1.
  im->view_bottom = static_cast<int16_t>(rows - 1 < 1 ? 1 : rows - 1);
  if (!im->is_text) {
    // The graphics cursor starts at the centre, 160,100 on a 320 by 200 image; viewport and window
    // span the whole image.
    im->gfx_x = width / 2.0f;
    im->gfx_y = height / 2.0f;
    im->gview_x1 = im->gview_y1 = 0;
    im->gview_x2 = width - 1;
    im->gview_y2 = height - 1;
    im->map_scale_x = im->map_scale_y = 1;
    im->win_x1 = im->win_y1 = 0;
    im->win_x2 = static_cast<float>(width - 1);
    im->win_y2 = static_cast<float>(height - 1);
  }
  return true;
}

// One blank cell, then copies of the cells already there, doubling.
void fill_blank_cells(uint8_t* data, std::size_t cells) {
  // Zero cells writes nothing, not even the first cell.
  if (cells == 0) return;
  // Each cell is a space with attribute 7: foreground 7, background 0.
  data[0] = 0x20;
  data[1] = 0x07;
  const std::size_t bytes = cells * 2;
  // Each pass copies what is already written onto the next stretch, never past the end: 5 cells
  // (10 bytes) take copies of 2, 4 and then the last 2 bytes.
  for (std::size_t done = 2; done < bytes; done *= 2) std::memcpy(data + done, data, std::min(done, bytes - done));
}

std::size_t page_bytes(const RtImage* im) {
  return static_cast<std::size_t>(im->width) * im->height * im->bytes_per_pixel;
}

}  // namespace

void copy_graphics_state(RtImage* to, const RtImage* from) {
  // Relies on gview_x1 through draw_scale being declared in that order with draw_scale, a double,
  // last; moving a field into or out of that range changes what is copied.
  constexpr std::size_t begin = offsetof(RtImage, gview_x1);
  constexpr std::size_t end = offsetof(RtImage, draw_scale) + sizeof(double);
  std::memcpy(reinterpret_cast<char*>(to) + begin, reinterpret_cast<const char*>(from) + begin,
              end - begin);
}

RtImage* image_at(int32_t index) {
  // No range check: index 5000 is chunk 1, record 904. Acquire pairs with the release store in
  // image_slot_new, so a reader sees the chunk's zeroed records.
  return chunks[index / kImageChunk].load(std::memory_order_acquire) + index % kImageChunk;
}

bool image_is_live(int32_t index) {
  // Index 0 is never live, and neither is 1, which image_table_init marks not in use.
  return index > 0 && index < image_count && image_at(index)->in_use;
}

int32_t image_text_rows(const RtImage* image) {
  if (image->is_text) return image->height;
  // Pixel images count whole character cells: rows are the height divided by the font's height.
  return image->height / font_height[image->font];
}

int32_t image_text_cols(const RtImage* image) {
  if (image->is_text) return image->width;
  // A font width of 0 falls back to one column per pixel rather than dividing by zero.
  return font_width[image->font] == 0 ? image->width : image->width / font_width[image->font];
}

void image_table_init() {
  std::memset(static_cast<void*>(first_chunk), 0, sizeof first_chunk);
  // Indices 0 and 1 are taken and left not in use, so the first image gets 2; image_slot_free
  // refuses them, so they never reach the free stack.
  image_slot_new();
  image_slot_new();
  image_at(0)->in_use = 0;
  image_at(1)->in_use = 0;
}

int32_t image_slot_new() {
  int32_t index;
  // The most recently freed index is reused before the table grows.
  if (!free_images.empty()) {
    index = free_images.back();
    free_images.pop_back();
  } else {
    if (image_count >= image_capacity) {
      // The chunk that will hold index image_count: with capacity 4096 it is chunk 1, holding
      // indices 4096 to 8191.
      const int32_t chunk = image_capacity / kImageChunk;
      RtImage* records = chunk < kMaxChunks
                             ? static_cast<RtImage*>(std::calloc(kImageChunk, sizeof(RtImage)))
                             : nullptr;
      if (records == nullptr) raise_error(kCriticalImageTable);
      chunks[chunk].store(records, std::memory_order_release);
      image_capacity += kImageChunk;
    }
    index = image_count++;
  }
  // Every other field is already zero, from calloc or from the memset in image_slot_free.
  image_at(index)->in_use = 1;
  return index;
}

int32_t image_slot_free(int32_t index) {
  // An index out of range or already free returns 0 and pushes nothing, so freeing twice stacks
  // the index once.
  if (index < 0 || index >= image_capacity || !image_at(index)->in_use) return 0;
  if (free_images.size() == free_images.capacity()) {
    try {
      // Grown ahead so that push_back below does not allocate.
      free_images.reserve(free_images.capacity() + kImageChunk);
    } catch (const std::bad_alloc&) {
      raise_error(kCriticalFreeStack);
    }
  }
  RtImage* im = image_at(index);
  // The memory-block service that would take mem_link back does not exist yet.
  std::memset(static_cast<void*>(im), 0, sizeof *im);
  free_images.push_back(index);
  return 1;
}

bool image_size_fits(int32_t width, int32_t height, int32_t mode) {
  // Text pages are limited to 32767 cells a side, all other modes to 65535 pixels.
  const int32_t limit = mode == 0 ? kMaxTextSize : kMaxPixelSize;
  return width >= 1 && height >= 1 && width <= limit && height <= limit;
}

int32_t image_create_on(uint8_t* memory, int32_t width, int32_t height, int32_t mode) {
  // The size is checked before a slot is taken, so a refused size uses up nothing.
  if (!image_size_fits(width, height, mode)) return 0;
  const int32_t index = image_slot_new();
  RtImage* im = image_at(index);
  im->data = memory;
  if (!init_by_mode(im, width, height, mode)) {
    // image_slot_free zeroes the record and stacks the index again.
    image_slot_free(index);
    return 0;
  }
  // Every mode but 32, text included, gets its own 256-entry palette filled by palette_reset;
  // 32-bit images keep a null palette and clear_colour 0.
  if (mode != 32) {
    im->palette = static_cast<uint32_t*>(std::calloc(256, sizeof(uint32_t)));
    if (im->palette == nullptr) {
      image_slot_free(index);
      return 0;
    }
    im->image_flags |= kImageOwnsPalette;
    palette_reset(index);
    im->clear_colour = -1;
  }
  return index;
}

int32_t image_create(int32_t width, int32_t height, int32_t mode) {
  // data is still null here and the owns-data flag unset, so an image_destroy below frees only the
  // palette.
  const int32_t index = image_create_on(nullptr, width, height, mode);
  if (index == 0) return 0;
  RtImage* im = image_at(index);
  const std::size_t cells = static_cast<std::size_t>(width) * height;
  bool ok = true;
  if (mode == 32) {
    // 32-bit images need the blend tables before any pixel is stored with blending.
    ok = blend_tables_ensure();
    if (ok) im->data = static_cast<uint8_t*>(std::calloc(cells, 4));
  } else if (im->is_text) {
    // Text memory is filled with blank cells, not zeros.
    im->data = static_cast<uint8_t*>(std::malloc(cells * 2));
    if (im->data != nullptr) fill_blank_cells(im->data, cells);
  } else {
    im->data = static_cast<uint8_t*>(std::calloc(cells, im->bytes_per_pixel));
  }
  if (!ok || im->data == nullptr) {
    image_destroy(index);
    return 0;
  }
  im->image_flags |= kImageOwnsData;
  return index;
}

void image_reset(int32_t index) {
  RtImage* im = image_at(index);
  // Only slot bookkeeping, memory pointers and flags survive; every other field returns to zero
  // before init_by_mode applies the mode's defaults, so callers set width and height on the record
  // first.
  RtImage kept{};
  kept.mem_link = im->mem_link;
  kept.mem_link_serial = im->mem_link_serial;
  kept.in_use = im->in_use;
  kept.is_console = im->is_console;
  kept.data = im->data;
  kept.palette = im->palette;
  kept.image_flags = im->image_flags;
  // As in image_create_on: -1 with a palette, 0 for 32-bit.
  kept.clear_colour = im->palette != nullptr ? -1 : 0;
  const int32_t width = im->width, height = im->height, mode = im->mode;
  *im = kept;
  // The mode is the one the record was made with, so init_by_mode finds it.
  init_by_mode(im, width, height, mode);
  palette_reset(index);
  if (im->is_text) {
    fill_blank_cells(im->data, static_cast<std::size_t>(width) * height);
  } else {
    // The size comes from the fields just set: 320 by 200 at one byte per pixel clears 64000
    // bytes.
    std::memset(im->data, 0, page_bytes(im));
  }
}

int32_t image_set_font(int32_t font, int32_t index) {
  RtImage* im = image_at(index);
  im->font = font;
  im->cursor_col = im->cursor_row = im->view_top = 1;
  const int32_t rows = image_text_rows(im);
  im->view_bottom = static_cast<int16_t>(rows - 1 < 1 ? 1 : rows - 1);
  return 1;
}

void image_destroy(int32_t index) {
  RtImage* im = image_at(index);
  // Memory lent through image_create_on and a palette shared from page 0 carry no owning flag and
  // are left alone.
  if (im->image_flags & kImageOwnsData) std::free(im->data);
  if (im->image_flags & kImageOwnsPalette) std::free(im->palette);
  image_slot_free(index);
}

bool page_ensure(int32_t page) {
  if (page < 0 || page > kMaxPage) {
    raise_error(5);
    return false;
  }
  try {
    if (page >= page_count) {
      // The table grows to page + 1 entries, new ones 0: page 3 on a one-entry table gives four
      // entries.
      page_table.resize(static_cast<std::size_t>(page) + 1, 0);
      page_count = page + 1;
    }
  } catch (const std::bad_alloc&) {
    raise_error(7);
    return false;
  }
  if (page_table[page] != 0) return true;
  const int32_t first = page_table[0];
  if (first == 0) {
    // No screen exists yet to take the size and mode from.
    raise_error(5);
    return false;
  }
  const RtImage* p0 = image_at(first);
  // A new page copies page 0's size and mode and gets freshly allocated memory.
  const int32_t index = image_create(p0->width, p0->height, p0->mode);
  if (index == 0) {
    raise_error(7);
    return false;
  }
  RtImage* im = image_at(index);
  if (im->mode != 32) {
    // All pages of a screen share page 0's palette.
    std::free(im->palette);
    // Clearing the flag keeps image_destroy of this page from freeing page 0's palette.
    im->image_flags &= ~kImageOwnsPalette;
    im->palette = p0->palette;
  }
  im->image_flags |= kImageIsPage;
  image_set_font(p0->font, index);
  page_table[page] = index;
  return true;
}

int32_t resolve_image(int32_t handle_or_page) {
  if (handle_or_page < 0) {
    const int32_t index = handle_index(handle_or_page);
    if (!image_is_live(index)) {
      raise_error(258);
      return 0;
    }
    return index;
  }
  // A page number makes its page when needed, so any value from 0 to kMaxPage resolves once a
  // screen exists.
  if (!page_ensure(handle_or_page)) return 0;
  return page_table[handle_or_page];
}

void pixel_store(int32_t x, int32_t y, uint32_t colour) {
  RtImage* im = dest();
  // No bounds check: x and y must lie inside the destination. x 3, y 2 on a 320-wide image is
  // element 643.
  const std::size_t at = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * im->width;
  if (im->bytes_per_pixel == 1) {
    // Palette images keep only the mode's bits: colour 0x1F on a 4-bit image stores 0xF.
    im->data[at] = static_cast<uint8_t>(colour & im->colour_mask);
    return;
  }
  auto* pixels = reinterpret_cast<uint32_t*>(im->data);
  // Any other width is written as 32-bit words, blended with the pixel already there unless
  // no_blend is set.
  pixels[at] = im->no_blend ? colour : blend_pixel(pixels[at], colour);
}
