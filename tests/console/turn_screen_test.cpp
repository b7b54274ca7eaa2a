/*
 * Draws a game's turn screen through the console runtime's PRINT statements in SCREEN 12 and
 * checks it three ways: the text read back from the page, the cursor after a row that fills all 80
 * columns, and page 0's pixels against a stored PNG. draw_turn_screen is the shared sequence, and
 * print_items stands for one PRINT statement. render_page_zero turns the palette page into opaque
 * ARGB pixels. SetUp restarts the console runtime before each test, so every test draws on a fresh
 * page.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/images.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/errors.h"
#include "runtime/strings/string_store.h"
#include "tests/support/console_fixture.h"
#include "tests/support/png_image.h"
#include "tests/support/text_reader.h"

namespace {

// One PRINT statement of the game: fit check and string per item, then the line break
// unless the statement ends with a semicolon.
void print_items(const std::vector<std::string>& items, bool line_break) {
  for (const std::string& item : items) {
    RtString* s = string_from_literal(item.data(), static_cast<int32_t>(item.size()));
    print_fit_check(s);
    // The second argument 0 adds no line break after the item, so the items of one statement
    // follow each other on the row.
    print_string(s, 0);
  }
  // The empty string with 1 adds only the line break, so print_items({}, true) is a bare PRINT
  // that moves down one row.
  if (line_break) print_string(string_empty(), 1);
}

std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// kTitle is 32 + 9 + 33 = 74 characters and kWritten is 33 + 10 + 31 = 74, the same width as the
// rows of spaces(74).
const std::string kTitle = spaces(32) + "The Ravok" + spaces(33);
const std::string kWritten = spaces(33) + "Written by" + spaces(31);
const std::string kAuthor = spaces(33) + "A. Camper";
const std::string kCredit = spaces(29) + "Copyright 2024 The Ravok team";
// kWest is 36 characters, so W lands in column 37 (index 36). With "W + E" (5 characters) and
// kEast (39), the compass row fills exactly the 80 columns that the test asserts.
const std::string kWest = "*---------------------------------* ";
const std::string kEast = " *------------------------------------*";

// The turn screen for location 2, whose exits are "NORTH, EAST, OR WEST".
void draw_turn_screen() {
  screen(12, 0, 0, 0, 1);
  color(7, 0, 0, 3);
  cls(0, 0, 0);
  print_items({}, true);
  print_items({}, true);
  for (int i = 0; i < 3; ++i) print_items({spaces(74)}, true);
  print_items({kTitle}, true);
  print_items({spaces(74)}, true);
  print_items({kWritten}, true);
  print_items({spaces(74)}, true);
  print_items({kAuthor}, true);
  print_items({}, true);
  print_items({kCredit}, true);
  print_items({}, true);
  // 38 spaces with no line break, then "N", put N in column 39, above the '+' of the compass row.
  print_items({spaces(38)}, false);
  print_items({"N"}, true);
  // The compass row is four PRINTs ending in semicolons and a last one with a break. That last one
  // ends in column 80, which is the case the tests check.
  print_items({kWest}, false);
  print_items({"W"}, false);
  print_items({" + "}, false);
  print_items({"E"}, false);
  print_items({kEast}, true);
  print_items({spaces(38)}, false);
  print_items({}, true);
  print_items({}, true);
  print_items({"If you are stuck just type HELP."}, true);
  print_items({}, true);
}

png_image::Picture render_page_zero() {
  // page_table[0] holds the handle of page 0, and image_at resolves it to the image.
  const RtImage* page = image_at(page_table[0]);
  png_image::Picture picture;
  picture.width = page->width;
  picture.height = page->height;
  for (int i = 0; i < page->width * page->height; ++i) {
    // Each byte indexes the page's palette, and 0xFF000000 sets the alpha byte so that every pixel
    // is opaque.
    picture.pixels.push_back(0xFF000000u | page->palette[page->data[i]]);
  }
  return picture;
}

class TurnScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { start_console_runtime(); }
};

TEST_F(TurnScreenTest, EveryRowReadsAsLaidOut) {
  draw_turn_screen();
  // A nonzero pending_error would mean one of the statements failed.
  ASSERT_EQ(pending_error.load(), 0u);
  const std::vector<std::string> rows = text_reader::read_image(*dest());
  ASSERT_EQ(rows.size(), 30u);
  const std::string compass = kWest + "W + E" + kEast;
  ASSERT_EQ(compass.size(), 80u);
  // Only the first 20 of the 30 rows are compared. Rows of spaces are expected as "" because every
  // expected row is padded to 80.
  const std::vector<std::string> expected = {
      "", "", "", "", "", kTitle, "", kWritten, "", kAuthor, "", kCredit, "",
      spaces(38) + "N", compass, "", "", "If you are stuck just type HELP.", "", "",
  };
  for (std::size_t r = 0; r < expected.size(); ++r) {
    // kAuthor, for example, is 33 + 9 = 42 characters and gets 38 spaces of padding.
    EXPECT_EQ(rows[r], expected[r] + spaces(80 - static_cast<int>(expected[r].size())))
        << "row " << r + 1;
  }
  // Indexes 36, 38 and 40 are columns 37, 39 and 41.
  EXPECT_EQ(rows[14][36], 'W');
  EXPECT_EQ(rows[14][38], '+');
  EXPECT_EQ(rows[14][40], 'E');
  // The row that ends in the last column was broken once: the next PRINT is on row 20
  // after rows 16 to 19, and the description would start there.
  EXPECT_EQ(dest()->cursor_row, 20);
  EXPECT_EQ(dest()->cursor_col, 1);
  // Foreground 7 is still the colour set by color(7, ...) at the start of the drawing.
  EXPECT_EQ(dest()->fg, 7u);
}

TEST_F(TurnScreenTest, RowFifteenEndsInTheLastColumnAndRowSixteenFollows) {
  draw_turn_screen();
  const std::string compass = kWest + "W + E" + kEast;
  // Reprints the compass over row 15 from column 1.
  locate(15, 1, 0, 0, 0, 3);
  print_items({compass}, true);
  // Row 16, not 17: the break owed at column 80 and the PRINT's own break count as a single line
  // break.
  EXPECT_EQ(dest()->cursor_row, 16);
  EXPECT_EQ(dest()->cursor_col, 1);
  print_items({"row sixteen"}, true);
  EXPECT_EQ(text_reader::trimmed(text_reader::read_image(*dest()))[15], "row sixteen");
  EXPECT_EQ(text_reader::trimmed(text_reader::read_image(*dest()))[14], compass);
}

TEST_F(TurnScreenTest, MatchesTheGoldenImage) {
  draw_turn_screen();
  const png_image::Picture actual = render_page_zero();
  const std::filesystem::path golden = std::filesystem::path(__FILE__).parent_path().parent_path() /
                                       "golden/console/turn_screen/turn_screen.png";
  // Running with RAVOK_UPDATE_GOLDEN=1 writes the current drawing as the golden image and skips
  // the comparison.
  const char* update = std::getenv("RAVOK_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(png_image::write_png(golden.string(), actual));
    GTEST_SKIP() << "rewrote " << golden;
  }
  png_image::Picture expected;
  std::string error;
  ASSERT_TRUE(png_image::read_png(golden.string(), &expected, &error)) << error;
  ASSERT_EQ(expected.width, actual.width);
  ASSERT_EQ(expected.height, actual.height);
  // Stops at the first differing pixel and gives its position from the index. For example, i =
  // 1285 at width 640 is x 5, y 2.
  for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
    ASSERT_EQ(actual.pixels[i], expected.pixels[i])
        << "first difference at x " << i % actual.width << ", y " << i / actual.width;
  }
  // The text reader reads the picture the same way it reads the page.
  EXPECT_EQ(text_reader::read_pixels(actual.pixels.data(), 640, 480, 640),
            text_reader::read_image(*dest()));
}

}  // namespace
