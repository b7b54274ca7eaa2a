/*
 * Checks the built-in glyph sets: a few known rows of the 8-row and 16-row tables, then the
 * working copies that glyph_sets_init builds after font_metrics_init. Those copies hold one byte
 * per pixel, and a 14-row font is cut from the 16-row glyphs. The last test checks the width,
 * height and flags of the built-in font handles and which handle numbers are valid.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/display/fonts.h"
#include "runtime/display/glyphs.h"

namespace {

struct TellingRows {
  int code;
  std::vector<uint8_t> rows8;
  std::vector<uint8_t> rows16;
};

// Each entry gives a character code and its expected rows, one byte per row with the leftmost
// pixel in the top bit.
const TellingRows kTelling[] = {
    {48, {0x7C, 0xC6, 0xCE, 0xDE, 0xF6, 0xE6, 0x7C, 0x00},
     {0x00, 0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xD6, 0xD6, 0xC6, 0xC6, 0x6C, 0x38, 0x00, 0x00, 0x00, 0x00}},
    {65, {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00},
     {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},
    {97, {0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x76, 0x00},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0xCC, 0xCC, 0x76, 0x00, 0x00, 0x00, 0x00}},
    {196, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

// Packs 8 glyph pixels (one byte each) back into a row byte, leftmost in the top bit.
uint8_t pack(const uint8_t* pixels) {
  uint8_t row = 0;
  // Any nonzero pixel sets its bit: pixels on at x = 0 and x = 2 give 0x80 | 0x20 = 0xA0.
  for (int x = 0; x < 8; ++x) row |= pixels[x] ? 0x80 >> x : 0;
  return row;
}

TEST(Glyphs, TellingRowsOfBothSets) {
  for (const TellingRows& t : kTelling) {
    for (int r = 0; r < 8; ++r) EXPECT_EQ(glyphs_8x8[t.code][r], t.rows8[r]) << t.code << " row " << r;
    for (int r = 0; r < 16; ++r) EXPECT_EQ(glyphs_8x16[t.code][r], t.rows16[r]) << t.code << " row " << r;
  }
}

TEST(Glyphs, WorkingCopiesHoldOneBytePerPixel) {
  font_metrics_init();
  glyph_sets_init();
  for (const TellingRows& t : kTelling) {
    for (int r = 0; r < 8; ++r) EXPECT_EQ(pack(glyph_rows(8, t.code) + r * 8), t.rows8[r]);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(pack(glyph_rows(16, t.code) + r * 8), t.rows16[r]);
    // The 14-row font starts one row into the 16-row glyph.
    for (int r = 0; r < 14; ++r) EXPECT_EQ(pack(glyph_rows(14, t.code) + r * 8), t.rows16[r + 1]);
  }
  const uint8_t* a = glyph_rows(16, 'A');
  // 16 rows of 8 pixels are 128 bytes, and each one must be fully off (0) or fully on (255).
  for (int i = 0; i < 128; ++i) EXPECT_TRUE(a[i] == 0 || a[i] == 255);
}

TEST(Glyphs, FontMetricsOfTheBuiltInHandles) {
  font_metrics_init();
  struct Row {
    int handle, width, height;
  };
  // The odd handles 9, 15 and 17 have the heights of 8, 14 and 16 at twice the width.
  for (Row r : {Row{8, 8, 8}, Row{9, 16, 8}, Row{14, 8, 14}, Row{15, 16, 14}, Row{16, 8, 16},
                Row{17, 16, 16}}) {
    EXPECT_EQ(font_width[r.handle], r.width) << r.handle;
    EXPECT_EQ(font_height[r.handle], r.height) << r.handle;
    EXPECT_EQ(font_flags[r.handle], 16u) << r.handle;
    EXPECT_TRUE(font_is_valid(r.handle));
  }
  // Numbers next to and around the built-in handles are not valid fonts.
  for (int bad : {0, 10, 13, 18, 31, 32}) EXPECT_FALSE(font_is_valid(bad)) << bad;
}

}  // namespace
