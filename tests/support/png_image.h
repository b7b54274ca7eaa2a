// A minimal PNG writer and reader for golden images: 8-bit RGB or palette pictures in
// stored (uncompressed) deflate blocks, so no compression library is needed. The reader
// reads what the writer writes and refuses anything else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_image {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xFFRRGGBB, row-major, no gap
};

// Writes a palette PNG when the picture has at most 256 colours, RGB otherwise.
bool write_png(const std::string& path, const Picture& picture);
// false (with the reason in *error) when the file is missing or not of the writer's kind.
bool read_png(const std::string& path, Picture* picture, std::string* error);

}  // namespace png_image
