// The built-in code page 437 glyph sets: one byte per row, bit 7 is the leftmost pixel.
#pragma once

#include <cstdint>

extern const uint8_t glyphs_8x16[256][16];
extern const uint8_t glyphs_8x8[256][8];
