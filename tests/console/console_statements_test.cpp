/*
 * Tests of LOCATE, VIEW PRINT, CLS, COLOR, the fifty-row switch and the key label line. Each test
 * starts the console runtime afresh and calls the statements directly; the last argument is a mask
 * of the arguments given. Refusals are read from pending_error, and the page is read back as text
 * to check what was kept or cleared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/console/console_statements.h"
#include "runtime/console/key_line.h"
#include "runtime/console/text_output.h"
#include "runtime/display/image_functions.h"
#include "runtime/display/images.h"
#include "runtime/display/palettes.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/errors.h"
#include "tests/support/console_fixture.h"
#include "tests/support/text_reader.h"

namespace {

// line_break 1 ends the output with a line break; 0 leaves the cursor after the text.
void out(const std::string& text, int32_t line_break) {
  print_bytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()),
              line_break);
}

// r counts from 1: it reads the destination image as text, trims each row and takes entry r - 1.
std::string row_of(int r) { return text_reader::trimmed(text_reader::read_image(*dest()))[r - 1]; }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { start_console_runtime(); }
  // Clears the error once read, so each case sees only its own error; the output test shows that a
  // pending error makes a later PRINT do nothing.
  unsigned take_error() {
    const unsigned e = pending_error.load();
    pending_error.store(0);
    return e;
  }
};

// passed is the argument mask and error the expected code, 5 for a refusal.
struct LocateCase {
  int row, col, passed;
  unsigned error;
};

TEST_F(ConsoleTest, LocateBoundsInMode12) {
  screen(12, 0, 0, 0, 1);
  // Mode 12 has 30 rows of 80 columns, so row 31 and column 81 are refused. Row 0 is refused when
  // the row bit is set (mask 3), but {0, 40, 2} passes only the column and is accepted.
  const LocateCase cases[] = {{30, 1, 3, 0}, {31, 1, 3, 5}, {0, 1, 3, 5}, {-3, 1, 3, 5},
                              {2, 81, 3, 5}, {2, 0, 3, 5},  {29, 80, 3, 0}, {0, 40, 2, 0}};
  for (const LocateCase& c : cases) {
    locate(c.row, c.col, 0, 0, 0, c.passed);
    EXPECT_EQ(take_error(), c.error) << c.row << "," << c.col;
  }
  locate(29, 80, 0, 0, 0, 3);
  EXPECT_EQ(dest()->cursor_row, 29);
  EXPECT_EQ(dest()->cursor_col, 80);
}

TEST_F(ConsoleTest, LocateAndClsInsideAViewPrintWindow) {
  locate_50_allowed = 0;
  for (int r = 1; r <= 25; ++r) {
    locate(r, 1, 0, 0, 0, 3);
    out("r" + std::to_string(r), 0);
  }
  // The window is rows 5 to 10, and setting it puts the cursor on its top row.
  view_print(5, 10, 1);
  EXPECT_EQ(dest()->cursor_row, 5);
  // Rows 4 and 11 lie outside the window and are refused; row 25, the page's last row, is still
  // accepted.
  const LocateCase cases[] = {{4, 1, 1, 5}, {11, 1, 1, 5}, {25, 1, 1, 0}, {10, 1, 1, 0}, {5, 1, 1, 0}};
  for (const LocateCase& c : cases) {
    locate(c.row, c.col, 0, 0, 0, c.passed);
    EXPECT_EQ(take_error(), c.error) << c.row;
  }
  // CLS 0 clears the window rows 5 to 10 and leaves the rows around them.
  cls(0, 0, 0);
  EXPECT_EQ(row_of(4), "r4");
  for (int r = 5; r <= 10; ++r) EXPECT_EQ(row_of(r), "") << r;
  EXPECT_EQ(row_of(11), "r11");
  EXPECT_EQ(row_of(24), "r24");
  EXPECT_EQ(row_of(25), "");  // the last row of the page is cleared too
  EXPECT_EQ(dest()->cursor_row, 5);
}

TEST_F(ConsoleTest, FiftyRowSwitchOnTheStartUpScreen) {
  color(14, 1, 0, 3);
  out("kept text", 0);
  // Row 40 on the 25-row start-up screen switches it to 50 rows with the 8-pixel font; the colours
  // and text set beforehand show what the switch keeps.
  locate(40, 1, 0, 0, 0, 3);
  ASSERT_EQ(take_error(), 0u);
  EXPECT_EQ(dest()->height, 50);
  EXPECT_EQ(dest()->font, 8);
  EXPECT_EQ(dest()->cursor_row, 40);
  EXPECT_EQ(dest()->fg, 14u);
  EXPECT_EQ(dest()->bg, 1u);
  EXPECT_EQ(row_of(1), "kept text");
  EXPECT_EQ(locate_50_allowed, 0);
  locate(49, 1, 0, 0, 0, 1);  // the window is now rows 1 to 49
  EXPECT_EQ(take_error(), 0u);
  locate(50, 1, 0, 0, 0, 1);  // the last row
  EXPECT_EQ(take_error(), 0u);
  view_print(1, 20, 1);
  // With the window at rows 1 to 20, row 30 is refused.
  locate(30, 1, 0, 0, 0, 1);
  EXPECT_EQ(take_error(), 5u);
}

TEST_F(ConsoleTest, FiftyRowSwitchRefusesRowsAbove50) {
  // Row 51 is past even the 50-row page, so nothing switches.
  locate(51, 1, 0, 0, 0, 1);
  EXPECT_EQ(take_error(), 5u);
  EXPECT_EQ(locate_50_allowed, 0);
  EXPECT_EQ(dest()->height, 25);
}

struct ColorCase {
  int mode;
  uint32_t fg, bg, border;
  int passed;
  unsigned error;
  uint32_t fg_after, bg_after;
};

TEST_F(ConsoleTest, ColorPerMode) {
  // Mode 12 takes foregrounds up to 15 and mode 0 up to 31; mode 13 takes up to 255. In mode 0,
  // COLOR 31,9 leaves bg at 1. A refused call keeps the default colours.
  const ColorCase cases[] = {
      {12, 7, 0, 0, 3, 0, 7, 0},    {12, 2, 0, 0, 3, 0, 2, 0},     {12, 16, 0, 0, 3, 5, 15, 0},
      {12, 1, 2, 3, 7, 5, 15, 0},   {12, 0, 0, 0, 0, 0, 15, 0},    {12, 0, 16, 0, 2, 5, 15, 0},
      {0, 31, 9, 0, 3, 0, 31, 1},   {0, 1, 2, 3, 7, 0, 1, 2},      {0, 32, 0, 0, 1, 5, 7, 0},
      {0, 1, 16, 0, 2, 5, 7, 0},    {13, 255, 254, 0, 3, 0, 255, 254}, {13, 256, 0, 0, 1, 5, 15, 0},
      {11, 1, 1, 0, 3, 0, 1, 1},    {11, 2, 0, 0, 1, 5, 1, 0},     {2, 1, 0, 0, 1, 0, 1, 0},
  };
  for (const ColorCase& c : cases) {
    screen(c.mode, 0, 0, 0, 1);
    // Resets to the mode's defaults so that fg_after and bg_after are compared with them (15 in
    // mode 12, 7 in mode 0).
    reset_colours();
    color(c.fg, c.bg, c.border, c.passed);
    EXPECT_EQ(take_error(), c.error) << "mode " << c.mode << " " << c.fg << "," << c.bg;
    EXPECT_EQ(dest()->fg, c.fg_after) << "mode " << c.mode << " " << c.fg << "," << c.bg;
    EXPECT_EQ(dest()->bg, c.bg_after) << "mode " << c.mode << " " << c.fg << "," << c.bg;
  }
}

TEST_F(ConsoleTest, ColorWritesThePaletteInModes1And9) {
  screen(1, 0, 0, 0, 1);
  // In mode 1, COLOR 4,1 writes palette entries 0, 1 and 3 from the 256-entry base palette; a
  // later bg of 2 alone changes entry 1 to base colour 2.
  color(4, 1, 0, 3);
  EXPECT_EQ(dest()->palette[0], base_palette_256[4]);
  EXPECT_EQ(dest()->palette[1], base_palette_256[3]);
  EXPECT_EQ(dest()->palette[3], base_palette_256[7]);
  color(0, 2, 0, 2);
  EXPECT_EQ(dest()->palette[1], base_palette_256[2]);
  screen(9, 0, 0, 0, 1);
  // In mode 9 the value is looked up in the 64-entry EGA table.
  color(0, 63, 0, 2);
  EXPECT_EQ(dest()->palette[0], ega_palette_64[63]);
  EXPECT_EQ(take_error(), 0u);
}

struct ClsCase {
  int mode;
  uint32_t fill;
  int passed;
  unsigned error;
};

TEST_F(ConsoleTest, ClsRefusals) {
  screen(12, 0, 0, 0, 1);
  // CLS modes 3 and -1 are refused, and a fill of 16 is out of range in mode 12 while 15 is
  // accepted.
  const ClsCase cases[] = {{3, 0, 1, 5}, {-1, 0, 1, 5}, {0, 16, 2, 5}, {0, 15, 2, 0}, {2, 0, 1, 0}};
  for (const ClsCase& c : cases) {
    locate(5, 5, 0, 0, 0, 3);
    cls(c.mode, c.fill, c.passed);
    EXPECT_EQ(take_error(), c.error) << c.mode << " " << c.fill;
    // A refused CLS leaves the cursor alone.
    EXPECT_EQ(dest()->cursor_row, c.error ? 5 : 1);
  }
  // A 32-bit 8 by 8 image accepts fill 300, above any palette index; pixel 63 is its last pixel.
  const int32_t wide = new_image(8, 8, 32, 1);
  set_dest(wide);
  cls(0, 300, 2);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(dest()->data)[63], 300u);
}

TEST_F(ConsoleTest, ClsFormsOnThePixelPage) {
  screen(12, 0, 0, 0, 1);
  // 307200 bytes is 640 by 480 at one byte a pixel.
  std::memset(dest()->data, 9, 307200);
  view_print(3, 4, 1);
  // Text rows 3 and 4, 16 pixels each, are pixel rows 32 to 63. The bytes just before row 32 and
  // at row 64 keep the value 9.
  cls(2, 0, 1);  // only the pixel rows of text rows 3 and 4
  EXPECT_EQ(dest()->data[32 * 640 - 1], 9);
  EXPECT_EQ(dest()->data[32 * 640], 0);
  EXPECT_EQ(dest()->data[64 * 640 - 1], 0);
  EXPECT_EQ(dest()->data[64 * 640], 9);
  cls(0, 5, 2);  // the whole page, with the fill colour
  EXPECT_EQ(dest()->data[0], 5);
  EXPECT_EQ(dest()->data[307199], 5);
  // A whole-page CLS moves the graphics cursor to the page centre.
  EXPECT_EQ(dest()->gfx_x, 320.0f);
  EXPECT_EQ(dest()->gfx_y, 240.0f);
  EXPECT_EQ(dest()->cursor_row, 3);
}

TEST_F(ConsoleTest, ClsKeepsAnOwedBreak) {
  screen(12, 0, 0, 0, 1);
  // Eighty characters fill row 1 and leave a break owed. CLS keeps it, so the next line-ending
  // PRINT first makes the break and lands on row 2.
  out(std::string(80, 'x'), 0);
  cls(0, 0, 0);
  EXPECT_EQ(dest()->cursor_row, 1);
  EXPECT_EQ(dest()->pending_break, 1);
  out("after", 1);
  EXPECT_EQ(row_of(2), "after");
}

TEST_F(ConsoleTest, LocateWithoutArgumentsKeepsTheOwedBreakAsState2) {
  out(std::string(80, 'x'), 0);
  // LOCATE with no arguments turns the owed break into state 2: the cursor stays, but POS reports
  // 1 and CSRLIN 2.
  locate(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(dest()->pending_break, 2);
  EXPECT_EQ(pos(), 1);
  EXPECT_EQ(csrlin(), 2);
  // Bits 4, 8 and 16 set the cursor's visibility, start and stop on all eight pages in page_table.
  locate(0, 0, 1, 6, 7, 4 | 8 | 16);
  for (int p = 0; p < 8; ++p) {
    EXPECT_EQ(image_at(page_table[p])->cursor_visible, 1);
    EXPECT_EQ(image_at(page_table[p])->cursor_start, 6);
    EXPECT_EQ(image_at(page_table[p])->cursor_stop, 7);
  }
  for (int bad_mask : {4, 8, 16}) {
    // Each bit alone with an out-of-range value (2, 32 or -1) is refused.
    locate(0, 0, 2, 32, -1, bad_mask);
    EXPECT_EQ(take_error(), 5u) << bad_mask;
  }
}

TEST_F(ConsoleTest, ViewPrintRanges) {
  screen(12, 0, 0, 0, 1);
  struct Case {
    int top, bottom;
    unsigned error;
  };
  // A top of 0, a top below the bottom and a bottom past row 30 are refused; the one-row window 30
  // to 30 is accepted and moves the cursor there.
  for (Case c : {Case{0, 5, 5}, Case{6, 5, 5}, Case{1, 31, 5}, Case{30, 30, 0}}) {
    view_print(c.top, c.bottom, 1);
    EXPECT_EQ(take_error(), c.error) << c.top << " to " << c.bottom;
  }
  EXPECT_EQ(dest()->cursor_row, 30);
  // With no arguments the window goes back to the whole page, rows 1 to 30.
  view_print(0, 0, 0);
  EXPECT_EQ(dest()->view_top, 1);
  EXPECT_EQ(dest()->view_bottom, 30);
}

TEST_F(ConsoleTest, KeyLineShowsLabelsOnlyWhenWanted) {
  out("top", 0);
  cls(0, 0, 0);  // forced refresh with the line off: the last row stays alone
  EXPECT_EQ(row_of(25), "");
  set_key_text(1, "LIST");
  set_key_text(2, "RUN\r");
  key_line_wanted = 1;
  refresh_key_line();
  EXPECT_EQ(key_line_shown, 1);
  const std::string line = text_reader::read_image(*dest())[24];
  // Each label takes 8 columns, number first; the carriage return of "RUN\r" shows as character
  // 27, and label 10 starts at column 73.
  EXPECT_EQ(line.substr(0, 16), std::string("1LIST   2RUN") + char(27) + "   ");
  EXPECT_EQ(line.substr(72, 2), "10");
  // The labels use swapped colours on a text page.
  EXPECT_EQ(dest()->data[(24 * 80 + 1) * 2 + 1], 0x70);
  EXPECT_EQ(dest()->cursor_row, 1);
  EXPECT_EQ(dest()->cursor_col, 1);
}

}  // namespace

namespace {

// The label line of a pixel screen covers the cells of the last whole text row, even
// when the page's height is not a whole number of rows; a page without a whole row has
// no label line.
TEST_F(ConsoleTest, KeyLineOnAPixelScreenWithAPartRow) {
  // With 16-pixel cells, height 47 holds two whole rows, so the line is pixel rows 16 to 31;
  // height 8 holds none, and nothing changes.
  struct Case {
    int32_t height;
    int first_y, end_y;  // the pixel rows the line may change
  };
  for (Case c : {Case{47, 16, 32}, Case{8, 0, 0}}) {
    const int32_t handle = new_image(640, c.height, 12, 1);
    screen(handle, 0, 0, 0, 1);
    ASSERT_EQ(take_error(), 0u);
    std::memset(dest()->data, 9, std::size_t{640} * c.height);
    key_line_wanted = 1;
    key_line_shown = 0;
    refresh_key_line();
    for (int y = 0; y < c.height; ++y) {
      int kept = 0;
      for (int x = 0; x < 640; ++x) kept += dest()->data[y * 640 + x] == 9;
      if (y >= c.first_y && y < c.end_y) {
        EXPECT_LT(kept, 640) << "height " << c.height << " y " << y;
      } else {
        EXPECT_EQ(kept, 640) << "height " << c.height << " y " << y;
      }
    }
    // Cleared so the flag does not carry into the next case.
    key_line_wanted = 0;
  }
}

}  // namespace
