/*
 * Program-facing image functions: each checks for a pending error first, turns a handle or page
 * number into a table index through resolve_image, then reads or changes that image's record.
 * Handles are negated table indices, so index 5 goes out as -5 and comes back through
 * handle_index. dest_image and source_image are the current references; freeing an image moves
 * either one that names it to the displayed image. A font change on a text page goes to every
 * page, under the display lock while the frame builder runs.
 */
#include "runtime/display/image_functions.h"

#include <cstring>

#include "runtime/console/printer.h"
#include "runtime/display/display_lock.h"
#include "runtime/display/fonts.h"
#include "runtime/display/images.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/runtime.h"

namespace {

// Screen modes 0 to 2 and 7 to 13, plus 32 and 256.
bool mode_exists(int32_t mode) {
  return mode == 0 || mode == 1 || mode == 2 || (mode >= 7 && mode <= 13) || mode == 32 ||
         mode == 256;
}

// The image an optional argument names; 0 (with the error raised) when it is invalid.
int32_t optional_image(int32_t handle_or_page, int32_t passed) {
  // When the argument is absent the current destination is used and no error can arise;
  // resolve_image raises 258 for a dead handle or makes a missing page.
  return passed ? resolve_image(handle_or_page) : dest_image;
}

}  // namespace

int32_t new_image(int32_t width, int32_t height, int32_t mode, int32_t mode_passed) {
  if (error_is_pending()) return 0;
  if (width < 1 || height < 1 || (mode_passed && !mode_exists(mode))) {
    raise_error(5);
    return 0;
  }
  // Without a mode the new image takes the destination's mode, palette, font, colours, clear
  // colour, blend setting and print mode; with a mode it starts from that mode's defaults.
  const RtImage* from = dest();
  const int32_t image_mode = mode_passed ? mode : from->mode;
  // A size the record cannot hold is as illegal as one below 1.
  if (!image_size_fits(width, height, image_mode)) {
    raise_error(5);
    return 0;
  }
  const int32_t index = image_create(width, height, image_mode);
  // Size and mode were checked above, so a 0 from image_create here means an allocation failed,
  // hence -1.
  if (index == 0) return -1;
  if (!mode_passed) {
    RtImage* im = image_at(index);
    if (from->palette != nullptr && im->palette != nullptr) {
      // Both palettes hold 256 entries; a 32-bit image has none, so the copy is skipped when
      // either side lacks one.
      std::memcpy(im->palette, from->palette, 256 * sizeof(uint32_t));
    }
    // image_set_font also homes the cursor and resets the text window to the new font's rows.
    image_set_font(from->font, index);
    im->fg = from->fg;
    im->bg = from->bg;
    im->clear_colour = from->clear_colour;
    im->no_blend = from->no_blend;
    im->print_mode = from->print_mode;
  }
  return -index;
}

void free_image(int32_t handle, int32_t passed) {
  if (error_is_pending()) return;
  // With no argument the destination itself is freed, unless it is a page.
  int32_t index = dest_image;
  if (passed) {
    // Handles are negative; 0 or a positive number would name a page.
    if (handle >= 0) {
      raise_error(5);
      return;
    }
    index = handle_index(handle);
    if (!image_is_live(index)) {
      raise_error(258);
      return;
    }
  }
  // Pages, and the printer's sheet that LPRINT keeps writing to, are not the
  // program's to free.
  if ((image_at(index)->image_flags & kImageIsPage) || index == printer_page) {
    raise_error(5);
    return;
  }
  // The destination and source fall back to the displayed image so neither keeps an index whose
  // record the next image_slot_new may reuse.
  const int32_t shown = display_image.load(std::memory_order_relaxed);
  if (dest_image == index) dest_image = shown;
  if (source_image == index) source_image = shown;
  image_destroy(index);
}

void set_dest(int32_t handle_or_page) {
  if (error_is_pending()) return;
  const int32_t index = resolve_image(handle_or_page);
  if (index != 0) dest_image = index;
}

void set_source(int32_t handle_or_page) {
  if (error_is_pending()) return;
  const int32_t index = resolve_image(handle_or_page);
  if (index != 0) source_image = index;
}

// Pages are reported as handles too: an image at table index 2 gives -2.
int32_t dest_handle() { return error_is_pending() ? 0 : -dest_image; }
int32_t source_handle() { return error_is_pending() ? 0 : -source_image; }
int32_t display_handle() {
  return error_is_pending() ? 0 : -display_image.load(std::memory_order_relaxed);
}

int32_t image_width(int32_t handle_or_page, int32_t passed) {
  if (error_is_pending()) return 0;
  const int32_t index = optional_image(handle_or_page, passed);
  return index == 0 ? 0 : image_at(index)->width;
}

void set_font(int32_t font, int32_t handle_or_page, int32_t passed) {
  if (error_is_pending()) return;
  const int32_t index = optional_image(handle_or_page, passed);
  if (index == 0) return;
  if (!font_is_valid(font)) {
    raise_error(258);
    return;
  }
  RtImage* im = image_at(index);
  // A text image draws only through fonts flagged kFontTextUsable; other images accept any valid
  // font.
  if (im->is_text && !(font_flags[font] & kFontTextUsable)) {
    raise_error(5);
    return;
  }
  if (!(im->is_text && (im->image_flags & kImageIsPage))) {
    image_set_font(font, index);
    return;
  }
  // A text screen shows every page in one font; cursors and windows stay put. Before
  // the threads start no frame builder exists to answer the lock.
  const bool locked = auto_display.load(std::memory_order_relaxed) != 0 &&
                      threads_started.load(std::memory_order_relaxed) != 0;
  if (locked) display_lock_take();
  frame_valid.store(0, std::memory_order_relaxed);
  for (int32_t page = 0; page < page_count; ++page) {
    // Pages not made yet hold 0 and are skipped; page_ensure gives later pages page 0's font.
    if (page_table[page] != 0) image_at(page_table[page])->font = font;
  }
  if (locked) display_lock_release();
}

void set_palette_colour(int32_t index, uint32_t colour, int32_t handle_or_page, int32_t passed) {
  if (error_is_pending()) return;
  const int32_t image = optional_image(handle_or_page, passed);
  if (image == 0) return;
  RtImage* im = image_at(image);
  // Palette indices run 0 to 255; 32-bit images have no palette and refuse every index.
  if (im->palette == nullptr || index < 0 || index > 255) {
    raise_error(5);
    return;
  }
  im->palette[index] = colour;
}

void blend_on(int32_t handle_or_page, int32_t passed) {
  if (error_is_pending()) return;
  const int32_t image = optional_image(handle_or_page, passed);
  if (image == 0) return;
  RtImage* im = image_at(image);
  // Blending applies only to 32-bit images: blend_on raises error 5 for other modes, while
  // blend_off leaves them alone.
  if (im->mode != 32) {
    raise_error(5);
    return;
  }
  im->no_blend = 0;
}

void blend_off(int32_t handle_or_page, int32_t passed) {
  if (error_is_pending()) return;
  const int32_t image = optional_image(handle_or_page, passed);
  if (image == 0) return;
  RtImage* im = image_at(image);
  if (im->mode == 32) im->no_blend = 1;
}
