// Palette conversion: the byte-shuffle paths must give what a plain table lookup gives,
// at every length (whole blocks, tails) and with indices above the 16 a shuffle covers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/display/frame_convert.h"

namespace {

TEST(PaletteConversion, EqualsATableLookupAtEveryLength) {
  std::mt19937 random(12);
  uint32_t palette[256];
  for (uint32_t& entry : palette) entry = random();
  struct Case {
    const char* name;
    uint32_t index_limit;  // indices drawn below this
    int high_index_every;  // 0: none; else one index of 16 or more every so many pixels
  };
  const Case cases[] = {
      {"16 colours", 16, 0},
      {"2 colours", 2, 0},
      {"16 colours with a stray high index", 16, 45},
      {"256 colours", 256, 0},
  };
  for (const Case& c : cases) {
    for (std::size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 640, 307200}) {
      std::vector<uint8_t> pixels(n);
      for (std::size_t i = 0; i < n; ++i) {
        pixels[i] = static_cast<uint8_t>(random() % c.index_limit);
        if (c.high_index_every != 0 && i % c.high_index_every == 7) pixels[i] = 16 + i % 240;
      }
      std::vector<uint32_t> frame(n + 1, 0xDEADBEEF), expected(n + 1, 0xDEADBEEF);
      for (std::size_t i = 0; i < n; ++i) expected[i] = palette[pixels[i]];
      convert_palette_pixels(frame.data(), pixels.data(), n, palette);
      ASSERT_EQ(frame, expected) << c.name << ", " << n << " pixels";
    }
  }
}

}  // namespace
