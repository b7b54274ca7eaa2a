// The real game in a real X server: keys through XTest, screens read back from captures
// of the window, exit codes from the process.
#include "tests/e2e/game_window.h"

#include <unistd.h>

#include <string>

namespace {

using game_screens::kEndPrompt;
using game_screens::location_shown;
using game_window::Game;
using game_window::Rows;

class GameTest : public X11Test {
 protected:
  // The window keeps its title and the game's size on every screen of the game.
  void expect_window_as_ever(Game& game) {
    int width = 0, height = 0;
    x.size_of(game.window(), &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(x.title_of(game.window()), "Untitled");
  }
};

TEST_F(GameTest, TheShortestWinFromTheFirstKeyToExitZero) {
  Game game(x);
  ASSERT_TRUE(game.open());
  ASSERT_TRUE(game.wait_for_row(3, "You come back from a long hike along the ridge, tired but happy."));
  expect_window_as_ever(game);
  game.key("space");
  ASSERT_TRUE(game.wait_for_prompt(1));
  ASSERT_TRUE(game.walk_to_the_car());
  expect_window_as_ever(game);
  game.type_command("use knife");
  ASSERT_TRUE(game.wait_for_row(1, "You draw the hunting knife and grip it tightly in your fist."));
  game.key("space");
  ASSERT_TRUE(game.wait_for_row(1, "The bear charges. You hold out the knife and swing it blindly, again"));
  expect_window_as_ever(game);
  game.key("space");
  ASSERT_TRUE(game.wait_for_row(30, kEndPrompt));
  game.key("space");
  expect_clean_exit(game.process(), 3000);
}

TEST_F(GameTest, QuitAtTheFirstPrompt) {
  Game game(x);
  ASSERT_TRUE(game.open());
  game.key("space");
  ASSERT_TRUE(game.wait_for_prompt(1));
  game.type_command("q");
  ASSERT_TRUE(game.wait_for_row(30, kEndPrompt));
  EXPECT_EQ(location_shown(game.rows()), 1) << "the last turn stays on the screen";
  game.key("x");
  expect_clean_exit(game.process(), 3000);
}

TEST_F(GameTest, PlayingDead) {
  Game game(x);
  ASSERT_TRUE(game.open());
  game.key("space");
  ASSERT_TRUE(game.wait_for_prompt(1));
  ASSERT_TRUE(game.walk_to_the_car());
  game.type_command("play dead");
  // The keys of the command answer the ending's wait: the ending stays under END's prompt.
  ASSERT_TRUE(game.wait_for_row(30, kEndPrompt));
  EXPECT_EQ(game.rows()[0], "You drop to the ground, lie perfectly still and shut both eyes,");
  expect_window_as_ever(game);
  game.key("space");
  expect_clean_exit(game.process(), 3000);
}

// Ten minutes pass in twenty seconds on a clock thirty times as fast.
TEST_F(GameTest, TheTimeRunsOutUnderASpedUpClock) {
  Game game(x, {30, false});
  ASSERT_TRUE(game.open());
  game.key("space");
  ASSERT_TRUE(game.wait_for_location(1));
  ASSERT_TRUE(game.wait_for_row(1, "Night falls long before you find the car. You wander in the dark,", 40000));
  ASSERT_TRUE(game.wait_for_row(30, kEndPrompt));
  expect_window_as_ever(game);
  game.key("space");
  expect_clean_exit(game.process(), 3000);
}

TEST_F(GameTest, ClosingTheWindowAtThePromptExitsZero) {
  Game game(x);
  ASSERT_TRUE(game.open());
  game.key("space");
  ASSERT_TRUE(game.wait_for_prompt(1));
  game.type_text("wes");  // half a command on the line
  usleep(200000);
  x.send_delete_window(game.window());
  expect_clean_exit(game.process(), 500);
}

}  // namespace
