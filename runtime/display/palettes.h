// The built-in palettes, copied into working memory at start-up, and the default
// palette of an image by its mode.
#pragma once

#include <cstdint>

// Constant source data: the VGA default palette as 6-bit DAC triples (red, green, blue).
extern const uint8_t kVgaDefaultDac[256][3];
// Entry `index` of that palette as an opaque 0xAARRGGBB colour, each 6-bit value widened
// to 8 bits, rounded half up.
uint32_t vga_default_colour(int index);

// Working copies (0xAARRGGBB). The first two carry alpha 0xFF; the pseudo-colours none.
extern uint32_t base_palette_256[256];
extern uint32_t ega_palette_64[64];
// Mode 10: pseudo-colour k (0 to 8) in blink phase p (0 or 1) at index p * 9 + k.
extern uint32_t mono_pseudo_colours[18];

// Start-up: fills the three working tables.
void palettes_init();

// Gives image `index` its mode's default palette; entries the mode does not name keep
// their values. 32-bit images have no palette and are left alone.
void palette_reset(int32_t index);
