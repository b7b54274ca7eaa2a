// The Windows game under Wine, as a player who unzipped it into a folder with a space in
// its name meets it: the same screens as the Linux game pixel for pixel, keys and a move,
// an ending to exit code 0, the window's close and Alt+F4, Pause and Ctrl+Break, the
// run-time error dialog, a chained start. The test command runs these on a bare X server
// and again under openbox (RAVOK_WINE_DESKTOP=openbox), with a Wine prefix and a running
// Wine server of its own (WINEPREFIX); RAVOK_WINDOWS_BUILD names the Windows build's
// folder (build-windows by default), RAVOK_CAPTURE_DIR, when set, receives the pictures.
#include "tests/e2e/game_window.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/wine_programs.h"

namespace {

namespace fs = std::filesystem;
using game_screens::kEndPrompt;
using game_window::Clock;
using game_window::Game;
using game_window::ms_since;
using game_window::Rows;
using wine_programs::under_wine;
using wine_programs::windows_build;

// The countdown's row of pixels, which two runs started at different moments cannot share.
constexpr int kCountdownTop = 16, kCountdownBottom = 32;

class WineTest : public X11Test {
 protected:
  // The zip unpacked once for all the tests of this program, as a player would.
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("ravok wine " + std::to_string(getpid())) / "The Ravok";
    fs::remove_all(folder_.parent_path());
    fs::create_directories(folder_);
    const fs::path zip = wine_programs::build_file("ravok-", "-windows-x64.zip");
    if (zip.empty()) return;
    const std::string command = "unzip -q '" + zip.string() + "' -d '" + folder_.string() + "'";
    if (std::system(command.c_str()) != 0) fs::remove_all(folder_);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_.parent_path()); }

  void SetUp() override {
    X11Test::SetUp();
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "no Wine prefix: run these through tools/test.sh";
    ASSERT_TRUE(fs::exists(folder_ / "ravok.exe"))
        << "no zip of the Windows build in " << windows_build() << ": run tools/build-windows.sh";
  }

  static std::vector<std::string> windows_game(std::vector<std::string> args = {}) {
    return under_wine((folder_ / "ravok.exe").string(), std::move(args));
  }

  // The game's frame as the window shows it; empty when it does not.
  std::vector<uint32_t> frame_now(Game& game) {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = x.capture(game.window(), &width, &height);
    return game_window::frame_of(pixels, width, height);
  }

  static void keep_picture(const std::vector<uint32_t>& frame, const std::string& name) {
    if (frame.size() == 640u * 480u) wine_programs::keep_picture(frame, 640, 480, name);
  }

  // The introduction and the first turn screen, once settled (the countdown running).
  struct Screens {
    std::vector<uint32_t> introduction, turn;
  };
  Screens first_screens(Game& game) {
    Screens screens;
    if (!game.open(30000) ||
        !game.wait_for_row(3, "You come back from a long hike along the ridge, tired but happy.", 10000)) {
      ADD_FAILURE() << "no introduction";
      return screens;
    }
    screens.introduction = frame_now(game);
    game.key("space");
    if (!game.wait_for_prompt(1, 10000)) {
      ADD_FAILURE() << "no first turn";
      return screens;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    screens.turn = frame_now(game);
    return screens;
  }

  // Answers a Yes/No box: a key under the window manager, else a click on the button
  // (Yes left, No right in Wine's box, along its bottom row).
  void answer_box(Window box, const char* key, bool yes) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (openbox()) {
      x.request_activation(box, 3000);
      x.send_key(key);
      x.sync();
      return;
    }
    int width = 0, height = 0;
    x.size_of(box, &width, &height);
    x.click(box, width * (yes ? 31 : 72) / 100, height * 76 / 100);
  }

  // The Windows game started (the first start of a session takes Wine a while), past
  // its introduction, at the first turn's prompt.
  static bool at_the_first_prompt(Game& game) {
    if (!game.open(30000)) return false;
    game.key("space");
    return game.wait_for_prompt(1, 10000);
  }

  static bool openbox() {
    const char* desktop = std::getenv("RAVOK_WINE_DESKTOP");
    return desktop != nullptr && std::string(desktop) == "openbox";
  }

  static fs::path folder_;
};

