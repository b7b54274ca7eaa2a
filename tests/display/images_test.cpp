/*
 * Exercises the image records behind screens and off-screen images: page palettes, width queries,
 * creating, copying and freeing images, and default palettes. It also covers font and palette
 * refusals, alpha blending on 32-bit images, growth of the record table, and the sizes, handles
 * and page numbers that are refused. Handles given to the program are negated record indices, so
 * new_image returns a value below -1 and image_at takes its negation. Failing calls leave a code
 * such as 5 or 258 in pending_error, and the tests clear it before each check.
 */
#include <gtest/gtest.h>

#include "runtime/display/blend.h"
#include "runtime/display/image_functions.h"
#include "runtime/display/images.h"
#include "runtime/display/palettes.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/errors.h"
#include "tests/support/console_fixture.h"

namespace {

class ImagesTest : public ::testing::Test {
 protected:
  void SetUp() override { start_console_runtime(); }
};

TEST_F(ImagesTest, PagesOfAScreenShareOnePalette) {
  screen(12, 0, 0, 0, 1);
  // Page 1 takes the screen's size, but by the flag checked below it gets no palette of its own.
  ASSERT_TRUE(page_ensure(1));
  const RtImage* page1 = image_at(page_table[1]);
  EXPECT_EQ(page1->width, 640);
  EXPECT_EQ(page1->height, 480);
  EXPECT_EQ(page1->image_flags & kImageOwnsPalette, 0u);
  set_palette_colour(3, 0x123456, 1, 1);
  EXPECT_EQ(dest()->palette[3], 0x123456u);
  // 640 * 480 = 307200 one-byte pixels, all of them expected to be zero on the new page.
  for (int i = 0; i < 307200; ++i) ASSERT_EQ(page1->data[i], 0);
}

TEST_F(ImagesTest, ImageWidthAndHandles) {
  // Before any SCREEN call, the start-up screen reports a width of 80.
  EXPECT_EQ(image_width(0, 0), 80);
  screen(12, 0, 0, 0, 1);
  EXPECT_EQ(image_width(0, 0), 640);
  EXPECT_EQ(image_width(0, 1), 640);  // 0 names page 0
  // The handle of the destination is the negation of its record index.
  EXPECT_EQ(dest_handle(), -dest_image);
  // -1 and -9999 name no live image, so the width is 0 and the error is 258.
  EXPECT_EQ(image_width(-1, 1), 0);
  EXPECT_EQ(pending_error.load(), 258u);
  pending_error.store(0);
  EXPECT_EQ(image_width(-9999, 1), 0);
  EXPECT_EQ(pending_error.load(), 258u);
}

TEST_F(ImagesTest, NewImageWithoutModeCopiesTheDestination) {
  screen(12, 0, 0, 0, 1);
  dest()->fg = 7;
  dest()->bg = 1;
  dest()->palette[2] = 0xABCDEF;
  // With mode 0 and the mode not passed, the image takes its mode, font, colours and palette
  // values from the destination.
  const int32_t handle = new_image(100, 40, 0, 0);
  ASSERT_LT(handle, -1);
  const RtImage* im = image_at(-handle);
  EXPECT_EQ(im->mode, 12);
  EXPECT_EQ(im->width, 100);
  EXPECT_EQ(im->font, 16);
  EXPECT_EQ(im->fg, 7u);
  EXPECT_EQ(im->bg, 1u);
  EXPECT_EQ(im->palette[2], 0xABCDEFu);
  // The palette values are copied into separate storage and are not shared with the destination.
  EXPECT_NE(im->palette, dest()->palette);
  struct Bad {
    int w, h, mode, passed;
  };
  // A zero or negative size, or mode 3 or 14, is refused with error 5 and handle 0.
  for (Bad b : {Bad{0, 10, 12, 1}, Bad{10, -1, 12, 1}, Bad{10, 10, 3, 1}, Bad{10, 10, 14, 1}}) {
    pending_error.store(0);
    EXPECT_EQ(new_image(b.w, b.h, b.mode, b.passed), 0);
    EXPECT_EQ(pending_error.load(), 5u);
  }
}

TEST_F(ImagesTest, FreeImageOfTheDestinationFallsBackToTheDisplay) {
  const int32_t handle = new_image(10, 10, 13, 1);
  set_dest(handle);
  set_source(handle);
  free_image(handle, 1);
  // Freeing the image that served as both destination and source resets both to the displayed
  // image.
  EXPECT_EQ(dest_image, display_image.load());
  EXPECT_EQ(source_image, display_image.load());
  EXPECT_FALSE(image_is_live(-handle));
  // The released record is handed out again first.
  EXPECT_EQ(new_image(5, 5, 13, 1), handle);
  struct Bad {
    int32_t handle, passed;
    unsigned error;
  };
  for (Bad b : {Bad{0, 1, 5}, Bad{-1, 1, 258}, Bad{-5000, 1, 258}, Bad{0, 0, 5}}) {
    pending_error.store(0);
    free_image(b.handle, b.passed);  // handle 0 or no handle: the screen page, refused
    EXPECT_EQ(pending_error.load(), b.error) << b.handle;
  }
}

TEST_F(ImagesTest, DefaultPalettes) {
  EXPECT_EQ(base_palette_256[6], 0xFFAA5500u);
  EXPECT_EQ(base_palette_256[7], 0xFFAAAAAAu);
  EXPECT_EQ(base_palette_256[15], 0xFFFFFFFFu);
  EXPECT_EQ(base_palette_256[17], 0xFF141414u);  // grey step 5: 5 * 255 / 63 = 20.2
  EXPECT_EQ(base_palette_256[40], 0xFFFF0000u);
  EXPECT_EQ(ega_palette_64[20], 0xFFAA5500u);
  EXPECT_EQ(ega_palette_64[6], 0xFFAAAA00u);
  const int32_t mode9 = image_create(8, 8, 9);
  EXPECT_EQ(image_at(mode9)->palette[6], 0xFFAA5500u);
  EXPECT_EQ(image_at(mode9)->palette[8], ega_palette_64[56]);
  const int32_t mode10 = image_create(8, 8, 10);
  EXPECT_EQ(image_at(mode10)->palette[5], 4u);
  EXPECT_EQ(mono_pseudo_colours[4], 0x808080u);
  EXPECT_EQ(mono_pseudo_colours[1], 0x000000u);
  EXPECT_EQ(mono_pseudo_colours[9 + 1], 0x808080u);
  const int32_t mode1 = image_create(8, 8, 1);
  EXPECT_EQ(image_at(mode1)->palette[1], base_palette_256[3]);
}

TEST_F(ImagesTest, FontAndPaletteRefusals) {
  // 12 is not a built-in font handle, so the error is 258.
  set_font(12, 0, 0);
  EXPECT_EQ(pending_error.load(), 258u);
  pending_error.store(0);
  // Palette indices stop at 255.
  set_palette_colour(256, 0, 0, 0);
  EXPECT_EQ(pending_error.load(), 5u);
  pending_error.store(0);
  blend_on(0, 0);
  EXPECT_EQ(pending_error.load(), 5u);
  pending_error.store(0);
  // On a text screen the font changes on every page; cursors stay where they are.
  dest()->cursor_row = 5;
  set_font(8, 0, 0);
  EXPECT_EQ(pending_error.load(), 0u);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(image_at(page_table[p])->font, 8);
  EXPECT_EQ(dest()->cursor_row, 5);
}

TEST_F(ImagesTest, PixelStoreBlendsOn32BitImages) {
  const int32_t handle = new_image(4, 1, 32, 1);
  set_dest(handle);
  auto* pixels = reinterpret_cast<uint32_t*>(dest()->data);
  pixels[0] = pixels[1] = pixels[2] = pixels[3] = 0xFF0000FF;
  pixel_store(0, 0, 0x00FFFFFF);  // alpha 0: nothing
  pixel_store(1, 0, 0x80FF0000);  // half: the average
  pixel_store(2, 0, 0x40FF0000);
  blend_off(0, 0);
  pixel_store(3, 0, 0x40FF0000);
  // At alpha 0x80 the blend gives 0xFF7F007F, putting red and blue near halfway. At 0x40, red
  // becomes 0x40, blue keeps 0xBF and the alpha comes from alpha_table. After blend_off, the value
  // is stored exactly as given.
  EXPECT_EQ(pixels[0], 0xFF0000FFu);
  EXPECT_EQ(pixels[1], 0xFF7F007Fu);
  EXPECT_EQ(pixels[2], (uint32_t{alpha_table[0x40 << 8 | 0xFF]} << 24) | 0x4000BFu);
  EXPECT_EQ(pixels[3], 0x40FF0000u);
}

TEST(ImageTable, GrowsInChunksWithoutMovingRecords) {
  image_table_init();
  const RtImage* first = image_at(2);
  int32_t last = 0;
  // After image_table_init, kImageChunk + 10 new slots end at index kImageChunk + 11, so the first
  // slot handed out is 2, and the capacity grows to two chunks.
  for (int i = 0; i < kImageChunk + 10; ++i) last = image_slot_new();
  EXPECT_EQ(last, kImageChunk + 11);
  EXPECT_EQ(image_capacity, 2 * kImageChunk);
  // The record at index 2 keeps its address while the table grows.
  EXPECT_EQ(image_at(2), first);
  EXPECT_TRUE(image_is_live(last));
}

}  // namespace

