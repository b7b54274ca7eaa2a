// PNG files of golden pictures and screenshots, through libpng. The reader takes any
// ordinary PNG: grey, RGB or palette, with or without alpha, not only what the writer
// writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_image {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row-major, no gap; 0xFF alpha when opaque
};

// Writes a palette PNG when the picture has at most 256 colours, RGB otherwise; alpha is
// written only when some pixel is not opaque. false when the file cannot be written.
bool write_png(const std::string& path, const Picture& picture);
// false (with the reason in *error) when the file is missing or is not a readable PNG.
bool read_png(const std::string& path, Picture* picture, std::string* error);

}  // namespace png_image
