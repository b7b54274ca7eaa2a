// The game's window under a real X server: its title, its size, and the close button.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>

#include "tests/e2e/x_session.h"

TEST(Window, ClosingThroughTheWindowManagerExitsZeroPromptly) {
  XSession x;
  ASSERT_TRUE(x.connected()) << "no X server: run the end-to-end tests under Xvfb";
  Child game({RAVOK_BINARY});
  const auto window = x.find_window("Untitled", 10000);
  ASSERT_TRUE(window) << "no window titled Untitled";
  int width = 0, height = 0;
  x.size_of(*window, &width, &height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 552);

  const auto asked = std::chrono::steady_clock::now();
  x.send_delete_window(*window);
  const auto status = game.wait_exit(3000);
  const auto took = std::chrono::steady_clock::now() - asked;
  ASSERT_TRUE(status) << "still running 3 s after the close";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 500);
}

TEST(Window, CtrlBreakWhilePausedExitsZero) {
  XSession x;
  ASSERT_TRUE(x.connected());
  Child game({RAVOK_BINARY});
  const auto window = x.find_window("Untitled", 10000);
  ASSERT_TRUE(window);
  x.type_key(*window, "Pause");
  EXPECT_FALSE(game.wait_exit(300)) << "Pause alone must not end the program";
  x.type_key(*window, "ctrl+Pause");
  const auto status = game.wait_exit(3000);
  ASSERT_TRUE(status) << "still running after Ctrl+Break";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}