namespace {

class ImageLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { start_console_runtime(); }
};

// Sizes a record cannot hold (16-bit pixels; text cursors are 16-bit signed) are refused
// instead of being cut down to a size that no longer matches the memory.
TEST_F(ImageLimitsTest, NewImageSizesTheRecordCannotHold) {
  struct Case {
    int32_t w, h, mode;
    unsigned error;
  };
  // Mode 13 refuses 65536 on either side and accepts 65535, while mode 0 refuses 32768 and accepts
  // 32767.
  const Case cases[] = {{65536, 1, 13, 5}, {1, 65536, 13, 5}, {65535, 1, 13, 0},
                        {32768, 1, 0, 5},  {1, 32768, 0, 5},  {32767, 1, 0, 0}};
  for (const Case& c : cases) {
    pending_error.store(0);
    const int32_t handle = new_image(c.w, c.h, c.mode, 1);
    EXPECT_EQ(pending_error.load(), c.error) << c.w << "x" << c.h << " mode " << c.mode;
    if (c.error == 0) {
      ASSERT_LT(handle, -1);
      EXPECT_EQ(image_at(-handle)->width, c.w);
      EXPECT_EQ(image_at(-handle)->height, c.h);
    } else {
      EXPECT_EQ(handle, 0);
    }
  }
}

