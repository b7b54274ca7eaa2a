// make-icons FOLDER NAME SIZE...
//
// Writes the game's icon (the window shows the same picture) as
// FOLDER/<SIZE>x<SIZE>/apps/NAME.png for each SIZE, the layout of an icon theme. The
// picture is 16 by 16 pixels, two character cells, so each SIZE must be a multiple of
// 16: every pixel becomes a whole square and the glyphs stay sharp. Bad arguments: a
// message on standard error and exit code 2; a file that cannot be written: exit code 1.
#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/display/icon_picture.h"

namespace {

constexpr int kSide = kIconPictureSide;

// The picture's 0xAARRGGBB pixels as the R, G, B, A bytes of a PNG row.
std::vector<uint8_t> rgba_bytes(const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> rgba;
  rgba.reserve(pixels.size() * 4);
  for (uint32_t p : pixels) {
    rgba.push_back(static_cast<uint8_t>(p >> 16));
    rgba.push_back(static_cast<uint8_t>(p >> 8));
    rgba.push_back(static_cast<uint8_t>(p));
    rgba.push_back(static_cast<uint8_t>(p >> 24));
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
  for (int size : sizes) {
    const std::string edge = std::to_string(size);
    const std::filesystem::path apps = folder / (edge + "x" + edge) / "apps";
    std::error_code error;
    std::filesystem::create_directories(apps, error);
    if (error) {
      std::fprintf(stderr, "make-icons: %s: %s\n", apps.c_str(), error.message().c_str());
      return 1;
    }
    if (!write_png(apps / (name + ".png"), rgba_bytes(icon_pixels(size)), size)) return 1;
  }
  return 0;
}
