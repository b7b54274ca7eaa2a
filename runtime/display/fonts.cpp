/*
 * Sets up the metrics of the six built-in font handles and expands their 1-bit glyph bitmaps to
 * one byte per pixel, so drawing code can use each glyph row as an 8-byte mask. font_metrics_init
 * fills the size and flag arrays, glyph_sets_init fills the pixel arrays, and glyph_rows maps a
 * handle to its pixels. The 16-wide handles share the 8-wide glyph rows.
 */
#include "runtime/display/fonts.h"

#include "runtime/display/glyphs.h"

int32_t font_width[kFirstLoadedFont];
int32_t font_height[kFirstLoadedFont];
uint32_t font_flags[kFirstLoadedFont];

uint8_t glyph_pixels_8x8[256 * 64];
uint8_t glyph_pixels_8x16[256 * 128];

namespace {

struct BuiltInFont {
  int32_t handle;
  int32_t width;
  int32_t height;
};

constexpr BuiltInFont kBuiltIn[] = {{8, 8, 8},   {9, 16, 8},   {14, 8, 14},
                                    {15, 16, 14}, {16, 8, 16}, {17, 16, 16}};

// Bit 7 of each row byte is the leftmost pixel; for example 0x81 gives 255, 0, 0, 0, 0, 0, 0, 255.
void expand(const uint8_t* bits, int rows, uint8_t* out) {
  for (int row = 0; row < rows; ++row) {
    for (int x = 0; x < 8; ++x) out[row * 8 + x] = (bits[row] & (0x80 >> x)) ? 255 : 0;
  }
}

}  // namespace

void font_metrics_init() {
  for (const BuiltInFont& f : kBuiltIn) {
    font_width[f.handle] = f.width;
    font_height[f.handle] = f.height;
    font_flags[f.handle] = kFontTextUsable;
  }
}

void glyph_sets_init() {
  for (int code = 0; code < 256; ++code) {
    expand(glyphs_8x8[code], 8, glyph_pixels_8x8 + code * 64);
    expand(glyphs_8x16[code], 16, glyph_pixels_8x16 + code * 128);
  }
}

bool font_is_valid(int32_t handle) {
  for (const BuiltInFont& f : kBuiltIn) {
    if (f.handle == handle) return true;
  }
  return false;
}

const uint8_t* glyph_rows(int32_t font, uint32_t code) {
  // Only the low byte picks a glyph, so a four-byte code 0x141 draws glyph 0x41.
  code &= 255;
  switch (font) {
    case 8:
    case 9: return glyph_pixels_8x8 + code * 64;
    // The 14-row font is the 16-row glyph without its first and last row.
    case 14:
    // The +8 skips one 8-byte row.
    case 15: return glyph_pixels_8x16 + code * 128 + 8;
    case 16:
    case 17: return glyph_pixels_8x16 + code * 128;
    default: return nullptr;
  }
}
