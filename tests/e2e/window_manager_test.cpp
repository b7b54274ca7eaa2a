// The game under real window managers, each on a private X server: openbox (floating)
// and i3 (tiling). The window asks for the frame's size with fixed size hints; where a
// window manager holds it at another size anyway, the frame is drawn scaled by a whole
// number and centred, and the game keeps its pace. Each test prints what it measured.
#include "tests/e2e/desktop.h"
#include "tests/e2e/game_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using game_window::Clock;
using game_window::Game;
using game_window::ms_since;

// What a window manager and the game do over a while.
struct Figures {
  double game_cpu_percent = 0;
  double manager_cpu_percent = 0;
  double countdown_changes_per_second = 0;
};

class WindowManagerTest : public testing::Test {
 protected:
  // Starts the private desktop; the test stops when it cannot.
  void start(Desktop::Manager manager, int width = 1280, int height = 1024) {
    desktop_ = std::make_unique<Desktop>(manager, width, height);
    ASSERT_TRUE(desktop_->ready()) << desktop_->problem();
    x_ = std::make_unique<XSession>();
    ASSERT_TRUE(x_->connected());
  }

  XSession& x() { return *x_; }

  // The countdown's row (text row 2) as the window shows it now.
  std::vector<uint32_t> countdown_row(Window window) {
    int width = 0, height = 0;
    x().size_of(window, &width, &height);
    const game_window::Fit fit = game_window::whole_number_fit(width, height);
    if (fit.k == 0) return {};
    return x().capture_area(window, fit.x, fit.y + 16 * fit.k, 640 * fit.k, 16 * fit.k);
  }

  // Processor use of the game and of the window manager over ms milliseconds, and how
  // often the countdown on the screen changed meanwhile.
  Figures measure(Game& game, int ms) {
    const pid_t game_pid = game.process().started_pid();
    const pid_t manager_pid = desktop_->manager_pid();
    const double game_before = cpu_seconds(game_pid);
    const double manager_before = cpu_seconds(manager_pid);
    const auto start = Clock::now();
    int changes = 0;
    std::vector<uint32_t> last = countdown_row(game.window());
    while (ms_since(start) < ms) {
      usleep(4000);
      std::vector<uint32_t> now = countdown_row(game.window());
      if (!now.empty() && now != last) ++changes;
      last = std::move(now);
    }
    const double seconds = ms_since(start) / 1000;
    Figures figures;
    figures.game_cpu_percent = 100 * (cpu_seconds(game_pid) - game_before) / seconds;
    figures.manager_cpu_percent = 100 * (cpu_seconds(manager_pid) - manager_before) / seconds;
    figures.countdown_changes_per_second = changes / seconds;
    return figures;
  }

  // Holds the game's figures to those of a game at work: the countdown changes about 30
  // times a second, the window manager is left idle, and the game's processor use stays
  // within what its drawing costs: a frame drawn at twice its size is four times the
  // pixels for a software GL driver (a window of the frame's size takes about 15 % of a
  // core here, the frame at twice its size 33 to 60 %; asking again and again took
  // 58 to 65 % while nothing was drawn at all).
  static void expect_normal(const Figures& f, const std::string& what, double max_game_cpu = 45) {
    std::printf("%s: game %.1f %% of a core, window manager %.1f %%, countdown %.1f changes/s\n",
                what.c_str(), f.game_cpu_percent, f.manager_cpu_percent,
                f.countdown_changes_per_second);
    std::fflush(stdout);
    EXPECT_GE(f.countdown_changes_per_second, 20) << what;
    EXPECT_LE(f.game_cpu_percent, max_game_cpu) << what;
    EXPECT_LE(f.manager_cpu_percent, 5) << what;
  }

  // The window shows the game's frame: at its own size, or scaled and centred.
  void expect_frame_shown(Game& game, const std::string& what) {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = x().capture(game.window(), &width, &height);
    std::string why;
    EXPECT_FALSE(game_window::frame_of(pixels, width, height, &why).empty())
        << what << " (" << width << "x" << height << "): " << why;
  }

  // Ends the game as the window manager's close does and expects it gone with exit
  // code 0 within half a second.
  void expect_quick_clean_exit(Game& game, const std::string& how) {
    const auto start = Clock::now();
    const auto status = game.process().wait_exit(3000);
    const double ms = ms_since(start);
    std::printf("closed by %s: exit after %.0f ms\n", how.c_str(), ms);
    std::fflush(stdout);
    ASSERT_TRUE(status) << "still running 3 s after " << how;
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_LE(ms, 500) << how;
  }

