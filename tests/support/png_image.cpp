/*
 * Converts between Picture's packed 0xAARRGGBB pixels and PNG files through libpng's simplified
 * API. The writer first counts distinct colours and checks opacity, then writes either palette
 * indices or direct RGB or RGBA bytes. The reader has libpng convert any PNG to 8-bit RGBA and
 * repacks each pixel into one word.
 */
#include "tests/support/png_image.h"

#include <map>

// libpng's simplified interface names its struct png_image, like our namespace.
#define png_image libpng_image
#include <png.h>
#undef png_image

namespace png_image {
namespace {

uint8_t red(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
uint8_t green(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
uint8_t blue(uint32_t p) { return static_cast<uint8_t>(p); }
uint8_t alpha(uint32_t p) { return static_cast<uint8_t>(p >> 24); }

// Appends the colour's channels in the order of an RGB or RGBA libpng format.
void put_channels(std::vector<uint8_t>& out, uint32_t p, bool with_alpha) {
  out.insert(out.end(), {red(p), green(p), blue(p)});
  if (with_alpha) out.push_back(alpha(p));
}

}  // namespace

bool write_png(const std::string& path, const Picture& picture) {
  // Rejects empty sizes and a pixel count that does not match width times height, before anything
  // is written.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
    return false;
  }
  bool opaque = true;
  std::map<uint32_t, int> colours;
  for (uint32_t p : picture.pixels) {
    opaque = opaque && alpha(p) == 0xFF;
    // Collection stops once 257 colours are in the map, which is enough to know a palette cannot
    // hold them without storing every colour of a large picture.
    if (colours.size() <= 256) colours.emplace(p, 0);
  }
  libpng_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  std::vector<uint8_t> colour_map;
  std::vector<uint8_t> data;
  // Enough for the direct format; palette data needs only one byte per pixel.
  data.reserve(picture.pixels.size() * (opaque ? 3 : 4));
  // More than 256 here means the loop above stopped at 257.
  if (colours.size() <= 256) {
    int index = 0;
    for (auto& [colour, slot] : colours) {
      // std::map iterates in ascending colour value, so palette indices follow that order:
      // 0xFF000000 and 0xFFFFFFFF get 0 and 1.
      slot = index++;
      put_channels(colour_map, colour, !opaque);
    }
    // Every pixel's colour is in the map, because the map never passed 256 entries, so operator[]
    // only looks up.
    for (uint32_t p : picture.pixels) data.push_back(static_cast<uint8_t>(colours[p]));
    image.format |= PNG_FORMAT_FLAG_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(colours.size());
  } else {
    for (uint32_t p : picture.pixels) put_channels(data, p, !opaque);
  }
  // Row stride 0 lets libpng derive it from width and format; the colour map is passed only in
  // palette mode.
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0,
                                               colour_map.empty() ? nullptr : colour_map.data());
  png_image_free(&image);
  return written;
}

bool read_png(const std::string& path, Picture* picture, std::string* error) {
  libpng_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return false;
  }
  // Whatever the file holds (grey, palette, fewer bits), it is read as 8-bit RGBA, the
  // colour channels not scaled by alpha.
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE uses the format just set, so the buffer holds 4 bytes per pixel.
  std::vector<uint8_t> data(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, data.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  picture->pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
    const uint8_t* p = &data[i * 4];
    // Bytes arrive as R, G, B, A; for example 10, 20, 30, 255 packs to 0xFF0A141E.
    picture->pixels[i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
  return true;
}

}  // namespace png_image
