#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/console/console_statements.h"
#include "runtime/console/printer.h"
#include "runtime/console/text_output.h"
#include "runtime/display/fonts.h"
#include "runtime/display/image_functions.h"
#include "runtime/display/images.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/errors.h"
#include "runtime/platform/scripted.h"
#include "runtime/platform/platform.h"
#include "tests/support/console_fixture.h"
#include "tests/support/text_reader.h"

namespace {

void out(const std::string& text, int32_t line_break) {
  print_bytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()),
              line_break);
}

class GameScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_console_runtime();
    screen(12, 0, 0, 0, 1);
  }
  RtImage* page() { return dest(); }
  std::string row(int r) { return text_reader::trimmed(text_reader::read_image(*page()))[r - 1]; }
};

class TextPageTest : public ::testing::Test {
 protected:
  void SetUp() override { start_console_runtime(); }
  std::string row(int r) { return text_reader::trimmed(text_reader::read_image(*dest()))[r - 1]; }
};

TEST_F(GameScreenTest, LineBreakOnTheLastWindowRowScrollsAboveTheLastRow) {
  for (int r = 1; r <= 29; ++r) {
    locate(r, 1, 0, 0, 0, 3);
    out("row " + std::to_string(r), 0);
  }
  locate(30, 1, 0, 0, 0, 3);
  out("status", 0);
  std::vector<uint8_t> before(page()->data, page()->data + 307200);
  locate(29, 10, 0, 0, 0, 3);
  next_line();
  EXPECT_EQ(page()->cursor_row, 29);
  EXPECT_EQ(page()->cursor_col, 1);
  EXPECT_EQ(std::memcmp(page()->data, before.data() + 16 * 640, 448 * 640), 0);
  for (int i = 448 * 640; i < 464 * 640; ++i) ASSERT_EQ(page()->data[i], 0) << i;
  EXPECT_EQ(std::memcmp(page()->data + 464 * 640, before.data() + 464 * 640, 16 * 640), 0);
  EXPECT_EQ(row(1), "row 2");
  EXPECT_EQ(row(28), "row 29");
  EXPECT_EQ(row(30), "status");
}

TEST_F(GameScreenTest, StringEndingInTheLastColumn) {
  const std::string eighty(80, 'x');
  out(eighty, 1);
  EXPECT_EQ(page()->cursor_row, 2);
  EXPECT_EQ(page()->cursor_col, 1);
  EXPECT_EQ(page()->pending_break, 0);

  out(eighty, 0);
  EXPECT_EQ(page()->cursor_row, 2);
  EXPECT_EQ(page()->cursor_col, 80);
  EXPECT_EQ(page()->pending_break, 1);
  EXPECT_EQ(pos(), 1);
  EXPECT_EQ(csrlin(), 3);
  // An empty PRINT settles the owed break: one line break in all, no blank line.
  out("", 1);
  EXPECT_EQ(page()->cursor_row, 3);
  EXPECT_EQ(page()->cursor_col, 1);
  EXPECT_EQ(page()->pending_break, 0);

  locate(4, 1, 0, 0, 0, 3);
  out(eighty, 0);
  out("next", 1);
  EXPECT_EQ(row(5), "next");
  EXPECT_EQ(page()->cursor_row, 6);
}

TEST_F(GameScreenTest, LongStringWrapsByCharacters) {
  out(std::string(85, 'y'), 1);
  EXPECT_EQ(row(1), std::string(80, 'y'));
  EXPECT_EQ(row(2), "yyyyy");
  EXPECT_EQ(page()->cursor_row, 3);
}

TEST_F(GameScreenTest, FitCheckAtColumn75) {
  struct Case {
    int length, row_after, col_after;
  };
  for (Case c : {Case{6, 1, 75}, Case{7, 2, 1}}) {
    view_print(0, 0, 0);
    locate(1, 75, 0, 0, 0, 3);
    print_fit_check_length(c.length);
    EXPECT_EQ(page()->cursor_row, c.row_after) << c.length;
    EXPECT_EQ(page()->cursor_col, c.col_after) << c.length;
  }
  locate(1, 1, 0, 0, 0, 3);
  print_fit_check_length(200);  // an item in column 1 never moves
  EXPECT_EQ(page()->cursor_row, 1);
}

