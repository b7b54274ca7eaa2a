// make-icons FOLDER NAME SIZE...
//
// Draws the game's icon from its own 8x16 glyphs, a pine (the spade glyph) and an "R"
// side by side on a text-screen tile in the VGA colours, and writes it as
// FOLDER/<SIZE>x<SIZE>/apps/NAME.png for each SIZE, the layout of an icon theme. The
// picture is 16 by 16 pixels, two character cells, so each SIZE must be a multiple of
// 16: every pixel becomes a whole square and the glyphs stay sharp. Bad arguments: a
// message on standard error and exit code 2; a file that cannot be written: exit code 1.
#include <png.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/display/glyphs.h"
#include "runtime/display/palettes.h"

namespace {

constexpr int kSide = 16;  // the picture: two 8x16 cells

// Colours are VGA palette indices; -1 is transparent.
constexpr int kClear = -1;
constexpr int kTile = 1;    // blue, the text screen's background
constexpr int kPine = 10;   // bright green
constexpr int kLetter = 14; // yellow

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

uint8_t widen(uint8_t dac) { return static_cast<uint8_t>((dac * 255 * 2 + 63) / (63 * 2)); }

std::vector<uint8_t> scale(const Picture& picture, int size) {
  const int factor = size / kSide;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int colour = picture[y / factor][x / factor];
      uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      if (colour == kClear) continue;  // stays 0, 0, 0, 0
      for (int k = 0; k < 3; ++k) out[k] = widen(kVgaDefaultDac[colour][k]);
      out[3] = 0xFF;
    }
  }
  return rgba;
}

bool write_png(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make-icons: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = info != nullptr;
  if (ok && setjmp(png_jmpbuf(png)) != 0) ok = false;  // libpng reports failures here
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
      png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "make-icons: %s: could not write the picture\n", path.c_str());
    std::remove(path.c_str());  // no half-written picture for the build to install
  }
  return ok;
}

[[noreturn]] void usage(const char* message) {
  std::fprintf(stderr,
               "make-icons: %s\nusage: make-icons FOLDER NAME SIZE...\n"
               "writes FOLDER/<SIZE>x<SIZE>/apps/NAME.png; each SIZE a multiple of 16\n",
               message);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) usage("missing arguments");
  const std::filesystem::path folder = argv[1];
  const std::string name = argv[2];
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*argv[i] == '\0' || *end != '\0' || size < kSide || size > 4096 || size % kSide != 0)
      usage("each SIZE must be a multiple of 16 from 16 to 4096");
    sizes.push_back(static_cast<int>(size));
  }
  const Picture picture = draw();
  for (int size : sizes) {
    const std::string edge = std::to_string(size);
    const std::filesystem::path apps = folder / (edge + "x" + edge) / "apps";
    std::error_code error;
    std::filesystem::create_directories(apps, error);
    if (error) {
      std::fprintf(stderr, "make-icons: %s: %s\n", apps.c_str(), error.message().c_str());
      return 1;
    }
    if (!write_png(apps / (name + ".png"), scale(picture, size), size)) return 1;
  }
  return 0;
}
