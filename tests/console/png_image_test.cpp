// The PNG files behind the golden pictures: what the writer writes reads back pixel for
// pixel, and the reader takes the kinds of PNG that other programs write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/processes.h"

// libpng's simplified interface names its struct png_image, like the namespace above.
#define png_image libpng_image
#include <png.h>
#undef png_image

namespace {

// Named after the process: other test programs may run at the same time.
std::string temp_path(const std::string& name) {
  return (std::filesystem::path(testing::TempDir()) /
          ("png_image_test_" + std::to_string(process_id()) + "_" + name))
      .string();
}

struct Header {
  int bit_depth;
  int colour_type;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
};

// Bit depth and colour type from the file's IHDR chunk, which always comes first.
Header header_of(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes(26);
  file.read(bytes.data(), 26);
  if (!file) return {-1, -1};
  return {static_cast<uint8_t>(bytes[24]), static_cast<uint8_t>(bytes[25])};
}

// Writes samples in one of libpng's formats, with libpng itself: files of kinds that
// write_png never makes.
bool write_samples(const std::string& path, uint32_t format, int width, int height,
                   const std::vector<uint8_t>& samples, const std::vector<uint8_t>& colour_map) {
  libpng_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  if (format & PNG_FORMAT_FLAG_COLORMAP) {
    image.colormap_entries =
        static_cast<png_uint_32>(colour_map.size() / PNG_IMAGE_SAMPLE_CHANNELS(format));
  }
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, samples.data(), 0,
                                               colour_map.empty() ? nullptr : colour_map.data());
  png_image_free(&image);
  return written;
}

TEST(PngImageTest, WrittenPicturesReadBackPixelForPixel) {
  struct Case {
    const char* name;
    png_image::Picture picture;
    Header header;
  };
  // Many colours: every pixel a different one.
  png_image::Picture many{40, 10, {}};
  for (uint32_t i = 0; i < 400; ++i) many.pixels.push_back(0xFF000000u | (i * 0x9E3779u & 0xFFFFFF));
  png_image::Picture half_clear = many;
  half_clear.pixels[7] = 0x80123456u;
  half_clear.pixels[8] = 0x00000000u;
  const Case cases[] = {
      {"16 colours in a palette", {4, 4, {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                          0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                                          0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                          0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF}},
       {4, 3}},
      {"more than 256 colours", many, {8, 2}},
      {"translucent pixels among many colours", half_clear, {8, 6}},
      {"translucent pixels in a palette", {3, 1, {0xFF102030, 0x7F102030, 0x00FFFFFF}}, {2, 3}},
  };
  for (const Case& c : cases) {
    const std::string path = temp_path("written.png");
    ASSERT_TRUE(png_image::write_png(path, c.picture)) << c.name;
    const Header header = header_of(path);
    EXPECT_EQ(header.bit_depth, c.header.bit_depth) << c.name;
    EXPECT_EQ(header.colour_type, c.header.colour_type) << c.name;
    png_image::Picture back;
    std::string error;
    ASSERT_TRUE(png_image::read_png(path, &back, &error)) << c.name << ": " << error;
    EXPECT_EQ(back.width, c.picture.width) << c.name;
    EXPECT_EQ(back.height, c.picture.height) << c.name;
    EXPECT_EQ(back.pixels, c.picture.pixels) << c.name;
    std::filesystem::remove(path);
  }
}

TEST(PngImageTest, ReadsGreyPaletteAndAlphaFilesOfOtherPrograms) {
  struct Case {
    const char* name;
    uint32_t format;
    std::vector<uint8_t> samples;     // 3 by 1 pixels
    std::vector<uint8_t> colour_map;  // palette files only
    Header header;
    std::vector<uint32_t> pixels;
  };
  const Case cases[] = {
      {"grey", PNG_FORMAT_GRAY, {0, 0x7F, 0xFF}, {}, {8, 0}, {0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF}},
      {"grey and alpha", PNG_FORMAT_GA, {0x40, 0xFF, 0x40, 0x80, 0xC0, 0}, {}, {8, 4},
       {0xFF404040, 0x80404040, 0x00C0C0C0}},
      {"RGBA", PNG_FORMAT_RGBA, {1, 2, 3, 0xFF, 4, 5, 6, 0x80, 7, 8, 9, 0}, {}, {8, 6},
       {0xFF010203, 0x80040506, 0x00070809}},
      {"two-colour palette, 1 bit a pixel", PNG_FORMAT_RGB_COLORMAP, {1, 0, 1},
       {0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC}, {1, 3}, {0xFFAABBCC, 0xFF112233, 0xFFAABBCC}},
      {"palette with transparent entries", PNG_FORMAT_RGBA_COLORMAP, {0, 1, 2},
       {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x80, 0x70, 0x80, 0x90, 0}, {2, 3},
       {0xFF102030, 0x80405060, 0x00708090}},
  };
  for (const Case& c : cases) {
    const std::string path = temp_path("other.png");
    ASSERT_TRUE(write_samples(path, c.format, 3, 1, c.samples, c.colour_map)) << c.name;
    const Header header = header_of(path);
    EXPECT_EQ(header.bit_depth, c.header.bit_depth) << c.name;
    EXPECT_EQ(header.colour_type, c.header.colour_type) << c.name;
    png_image::Picture picture;
    std::string error;
    ASSERT_TRUE(png_image::read_png(path, &picture, &error)) << c.name << ": " << error;
    EXPECT_EQ(picture.width, 3) << c.name;
    EXPECT_EQ(picture.height, 1) << c.name;
    EXPECT_EQ(picture.pixels, c.pixels) << c.name;
    std::filesystem::remove(path);
  }
}

TEST(PngImageTest, MissingDamagedAndForeignFilesAreRefusedWithAReason) {
  png_image::Picture good{2, 2, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}};
  const std::string whole = temp_path("whole.png");
  ASSERT_TRUE(png_image::write_png(whole, good));
  const std::string bytes = [&] {
    std::ifstream in(whole, std::ios::binary);  // closed before the file is removed
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();

  struct Case {
    const char* name;
    std::string contents;  // empty: no file at all
  };
  const Case cases[] = {
      {"missing", ""},
      {"not a PNG", "GIF89a and so on"},
      {"cut short", bytes.substr(0, bytes.size() / 2)},
  };
  for (const Case& c : cases) {
    const std::string path = temp_path("bad.png");
    if (!c.contents.empty()) std::ofstream(path, std::ios::binary) << c.contents;
    png_image::Picture picture;
    std::string error;
    EXPECT_FALSE(png_image::read_png(path, &picture, &error)) << c.name;
    EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
    std::filesystem::remove(path);
  }
  std::filesystem::remove(whole);
  // A picture whose pixels do not match its size is not written.
  EXPECT_FALSE(png_image::write_png(temp_path("wrong.png"), {3, 3, {0xFF000000}}));
}

}  // namespace