TEST_F(GameScreenTest, TabAndCommaStops) {
  struct Case {
    const char* what;
    int from, to;
  };
  const Case cases[] = {{"tab", 1, 9},   {"tab", 8, 9},    {"tab", 9, 17},   {"comma", 1, 15},
                        {"comma", 43, 57}, {"comma", 57, 80}, {"comma", 60, 80}};
  for (const Case& c : cases) {
    locate(3, c.from, 0, 0, 0, 3);
    if (std::string(c.what) == "tab") {
      out("\t", 0);
    } else {
      print_comma();
    }
    EXPECT_EQ(page()->cursor_col, c.to) << c.what << " from " << c.from;
    EXPECT_EQ(page()->cursor_row, 3) << c.what << " from " << c.from;
  }
  // A comma with a break owed makes the break.
  locate(5, 1, 0, 0, 0, 3);
  out(std::string(80, 'z'), 0);
  print_comma();
  EXPECT_EQ(page()->cursor_row, 6);
  EXPECT_EQ(page()->cursor_col, 1);
  EXPECT_EQ(page()->pending_break, 0);
}

TEST_F(GameScreenTest, CursorControlCodes) {
  struct Case {
    const char* name;
    int row, col;
    char code;
    int row_after, col_after;
  };
  // The default window is rows 1 to 29.
  const Case cases[] = {
      {"28 at the end of a row", 5, 80, 28, 6, 1},
      {"28 at the end of the window's last row", 29, 80, 28, 29, 80},
      {"28 mid-row", 5, 10, 28, 5, 11},
      {"29 at column 1 of the first row", 1, 1, 29, 1, 1},
      {"29 at column 1 of a row", 5, 1, 29, 4, 80},
      {"30 up", 5, 3, 30, 4, 3},
      {"30 at the top", 1, 3, 30, 1, 3},
      {"31 down", 5, 3, 31, 6, 3},
      {"31 at the bottom", 29, 3, 31, 29, 3},
      {"11 home", 12, 40, 11, 1, 1},
      {"10 line feed", 12, 40, 10, 13, 1},
      {"13 return", 12, 40, 13, 13, 1},
      {"8 drawn as a glyph", 12, 40, 8, 12, 41},
  };
  for (const Case& c : cases) {
    locate(c.row, c.col, 0, 0, 0, 3);
    out(std::string(1, c.code), 0);
    EXPECT_EQ(page()->cursor_row, c.row_after) << c.name;
    EXPECT_EQ(page()->cursor_col, c.col_after) << c.name;
  }
}

TEST_F(GameScreenTest, BellPausesAndDrawsNothing) {
  scripted::set_clock_ms(1000);
  locate(3, 5, 0, 0, 0, 3);
  out("\a", 0);
  EXPECT_GE(platform::clock_ms(), 1250u);
  EXPECT_EQ(page()->cursor_col, 5);
  EXPECT_EQ(row(3), "");
}

TEST_F(GameScreenTest, FormFeedClearsLikeCls) {
  out("something", 1);
  out("\f", 0);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(page()->cursor_row, 1);
}

TEST_F(GameScreenTest, PrintModeOneKeepsTheBackground) {
  std::memset(page()->data, 4, 16 * 640);
  page()->print_mode = 1;
  out("A", 0);
  const uint8_t* cell = page()->data;
  int fg = 0, kept = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t v = cell[y * 640 + x];
      fg += v == 15;
      kept += v == 4;
    }
  }
  EXPECT_GT(fg, 0);
  EXPECT_EQ(fg + kept, 128);
}

