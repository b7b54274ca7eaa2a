// make-icons FOLDER NAME SIZE...
// make-icons --ico FILE SIZE...
//
// Writes the game's icon (the window shows the same picture) as
// FOLDER/<SIZE>x<SIZE>/apps/NAME.png for each SIZE, the layout of an icon theme; with
// --ico, as one Windows icon file holding every SIZE (32-bit bitmaps, and a PNG for 256,
// as Windows keeps its largest size). The picture is 16 by 16 pixels, two character
// cells, so each SIZE must be a multiple of 16: every pixel becomes a whole square and
// the glyphs stay sharp. Bad arguments: a message on standard error and exit code 2; a
// file that cannot be written: exit code 1.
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

// libpng hands the encoded bytes here, into a vector.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The picture as a PNG file's bytes; empty when libpng fails.
std::vector<uint8_t> png_bytes(const std::vector<uint8_t>& rgba, int size) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Volatile: libpng reports failures by a jump back to the setjmp.
  volatile bool ok = info != nullptr;
  if (ok && setjmp(png_jmpbuf(png)) != 0) ok = false;
  if (ok) {
    png_set_write_fn(png, &out, append_bytes, nullptr);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
      png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return out;
}

void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// An icon image as Windows stores it without PNG: a bitmap header of twice the height
// (colour rows, then the mask's), the 0xAARRGGBB pixels bottom row first, and the 1-bit
// mask of transparent pixels that only old systems read, rows padded to 32 bits.
std::vector<uint8_t> bitmap_bytes(const std::vector<uint32_t>& pixels, int size) {
  const uint32_t mask_row = static_cast<uint32_t>((size + 31) / 32 * 4);
  std::vector<uint8_t> out;
  put32(out, 40);
  put32(out, static_cast<uint32_t>(size));
  put32(out, static_cast<uint32_t>(2 * size));
  put16(out, 1);   // planes
  put16(out, 32);  // bits per pixel
  put32(out, 0);   // no compression
  put32(out, static_cast<uint32_t>(size * size * 4) + mask_row * static_cast<uint32_t>(size));
  for (int i = 0; i < 4; ++i) put32(out, 0);  // resolution, palette
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) put32(out, pixels[static_cast<size_t>(y * size + x)]);
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(mask_row, 0);
    for (int x = 0; x < size; ++x) {
      if ((pixels[static_cast<size_t>(y * size + x)] >> 24) == 0) row[x / 8] |= 0x80 >> (x % 8);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// A Windows icon file: a directory of the images, then the images.
std::vector<uint8_t> ico_bytes(const std::vector<int>& sizes) {
  std::vector<std::vector<uint8_t>> images;
  for (int size : sizes) {
    images.push_back(size >= 256 ? png_bytes(rgba_bytes(icon_pixels(size)), size)
                                 : bitmap_bytes(icon_pixels(size), size));
    if (images.back().empty()) return {};
  }
  std::vector<uint8_t> out;
  put16(out, 0);
  put16(out, 1);  // an icon
  put16(out, static_cast<uint32_t>(sizes.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const uint8_t side = sizes[i] >= 256 ? 0 : static_cast<uint8_t>(sizes[i]);  // 0: 256
    out.push_back(side);
    out.push_back(side);
    out.push_back(0);  // no palette
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) {
    std::fprintf(stderr, "make-icons: %s: could not encode the picture\n", path.c_str());
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make-icons: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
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
               "       make-icons --ico FILE SIZE...\n"
               "writes FOLDER/<SIZE>x<SIZE>/apps/NAME.png, or one icon file with every size;\n"
               "each SIZE a multiple of 16 (at most 256 in an icon file)\n",
               message);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  const bool ico = argc > 1 && std::strcmp(argv[1], "--ico") == 0;
  if (argc < 4) usage("missing arguments");
  const int first_size = 3;
  std::vector<int> sizes;
  for (int i = first_size; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (*argv[i] == '\0' || *end != '\0' || size < kSide || size > (ico ? 256 : 4096) ||
        size % kSide != 0)
      usage("each SIZE must be a multiple of 16 from 16 to 4096 (256 in an icon file)");
    sizes.push_back(static_cast<int>(size));
  }
  if (ico) return write_file(argv[2], ico_bytes(sizes)) ? 0 : 1;
  const std::filesystem::path folder = argv[1];
  const std::string name = argv[2];
  for (int size : sizes) {
    const std::string edge = std::to_string(size);
    const std::filesystem::path apps = folder / (edge + "x" + edge) / "apps";
    std::error_code error;
    std::filesystem::create_directories(apps, error);
    if (error) {
      std::fprintf(stderr, "make-icons: %s: %s\n", apps.c_str(), error.message().c_str());
      return 1;
    }
    if (!write_file(apps / (name + ".png"), png_bytes(rgba_bytes(icon_pixels(size)), size))) {
      return 1;
    }
  }
  return 0;
}
