/*
 * Builds two lookup tables once, then uses them to blend a 32-bit colour over an existing pixel,
 * with alpha in the top byte. blend_tables_ensure must have succeeded before blend_pixel runs.
 * blend_pixel takes the combined alpha from alpha_table and each colour channel from one 256×256
 * row of blend_table.
 */
#include "runtime/display/blend.h"

#include <cmath>
#include <cstdlib>

uint8_t* blend_table = nullptr;
uint8_t* alpha_table = nullptr;

bool blend_tables_ensure() {
  if (blend_table != nullptr) return true;
  // 16 MiB, indexed a << 16 | x << 8 | y, next to the 64 KiB alpha table indexed i << 8 | j.
  auto* blend = static_cast<uint8_t*>(std::malloc(256 * 256 * 256));
  auto* alpha = static_cast<uint8_t*>(std::malloc(256 * 256));
  if (blend == nullptr || alpha == nullptr) {
    std::free(blend);
    std::free(alpha);
    return false;
  }
  // std::nearbyint rounds ties to even in the default rounding mode.
  for (int a = 0; a < 256; ++a) {
    const double f = a / 255.0;
    for (int x = 0; x < 256; ++x) {
      for (int y = 0; y < 256; ++y) {
        blend[(a << 16) | (x << 8) | y] = static_cast<uint8_t>(std::nearbyint(f * x + (1 - f) * y));
      }
    }
  }
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 256; ++j) {
      alpha[(i << 8) | j] =
          static_cast<uint8_t>(std::nearbyint((1 - (1 - i / 255.0) * (1 - j / 255.0)) * 255));
    }
  }
  alpha_table = alpha;
  // Set last because the check at the top tests only blend_table.
  blend_table = blend;
  return true;
}

uint32_t blend_pixel(uint32_t old, uint32_t colour) {
  const uint32_t a = colour >> 24;
  if (a == 0) return old;
  if (a == 255) return colour;
  const uint32_t new_alpha = alpha_table[(a << 8) | (old >> 24)];
  if (a == 127 || a == 128) {
    // Masking with 0xFEFEFE clears each channel's low bit, so a channel sum cannot carry into the
    // next one; for example red 0xFF and 0x01 gives (0xFE + 0x00) >> 1 = 0x7F.
    return new_alpha << 24 | (((old & 0xFEFEFE) + (colour & 0xFEFEFE)) >> 1);
  }
  const uint8_t* row = blend_table + (a << 16);
  const uint32_t r = row[((colour >> 16) & 255) << 8 | ((old >> 16) & 255)];
  const uint32_t g = row[((colour >> 8) & 255) << 8 | ((old >> 8) & 255)];
  const uint32_t b = row[(colour & 255) << 8 | (old & 255)];
  return new_alpha << 24 | r << 16 | g << 8 | b;
}
