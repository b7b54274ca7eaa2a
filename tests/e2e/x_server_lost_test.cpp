// The X server going away under a running program: its private Xvfb killed with SIGTERM
// or SIGKILL at a random moment of the game's introduction, at the game's prompt, or
// while a run-time error's dialog is open. Every connection the program holds breaks at
// once (the toolkit's, the key-state one, the hook's, the dialog's); every run must end
// with exit code 1 within a second, and with exactly one line on standard error. Each
// case runs RAVOK_XLOST_RUNS times (3 by default); every run prints its figures, and
// the test's seed replays it.
#include "tests/e2e/game_window.h"

#include <signal.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"

namespace {

using game_window::Game;

constexpr double kExitWithinMs = 1000;
constexpr int kGiveUpMs = 5000;

enum class Moment {
  introduction,  // from the window's first appearance: start-up, SCREEN 12, the wait
  prompt,        // the first turn's command line, maybe with a few keys typed
  dialog,        // a run-time error's Yes/No box open (the program thread waits in it)
};

struct Case {
  Moment moment;
  int signal;
  const char* name;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {Moment::introduction, SIGTERM, "IntroductionSigterm"},
    {Moment::introduction, SIGKILL, "IntroductionSigkill"},
    {Moment::prompt, SIGTERM, "PromptSigterm"},
    {Moment::prompt, SIGKILL, "PromptSigkill"},
    {Moment::dialog, SIGTERM, "DialogSigterm"},
    {Moment::dialog, SIGKILL, "DialogSigkill"},
};

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

class XServerLost : public testing::TestWithParam<Case> {
 protected:
  void TearDown() override {
    if (!stderr_path_.empty()) std::remove(stderr_path_.c_str());
  }

  // A file for the program's standard error.
  const std::string& stderr_file() {
    if (stderr_path_.empty()) {
      char path[] = "/tmp/ravok-stderr-XXXXXX";
      const int fd = mkstemp(path);
      if (fd >= 0) close(fd);
      stderr_path_ = path;
    }
    return stderr_path_;
  }

  std::string stderr_path_;
};

TEST_P(XServerLost, ExitsOneWithOneLine) {
  const Case c = GetParam();
  const uint64_t seed = game_window::test_seed();
  const int runs = static_cast<int>(game_window::env_number("RAVOK_XLOST_RUNS", 3));
  for (int run = 0; run < runs; ++run) {
    std::mt19937_64 random(seed + static_cast<uint64_t>(run));
    auto pick = [&random](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    // The server first: DISPLAY names it from now on, for the test and the program.
    Desktop desktop(Desktop::Manager::none, 1024, 768);
    ASSERT_TRUE(desktop.ready()) << desktop.problem();
    // The test's own connection closes before the server goes: Xlib's default handler
    // would end the test.
    auto x = std::make_unique<XSession>();
    ASSERT_TRUE(x->connected());

    std::unique_ptr<Game> game;
    std::unique_ptr<Child> errors;
    Child* program = nullptr;
    const char* binary_name = "ravok";
    int delay_ms = 0;
    if (c.moment == Moment::dialog) {
      errors = std::make_unique<Child>(std::vector<std::string>{RAVOK_ERRORTEST_BINARY}, false,
                                       stderr_file());
      program = errors.get();
      binary_name = "ravok-errortest";
      ASSERT_TRUE(x->find_window("Unhandled Error #9", 10000)) << "no error dialog, run " << run;
      delay_ms = pick(0, 500);
    } else {
      game = std::make_unique<Game>(*x, game_window::GameClock{}, stderr_file());
      program = &game->process();
      if (c.moment == Moment::introduction) {
        ASSERT_TRUE(game->find()) << "no window titled Untitled, run " << run;
        // Half the moments fall in the first 200 ms: SCREEN 12 and the first frames.
        delay_ms = pick(0, 1) == 0 ? pick(0, 200) : pick(0, 1500);
      } else {
        ASSERT_TRUE(game->open()) << "no 640 by 480 window, run " << run;
        game->key("space");
        ASSERT_TRUE(game->wait_for_prompt(1)) << "no first turn, run " << run;
        game->type_text(std::string("north").substr(0, static_cast<std::size_t>(pick(0, 5))));
        delay_ms = pick(0, 800);
      }
    }
    usleep(static_cast<useconds_t>(delay_ms) * 1000);
    x.reset();  // the game helper is not used past this point

    const auto killed = game_window::Clock::now();
    desktop.kill_server(c.signal);
    const auto status = program->wait_exit(kGiveUpMs);
    const double took_ms = game_window::ms_since(killed);
    const bool exited = status && WIFEXITED(*status);
    const std::vector<std::string> said = lines_of(stderr_file());
    std::printf("x server lost: %s run %d delay %d ms: %s %d after %.1f ms, %zu line(s) on stderr\n",
                c.name, run, delay_ms, !status ? "still running" : exited ? "exit code" : "signal",
                !status ? 0 : exited ? WEXITSTATUS(*status) : WTERMSIG(*status), took_ms,
                said.size());
    for (const std::string& line : said) std::printf("  stderr: %s\n", line.c_str());
    std::fflush(stdout);
    // Every run is played out, so that the figures show how often each fault comes.
    if (!status) {
      ADD_FAILURE() << c.name << " run " << run << ": still running " << kGiveUpMs
                    << " ms after the server went";
      continue;
    }
    if (!exited) {
      ADD_FAILURE() << c.name << " run " << run << ": ended by signal " << WTERMSIG(*status);
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(*status), 1) << c.name << " run " << run;
    EXPECT_LE(took_ms, kExitWithinMs) << c.name << " run " << run;
    EXPECT_EQ(said, std::vector<std::string>{std::string(binary_name) +
                                             ": the connection to the X server was lost"})
        << c.name << " run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, XServerLost, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