// Every pixel of every glyph, in each print mode and cell size: a set glyph pixel takes
// fg and a clear one bg, each only where the mode draws it, both cut to the page's
// colour mask; nothing outside the cells changes.
TEST_F(GameScreenTest, GlyphPixelsInEachPrintMode) {
  constexpr uint8_t kUntouched = 4;
  for (const int32_t font : {16, 8, 17}) {
    for (const uint8_t print_mode : {1, 2, 3, 0}) {
      set_font(font, 0, 0);
      RtImage* im = page();
      const int32_t cw = font_width[font];
      const int32_t ch = font_height[font];
      const int32_t cols = 640 / cw;
      im->print_mode = print_mode;
      im->fg = 0x3E;  // 14 within the mask
      im->bg = 0x21;  // 1 within the mask
      std::memset(im->data, kUntouched, 640 * 480);
      std::vector<uint8_t> expected(im->data, im->data + 640 * 480);
      for (uint32_t code = 0; code < 256; ++code) {
        im->cursor_row = static_cast<int16_t>(code / cols + 1);
        im->cursor_col = static_cast<int16_t>(code % cols + 1);
        put_char(code);
        const uint8_t* glyph = glyph_rows(font, code);
        for (int32_t y = 0; y < ch; ++y) {
          for (int32_t x = 0; x < cw; ++x) {
            const bool set = glyph[y * 8 + x * 8 / cw] != 0;
            uint8_t& pixel = expected[static_cast<std::size_t>((code / cols) * ch + y) * 640 +
                                      (code % cols) * cw + x];
            if (set && (print_mode == 1 || print_mode == 3)) pixel = 14;
            if (!set && (print_mode == 2 || print_mode == 3)) pixel = 1;
          }
        }
      }
      EXPECT_EQ(std::memcmp(im->data, expected.data(), expected.size()), 0)
          << "font " << font << ", print mode " << int{print_mode};
    }
  }
}

TEST_F(GameScreenTest, OneRowWindowClearsAndStays) {
  view_print(10, 10, 1);
  out("abc", 1);
  EXPECT_EQ(page()->cursor_row, 10);
  EXPECT_EQ(row(10), "");
}

TEST_F(TextPageTest, AttributesOfTextCells) {
  struct Case {
    uint32_t fg, bg;
    uint8_t attribute;
  };
  for (Case c : {Case{14, 1, 0x1E}, Case{31, 7, 0xFF}, Case{7, 0, 0x07}}) {
    locate(1, 1, 0, 0, 0, 3);
    color(c.fg, c.bg, 0, 3);
    out("Q", 0);
    EXPECT_EQ(dest()->data[0], 'Q');
    EXPECT_EQ(dest()->data[1], c.attribute) << c.fg << "," << c.bg;
  }
}

TEST_F(TextPageTest, ScrollOnATextPageKeepsTheLastRow) {
  locate(25, 1, 0, 0, 0, 3);
  out("last row", 0);
  locate(1, 1, 0, 0, 0, 3);
  for (int r = 1; r <= 25; ++r) out("line " + std::to_string(r), 1);
  EXPECT_EQ(row(1), "line 3");
  EXPECT_EQ(row(23), "line 25");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "last row");
}

TEST_F(TextPageTest, EmptyStringWithoutBreakChangesNothing) {
  locate(3, 7, 0, 0, 0, 3);
  out("", 0);
  EXPECT_EQ(dest()->cursor_row, 3);
  EXPECT_EQ(dest()->cursor_col, 7);
  pending_error.store(5);
  out("ignored", 1);
  EXPECT_EQ(dest()->cursor_row, 3);
  EXPECT_EQ(row(3), "");
}