  // The game from its first key to the first prompt, and one move.
  void play_a_move(Game& game) {
    ASSERT_TRUE(game.wait_for_row(3, "You come back from a long hike along the ridge, tired but happy."));
    game.key("space");
    ASSERT_TRUE(game.wait_for_prompt(1));
    game.type_command("s");
    ASSERT_TRUE(game.wait_for_prompt(2)) << "the move south was not made";
  }

  static bool i3(const std::string& command) {
    return std::system(("i3-msg -q '" + command + "' >/dev/null 2>&1").c_str()) == 0;
  }

  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<XSession> x_;
};

// The size hints the window manager reads.
bool fixed_size(XSession& x, Window window, int* width, int* height) {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(x.display(), window, &hints, &supplied) == 0) return false;
  if ((hints.flags & PMinSize) == 0 || (hints.flags & PMaxSize) == 0) return false;
  if (hints.min_width != hints.max_width || hints.min_height != hints.max_height) return false;
  *width = hints.min_width;
  *height = hints.min_height;
  return true;
}

// The actions an EWMH window manager offers for the window.
std::vector<std::string> allowed_actions(XSession& x, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  if (XGetWindowProperty(x.display(), window, XInternAtom(x.display(), "_NET_WM_ALLOWED_ACTIONS", False),
                         0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) != Success) {
    return names;
  }
  const Atom* atoms = reinterpret_cast<const Atom*>(data);
  for (unsigned long i = 0; i < count; ++i) {
    char* name = XGetAtomName(x.display(), atoms[i]);
    if (name != nullptr) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  if (data != nullptr) XFree(data);
  return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

TEST_F(WindowManagerTest, OpenboxKeepsTheGameAtItsSizeAndPace) {
  start(Desktop::Manager::openbox);
  if (HasFatalFailure()) return;
  Game game(x());
  ASSERT_TRUE(game.open());

  int width = 0, height = 0;
  ASSERT_TRUE(fixed_size(x(), game.window(), &width, &height)) << "no fixed size hints";
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  const std::vector<std::string> actions = allowed_actions(x(), game.window());
  EXPECT_FALSE(contains(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_FALSE(contains(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
  EXPECT_FALSE(contains(actions, "_NET_WM_ACTION_RESIZE"));

  play_a_move(game);
  if (HasFatalFailure()) return;
  expect_normal(measure(game, 5000), "openbox, in a window of its own size");

  struct Request {
    const char* name;
    const char* state;
    const char* other;
  };
  const Request requests[] = {
      {"maximize", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"},
      {"full screen", "_NET_WM_STATE_FULLSCREEN", nullptr},
  };
  for (const Request& request : requests) {
    x().request_state(game.window(), true, request.state, request.other);
    usleep(500000);
    x().size_of(game.window(), &width, &height);
    std::printf("openbox, %s asked: the window is %dx%d\n", request.name, width, height);
    expect_frame_shown(game, std::string("openbox, ") + request.name);
    expect_normal(measure(game, 5000), std::string("openbox, ") + request.name + " asked");
    x().request_state(game.window(), false, request.state, request.other);
    usleep(300000);
  }

  // A resize by hand reaches the window manager as a request like this one.
  XResizeWindow(x().display(), game.window(), 900, 700);
  x().sync();
  usleep(500000);
  x().size_of(game.window(), &width, &height);
  std::printf("openbox, resized to 900x700 by another client: the window is %dx%d\n", width, height);
  expect_frame_shown(game, "openbox, after a resize");
  EXPECT_EQ(game_screens::location_shown(game.rows()), 2);

  x().request_close(game.window());
  expect_quick_clean_exit(game, "openbox's close");
}

TEST_F(WindowManagerTest, OpenboxAltF4ClosesTheGame) {
  start(Desktop::Manager::openbox);
  if (HasFatalFailure()) return;
  Game game(x());
  ASSERT_TRUE(game.open());
  ASSERT_TRUE(game.wait_for_row(3, "You come back from a long hike along the ridge, tired but happy."));
  x().send_key("alt+F4");
  expect_quick_clean_exit(game, "Alt+F4 in openbox");
}

TEST_F(WindowManagerTest, OpenboxFocusesTheErrorDialogWhichTakesTheAnswer) {
  start(Desktop::Manager::openbox);
  if (HasFatalFailure()) return;
  Child program({RAVOK_ERRORTEST_BINARY});
  // The keys go wherever the window manager put the focus: the dialog must have it.
  const char* const titles[] = {"Unhandled Error #9", "Unhandled Error #5"};
  const char* const answers[] = {"y", "n"};
  for (int i = 0; i < 2; ++i) {
    const auto dialog = x().find_window(titles[i], 10000);
    ASSERT_TRUE(dialog) << "no dialog titled " << titles[i];
    bool focused = false;
    for (int waited = 0; waited < 3000 && !focused; waited += 20) {
      focused = x().focused_window() == *dialog;
      if (!focused) usleep(20000);
    }
    ASSERT_TRUE(focused) << titles[i] << " did not get the keyboard focus";
    x().send_key(answers[i]);
  }
  const auto status = program.wait_exit(3000);
  ASSERT_TRUE(status) << "No did not end the program";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// i3 floats a window of fixed size; tiled, the window gets the whole screen and shows
// the frame scaled by 2 and centred, pixel for pixel what it showed floating.
TEST_F(WindowManagerTest, I3FloatsTheGameAndTiledScalesItByWholePixels) {
  start(Desktop::Manager::i3, 1600, 1200);
  if (HasFatalFailure()) return;
  Game game(x());
  ASSERT_TRUE(game.open()) << "the window did not float at 640x480";
  ASSERT_TRUE(game.wait_for_row(3, "You come back from a long hike along the ridge, tired but happy."));
  usleep(300000);
  const std::vector<uint32_t> floating = game.picture();
  ASSERT_EQ(floating.size(), 640u * 480u);

  ASSERT_TRUE(i3("[class=\"Ravok\"] floating disable, border none"));
  int width = 0, height = 0;
  for (int waited = 0; waited < 3000 && width != 1600; waited += 20) {
    usleep(20000);
    x().size_of(game.window(), &width, &height);
  }
  ASSERT_EQ(width, 1600);
  ASSERT_EQ(height, 1200);
  usleep(400000);
  const std::vector<uint32_t> tiled = x().capture(game.window(), &width, &height);
  std::string why;
  const std::vector<uint32_t> frame = game_window::frame_of(tiled, width, height, &why);
  ASSERT_FALSE(frame.empty()) << why;
  EXPECT_TRUE(frame == floating) << "the tiled picture is not the floating one scaled by 2";
}

TEST_F(WindowManagerTest, I3TiledGameKeepsItsPaceAndEndsByI3sKill) {
  start(Desktop::Manager::i3_tiled, 1600, 1200);
  if (HasFatalFailure()) return;
  Game game(x());
  ASSERT_TRUE(game.find());
  int width = 0, height = 0;
  for (int waited = 0; waited < 3000 && width != 1600; waited += 20) {
    usleep(20000);
    x().size_of(game.window(), &width, &height);
  }
  ASSERT_EQ(width, 1600) << "the window was not tiled";
  x().focus(game.window());
  play_a_move(game);
  if (HasFatalFailure()) return;
  expect_normal(measure(game, 5000), "i3, tiled at 1600x1200", 80);
  ASSERT_TRUE(i3("[class=\"Ravok\"] kill"));
  expect_quick_clean_exit(game, "i3's kill");
}

// Xwayland passes no XTest input to its windows; the keys go as events sent to the window.
void send_key_event(XSession& x, Window window, const char* keysym_name) {
  for (const bool press : {true, false}) {
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = x.display();
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(x.display());
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(x.display(), XStringToKeysym(keysym_name));
    XSendEvent(x.display(), window, True, press ? KeyPressMask : KeyReleaseMask, &event);
  }
  x.sync();
}

TEST_F(WindowManagerTest, WestonThroughXwaylandStartsTakesAMoveAndCloses) {
  start(Desktop::Manager::weston);
  if (HasFatalFailure()) return;
  Game game(x());
  ASSERT_TRUE(game.open()) << "no 640x480 window";
  ASSERT_TRUE(game.wait_for_row(3, "You come back from a long hike along the ridge, tired but happy."));
  send_key_event(x(), game.window(), "space");
  ASSERT_TRUE(game.wait_for_prompt(1));
  send_key_event(x(), game.window(), "s");
  send_key_event(x(), game.window(), "Return");
  ASSERT_TRUE(game.wait_for_prompt(2)) << "the move south was not made";
  x().send_delete_window(game.window());
  expect_quick_clean_exit(game, "the close message");
}

}  // namespace