// The most negative number has no positive counterpart: it is no handle.
TEST_F(ImageLimitsTest, MostNegativeHandleIsInvalid) {
  constexpr int32_t kMin = INT32_MIN;
  struct Case {
    const char* name;
    void (*call)();
    unsigned error;
  };
  const Case cases[] = {
      {"set_dest", [] { set_dest(kMin); }, 258},
      {"free_image", [] { free_image(kMin, 1); }, 258},
      {"image_width", [] { image_width(kMin, 1); }, 258},
      {"screen", [] { screen(kMin, 0, 0, 0, 1); }, 258},
      {"pcopy from", [] { pcopy(kMin, 0); }, 5},
      {"pcopy to", [] { pcopy(0, kMin); }, 5},
  };
  for (const Case& c : cases) {
    pending_error.store(0);
    c.call();
    EXPECT_EQ(pending_error.load(), c.error) << c.name;
    // A refused call leaves the destination at page 0.
    EXPECT_EQ(dest_image, page_table[0]) << c.name;
  }
}

// A page number far beyond any screen is refused before the page table grows.
TEST_F(ImageLimitsTest, HugePageNumbersAreRefused) {
  // After SCREEN 12 there is one page, and every refused call must leave page_count at one.
  screen(12, 0, 0, 0, 1);
  struct Case {
    const char* name;
    void (*call)();
  };
  const Case cases[] = {
      {"pcopy", [] { pcopy(0, INT32_MAX); }},
      {"screen active page", [] { screen(0, 0, INT32_MAX, 0, 4); }},
      {"screen visual page", [] { screen(0, 0, 0, INT32_MAX, 12); }},
      {"set_dest", [] { set_dest(INT32_MAX); }},
      {"screen 12 with an active page", [] { screen(12, 0, INT32_MAX, 0, 5); }},
      {"screen 0 with a visual page", [] { screen(0, 0, 0, 70000, 9); }},
  };
  for (const Case& c : cases) {
    pending_error.store(0);
    c.call();
    EXPECT_EQ(pending_error.load(), 5u) << c.name;
    EXPECT_EQ(page_count, 1) << c.name;
    EXPECT_EQ(dest_image, page_table[0]) << c.name;
  }
}

}  // namespace
