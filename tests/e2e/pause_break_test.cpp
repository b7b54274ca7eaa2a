// Pause and Break at random moments of the real game. Pause freezes the window until
// the next key, which the game never sees; the countdown then runs on. Ctrl+Pause
// (Break) ends the game with exit code 0, paused or not. RAVOK_PAUSE_RUNS games (2 by
// default), each paused several times.
#include "tests/e2e/game_window.h"

#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using game_window::Clock;
using game_window::Game;
using game_window::Rows;

constexpr int kPausesPerRun = 4;
// Letters that make no command, alone or together: every command has a vowel or is one
// of N, S, E, W, H, Q, I.
constexpr char kHarmlessLetters[] = "bcdfgjklmprtv";

class PauseAndBreak : public X11Test {
 protected:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  void wait_ms(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

  // Pauses and checks that the picture holds for a random while (held_ms), once it has
  // taken hold (hold_after_ms after the key). Returns the screen that held.
  Rows pause_and_hold(Game& game, int* held_ms, double* hold_after_ms) {
    game.key("Pause");
    // The hook hands Pause over within 50 ms and a frame may be on its way: the pause
    // has taken hold once two captures 100 ms apart agree.
    const auto pressed = Clock::now();
    std::vector<uint32_t> frozen = game.picture();
    for (;;) {
      wait_ms(100);
      std::vector<uint32_t> now = game.picture();
      if (now == frozen) break;
      frozen = std::move(now);
      if (game_window::ms_since(pressed) > 1000) {
        ADD_FAILURE() << "the picture still changes a second after Pause";
        break;
      }
    }
    *hold_after_ms = game_window::ms_since(pressed);
    *held_ms = pick(300, 900);
    const auto start = Clock::now();
    int captures = 0;
    while (captures < 3 || game_window::ms_since(start) < *held_ms) {
      wait_ms(100);
      ++captures;
      EXPECT_TRUE(game.picture() == frozen) << "the picture changed " << game_window::ms_since(start)
                                            << " ms into the pause";
    }
    return game.rows();
  }

  std::mt19937_64 random_{game_window::test_seed()};
};

TEST_F(PauseAndBreak, PauseHoldsThePictureUntilAKeyAndBreakExitsZero) {
  const int runs = static_cast<int>(game_window::env_number("RAVOK_PAUSE_RUNS", 2));
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Game game(x);
    ASSERT_TRUE(game.open());
    ASSERT_TRUE(game.wait_for_row(3, "You come back from a long hike along the ridge, tired but happy."));
    int held_ms = 0;
    double hold_after_ms = 0;
    if (pick(0, 1) == 1) {
      // At the introduction: the key that ends the pause does not start the game.
      wait_ms(pick(0, 500));
      const Rows held = pause_and_hold(game, &held_ms, &hold_after_ms);
      game.key("x");
      wait_ms(300);
      EXPECT_EQ(game.rows(), held) << "the key that ended the pause reached the game";
      std::printf("pause run %d: at the introduction, held %d ms\n", run, held_ms);
    }
    game.key("space");
    ASSERT_TRUE(game.wait_for_prompt(1));

    std::string typed;
    for (int pause = 0; pause < kPausesPerRun; ++pause) {
      // A few keys at a player's pace, then Pause at a random moment: while they are
      // still being read, or later.
      const int letters = pick(0, 3);
      for (int i = 0; i < letters; ++i) {
        typed += kHarmlessLetters[pick(0, static_cast<int>(sizeof kHarmlessLetters) - 2)];
      }
      game.type_text(typed.substr(typed.size() - static_cast<std::size_t>(letters)));
      const int moment_ms = pick(0, 700);
      wait_ms(moment_ms);
      const Rows held = pause_and_hold(game, &held_ms, &hold_after_ms);
      const std::string countdown = held.size() == 30 ? held[1] : "";

      game.key("x");  // ends the pause; an X must never show on the line
      const auto resumed = Clock::now();
      EXPECT_TRUE(game.wait_for([&](const Rows& r) { return r[1] != countdown; }, 2000))
          << "the countdown did not move after the pause";
      const double moved_ms = game_window::ms_since(resumed);
      std::string expected = "> " + typed;
      for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (typed.empty()) expected = ">";  // as the trimmed row reads
      EXPECT_TRUE(game.wait_for(
          [&](const Rows& r) { return game_screens::prompt_row(r) == expected; }, 2000))
          << "expected the line " << expected << ", the screen shows "
          << game_screens::prompt_row(game.rows());
      std::printf("pause run %d: %d keys, Pause %d ms later, frozen after %.0f ms, held %d ms, "
                  "countdown moved %.0f ms after the key\n",
                  run, letters, moment_ms, hold_after_ms, held_ms, moved_ms);
    }

    // The game goes on: the line is no command, the next one moves.
    x.send_key("Return");
    ASSERT_TRUE(game.wait_for([](const Rows& r) {
      return game_screens::location_shown(r) == 1 && game_screens::prompt_row(r) == ">";
    }));
    game.type_command("s");
    ASSERT_TRUE(game.wait_for_prompt(2));

    // Break at a random moment, paused or not.
    const bool paused = pick(0, 1) == 1;
    if (paused) game.key("Pause");
    wait_ms(pick(0, 700));
    const auto pressed = Clock::now();
    game.key("ctrl+Pause");
    const auto status = game.process().wait_exit(3000);
    const double took_ms = game_window::ms_since(pressed);
    std::printf("pause run %d: Break%s, exit after %.1f ms\n", run, paused ? " while paused" : "",
                took_ms);
    ASSERT_TRUE(status) << "still running 3 s after Break";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_LE(took_ms, 500.0);
  }
}

}  // namespace
