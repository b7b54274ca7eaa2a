// The game played headless, as a player would play it: keys in, screens read back from
// the frames the window would draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/game_session.h"
#include "tests/support/game_screens.h"
#include "tests/support/text_reader.h"

namespace {

using Rows = std::vector<std::string>;
using game_screens::countdown;
using game_screens::location_shown;
using game_screens::prompt_row;

// A compass row joins the west rule, W or a space, " + ", E or a space, and then the east rule.
const std::string kWestRule = "*---------------------------------* ";
const std::string kEastRule = " *------------------------------------*";

// The compass rows 14 to 16 for exits that name these directions.
Rows compass(bool north, bool west, bool east, bool south) {
  // An empty string stands for a row without N or S. Rows are compared after trailing spaces are
  // trimmed, and such a row trims to nothing.
  return {north ? std::string(38, ' ') + "N" : "",
          kWestRule + (west ? "W" : " ") + " + " + (east ? "E" : " ") + kEastRule,
          south ? std::string(38, ' ') + "S" : ""};
}

// Each test gets a GameSession of its own, so no test sees another's game.
class GameScenario : public testing::Test {
 protected:
  // Past the introduction: the countdown runs and location 1 is shown.
  void start_playing() {
    game.press('x');
    ASSERT_EQ(location_shown(game.rows()), 1);
  }
  // The commands run in order without any look at the screen between them, so callers check the
  // location only after the last one.
  void walk(const std::vector<std::string>& commands) {
    for (const std::string& c : commands) game.command(c);
  }
  GameSession game;
};

TEST_F(GameScenario, TheCountdownWaitsForTheIntroductionsKey) {
  // Five seconds pass on the introduction, yet after the key the countdown still shows the full
  // ten minutes.
  game.advance_ms(5000);
  EXPECT_EQ(location_shown(game.rows()), 0) << "still the introduction";
  game.press(' ');
  const Rows screen = game.screen();
  // screen() keeps trailing spaces for countdown(). location_shown() gets the trimmed rows.
  ASSERT_EQ(location_shown(text_reader::trimmed(screen)), 1);
  EXPECT_EQ(countdown(screen), "  10: 0.000");
}

TEST_F(GameScenario, EveryLocationHasItsCompass) {
  start_playing();
  struct Stop {
    std::string command;
    int location;
    Rows compass;
  };
  // The first stop has no command and only checks location 1. Going E and then W shows location 2
  // twice with the same compass.
  const std::vector<Stop> route = {
      {"", 1, compass(false, false, false, true)},
      {"S", 2, compass(true, true, true, false)},
      {"E", 3, compass(false, true, false, false)},
      {"W", 2, compass(true, true, true, false)},
      {"W", 4, compass(false, false, true, true)},
      {"S", 5, compass(true, false, false, true)},
      {"S", 6, compass(true, false, true, false)},
      {"E", 7, compass(false, true, true, false)},
      {"E", 8, compass(true, true, false, false)},
      {"N", 9, compass(false, false, false, true)},
      {"S", 8, compass(true, true, false, false)},
  };
  for (const Stop& stop : route) {
    if (!stop.command.empty()) game.command(stop.command);
    const Rows rows = game.rows();
    ASSERT_EQ(location_shown(rows), stop.location) << "after " << stop.command;
    // Indices 13 to 15 are the compass rows 14 to 16 of the screen.
    EXPECT_EQ(Rows(rows.begin() + 13, rows.begin() + 16), stop.compass) << "at " << stop.location;
  }
}

TEST_F(GameScenario, CommandsAreFoldedTrimmedAndMatchedExactly) {
  start_playing();
  game.command("s");
  ASSERT_EQ(location_shown(game.rows()), 2);
  game.command("go north");  // upper-cased while typed
  EXPECT_EQ(location_shown(game.rows()), 1);
  game.command("  s  ");  // leading and trailing spaces go
  EXPECT_EQ(location_shown(game.rows()), 2);
  // Words are matched exactly, so an inner double space matches no command and the player stays at
  // location 2.
  game.command("GO  NORTH");  // two spaces match nothing
  EXPECT_EQ(location_shown(game.rows()), 2);
  game.command("E");
  ASSERT_EQ(location_shown(game.rows()), 3);
  game.command("N");  // no way north from the ledge: location 3 is drawn again
  const Rows rows = game.rows();
  EXPECT_EQ(location_shown(rows), 3);
  // A prompt row of just ">" shows that the command line was drawn empty again.
  EXPECT_EQ(prompt_row(rows), ">");
  game.command("EXAMINE RAVOK");  // only at the car
  EXPECT_EQ(location_shown(game.rows()), 3);
}

TEST_F(GameScenario, TheCommandLineTakesOnlyLettersAndSpaces) {
  start_playing();
  game.press(8);  // Backspace on an empty line
  // Two passes are enough for the backspace's press and its release.
  game.tick(2);
  EXPECT_EQ(prompt_row(game.rows()), ">");
  game.type("a1.?");
  game.press(0x4800);  // Up
  game.press(0x4B00);  // Left
  game.type("b c");
  // Nine keys have been sent (a, 1, ., ?, Up, Left, b, space, c). Each press and each release
  // takes one pass, so that makes 18. The digit and the punctuation are dropped, and the arrows
  // move nothing, so B lands after A.
  game.tick(2 * 9);
  EXPECT_EQ(prompt_row(game.rows()), "> AB C");
  // Two backspaces remove the C and the space before it. Four passes take their presses and
  // releases.
  game.press(8);
  game.press(8);
  game.tick(4);
  EXPECT_EQ(prompt_row(game.rows()), "> AB");
}

TEST_F(GameScenario, ALongLineGoesOnOnTheNextRow) {
  start_playing();
  const std::string typed(79, 'x');
  game.type(typed);
  // The 79 presses and 79 releases take 158 passes.
  game.tick(2 * 79);
  const Rows rows = game.rows();
  // Location 1's prompt is on row 23; 78 columns are left after "> ".
  EXPECT_EQ(rows[22], ">");
  // The whole typed line moves to the next row, upper-cased, and row index 22 keeps only the
  // prompt.
  EXPECT_EQ(rows[23], std::string(79, 'X'));
}

TEST_F(GameScenario, LeavingHelpTakesTwoKeys) {
  start_playing();
  game.command("HELP");
  Rows rows = game.rows();
  ASSERT_EQ(rows[0], "HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME...");
  game.press('a');  // ends SLEEP; thrown away with the command's keys
  EXPECT_EQ(game.rows()[0], rows[0]);
  // The second key leaves help for location 1.
  game.press('b');
  EXPECT_EQ(location_shown(game.rows()), 1);
}

TEST_F(GameScenario, InventoryShowsTheKnife) {
  start_playing();
  game.command("I");
  const Rows rows = game.rows();
  EXPECT_EQ(rows[0], "INVENTORY...");
  EXPECT_EQ(rows[2], "A stainless steel hunting knife.");
  EXPECT_EQ(rows[4], "PRESS ANY KEY...");
  game.press('q');
  EXPECT_EQ(location_shown(game.rows()), 1);
}

TEST_F(GameScenario, TheShortestWinEndsTheGame) {
  start_playing();
  // These seven moves are the route from location 1 to the bear at location 9.
  walk({"S", "W", "S", "S", "E", "E", "N"});
  ASSERT_EQ(location_shown(game.rows()), 9);
  game.command("USE KNIFE");
  EXPECT_EQ(game.rows()[0], "You draw the hunting knife and grip it tightly in your fist.");
  game.press(' ');  // the knife screen's key
  Rows rows = game.rows();
  EXPECT_EQ(rows[0], "The bear charges. You hold out the knife and swing it blindly, again");
  // Before the ending's key, END's prompt is not yet on the last row.
  EXPECT_EQ(rows[29], "");
  game.press(' ');  // the ending's key
  rows = game.rows();
  EXPECT_EQ(rows[0], "The bear charges. You hold out the knife and swing it blindly, again");
  EXPECT_EQ(rows[29], "Press any key to continue");
  // exit_code(100) waits 100 ms and gives nullopt while the program still runs.
  EXPECT_FALSE(game.exit_code(100)) << "END waits for its own key";
  game.press(' ');
  EXPECT_EQ(game.exit_code(), 0);
}

TEST_F(GameScenario, PlayingDeadEndsUnderEndsPromptAtOnce) {
  start_playing();
  walk({"S", "W", "S", "S", "E", "E", "N"});
  game.command("PLAY DEAD");
  const Rows rows = game.rows();
  EXPECT_EQ(rows[0], "You drop to the ground, lie perfectly still and shut both eyes,");
  // Here END's prompt comes under the ending at once, so one key ends the program.
  EXPECT_EQ(rows[29], "Press any key to continue");
  game.press('k');
  EXPECT_EQ(game.exit_code(), 0);
}

TEST_F(GameScenario, QuitShowsEndsPromptUnderTheLastTurn) {
  start_playing();
  game.command("Q");
  const Rows rows = game.rows();
  EXPECT_EQ(location_shown(rows), 1);
  EXPECT_EQ(rows[29], "Press any key to continue");
  EXPECT_FALSE(game.exit_code(100));
  game.press('z');
  EXPECT_EQ(game.exit_code(), 0);
}

TEST_F(GameScenario, TheTimeRunsOutWhileHelpWaits) {
  start_playing();
  game.command("H");
  // Ten minutes pass while help waits. Help stays on screen until its two keys are pressed, and
  // only then does the time-out ending show.
  game.advance_ms(600000);
  EXPECT_EQ(game.rows()[0], "HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME...");
  game.press('a');
  game.press('b');
  const Rows rows = game.rows();
  EXPECT_EQ(rows[0], "Night falls long before you find the car. You wander in the dark,");
  EXPECT_EQ(rows[29], "Press any key to continue");
  game.press('c');
  EXPECT_EQ(game.exit_code(), 0);
}

// TIMER starts from 0 again at midnight; the countdown must not jump there.
TEST(GameAtMidnight, TheCountdownRunsThroughMidnightAndTheTimeRunsOut) {
  // The game starts at 23:55:00, so ten minutes of play cross midnight.
  GameSession game({23, 55, 0});
  game.press('x');
  ASSERT_EQ(countdown(game.screen()), "  10: 0.000");
  struct Moment {
    uint32_t after_ms;
    const char* shown;
  };
  // After 299 s, 301 s are left (5:01). After 2 s more, 299 s are left (4:59). After another 298.5
  // s, 600 s − 599.5 s leaves 0.5 s.
  const std::vector<Moment> moments = {
      {299000, "   5: 1.000"},  // 23:59:59
      {2000, "   4:59.000"},    // 00:00:01
      {298500, "   0: 0.500"},  // 00:04:59.5
  };
  for (const Moment& m : moments) {
    game.advance_ms(m.after_ms);
    EXPECT_EQ(countdown(game.screen()), m.shown) << "after " << game.elapsed_ms() << " ms";
  }
  // 299000 + 2000 + 298500 + 500 makes 600000 ms.
  game.advance_ms(500);  // ten minutes after the introduction's key
  const Rows rows = game.rows();
  EXPECT_EQ(rows[0], "Night falls long before you find the car. You wander in the dark,");
  EXPECT_EQ(rows[29], "Press any key to continue");
}

}  // namespace
