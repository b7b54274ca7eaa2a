// The game's window under a real X server: its title, its size, the close button and
// the Pause and Break keys.
#include <chrono>

#include "tests/e2e/x_session.h"

using WindowTest = X11Test;

TEST_F(WindowTest, ClosingThroughTheWindowManagerExitsZeroPromptly) {
  Child game({RAVOK_BINARY});
  const auto window = x.find_window("Untitled", 10000);
  ASSERT_TRUE(window) << "no window titled Untitled";

  const auto asked = std::chrono::steady_clock::now();
  x.send_delete_window(*window);
  expect_clean_exit(game, 3000);
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 500);
}

TEST_F(WindowTest, CtrlBreakWhilePausedExitsZero) {
  Child game({RAVOK_BINARY});
  const auto window = x.find_window("Untitled", 10000);
  ASSERT_TRUE(window);
  x.type_key(*window, "Pause");
  EXPECT_FALSE(game.wait_exit(300)) << "Pause alone must not end the program";
  x.type_key(*window, "ctrl+Pause");
  expect_clean_exit(game, 3000);
}