fs::path WineTest::folder_;

// How many pixels differ, the countdown's rows aside.
int differing_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != 640u * 480u || b.size() != a.size()) return -1;
  int differ = 0;
  for (int y = 0; y < 480; ++y) {
    if (y >= kCountdownTop && y < kCountdownBottom) continue;
    for (int x = 0; x < 640; ++x) differ += a[y * 640 + x] != b[y * 640 + x];
  }
  return differ;
}

TEST_F(WineTest, TheScreensAreTheLinuxGamesPixelForPixel) {
  Screens linux_screens;
  {
    Game game(x);
    linux_screens = first_screens(game);
    x.send_delete_window(game.window());
    expect_clean_exit(game.process(), 3000);
  }
  Game game(x, {}, "", windows_game());
  const Screens windows_screens = first_screens(game);
  keep_picture(windows_screens.introduction, openbox() ? "wine-openbox-introduction" : "wine-introduction");
  keep_picture(windows_screens.turn, openbox() ? "wine-openbox-turn" : "wine-turn");
  keep_picture(linux_screens.turn, "linux-turn");
  EXPECT_EQ(differing_pixels(linux_screens.introduction, windows_screens.introduction), 0);
  EXPECT_EQ(differing_pixels(linux_screens.turn, windows_screens.turn), 0);
  EXPECT_EQ(x.title_of(game.window()), "Untitled");
  x.send_delete_window(game.window());
  expect_clean_exit(game.process(), 3000);
}

TEST_F(WineTest, KeysAMoveAndTheShortestWinEndWithExitZero) {
  Game game(x, {}, "", windows_game());
  ASSERT_TRUE(at_the_first_prompt(game));
  game.type_text("sx");
  game.key("BackSpace");
  ASSERT_TRUE(game.wait_for([](const Rows& r) { return game_screens::prompt_row(r) == "> S"; }));
  game.key("Return");
  ASSERT_TRUE(game.wait_for_prompt(2));
  game.type_command("n");
  ASSERT_TRUE(game.wait_for_prompt(1));
  ASSERT_TRUE(game.walk_to_the_car());
  game.type_command("use knife");
  ASSERT_TRUE(game.wait_for_row(1, "You draw the hunting knife and grip it tightly in your fist."));
  game.key("space");
  ASSERT_TRUE(game.wait_for_row(1, "The bear charges. You hold out the knife and swing it blindly, again"));
  game.key("space");
  ASSERT_TRUE(game.wait_for_row(30, kEndPrompt));
  game.key("space");
  expect_clean_exit(game.process(), 3000);
}

// The window manager's close (or Wine's own WM_DELETE_WINDOW handling) and Alt+F4, at
// the prompt: the game ends in order, exit code 0, within half a second.
TEST_F(WineTest, CloseAndAltF4EndTheGameWithinHalfASecond) {
  for (const bool alt_f4 : {false, true}) {
    SCOPED_TRACE(alt_f4 ? "Alt+F4" : "close");
    Game game(x, {}, "", windows_game());
    ASSERT_TRUE(at_the_first_prompt(game));
    const auto start = Clock::now();
    if (alt_f4) {
      game.key("alt+F4");
    } else if (openbox()) {
      x.request_close(game.window());
    } else {
      x.send_delete_window(game.window());
    }
    expect_clean_exit(game.process(), 3000);
    const double took = ms_since(start);
    std::printf("%s: exit after %.0f ms\n", alt_f4 ? "Alt+F4" : "close", took);
    EXPECT_LT(took, 500);
  }
}

