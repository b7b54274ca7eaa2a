// The window manager's close at a random moment of each state of the real game: every
// run must end with exit code 0 within half a second of the close. Each state runs
// RAVOK_CLOSE_RUNS times (2 by default); every run prints its figures, and the test's
// seed replays it.
#include "tests/e2e/game_window.h"

#include <cstdio>
#include <ostream>
#include <random>
#include <string>

namespace {

using game_window::Game;
using game_window::Rows;
using game_screens::kEndPrompt;

constexpr double kExitWithinMs = 500;

enum class State {
  introduction,     // from the window's first appearance: start-up, SCREEN 12, the wait
  typing,           // at the prompt, between the keys of a command
  help,             // the help screen, before or after its first key
  inventory,
  description,      // EXAMINE's text waiting for a key
  fight_ending,
  play_dead_ending,
  time_out_ending,  // the clock moved on by ten minutes
  end_prompt,       // END's prompt after QUIT
  paused,           // the Pause key holds the game
};

struct Case {
  State state;
  const char* name;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {State::introduction, "Introduction"},
    {State::typing, "TypingAtThePrompt"},
    {State::help, "Help"},
    {State::inventory, "Inventory"},
    {State::description, "ADescription"},
    {State::fight_ending, "FightEnding"},
    {State::play_dead_ending, "PlayDeadEnding"},
    {State::time_out_ending, "TimeOutEnding"},
    {State::end_prompt, "EndsPrompt"},
    {State::paused, "PausedGame"},
};

class CloseAtAnyMoment : public X11Test, public testing::WithParamInterface<Case> {
 protected:
  // Brings the game into the state and waits the random part of the moment there;
  // false (with a failure) when the state was not reached.
  bool reach(Game& game, State state, std::mt19937_64& random, int* delay_ms) {
    auto pick = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    if (state == State::introduction) {
      if (!game.find()) return fail("no window titled Untitled");
      // Half the moments fall in the first 200 ms: SCREEN 12 and the first frames.
      *delay_ms = pick(0, 1) == 0 ? pick(0, 200) : pick(0, 1500);
      usleep(static_cast<useconds_t>(*delay_ms) * 1000);
      return true;
    }
    if (!game.open()) return fail("no 640 by 480 window");
    game.key("space");
    if (!game.wait_for_prompt(1)) return fail("no first turn");
    *delay_ms = pick(0, 800);
    switch (state) {
      case State::introduction:
        break;
      case State::typing: {
        // Some keys of a command at a player's pace, then the moment falls between two.
        const std::string command = "examine knife";
        game.type_text(command.substr(0, static_cast<std::size_t>(pick(0, 12))));
        *delay_ms = pick(0, 20);
        break;
      }
      case State::help:
        game.type_command("help");
        if (!game.wait_for_row(13, "PRESS ANY KEY...")) return fail("no help screen");
        if (pick(0, 1) == 1) game.key("space");  // SLEEP is over; the key wait follows
        break;
      case State::inventory:
        game.type_command("inventory");
        if (!game.wait_for_row(1, "INVENTORY...")) return fail("no inventory");
        break;
      case State::description:
        game.type_command("examine knife");
        if (!game.wait_for_row(1, "A hunting knife of polished steel, roughly eight inches long. An")) {
          return fail("no description of the knife");
        }
        break;
      case State::fight_ending:
        if (!game.walk_to_the_car()) return false;
        game.type_command("use knife");
        if (!game.wait_for_row(1, "You draw the hunting knife and grip it tightly in your fist.")) {
          return fail("the knife is not drawn");
        }
        game.key("space");
        if (!game.wait_for_row(1, "The bear charges. You hold out the knife and swing it blindly, again")) {
          return fail("no fight");
        }
        break;
      case State::play_dead_ending:
        if (!game.walk_to_the_car()) return false;
        game.type_command("play dead");
        if (!game.wait_for_row(1, "You drop to the ground, lie perfectly still and shut both eyes,")) {
          return fail("no play-dead ending");
        }
        break;
      case State::time_out_ending:
        game.set_clock_offset(601);
        if (!game.wait_for_row(1, "Night falls long before you find the car. You wander in the dark,")) {
          return fail("the time did not run out");
        }
        break;
      case State::end_prompt:
        game.type_command("quit");
        if (!game.wait_for_row(30, kEndPrompt)) return fail("no END prompt");
        break;
      case State::paused:
        game.type_text("we");
        game.key("Pause");
        break;
    }
    usleep(static_cast<useconds_t>(*delay_ms) * 1000);
    return true;
  }

  static bool fail(const char* what) {
    ADD_FAILURE() << what;
    return false;
  }
};

TEST_P(CloseAtAnyMoment, ExitsZeroWithinHalfASecond) {
  const Case c = GetParam();
  const uint64_t seed = game_window::test_seed();
  const int runs = static_cast<int>(game_window::env_number("RAVOK_CLOSE_RUNS", 2));
  for (int run = 0; run < runs; ++run) {
    std::mt19937_64 random(seed + static_cast<uint64_t>(run));
    // The time-out comes from a clock that the test moves ten minutes on.
    Game game(x, {.speed = 1, .movable = c.state == State::time_out_ending});
    int delay_ms = 0;
    ASSERT_TRUE(reach(game, c.state, random, &delay_ms)) << c.name << " run " << run;

    const auto closed = game_window::Clock::now();
    x.send_delete_window(game.window());
    const auto status = game.process().wait_exit(3000);
    const double took_ms = game_window::ms_since(closed);
    const bool exited = status && WIFEXITED(*status);
    std::printf("close run: state %s run %d delay %d ms: %s %d after %.1f ms\n", c.name, run,
                delay_ms, !status ? "still running" : exited ? "exit code" : "signal",
                !status ? 0 : exited ? WEXITSTATUS(*status) : WTERMSIG(*status), took_ms);
    std::fflush(stdout);
    ASSERT_TRUE(status) << c.name << " run " << run << ": still running 3 s after the close";
    ASSERT_TRUE(exited) << c.name << " run " << run << ": ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << c.name << " run " << run;
    EXPECT_LE(took_ms, kExitWithinMs) << c.name << " run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(States, CloseAtAnyMoment, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
