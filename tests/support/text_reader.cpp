/*
 * Turns drawn pixels back into text by matching glyph shapes. Each cell's pixels are grouped by
 * colour, a 16-byte bit pattern is built for each colour and looked up in an index built once per
 * cell height from the glyph tables. Text pages skip the matching and read their character bytes
 * directly.
 */
#include "tests/support/text_reader.h"

#include <array>
#include <functional>
#include <map>

#include "runtime/display/fonts.h"
#include "runtime/display/glyphs.h"
#include "runtime/display/images.h"

namespace text_reader {
namespace {

using Pattern = std::array<uint8_t, 16>;
using PixelAt = std::function<uint32_t(int x, int y)>;

// One glyph row of a cell height: 8 the 8x8 set, 14 rows 1 to 14 of the 8x16 set, 16
// the 8x16 set.
uint8_t glyph_row(int cell_height, int code, int r) {
  if (cell_height == 8) return glyphs_8x8[code][r];
  // For height 14, r 0 reads row 1 of the 8x16 glyph, so the top and bottom rows are dropped.
  return glyphs_8x16[code][cell_height == 14 ? r + 1 : r];
}

// Glyph rows to character code; where glyphs share a shape the printable ASCII one wins.
const std::map<Pattern, char>& glyph_index(int cell_height) {
  // One index per cell height, built on first use and kept for later calls.
  static std::map<int, std::map<Pattern, char>> indexes;
  std::map<Pattern, char>& index = indexes[cell_height];
  if (index.empty()) {
    // Codes go from 255 down and an existing shape is replaced only by a printable code, so the
    // lowest printable code with that shape wins; where none is printable the highest code stays.
    for (int code = 255; code >= 0; --code) {
      Pattern p{};
      // Bytes past cell_height stay zero, so 8-row patterns fit the same 16-byte key.
      for (int r = 0; r < cell_height; ++r) p[r] = glyph_row(cell_height, code, r);
      const bool printable = code >= 32 && code < 127;
      auto found = index.find(p);
      if (found == index.end() || printable) index[p] = static_cast<char>(code);
    }
  }
  return index;
}

// cell_width 16: the double-width fonts, every glyph column drawn twice.
char read_cell(const PixelAt& at, int x0, int y0, int cell_width, int cell_height) {
  // Step 2 for double-width fonts samples every second column, one per glyph column.
  const int step = cell_width / 8;
  const std::map<Pattern, char>& index = glyph_index(cell_height);
  std::vector<uint32_t> colours;
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < cell_width; ++x) {
      const uint32_t c = at(x0 + x, y0 + y);
      bool seen = false;
      for (uint32_t k : colours) seen = seen || k == c;
      if (!seen) colours.push_back(c);
    }
  }
  // A cell of one colour is read as a space without any lookup.
  if (colours.size() == 1) return ' ';
  char best = 0;
  for (uint32_t colour : colours) {
    Pattern p{};
    for (int y = 0; y < cell_height; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Bit 7 is the leftmost pixel: x 0 sets 0x80, x 7 sets 0x01.
        if (at(x0 + x * step, y0 + y) == colour) p[y] |= static_cast<uint8_t>(0x80 >> x);
      }
    }
    auto found = index.find(p);
    if (found == index.end()) continue;
    const char c = found->second;
    // The first match is kept when nothing was found yet; later matches replace it only when
    // printable and not a space, so a visible character beats a blank shape matched through
    // another colour.
    const bool printable = c >= 33 && c < 127;
    if (best == 0 || printable) best = c;
  }
  // '?' means no colour's pattern matched any glyph.
  return best == 0 ? '?' : best;
}

std::vector<std::string> read_cells(const PixelAt& at, int width, int height, int cell_width,
                                    int cell_height) {
  std::vector<std::string> rows;
  // Partial cells at the right and bottom edges are skipped: a width of 100 with 8-pixel cells
  // gives 12 characters per row.
  for (int y = 0; y + cell_height <= height; y += cell_height) {
    std::string row;
    for (int x = 0; x + cell_width <= width; x += cell_width) {
      row += read_cell(at, x, y, cell_width, cell_height);
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

std::vector<std::string> read_image(const RtImage& image) {
  if (image.is_text) {
    std::vector<std::string> rows;
    for (int r = 0; r < image.height; ++r) {
      std::string row;
      for (int c = 0; c < image.width; ++c) {
        // Text pages keep two bytes per cell with the character first, and their width and height
        // count cells, not pixels.
        row += static_cast<char>(image.data[(r * image.width + c) * 2]);
      }
      rows.push_back(row);
    }
    return rows;
  }
  // A pixel page is read in the cell size of its built-in font.
  const int cell_width = font_width[image.font];
  const int cell_height = font_height[image.font];
  if (image.bytes_per_pixel == 1) {
    // One-byte pixels are compared as raw index values; the matcher needs colours only to differ,
    // not to be real colours.
    return read_cells([&](int x, int y) { return uint32_t{image.data[y * image.width + x]}; },
                      image.width, image.height, cell_width, cell_height);
  }
  const auto* pixels = reinterpret_cast<const uint32_t*>(image.data);
  return read_cells([&](int x, int y) { return pixels[y * image.width + x]; }, image.width,
                    image.height, cell_width, cell_height);
}

std::vector<std::string> read_pixels(const uint32_t* pixels, int width, int height,
                                     int stride_pixels, int cell_height) {
  // Cells here are always 8 pixels wide; the stride lets the buffer be wider than the area read.
  return read_cells([&](int x, int y) { return pixels[y * stride_pixels + x]; }, width, height, 8,
                    cell_height);
}

std::vector<std::string> trimmed(const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  // find_last_not_of gives npos for an empty or all-space row, and npos + 1 wraps to 0, giving an
  // empty string.
  for (const std::string& row : rows) out.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  return out;
}

}  // namespace text_reader
