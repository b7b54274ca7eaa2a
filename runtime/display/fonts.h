// Font metrics of the built-in handles and their glyph sets in working memory.
#pragma once

#include <cstdint>

// Handles below this are built in (8, 9, 14, 15, 16, 17 valid); 32 and up are loaded fonts.
inline constexpr int32_t kFirstLoadedFont = 32;

inline constexpr uint32_t kFontTextUsable = 16;   // font_flags: usable on text pages
inline constexpr uint32_t kFontFourByteCodes = 0x20;  // font_flags: 4-byte character codes

extern int32_t font_width[kFirstLoadedFont];
extern int32_t font_height[kFirstLoadedFont];
extern uint32_t font_flags[kFirstLoadedFont];

// One byte per pixel (0 background, 255 foreground), 8 bytes per glyph row.
extern uint8_t glyph_pixels_8x8[256 * 64];
extern uint8_t glyph_pixels_8x16[256 * 128];

// Start-up: metric rows of the six built-in handles (step 4) ...
void font_metrics_init();
// ... and the glyph sets expanded from the constant bitmaps (step 10).
void glyph_sets_init();

// True for 8, 9, 14, 15, 16 and 17 (no fonts are loaded at run time yet).
bool font_is_valid(int32_t handle);

// The first glyph row of `code` in `font` (8 bytes per row, font_height rows), or null
// for a handle that is not built in. Handles 9, 15 and 17 share 8, 14 and 16's glyphs.
const uint8_t* glyph_rows(int32_t font, uint32_t code);

// Cell metrics with a zero (proportional) width counted as 1.
inline int32_t font_cell_width(int32_t font) {
  return font_width[font] == 0 ? 1 : font_width[font];
}