TEST_F(WineTest, PauseFreezesThePictureUntilAKey) {
  Game game(x, {}, "", windows_game());
  ASSERT_TRUE(at_the_first_prompt(game));
  auto countdown = [&] {
    const Rows rows = game.rows();
    return rows.size() == 30 ? rows[1] : std::string("(no screen)");
  };
  game.key("Pause");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string frozen = countdown();
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(countdown(), frozen) << "the picture moved while paused";
  }
  // The key that ends the pause is not typed.
  game.key("x");
  ASSERT_TRUE(game.wait_for([&](const Rows& r) { return r[1] != frozen; }, 3000)) << "still frozen";
  EXPECT_EQ(game_screens::prompt_row(game.rows()), ">");
  game.type_command("q");
  ASSERT_TRUE(game.wait_for_row(30, kEndPrompt));
  game.key("space");
  expect_clean_exit(game.process(), 3000);
}

TEST_F(WineTest, CtrlBreakEndsTheGame) {
  Game game(x, {}, "", windows_game());
  ASSERT_TRUE(at_the_first_prompt(game));
  game.key("ctrl+Pause");
  expect_clean_exit(game.process(), 3000);
}

// Two failing statements: the first box is answered Yes, the second No. Under a window
// manager with the keys a player would use (the letters, or Enter for the first button
// and Escape), once the box is active as a player's click makes it: the test program's
// first box comes before its window, which the window manager then focuses. On a bare
// server with the mouse: there Wine leaves the keyboard with the program's window.
TEST_F(WineTest, TheErrorDialogAnsweredYesThenNo) {
  const struct {
    const char* yes;
    const char* no;
  } answers[] = {{"y", "n"}, {"Return", "Escape"}};
  for (const auto& answer : answers) {
    SCOPED_TRACE(answer.no);
    Child program(under_wine((windows_build() / "cross" / "tests" / "ravok-errortest.exe").string()));
    const auto first = x.find_window("Unhandled Error #9", 30000);
    ASSERT_TRUE(first) << "no box for the first error";
    answer_box(*first, answer.yes, true);
    const auto second = x.find_window("Unhandled Error #5", 10000);
    ASSERT_TRUE(second) << "Yes did not go on to the next statement";
    answer_box(*second, answer.no, false);
    expect_clean_exit(program, 5000);
    if (!openbox()) break;  // the mouse has no second way
  }
}

// In a console, --help and --version answer on standard output (the windowed program
// borrows its starter's console or output); an option the toolkit cannot use ends the
// program with one line and exit code 1. Lines end as Windows writes text, with a
// carriage return before the line feed.
TEST_F(WineTest, TheCommandLineAnswersOnStandardOutput) {
  {
    Child version(windows_game({"--version"}), true);
    const auto first = version.read_line(20000);
    ASSERT_TRUE(first) << "nothing on standard output";
    EXPECT_EQ(first->rfind("ravok ", 0), 0u) << *first;
    const auto second = version.read_line(5000);
    EXPECT_EQ(second.value_or(""), "Copyright (C) 2026 The Ravok Team\r");
    expect_clean_exit(version, 5000);
  }
  const fs::path errors = folder_.parent_path() / "stderr.txt";
  Child bad_option(windows_game({"-display"}), false, errors.string());
  const auto status = bad_option.wait_exit(20000);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  std::ifstream in(errors);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "ravok: -display parameter must be followed by display name\r");
}

// A chained start: the chain file beside ravok.exe is read and deleted, and the game
// starts as ever.
TEST_F(WineTest, AChainedStartDeletesItsChainFile) {
  const fs::path chain_file = folder_ / "chainw32.tmp";
  {
    std::string bytes;
    auto word = [&bytes](uint32_t v) {
      for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(v >> shift);
    };
    const std::string directory = "C:\\windows";
    word(0);
    word(static_cast<uint32_t>(directory.size()));
    bytes += directory;
    word(262);  // the end record
    word(0);
    word(0);
    std::ofstream(chain_file, std::ios::binary) << bytes;
  }
  Game game(x, {}, "", windows_game({"go", "(unique-tag:=/@*$+-)chainw32.tmp"}));
  ASSERT_TRUE(game.open(30000));
  EXPECT_FALSE(fs::exists(chain_file)) << "the chain file was not deleted";
  ASSERT_TRUE(game.wait_for_row(3, "You come back from a long hike along the ridge, tired but happy.", 10000));
  x.send_delete_window(game.window());
  expect_clean_exit(game.process(), 3000);
}

}  // namespace
