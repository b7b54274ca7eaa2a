// Turning the display image into frame pixels, one way per page kind. Called by the
// frame builder only, with a copy of the display image's record taken at the start of
// the frame; the builder's saved copies and change detection live behind these calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RtImage;

// What a page kind made of the page: nothing changed (the newest frame stays on
// screen), a new frame in `slot` ready to publish, or no frame because memory ran out.
enum class FrameOutcome { unchanged, built, failed };
struct FrameResult {
  FrameOutcome outcome;
  uint32_t slot;
};

// Text page, `width` by `height` pixels: only changed cells, blinking cells and the old
// and new cursor cells are drawn into a copy of the newest frame; with `valid` clear,
// or when the page's size or palette changed, every cell.
FrameResult text_page_frame(const RtImage& page, int32_t width, int32_t height, bool valid);
// Palette page: compared as a whole (pixels and the palette entries in use) with the
// copy last converted, and converted as a whole when anything differs or `valid` is clear.
FrameResult palette_page_frame(const RtImage& page, bool valid);
// 32-bit page: always copied.
FrameResult pixel_page_frame(const RtImage& page);

// Which pixel rows of a cell the text cursor covers, for the scan lines start and stop
// in a cell of cell_height rows. count 0: none.
struct CursorRows {
  int32_t first;
  int32_t count;
};
CursorRows cursor_rows(int32_t start, int32_t stop, int32_t cell_height);

// frame[i] = palette[pixels[i]] for n pixels. Blocks of indices below 16 take a byte
// shuffle where the processor has one.
void convert_palette_pixels(uint32_t* frame, const uint8_t* pixels, std::size_t n,
                            const uint32_t palette[256]);

// Gives a saved copy `bytes` bytes; false, with the copy emptied, when memory ran out
// (no frame is built then).
bool resize_saved_copy(std::vector<uint8_t>& copy, std::size_t bytes);
