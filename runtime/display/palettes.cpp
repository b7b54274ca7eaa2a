/*
 * Fills the working palette tables at start-up and gives an image its mode's default palette
 * entries; palette_reset reads the tables, so palettes_init must run first.
 */
#include "runtime/display/palettes.h"

#include "runtime/display/images.h"

uint32_t base_palette_256[256];
uint32_t ega_palette_64[64];
uint32_t mono_pseudo_colours[18];

namespace {

constexpr uint32_t kEgaRowsOfMode9[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace

void palettes_init() {
  for (int i = 0; i < 256; ++i) {
    base_palette_256[i] = vga_default_colour(i);
  }
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t r = 0, g = 0, b = 0;
    // The low three bits add 0xAA to blue, green and red, the high three add 0x55: index 63 gives
    // 0xFFFFFFFF, index 20 (16 + 4) red 0xAA and green 0x55.
    if (i & 1) b += 0xAA;
    if (i & 2) g += 0xAA;
    if (i & 4) r += 0xAA;
    if (i & 8) b += 0x55;
    if (i & 16) g += 0x55;
    if (i & 32) r += 0x55;
    ega_palette_64[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
  constexpr uint32_t kLevels[3] = {0x000000, 0x808080, 0xFFFFFF};
  for (int k = 0; k < 9; ++k) {
    // Phase 0 steps to the next level every three entries while phase 1 cycles through them: k 5
    // gives 0x808080, then 0xFFFFFF.
    mono_pseudo_colours[k] = kLevels[k / 3];
    mono_pseudo_colours[9 + k] = kLevels[k % 3];
  }
}

void palette_reset(int32_t index) {
  RtImage* image = image_at(index);
  uint32_t* p = image->palette;
  if (p == nullptr) return;
  // Modes not listed, text and 7, 8 and 12, take the first 16 entries.
  switch (image->mode) {
    case 32: return;
    case 1:
      p[0] = base_palette_256[0];
      p[1] = base_palette_256[3];
      p[2] = base_palette_256[5];
      p[3] = base_palette_256[7];
      return;
    case 2:
    case 11:
      p[0] = 0x000000;
      p[1] = 0xFFFFFF;
      return;
    case 9:
      for (int i = 0; i < 16; ++i) p[i] = ega_palette_64[kEgaRowsOfMode9[i]];
      return;
    case 10:
      // Entries 0 to 3 are the blinking pseudo-colours the display frame fills.
      p[4] = 0;
      p[5] = 4;
      p[6] = 6;
      p[7] = 8;
      return;
    case 13:
    case 256:
      for (int i = 0; i < 256; ++i) p[i] = base_palette_256[i];
      return;
    default:
      for (int i = 0; i < 16; ++i) p[i] = base_palette_256[i];
      return;
  }
}