TEST_F(TextPageTest, ConsolePageWritesToStandardOutput) {
  dest()->is_console = 1;
  testing::internal::CaptureStdout();
  out(std::string("hello\0world", 11), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
  EXPECT_EQ(dest()->cursor_col, 1);
}

TEST_F(GameScreenTest, PrinterPageCollectsLprintOutput) {
  const int32_t screen_page = dest_image;
  RtString* text = string_from_text("PRINTED");
  lprint_string(text, 0);
  EXPECT_EQ(dest_image, screen_page);
  ASSERT_NE(printer_page, 0);
  EXPECT_EQ(lpos(0), 8);
  EXPECT_EQ(printer_dirty.load(), 1);
  const RtImage* sheet = image_at(printer_page);
  EXPECT_EQ(sheet->width, 640);
  EXPECT_EQ(sheet->height, 960);
  EXPECT_EQ(text_reader::trimmed(text_reader::read_image(*sheet))[0], "PRINTED");
  lprint_string(string_empty(), 1);
  EXPECT_EQ(lpos(1), 1);
  // A line break below row 60 hands the sheet over and starts a clean one.
  for (int i = 0; i < 59; ++i) lprint_string(text, 1);
  EXPECT_EQ(printer_pages_handed.load(), 1);
  EXPECT_EQ(printer_dirty.load(), 0);
  EXPECT_EQ(image_at(printer_page)->cursor_row, 1);
  EXPECT_EQ(lpos(4), 0);
  EXPECT_EQ(pending_error.load(), 5u);
}

TEST_F(GameScreenTest, PrinterLineLengthWraps) {
  width(2, 10, 0, 1);
  ASSERT_EQ(pending_error.load(), 0u);
  lprint_string(string_from_text("ABCDEFGHIJKL"), 0);
  const auto rows = text_reader::trimmed(text_reader::read_image(*image_at(printer_page)));
  EXPECT_EQ(rows[0], "ABCDEFGHIJ");
  EXPECT_EQ(rows[1], "KL");
  EXPECT_EQ(lpos(0), 3);
}

// The printer's line length breaks the line inside a tab: the tab goes on to its stop
// on the new line, and the LPRINT's own line break is not made a second time.
TEST_F(GameScreenTest, PrinterTabThatPassesTheLineLengthBreaksOnce) {
  width(2, 12, 0, 1);
  lprint_string(string_from_text("ABCDEFGHI"), 0);
  lprint_string(string_from_text("\t"), 1);
  const RtImage* sheet = image_at(printer_page);
  EXPECT_EQ(sheet->cursor_row, 2);
  EXPECT_EQ(sheet->cursor_col, 9);
  EXPECT_EQ(lpos(0), 1);
}

// The update thread's look at the printer page, on the scripted clock.
TEST_F(GameScreenTest, IdlePrinterPageIsHandedOverAfterTenSeconds) {
  lprint_string(string_from_text("FIRST"), 1);
  scripted::advance_clock_ms(9990);
  printer_check();
  EXPECT_EQ(printer_pages_handed.load(), 0);
  EXPECT_EQ(printer_dirty.load(), 1);
  scripted::advance_clock_ms(10);
  printer_check();
  EXPECT_EQ(printer_pages_handed.load(), 1);
  EXPECT_EQ(printer_dirty.load(), 0);
  EXPECT_EQ(printer_check_busy.load(), 0);
  printer_check();  // nothing dirty: nothing more handed over
  EXPECT_EQ(printer_pages_handed.load(), 1);
  // The next LPRINT starts on a cleared sheet.
  lprint_string(string_from_text("SECOND"), 1);
  const auto rows = text_reader::trimmed(text_reader::read_image(*image_at(printer_page)));
  EXPECT_EQ(rows[0], "SECOND");
  EXPECT_EQ(rows[1], "");
}

TEST_F(GameScreenTest, DirtyPrinterPageIsHandedOverAtExit) {
  printer_flush_at_exit();
  EXPECT_EQ(printer_pages_handed.load(), 0);
  lprint_string(string_from_text("LAST"), 0);
  printer_flush_at_exit();
  EXPECT_EQ(printer_pages_handed.load(), 1);
}

TEST_F(GameScreenTest, PrinterSheetCannotBeFreedByTheProgram) {
  lprint_string(string_from_text("ONE"), 1);
  const int32_t sheet = printer_page;
  free_image(-sheet, 1);
  EXPECT_EQ(pending_error.load(), 5u);
  pending_error = 0;
  lprint_string(string_from_text("TWO"), 1);
  EXPECT_EQ(printer_page, sheet);
  const auto rows = text_reader::trimmed(text_reader::read_image(*image_at(sheet)));
  EXPECT_EQ(rows[0], "ONE");
  EXPECT_EQ(rows[1], "TWO");
}

}  // namespace

