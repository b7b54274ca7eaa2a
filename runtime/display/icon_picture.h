// The game's icon, drawn from its own 8x16 glyphs: a pine (the spade glyph) and an "R"
// side by side on a blue text-screen tile with rounded corners, in the VGA colours.
// The picture is 16 by 16 pixels; larger sizes repeat each pixel as a whole square.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kIconPictureSide = 16;

// The icon at size by size pixels (size a multiple of 16), row by row from the top,
// as 0xAARRGGBB; transparent pixels are 0.
std::vector<uint32_t> icon_pixels(int size);
