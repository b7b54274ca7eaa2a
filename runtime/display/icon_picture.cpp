#include "runtime/display/icon_picture.h"

#include <array>
#include <cstddef>

#include "runtime/display/glyphs.h"
#include "runtime/display/palettes.h"

namespace {

constexpr int kSide = kIconPictureSide;  // two 8x16 cells

// Colours are VGA palette indices; -1 is transparent.
constexpr int kClear = -1;
constexpr int kTile = 1;     // blue, the text screen's background
constexpr int kPine = 10;    // bright green
constexpr int kLetter = 14;  // yellow

using Picture = std::array<std::array<int, kSide>, kSide>;

// Rows 0 to 15 of a glyph that hold any pixel.
void glyph_rows(uint8_t code, int& first, int& last) {
  for (int row = 0; row < 16; ++row) {
    if (glyphs_8x16[code][row] == 0) continue;
    if (first < 0 || row < first) first = row;
    if (row > last) last = row;
  }
}

Picture draw() {
  Picture picture;
  for (auto& row : picture) row.fill(kTile);
  // Round the tile's corners by one pixel.
  picture[0][0] = picture[0][kSide - 1] = kClear;
  picture[kSide - 1][0] = picture[kSide - 1][kSide - 1] = kClear;

  struct Cell {
    uint8_t code;
    int colour;
  };
  const Cell cells[] = {{6, kPine}, {'R', kLetter}};
  // The glyphs leave empty rows above and below; centre what they draw.
  int first = -1, last = -1;
  for (const Cell& cell : cells) glyph_rows(cell.code, first, last);
  const int shift = (kSide - (last - first + 1)) / 2 - first;
  for (int c = 0; c < 2; ++c) {
    for (int row = first; row <= last; ++row) {
      const uint8_t bits = glyphs_8x16[cells[c].code][row];
      for (int x = 0; x < 8; ++x)
        if (bits & (0x80 >> x)) picture[row + shift][c * 8 + x] = cells[c].colour;
    }
  }
  return picture;
}

uint32_t argb(int colour) { return colour == kClear ? 0 : vga_default_colour(colour); }

}  // namespace

std::vector<uint32_t> icon_pixels(int size) {
  static const Picture picture = draw();
  const int factor = size / kSide;
  std::vector<uint32_t> pixels;
  if (factor < 1 || size % kSide != 0) return pixels;
  pixels.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) pixels.push_back(argb(picture[y / factor][x / factor]));
  return pixels;
}
