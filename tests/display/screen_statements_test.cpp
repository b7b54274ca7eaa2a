#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/display_lock.h"
#include "runtime/display/image_functions.h"
#include "runtime/display/images.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/low_memory.h"
#include "runtime/frame/runtime.h"
#include "tests/support/console_fixture.h"

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { start_console_runtime(); }
  void game_screen() {
    screen(12, 0, 0, 0, 1);
    ASSERT_EQ(pending_error.load(), 0u);
  }
  void print(const char* text) {
    print_bytes(reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(std::strlen(text)), 1);
  }
};

TEST_F(ScreenTest, StartUpMakesEightTextPagesInLowMemory) {
  ASSERT_EQ(page_count, 8);
  for (int p = 0; p < 8; ++p) {
    const RtImage* page = image_at(page_table[p]);
    EXPECT_EQ(page_table[p], 2 + p);
    EXPECT_EQ(page->data, LowMemory + kTextPageMemory + p * 4096) << p;
    EXPECT_EQ(page->width, 80);
    EXPECT_EQ(page->height, 25);
    EXPECT_EQ(page->font, 16);
    EXPECT_TRUE(page->image_flags & kImageIsPage);
  }
  EXPECT_EQ(dest_image, 2);
  EXPECT_EQ(source_image, 2);
  EXPECT_EQ(display_image.load(), 2);
  EXPECT_EQ(LowMemory[kTextPageMemory + 65534], 0x20);
  EXPECT_EQ(LowMemory[kTextPageMemory + 65535], 0x07);
  EXPECT_EQ(locate_50_allowed, 1);
}

TEST_F(ScreenTest, Screen12ReplacesTheTextPagesWithOnePixelPage) {
  game_screen();
  const RtImage* page = dest();
  EXPECT_EQ(page_count, 1);
  EXPECT_EQ(page->mode, 12);
  EXPECT_EQ(page->width, 640);
  EXPECT_EQ(page->height, 480);
  EXPECT_EQ(page->colour_mask, 15u);
  EXPECT_EQ(page->font, 16);
  EXPECT_EQ(page->view_bottom, 29);
  EXPECT_EQ(display_image.load(), dest_image);
  EXPECT_EQ(locate_50_allowed, 0);
  EXPECT_EQ(frame_valid.load(), 0);
  // The text pages' records went onto the free stack and are reused.
  EXPECT_FALSE(image_is_live(3));
}

TEST_F(ScreenTest, RepeatingTheModeChangesNothing) {
  game_screen();
  print("kept");
  color(2, 0, 0, 3);
  const int32_t page = dest_image;
  frame_valid.store(1);
  screen(12, 0, 0, 0, 1);
  EXPECT_EQ(dest_image, page);
  EXPECT_EQ(frame_valid.load(), 1);
  EXPECT_EQ(dest()->fg, 2u);
  EXPECT_EQ(dest()->cursor_row, 2);
  EXPECT_NE(dest()->data[0 + 640 * 5 + 1], 0);  // a pixel of the "k" is still there
}

TEST_F(ScreenTest, ModesThatDoNotExistAreRefusedWithoutChange) {
  for (int mode : {3, 4, 5, 6, 14, 255}) {
    pending_error.store(0);
    screen(mode, 0, 0, 0, 1);
    EXPECT_EQ(pending_error.load(), 5u) << mode;
    EXPECT_EQ(dest_image, 2) << mode;
    EXPECT_EQ(page_count, 8) << mode;
  }
  pending_error.store(0);
  screen(-1, 0, 0, 0, 1);
  EXPECT_EQ(pending_error.load(), 258u);
  pending_error.store(0);
  screen(0, 0, -1, 0, 5);
  EXPECT_EQ(pending_error.load(), 5u);
}

TEST_F(ScreenTest, TextSizeCarriesIntoTheNextScreen) {
  game_screen();
  screen(0, 0, 0, 0, 1);
  EXPECT_EQ(dest()->width, 80);
  EXPECT_EQ(dest()->height, 25);
  EXPECT_EQ(dest()->font, 16);
  // A mode 12 screen that showed 80 by 60 text passes the 8-pixel font on.
  screen(12, 0, 0, 0, 1);
  image_set_font(8, dest_image);
  screen(11, 0, 0, 0, 1);
  EXPECT_EQ(dest()->font, 8);
  EXPECT_EQ(pending_error.load(), 0u);
}

TEST_F(ScreenTest, PageSwitchResetsColoursAndWindow) {
  game_screen();
  color(2, 0, 0, 3);
  screen(0, 0, 1, 1, 12);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(dest_image, page_table[1]);
  EXPECT_EQ(display_image.load(), page_table[1]);
  EXPECT_EQ(dest()->fg, 15u);
  EXPECT_EQ(dest()->view_top, 1);
  // Visual page only: the destination still gets the reset.
  color(3, 0, 0, 3);
  screen(0, 0, 0, 0, 8);
  EXPECT_EQ(display_image.load(), page_table[0]);
  EXPECT_EQ(dest()->fg, 15u);
}

struct PcopyCase {
  const char* name;
  int from, to;
  unsigned error;
};

