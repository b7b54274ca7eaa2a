// Every screen of the game against its golden text and picture in tests/golden/game/.
// After a deliberate change, rewrite them with
//   RAVOK_UPDATE_GOLDEN=1 ctest --test-dir build -R GameScreens
// and look at the pictures before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/game/game_session.h"
#include "tests/support/png_image.h"
#include "tests/support/text_reader.h"

namespace {

// From this file the path goes up two directories, then into golden/game.
const std::filesystem::path kGoldenDir =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "golden" / "game";

bool updating() {
  const char* update = std::getenv("RAVOK_UPDATE_GOLDEN");
  // Only the exact value "1" turns on updating. Any other value, or none, compares against the
  // golden files.
  return update != nullptr && std::string(update) == "1";
}

// The 30 rows of a screen, one line each, without trailing spaces.
std::string text_of(const frame_taker::Frame& frame) {
  std::string text;
  for (const std::string& row :
       text_reader::trimmed(text_reader::read_pixels(frame.pixels.data(), frame.width, frame.height, frame.width))) {
    text += row + "\n";
  }
  return text;
}

// Compares what the window would draw now with the golden text and picture `name`.
void expect_screen(GameSession& game, const std::string& name) {
  // frame() first lets the program come to rest, so the frame shows the screen as the script left
  // it.
  const frame_taker::Frame frame = game.frame();
  // The size is fixed at 640 by 480, and the difference report below depends on it, since it
  // derives x and y from 640.
  ASSERT_EQ(frame.width, 640) << name;
  ASSERT_EQ(frame.height, 480) << name;
  const std::string text = text_of(frame);
  png_image::Picture picture{frame.width, frame.height, frame.pixels};
  const std::filesystem::path text_path = kGoldenDir / (name + ".txt");
  const std::filesystem::path picture_path = kGoldenDir / (name + ".png");
  // In update mode both files are written and the test returns without comparing, so it passes
  // whatever is drawn.
  if (updating()) {
    std::filesystem::create_directories(kGoldenDir);
    std::ofstream(text_path) << text;
    ASSERT_TRUE(png_image::write_png(picture_path.string(), picture)) << name;
    return;
  }
  std::ifstream in(text_path);
  ASSERT_TRUE(in) << "no golden text " << text_path;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str()) << name;
  png_image::Picture golden;
  std::string error;
  ASSERT_TRUE(png_image::read_png(picture_path.string(), &golden, &error)) << error;
  ASSERT_EQ(golden.width, picture.width) << name;
  ASSERT_EQ(golden.height, picture.height) << name;
  // The ASSERT stops at the first differing pixel, so only one position is reported.
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    ASSERT_EQ(picture.pixels[i], golden.pixels[i])
        << name << ": first difference at x " << i % 640 << ", y " << i / 640;
  }
}

TEST(GameScreens, IntroductionAndTheCountdown) {
  GameSession game;
  expect_screen(game, "introduction");
  game.press(' ');
  expect_screen(game, "countdown_start");  // location 1, two spaces, 10, a colon, a space, 0.000
  game.advance_ms(500);
  // 500 ms have passed, leaving 600 s − 0.5 s = 599.5 s.
  expect_screen(game, "countdown_9_59_500");  // 599.5 s left
  // 500 + 539900 = 540400 ms have passed, leaving 59.6 s.
  game.advance_ms(539900);
  expect_screen(game, "countdown_59_6_left");  // 59.6 s left
}

TEST(GameScreens, TheWalkToTheCarAndTheFight) {
  GameSession game;
  game.press(' ');
  expect_screen(game, "location_1");
  game.command("INVENTORY");
  expect_screen(game, "inventory");
  game.press(' ');
  game.command("HELP");
  expect_screen(game, "help");
  // Leaving help takes two keys.
  game.press(' ');
  game.press(' ');
  game.command("EXAMINE KNIFE");
  expect_screen(game, "knife_description");
  game.press(' ');
  const char* const walk[] = {"S", "E", "W", "W", "S", "S", "E", "E", "N"};
  const int reached[] = {2, 3, 2, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < 9; ++i) {
    game.command(walk[i]);
    // Index 2 is the W that goes back to location 2, whose screen was already compared after the
    // first S.
    if (i == 2) continue;  // location 2 again
    expect_screen(game, "location_" + std::to_string(reached[i]));
  }
  game.command("EXAMINE RAVOK");
  expect_screen(game, "bear");
  game.press(' ');
  game.command("USE KNIFE");
  expect_screen(game, "knife");
  game.press(' ');
  expect_screen(game, "fight_ending");
  game.press(' ');
  expect_screen(game, "fight_ending_end_prompt");
  // The key under END's prompt ends the program with exit code 0.
  game.press(' ');
  EXPECT_EQ(game.exit_code(), 0);
}

TEST(GameScreens, PlayingDead) {
  GameSession game;
  game.press(' ');
  for (const char* c : {"S", "W", "S", "S", "E", "E", "N"}) game.command(c);
  game.command("PLAY DEAD");
  expect_screen(game, "play_dead_ending");
}

TEST(GameScreens, TheTimeRunsOut) {
  GameSession game;
  game.press(' ');
  // The full ten minutes pass at the first prompt with no command typed.
  game.advance_ms(600000);
  expect_screen(game, "time_out_ending");
}

TEST(GameScreens, QuitAtTheFirstPrompt) {
  GameSession game;
  game.press(' ');
  game.command("Q");
  expect_screen(game, "end_prompt_after_q");
}

}  // namespace