// Pages whose size is not a whole number of cells, and cursors on the far edges of
// large pages: nothing may be written outside the page, and no loop may run forever.
class PageEdgeTest : public ::testing::Test {
 protected:
  void SetUp() override { start_console_runtime(); }
  // A new image of the destination's kind made the destination.
  void use_image(int32_t w, int32_t h, int32_t mode) {
    const int32_t handle = new_image(w, h, mode, 1);
    ASSERT_LT(handle, -1);
    set_dest(handle);
  }
  bool page_is_blank() {
    const RtImage* im = dest();
    const std::size_t bytes = std::size_t{im->width} * im->height * im->bytes_per_pixel;
    for (std::size_t i = 0; i < bytes; ++i) {
      if (im->data[i] != 0) return false;
    }
    return true;
  }
};

TEST_F(PageEdgeTest, TabThatFillsTheLastColumnOwesTheBreakAndEnds) {
  struct Case {
    const char* name;
    int32_t w, h, mode;
    int from, col_after;
  };
  // 12 columns of 8 pixels, and a 75-column text image: neither ends on a tab stop.
  const Case cases[] = {{"pixel image, 12 columns", 100, 48, 12, 9, 12},
                        {"text image, 75 columns", 75, 3, 0, 73, 75}};
  for (const Case& c : cases) {
    use_image(c.w, c.h, c.mode);
    locate(1, c.from, 0, 0, 0, 3);
    out("\t", 0);
    EXPECT_EQ(dest()->cursor_row, 1) << c.name;
    EXPECT_EQ(dest()->cursor_col, c.col_after) << c.name;
    EXPECT_EQ(dest()->pending_break, 1) << c.name;
    // With more text after it the tab goes on from column 1 of the next row.
    locate(1, c.from, 0, 0, 0, 3);
    out("\tX", 0);
    EXPECT_EQ(dest()->cursor_row, 2) << c.name;
    EXPECT_EQ(dest()->cursor_col, 10) << c.name;
  }
}

// A tab whose spaces wrap has broken the line already: the line break that ends the
// PRINT must not make a second one, however many spaces follow the wrap.
TEST_F(PageEdgeTest, TabThatWrapsBreaksTheLineOnce) {
  struct Case {
    const char* name;
    int32_t w, h, mode;
    int from;
    const char* text;
    int row_after, col_after;
  };
  const Case cases[] = {
      // Wraps at column 75, then spaces on to the stop at 9 of the next row.
      {"text image, 75 columns", 75, 10, 0, 73, "\t", 4, 9},
      // 12 columns of 8 pixels: wraps after column 12, then on to 9.
      {"pixel image, 12 columns", 100, 160, 12, 9, "\t", 4, 9},
      // Text after the wrapped tab does not break, so the line break is made.
      {"text image, tab then text", 75, 10, 0, 73, "\tX", 5, 1},
      // The last space of the tab fills the last column and wraps (80 is a stop).
      {"text image, 80 columns", 80, 10, 0, 73, "\t", 4, 1},
      // Fewer than 8 columns: the tab ends at the wrap.
      {"text image, 5 columns", 5, 10, 0, 3, "\t", 4, 1},
  };
  for (const Case& c : cases) {
    use_image(c.w, c.h, c.mode);
    locate(3, c.from, 0, 0, 0, 3);
    out(c.text, 1);
    EXPECT_EQ(dest()->cursor_row, c.row_after) << c.name;
    EXPECT_EQ(dest()->cursor_col, c.col_after) << c.name;
    EXPECT_EQ(dest()->pending_break, 0) << c.name;
  }
}

