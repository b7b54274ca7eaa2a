// The run-time error dialog of a real program: its title, its text, and its answers
// from the keyboard (Yes continues with the next statement, No ends the program).
#include <gtest/gtest.h>

#include "tests/e2e/x_session.h"
#include "tests/support/text_reader.h"

namespace {

// The dialog draws its lines in 8x16 cells from (16, 16); the buttons lie below them.
std::vector<std::string> dialog_lines(XSession& x, Window dialog, int lines) {
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = x.capture(dialog, &width, &height);
  if (pixels.empty() || height < 16 + lines * 16) return {};
  const int margin = 16;
  return text_reader::trimmed(text_reader::read_pixels(
      pixels.data() + margin * width + margin, width - 2 * margin, lines * 16, width));
}

// Centre of a Yes/No box's button (0 Yes, 1 No): 80 by 28 pixels with 16 between them,
// centred, 16 pixels above the bottom edge.
void button_centre(XSession& x, Window box, int button, int* cx, int* cy) {
  int width = 0, height = 0;
  x.size_of(box, &width, &height);
  *cx = (width - 176) / 2 + button * 96 + 40;
  *cy = height - 16 - 14;
}

}  // namespace

using ErrorDialogTest = X11Test;

TEST_F(ErrorDialogTest, ShowsNumberLineAndMessageAndTakesYesThenNo) {
  Child program({RAVOK_ERRORTEST_BINARY});

  const auto first = x.find_window("Unhandled Error #9", 10000);
  ASSERT_TRUE(first) << "no dialog titled \"Unhandled Error #9\"";
  EXPECT_EQ(dialog_lines(x, *first, 3),
            (std::vector<std::string>{"Line:283", "Subscript out of range", "Continue?"}));
  x.type_key(*first, "y");

  // Yes: the program goes on with its next statement, which fails in turn.
  const auto second = x.find_window("Unhandled Error #5", 5000);
  ASSERT_TRUE(second) << "the program did not continue after Yes";
  EXPECT_EQ(dialog_lines(x, *second, 3),
            (std::vector<std::string>{"Line:284", "Illegal function call", "Continue?"}));
  EXPECT_FALSE(program.wait_exit(0));
  x.type_key(*second, "n");

  expect_clean_exit(program, 3000);
}

TEST_F(ErrorDialogTest, DivisionByZeroIsCriticalAndEndsTheProgram) {
  Child program({RAVOK_ERRORTEST_BINARY, "divide"});
  const auto box = x.find_window("Critical Error", 10000);
  ASSERT_TRUE(box) << "no box titled \"Critical Error\"";
  EXPECT_EQ(dialog_lines(x, *box, 1), std::vector<std::string>{"Division by zero"});
  EXPECT_FALSE(program.wait_exit(200)) << "the process ends only when the box is closed";
  x.type_key(*box, "Return");
  expect_clean_exit(program, 3000);
}

TEST_F(ErrorDialogTest, ClosingTheWindowWaitsForTheAnswer) {
  Child program({RAVOK_ERRORTEST_BINARY});
  const auto box = x.find_window("Unhandled Error #9", 10000);
  ASSERT_TRUE(box);
  const auto window = x.find_window("Untitled", 5000);
  ASSERT_TRUE(window);
  x.send_delete_window(*window);
  EXPECT_FALSE(program.wait_exit(500)) << "the process must wait for the dialog";
  EXPECT_TRUE(x.window_exists(*box));
  // Yes: the program parks at its next statement, before that statement's own error.
  x.type_key(*box, "y");
  expect_clean_exit(program, 3000);
}

TEST_F(ErrorDialogTest, AnswersWithTheMouse) {
  Child program({RAVOK_ERRORTEST_BINARY});
  int cx = 0, cy = 0;
  const auto first = x.find_window("Unhandled Error #9", 10000);
  ASSERT_TRUE(first);
  button_centre(x, *first, 0, &cx, &cy);
  x.click(*first, cx, cy);
  const auto second = x.find_window("Unhandled Error #5", 5000);
  ASSERT_TRUE(second) << "Yes did not continue the program";
  button_centre(x, *second, 1, &cx, &cy);
  x.click(*second, cx, cy);
  expect_clean_exit(program, 3000);
}
