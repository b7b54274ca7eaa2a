// A thousand keys into the real game's prompt as fast as the X server takes them. The
// input loop takes one key value (a press or a release) per pass, so the keys wait in
// the key-hit queue; every echo seen meanwhile must be the line after some prefix of
// the keys, in order, and the last one the line after all of them. The game goes on
// afterwards. The clock runs RAVOK_FLOOD_CLOCK_SPEED times as fast (10 by default;
// 1 is the real clock, about 70 s of reading).
#include "tests/e2e/game_window.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using game_window::Clock;
using game_window::Game;
using game_window::Rows;

constexpr int kKeys = 1000;
constexpr std::size_t kLongestLine = 60;  // stays on the prompt's row

struct Flood {
  std::vector<std::string> keysyms;  // what XTest presses
  std::vector<std::string> lines;    // lines[k]: the command line after k keys
  int values = 0;                    // key values _KEYHIT delivers for them all
};

// Letters (a few with Shift), spaces, Backspaces and keys the line ignores, at random;
// the last key is the only Z, so the last line is like no line before it.
Flood make_flood(std::mt19937_64& random) {
  const char* const ignored[] = {"1", "7", "comma", "period", "minus", "slash", "Up", "Left", "F1"};
  Flood flood;
  std::string line;
  flood.lines.push_back(line);
  auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int k = 0; k < kKeys; ++k) {
    std::string keysym;
    int values = 2;
    const int kind = pick(10);
    if (k == kKeys - 1) {
      keysym = "z";
      line += 'Z';
    } else if (kind < 5 && line.size() < kLongestLine) {
      const char letter = static_cast<char>('a' + pick(25));  // not z
      const bool shifted = pick(5) == 0;
      keysym = shifted ? std::string("shift+") + letter : std::string(1, letter);
      values = shifted ? 4 : 2;
      line += static_cast<char>(letter - 'a' + 'A');
    } else if (kind < 6 && line.size() < kLongestLine) {
      keysym = "space";
      line += ' ';
    } else if (kind < 9) {
      keysym = "BackSpace";
      if (!line.empty()) line.pop_back();
    } else {
      keysym = ignored[pick(static_cast<int>(std::size(ignored)))];
    }
    flood.keysyms.push_back(keysym);
    flood.values += values;
    flood.lines.push_back(line);
  }
  return flood;
}

// The prompt's row as a capture reads it: "> " and the line, trailing spaces gone.
std::string echo_of(const std::string& line) {
  std::string row = "> " + line;
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

using KeyFlood = X11Test;

TEST_F(KeyFlood, AThousandKeysAtFullRateEchoInOrderAndTheGameGoesOn) {
  std::mt19937_64 random(game_window::test_seed());
  const Flood flood = make_flood(random);
  const int speed = static_cast<int>(game_window::env_number("RAVOK_FLOOD_CLOCK_SPEED", 10));
  Game game(x, {.speed = speed});
  ASSERT_TRUE(game.open());
  game.key("space");
  ASSERT_TRUE(game.wait_for_prompt(1, 20000));

  const auto start = Clock::now();
  for (const std::string& keysym : flood.keysyms) x.send_key(keysym.c_str());
  x.sync();
  const double sent_ms = game_window::ms_since(start);

  // One value per pass of a 30-per-second loop, on the sped-up clock; a pass that makes
  // no progress for seconds is a hang.
  const double expected_ms = 1000.0 * flood.values / 30 / speed;
  std::size_t reached = 0;  // the earliest prefix of the keys the last echo fits
  auto last_progress = Clock::now();
  int echoes_read = 0;
  while (reached < flood.lines.size() - 1) {
    ASSERT_FALSE(game.process().wait_exit(0)) << "the game ended during the flood";
    const Rows rows = game.rows();
    ASSERT_EQ(game_screens::location_shown(rows), 1) << "the turn screen is gone";
    const std::string echo = game_screens::prompt_row(rows);
    ++echoes_read;
    std::size_t k = reached;
    while (k < flood.lines.size() && echo_of(flood.lines[k]) != echo) ++k;
    ASSERT_LT(k, flood.lines.size()) << "the echo \"" << echo << "\" is no line the keys make after "
                                     << reached << " of them";
    if (k > reached) {
      reached = k;
      last_progress = Clock::now();
    }
    ASSERT_LT(game_window::ms_since(last_progress), 5000.0)
        << "no progress for 5 s after key " << reached;
    usleep(30000);
  }
  const double taken_ms = game_window::ms_since(start);
  std::printf("key flood: %d keys (%d key values) sent in %.0f ms; all echoed after %.0f ms "
              "(%.0f ms expected at one value per pass, clock x%d); %d echoes read\n",
              kKeys, flood.values, sent_ms, taken_ms, expected_ms, speed, echoes_read);

  // The unknown command is ignored; the next one works.
  x.send_key("Return");
  ASSERT_TRUE(game.wait_for([](const Rows& r) {
    return game_screens::location_shown(r) == 1 && game_screens::prompt_row(r) == ">" &&
           r[1].find(':') != std::string::npos;
  }));
  game.type_command("s");
  EXPECT_TRUE(game.wait_for_prompt(2));
  x.send_delete_window(game.window());
  expect_clean_exit(game.process(), 3000);
}

}  // namespace