TEST_F(ScreenTest, PcopyBetweenTheGamesPages) {
  game_screen();
  print("THE RAVOK");
  std::vector<uint8_t> page0(dest()->data, dest()->data + 307200);
  pcopy(0, 1);
  ASSERT_EQ(pending_error.load(), 0u);
  ASSERT_EQ(page_count, 2);
  const RtImage* page1 = image_at(page_table[1]);
  EXPECT_EQ(page1->palette, dest()->palette);
  EXPECT_EQ(std::memcmp(page1->data, page0.data(), 307200), 0);
  // Restoring erases what was drawn after the copy.
  print("typed after the copy");
  pcopy(1, 0);
  EXPECT_EQ(std::memcmp(dest()->data, page0.data(), 307200), 0);
  pcopy(0, 0);
  EXPECT_EQ(pending_error.load(), 0u);
}

TEST_F(ScreenTest, PcopyRefusals) {
  game_screen();
  const int32_t small = -image_create(320, 200, 12);
  const int32_t wide = -image_create(640, 480, 13);
  const int32_t two_colour = -image_create(640, 480, 11);
  const PcopyCase cases[] = {
      {"16 to 256 colours", 0, wide, 0},  {"256 to 16 colours", wide, 0, 5},
      {"16 to 2 colours", 0, two_colour, 5}, {"other size", 0, small, 5},
      {"dead handle", -4000, 0, 5},        {"handle -1", -1, 0, 5},
  };
  for (const PcopyCase& c : cases) {
    pending_error.store(0);
    pcopy(c.from, c.to);
    EXPECT_EQ(pending_error.load(), c.error) << c.name;
  }
}

TEST_F(ScreenTest, Width80By50AndBack) {
  width(0, 80, 50, 3);
  ASSERT_EQ(pending_error.load(), 0u);
  for (int p = 0; p < 8; ++p) {
    const RtImage* page = image_at(page_table[p]);
    EXPECT_EQ(page->height, 50);
    EXPECT_EQ(page->font, 8);
    EXPECT_EQ(page->data, LowMemory + kTextPageMemory + p * 8000) << p;
  }
  EXPECT_EQ(locate_50_allowed, 0);
  width(0, 80, 25, 3);
  for (int p = 0; p < 8; ++p) {
    const RtImage* page = image_at(page_table[p]);
    EXPECT_EQ(page->height, 25);
    EXPECT_EQ(page->font, 16);
    EXPECT_EQ(page->data, LowMemory + kTextPageMemory + p * 4096) << p;
  }
  EXPECT_EQ(width_request[0], -1);
}

TEST_F(ScreenTest, WidthOnThePixelScreen) {
  game_screen();
  width(0, 80, 60, 3);  // 480 = 60 * 8: the 8-pixel font on the same page
  EXPECT_EQ(dest()->mode, 12);
  EXPECT_EQ(dest()->font, 8);
  EXPECT_EQ(dest()->view_bottom, 59);
  width(0, 40, 0, 1);  // 640 is not 40 * 8: a 40 by 25 text screen
  EXPECT_EQ(dest()->mode, 0);
  EXPECT_EQ(dest()->width, 40);
  EXPECT_EQ(dest()->height, 25);
  EXPECT_EQ(dest()->font, 17);
  EXPECT_EQ(pending_error.load(), 0u);
  struct Bad {
    int which, cols, rows, passed;
  };
  for (Bad b : {Bad{0, 0, 0, 0}, Bad{1, 80, 0, 1}, Bad{0, 0, 25, 3}, Bad{2, 0, 0, 1},
                Bad{2, 80, 25, 3}, Bad{0, 300, 0, 1}}) {
    pending_error.store(0);
    width(b.which, b.cols, b.rows, b.passed);
    EXPECT_EQ(pending_error.load(), 5u) << b.which << " " << b.cols << " " << b.rows;
  }
}

TEST_F(ScreenTest, WidthOfA32BitImageResizesIt) {
  const int32_t handle = new_image(100, 50, 32, 1);
  set_dest(handle);
  dest()->fg = 0xFF112233;
  width(0, 20, 0, 1);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(dest()->width, 160);
  EXPECT_EQ(dest()->height, 50);
  EXPECT_EQ(dest()->fg, 0xFF112233u);
  EXPECT_EQ(dest()->font, 16);
  width(0, 0, 0, 2);
  EXPECT_EQ(pending_error.load(), 5u);
}

}  // namespace

