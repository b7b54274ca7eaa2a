// The real game in a real X server: keys through XTest, screens read back from captures
// of the window, exit codes from the process.
// x_session.h first: it brings GoogleTest in before Xlib's macros.
#include "tests/e2e/x_session.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/game_screens.h"
#include "tests/support/text_reader.h"

namespace {

using Rows = std::vector<std::string>;
using game_screens::kEndPrompt;
using game_screens::location_shown;

class GameTest : public X11Test {
 protected:
  // Finds the game's window, waits for the game's 640 by 480 screen and puts the window
  // where a capture shows all of it.
  void open(Child& game) {
    (void)game;
    const auto found = x.find_window("Untitled", 10000);
    ASSERT_TRUE(found) << "no window titled Untitled";
    window_ = *found;
    int width = 0, height = 0;
    for (int waited = 0; waited < 10000 && (width != 640 || height != 480); waited += 20) {
      usleep(20000);
      x.size_of(window_, &width, &height);
    }
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    x.move_to_origin(window_);
    x.focus(window_);
  }

  // The screen as the player sees it now; empty unless the window is 640 by 480 and
  // titled "Untitled", as it is throughout the game.
  Rows rows() {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = x.capture(window_, &width, &height);
    if (width != 640 || height != 480 || pixels.size() != 640u * 480u) return {};
    if (x.title_of(window_) != "Untitled") return {};
    return text_reader::trimmed(text_reader::read_pixels(pixels.data(), width, height, width));
  }

  bool wait_for(const std::function<bool(const Rows&)>& test, int timeout_ms = 5000) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < give_up) {
      const Rows now = rows();
      if (now.size() == 30 && test(now)) return true;
      usleep(20000);
    }
    return false;
  }
  bool wait_for_location(int location, int timeout_ms = 5000) {
    return wait_for([location](const Rows& r) { return location_shown(r) == location; }, timeout_ms);
  }
  bool wait_for_row(int row, const std::string& text, int timeout_ms = 5000) {
    return wait_for([&](const Rows& r) { return r[static_cast<std::size_t>(row - 1)] == text; },
                    timeout_ms);
  }

  void key(const char* keysym) { x.type_key(window_, keysym); }
  // Types as a player does, a key every 20 ms.
  void type_text(const std::string& text) {
    for (const char c : text) {
      const std::string name = c == ' ' ? "space" : std::string(1, static_cast<char>(c | 0x20));
      x.send_key(name.c_str());
      usleep(20000);
    }
  }
  void type_command(const std::string& text) {
    type_text(text);
    x.send_key("Return");
  }
  void walk_to_the_car() {
    const char* const moves[] = {"s", "w", "s", "s", "e", "e", "n"};
    const int reached[] = {2, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 7; ++i) {
      type_command(moves[i]);
      ASSERT_TRUE(wait_for_location(reached[i])) << "after " << moves[i];
    }
  }

  Window window_ = 0;
};

TEST_F(GameTest, TheShortestWinFromTheFirstKeyToExitZero) {
  Child game({RAVOK_BINARY});
  open(game);
  ASSERT_TRUE(wait_for_row(3, "You come back from a long hike along the ridge, tired but happy."));
  key("space");
  ASSERT_TRUE(wait_for_location(1));
  walk_to_the_car();
  type_command("use knife");
  ASSERT_TRUE(wait_for_row(1, "You draw the hunting knife and grip it tightly in your fist."));
  key("space");
  ASSERT_TRUE(wait_for_row(1, "The bear charges. You hold out the knife and swing it blindly, again"));
  key("space");
  ASSERT_TRUE(wait_for_row(30, kEndPrompt));
  key("space");
  expect_clean_exit(game, 3000);
}

TEST_F(GameTest, QuitAtTheFirstPrompt) {
  Child game({RAVOK_BINARY});
  open(game);
  key("space");
  ASSERT_TRUE(wait_for_location(1));
  type_command("q");
  ASSERT_TRUE(wait_for_row(30, kEndPrompt));
  EXPECT_EQ(location_shown(rows()), 1) << "the last turn stays on the screen";
  key("x");
  expect_clean_exit(game, 3000);
}

TEST_F(GameTest, PlayingDead) {
  Child game({RAVOK_BINARY});
  open(game);
  key("space");
  ASSERT_TRUE(wait_for_location(1));
  walk_to_the_car();
  type_command("play dead");
  // The keys of the command answer the ending's wait: the ending stays under END's prompt.
  ASSERT_TRUE(wait_for_row(30, kEndPrompt));
  EXPECT_EQ(rows()[0], "You drop to the ground, lie perfectly still and shut both eyes,");
  key("space");
  expect_clean_exit(game, 3000);
}

// libfaketime, which the faketime package installs; empty when it is missing.
std::string faketime_library() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
    const std::filesystem::path library = entry.path() / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(library, error)) return library.string();
  }
  return "";
}

// Ten minutes pass in twenty seconds on a clock thirty times as fast. The library is
// preloaded through env, which becomes the game's own process, so that the test owns
// the game itself and no helper process stands between them.
TEST_F(GameTest, TheTimeRunsOutUnderASpedUpClock) {
  const std::string library = faketime_library();
  ASSERT_FALSE(library.empty()) << "libfaketime is missing (Debian package faketime)";
  Child game({"/usr/bin/env", "LD_PRELOAD=" + library, "FAKETIME=+0 x30", RAVOK_BINARY});
  open(game);
  key("space");
  ASSERT_TRUE(wait_for_location(1));
  ASSERT_TRUE(wait_for_row(1, "Night falls long before you find the car. You wander in the dark,", 40000));
  ASSERT_TRUE(wait_for_row(30, kEndPrompt));
  key("space");
  expect_clean_exit(game, 3000);
}

TEST_F(GameTest, ClosingTheWindowAtThePromptExitsZero) {
  Child game({RAVOK_BINARY});
  open(game);
  key("space");
  ASSERT_TRUE(wait_for_location(1));
  type_text("wes");  // half a command on the line
  usleep(200000);
  x.send_delete_window(window_);
  expect_clean_exit(game, 500);
}

}  // namespace