TEST_F(PageEdgeTest, PixelImagesSmallerThanOneCellAreNotWrittenOutside) {
  struct Case {
    const char* name;
    int32_t w, h;
  };
  // No whole 8 by 16 cell fits: zero columns, or zero rows.
  for (Case c : {Case{"4 pixels wide", 4, 16}, Case{"8 pixels high", 100, 8}}) {
    use_image(c.w, c.h, 12);
    out("AB", 1);
    out("CD", 0);
    print_comma();
    out("\t", 0);
    view_print(0, 0, 0);
    out("EF", 1);
    out("GH", 1);
    EXPECT_TRUE(page_is_blank()) << c.name;
    EXPECT_GE(dest()->cursor_col, 1) << c.name;
    EXPECT_GE(dest()->cursor_row, 1) << c.name;
    EXPECT_EQ(pending_error.load(), 0u) << c.name;
  }
}

TEST_F(PageEdgeTest, LastColumnOfTheWidestTextImage) {
  use_image(32767, 3, 0);
  locate(1, 32767, 0, 0, 0, 3);
  out("ab", 0);
  EXPECT_EQ(dest()->data[32766 * 2], 'a');
  EXPECT_EQ(dest()->data[32767 * 2], 'b');  // column 1 of row 2
  EXPECT_EQ(dest()->cursor_row, 2);
  EXPECT_EQ(dest()->cursor_col, 2);
  // Cursor right from the last column of a row above the window's bottom.
  locate(1, 32767, 0, 0, 0, 3);
  out("\x1c", 0);
  EXPECT_EQ(dest()->cursor_row, 2);
  EXPECT_EQ(dest()->cursor_col, 1);
}

TEST_F(PageEdgeTest, FitCheckOfAHugeItemBreaksTheLine) {
  struct Case {
    const char* name;
    int mode;
  };
  for (Case c : {Case{"text page", 0}, Case{"pixel page", 12}}) {
    screen(c.mode, 0, 0, 0, 1);
    locate(1, 75, 0, 0, 0, 3);
    print_fit_check_length(0x7FFFFFFF);
    EXPECT_EQ(dest()->cursor_row, 2) << c.name;
    EXPECT_EQ(dest()->cursor_col, 1) << c.name;
  }
}

// Every built-in font draws its glyphs in cells of its own size, on palette and 32-bit
// pages alike; reading the page back gives the printed text at the right rows.
TEST_F(PageEdgeTest, GlyphsOfEveryBuiltInFont) {
  struct Case {
    const char* name;
    int32_t mode;  // SCREEN mode, or 32 for a 32-bit image
    int32_t font;  // 0: the mode's own font
    int cols;
  };
  const Case cases[] = {{"mode 12, font 16", 12, 0, 80}, {"mode 12, font 8", 12, 8, 80},
                        {"mode 9, font 14", 9, 0, 80},   {"mode 12, font 17", 12, 17, 40},
                        {"mode 13, font 8", 13, 0, 40},  {"32-bit, font 9", 32, 9, 40}};
  for (const Case& c : cases) {
    if (c.mode == 32) {
      use_image(640, 200, 32);
    } else {
      screen(c.mode, 0, 0, 0, 1);
    }
    if (c.font != 0) set_font(c.font, 0, 0);
    cls(0, 0, 1);  // a repeated SCREEN 12 keeps the page as it was
    ASSERT_EQ(pending_error.load(), 0u) << c.name;
    EXPECT_EQ(image_text_cols(dest()), c.cols) << c.name;
    out("The Ravok 0a", 1);
    out("", 1);
    out(std::string(static_cast<std::size_t>(c.cols - 1), '-') + "+$", 1);
    const auto rows = text_reader::trimmed(text_reader::read_image(*dest()));
    EXPECT_EQ(rows[0], "The Ravok 0a") << c.name;
    EXPECT_EQ(rows[1], "") << c.name;
    EXPECT_EQ(rows[2], std::string(static_cast<std::size_t>(c.cols - 1), '-') + "+") << c.name;
    EXPECT_EQ(rows[3], "$") << c.name;
  }
}