namespace {

class ScreenEdgeTest : public ScreenTest {};

// Column and row counts whose pixel size overflows 32 bits must not wrap around to a
// size that happens to fit the page.
TEST_F(ScreenEdgeTest, WidthWithHugeValuesOnThePixelScreen) {
  game_screen();
  struct Case {
    int32_t cols, rows, passed;
  };
  // (2^29 + 80) * 8 and (2^29 + 60) * 8 are 640 and 480 modulo 2^32.
  for (Case c : {Case{536870992, 0, 1},
                 Case{0, 536870972, 2}, Case{536870992, 536870972, 3}}) {
    pending_error.store(0);
    width(0, c.cols, c.rows, c.passed);
    EXPECT_EQ(pending_error.load(), 5u) << c.cols << "," << c.rows;
    EXPECT_EQ(dest()->mode, 12);
    EXPECT_EQ(dest()->font, 16);
  }
}

// WIDTH frees pages 1 and up; a destination on one of them moves to page 0 first, and
// the new size or font is given to page 0.
TEST_F(ScreenEdgeTest, WidthWithTheDestinationOnPageOne) {
  game_screen();
  screen(0, 0, 1, 1, 12);
  ASSERT_EQ(pending_error.load(), 0u);
  const int32_t page1 = page_table[1];
  width(0, 0, 60, 2);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(dest_image, page_table[0]);
  EXPECT_EQ(display_image.load(), page_table[0]);
  EXPECT_EQ(page_table[1], 0);
  EXPECT_FALSE(image_is_live(page1));
  EXPECT_EQ(dest()->font, 8);
  EXPECT_EQ(dest()->view_bottom, 59);

  // The same on a screen made of a 32-bit image: page 0 takes the new size.
  const int32_t handle = new_image(100, 50, 32, 1);
  screen(handle, 0, 0, 0, 1);
  screen(0, 0, 1, 1, 12);
  ASSERT_EQ(pending_error.load(), 0u);
  const int32_t page1_32 = page_table[1];
  width(0, 20, 0, 1);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(dest_image, -handle);
  EXPECT_EQ(dest()->width, 160);
  EXPECT_FALSE(image_is_live(page1_32));
}

// A page of the current screen cannot become page 0 of a new screen made of it: the
// old screen's pages are freed when the new one is made.
TEST_F(ScreenEdgeTest, ScreenWithTheHandleOfAnotherPageIsRefused) {
  game_screen();
  ASSERT_TRUE(page_ensure(1));
  const int32_t first = page_table[0];
  screen(-page_table[1], 0, 0, 0, 1);
  EXPECT_EQ(pending_error.load(), 5u);
  EXPECT_EQ(page_table[0], first);
  EXPECT_EQ(page_count, 2);
  EXPECT_TRUE(image_is_live(page_table[1]));
  pending_error.store(0);
  screen(-first, 0, 0, 0, 1);  // page 0 itself: nothing changes
  EXPECT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(page_count, 2);
}

// Statements that free or rebuild pages the frame builder may be reading ask for the
// display lock; page switches and copies do not need it. The cases run in order, each
// on the screen the one before left.
TEST_F(ScreenEdgeTest, DisplayLockAroundRebuilds) {
  struct Case {
    const char* name;
    void (*call)();
    bool locks;
  };
  const Case cases[] = {
      {"WIDTH 80, 50 on the text screen", [] { width(0, 80, 50, 3); }, true},
      {"SCREEN 12 from text", [] { screen(12, 0, 0, 0, 1); }, true},
      {"SCREEN 12 repeated", [] { screen(12, 0, 0, 0, 1); }, false},
      {"WIDTH , 60 on mode 12", [] { width(0, 0, 60, 2); }, true},
      {"PCOPY 0, 1", [] { pcopy(0, 1); }, false},
      {"SCREEN , , 1, 1", [] { screen(0, 0, 1, 1, 12); }, false},
      {"SCREEN of a 32-bit image", [] { screen(new_image(64, 64, 32, 1), 0, 0, 0, 1); }, true},
      {"WIDTH 20 on the 32-bit screen", [] { width(0, 20, 0, 1); }, true},
  };
  threads_started.store(1);
  frame_builder_running.store(1);
  for (const Case& c : cases) {
    std::atomic<bool> stop{false}, asked{false};
    std::thread builder([&] {
      while (!stop.load()) {
        if (display_lock.load() == 1) asked.store(true);
        display_lock_answer();
        std::this_thread::yield();
      }
    });
    c.call();
    stop.store(true);
    builder.join();
    EXPECT_EQ(pending_error.load(), 0u) << c.name;
    EXPECT_EQ(asked.load(), c.locks) << c.name;
    EXPECT_EQ(display_lock.load(), 0) << c.name;
  }
}

}  // namespace

namespace {

// A new active page takes the graphics state of the page that was active before.
TEST_F(ScreenEdgeTest, ActivePageSwitchCarriesTheGraphicsState) {
  game_screen();
  dest()->gfx_x = 100;
  dest()->draw_scale = 3;
  screen(0, 0, 1, 1, 12);
  ASSERT_EQ(pending_error.load(), 0u);
  EXPECT_EQ(last_active_page, 1);
  EXPECT_EQ(dest()->gfx_x, 100.0f);
  EXPECT_EQ(dest()->draw_scale, 3.0);
  dest()->gfx_x = 50;
  screen(0, 0, 0, 1, 12);  // write to page 0, keep showing page 1
  EXPECT_EQ(dest_image, page_table[0]);
  EXPECT_EQ(display_image.load(), page_table[1]);
  EXPECT_EQ(last_active_page, 0);
  EXPECT_EQ(dest()->gfx_x, 50.0f);
}

}  // namespace
