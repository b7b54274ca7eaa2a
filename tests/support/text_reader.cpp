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

// Glyph rows to character code; where glyphs share a shape the printable ASCII one wins.
const std::map<Pattern, char>& glyph_index(int cell_height) {
  static std::map<Pattern, char> index16, index8;
  std::map<Pattern, char>& index = cell_height == 16 ? index16 : index8;
  if (index.empty()) {
    for (int code = 255; code >= 0; --code) {
      Pattern p{};
      for (int r = 0; r < cell_height; ++r) {
        p[r] = cell_height == 16 ? glyphs_8x16[code][r] : glyphs_8x8[code][r];
      }
      const bool printable = code >= 32 && code < 127;
      auto found = index.find(p);
      if (found == index.end() || printable) index[p] = static_cast<char>(code);
    }
  }
  return index;
}

char read_cell(const PixelAt& at, int x0, int y0, int cell_height) {
  const std::map<Pattern, char>& index = glyph_index(cell_height);
  std::vector<uint32_t> colours;
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t c = at(x0 + x, y0 + y);
      bool seen = false;
      for (uint32_t k : colours) seen = seen || k == c;
      if (!seen) colours.push_back(c);
    }
  }
  if (colours.size() == 1) return ' ';
  char best = 0;
  for (uint32_t colour : colours) {
    Pattern p{};
    for (int y = 0; y < cell_height; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (at(x0 + x, y0 + y) == colour) p[y] |= static_cast<uint8_t>(0x80 >> x);
      }
    }
    auto found = index.find(p);
    if (found == index.end()) continue;
    const char c = found->second;
    const bool printable = c >= 33 && c < 127;
    if (best == 0 || printable) best = c;
  }
  return best == 0 ? '?' : best;
}

std::vector<std::string> read_cells(const PixelAt& at, int width, int height, int cell_height) {
  std::vector<std::string> rows;
  for (int y = 0; y + cell_height <= height; y += cell_height) {
    std::string row;
    for (int x = 0; x + 8 <= width; x += 8) row += read_cell(at, x, y, cell_height);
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
        row += static_cast<char>(image.data[(r * image.width + c) * 2]);
      }
      rows.push_back(row);
    }
    return rows;
  }
  const int cell_height = font_height[image.font] == 8 ? 8 : 16;
  if (image.bytes_per_pixel == 1) {
    return read_cells([&](int x, int y) { return uint32_t{image.data[y * image.width + x]}; },
                      image.width, image.height, cell_height);
  }
  return read_pixels(reinterpret_cast<const uint32_t*>(image.data), image.width, image.height,
                     image.width, cell_height);
}

std::vector<std::string> read_pixels(const uint32_t* pixels, int width, int height,
                                     int stride_pixels, int cell_height) {
  return read_cells([&](int x, int y) { return pixels[y * stride_pixels + x]; }, width, height,
                    cell_height);
}

std::vector<std::string> trimmed(const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  for (const std::string& row : rows) out.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  return out;
}

}  // namespace text_reader
