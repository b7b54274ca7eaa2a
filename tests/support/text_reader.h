// Reads text back from what the console drew: a page (text cells, or glyph pixels in
// 8x16 or 8x8 cells), or any buffer of 32-bit pixels such as a frame or a window
// capture. A cell becomes the character whose glyph matches the pixels of one of its
// colours; a cell of one colour reads as a space, a cell nothing matches as '?'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RtImage;

namespace text_reader {

// Rows of text of the image (character bytes of a text page; matched cells of a pixel
// page, in its built-in font's cell size: 8, 14 or 16 rows, 8 or 16 pixels wide).
std::vector<std::string> read_image(const RtImage& image);

// Rows of text of 0xAARRGGBB pixels; stride_pixels is the distance between rows.
// cell_height 16 uses the 8x16 glyphs, 14 their rows 1 to 14, 8 the 8x8 glyphs.
std::vector<std::string> read_pixels(const uint32_t* pixels, int width, int height,
                                     int stride_pixels, int cell_height = 16);

// Rows with their trailing spaces removed, for comparisons.
std::vector<std::string> trimmed(const std::vector<std::string>& rows);

}  // namespace text_reader
