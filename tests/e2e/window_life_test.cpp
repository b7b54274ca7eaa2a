// The game window's life as a window manager and other clients see it: what it carries
// when its map request arrives, a destruction by another client, and the pictures of its
// first moments.
#include "tests/e2e/desktop.h"
#include "tests/e2e/game_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/display/icon_picture.h"

namespace {

using game_window::Clock;
using game_window::ms_since;

bool redirect_error = false;
int note_error(Display*, XErrorEvent*) {
  redirect_error = true;
  return 0;
}

// The next event of the connection within timeout_ms.
bool next_event(Display* display, XEvent* event, int timeout_ms) {
  const auto start = Clock::now();
  while (XPending(display) == 0) {
    if (ms_since(start) > timeout_ms) return false;
    pollfd readable{ConnectionNumber(display), POLLIN, 0};
    poll(&readable, 1, 20);
  }
  XNextEvent(display, event);
  return true;
}

// _NET_WM_ICON as its pictures by size: 0xAARRGGBB pixels row by row.
std::map<int, std::vector<uint32_t>> icons_of(Display* display, Window window) {
  std::map<int, std::vector<uint32_t>> icons;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0,
                         1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success) {
    return icons;
  }
  const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
  for (unsigned long i = 0; i + 2 <= count;) {
    const unsigned long width = items[i], height = items[i + 1];
    i += 2;
    if (width != height || width * height > count - i) break;
    std::vector<uint32_t>& pixels = icons[static_cast<int>(width)];
    for (unsigned long p = 0; p < width * height; ++p) {
      pixels.push_back(static_cast<uint32_t>(items[i + p]));
    }
    i += width * height;
  }
  if (data != nullptr) XFree(data);
  return icons;
}

// A window manager of the test's own: it takes the screen's map requests and, at the
// first, reads what the game window carries before the window is on the screen.
TEST(WindowLifeTest, ClassIconAndSizeAreThereWhenTheMapRequestArrives) {
  Desktop desktop(Desktop::Manager::none, 1280, 1024);
  ASSERT_TRUE(desktop.ready()) << desktop.problem();
  Display* manager = XOpenDisplay(nullptr);
  ASSERT_NE(manager, nullptr);
  XSetErrorHandler(note_error);
  XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
  XSync(manager, False);
  ASSERT_FALSE(redirect_error) << "another window manager runs";

  Child game({RAVOK_BINARY});
  XEvent event{};
  bool requested = false;
  while (!requested && next_event(manager, &event, 10000)) {
    requested = event.type == MapRequest;
  }
  ASSERT_TRUE(requested) << "no map request within 10 s";
  const Window window = event.xmaprequest.window;

  XClassHint hint{};
  ASSERT_NE(XGetClassHint(manager, window, &hint), 0) << "no WM_CLASS at the map request";
  EXPECT_STREQ(hint.res_name, "ravok");
  EXPECT_STREQ(hint.res_class, "Ravok");
  XFree(hint.res_name);
  XFree(hint.res_class);

  const std::map<int, std::vector<uint32_t>> icons = icons_of(manager, window);
  EXPECT_GE(icons.size(), 3u) << "_NET_WM_ICON should offer several sizes";
  for (const auto& [size, pixels] : icons) {
    EXPECT_EQ(size % kIconPictureSide, 0) << size;
    EXPECT_TRUE(pixels == icon_pixels(size)) << "the " << size << " pixel icon is not the game's";
  }
  EXPECT_TRUE(icons.count(16) && icons.count(32) && icons.count(48));

  XSizeHints size{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(manager, window, &size, &supplied), 0) << "no size hints";
  EXPECT_TRUE((size.flags & PMinSize) && (size.flags & PMaxSize));
  EXPECT_EQ(size.min_width, size.max_width);
  EXPECT_EQ(size.min_height, size.max_height);

  // Let it on the screen, then step aside: the server handles the window from now on.
  XMapWindow(manager, window);
  XSelectInput(manager, DefaultRootWindow(manager), NoEventMask);
  XSync(manager, False);
  XSession x;
  x.send_delete_window(window);
  const auto status = game.wait_exit(3000);
  ASSERT_TRUE(status) << "the game did not end after the close";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  XCloseDisplay(manager);
}

// The toolkit does not notice when another client destroys its window; the game must
// end as if the window had been closed, at the introduction and in a turn.
TEST(WindowLifeTest, AWindowDestroyedByAnotherClientEndsTheGame) {
  Desktop desktop(Desktop::Manager::none, 1280, 1024);
  ASSERT_TRUE(desktop.ready()) << desktop.problem();
  XSession x;
  for (const bool in_a_turn : {false, true}) {
    game_window::Game game(x);
    ASSERT_TRUE(game.open());
    ASSERT_TRUE(game.wait_for_row(3, "You come back from a long hike along the ridge, tired but happy."));
    if (in_a_turn) {
      game.key("space");
      ASSERT_TRUE(game.wait_for_prompt(1));
    }
    XDestroyWindow(x.display(), game.window());
    x.sync();
    const auto start = Clock::now();
    const auto status = game.process().wait_exit(3000);
    const double ms = ms_since(start);
    std::printf("destroyed %s: exit after %.0f ms\n", in_a_turn ? "in a turn" : "at the introduction", ms);
    ASSERT_TRUE(status) << "still running 3 s after its window was destroyed";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_LE(ms, 500);
  }
}

// From the window's first map until the introduction stands still, every picture of the
// window shows nothing (black) or the introduction where it belongs: never a picture of
// another size or place. Twenty starts (RAVOK_START_RUNS sets how many).
TEST(WindowLifeTest, TheFirstPicturesShowNothingOrTheIntroductionInPlace) {
  Desktop desktop(Desktop::Manager::none, 1280, 1024);
  ASSERT_TRUE(desktop.ready()) << desktop.problem();
  XSession x;
  const long long runs = game_window::env_number("RAVOK_START_RUNS", 20);
  int captures_checked = 0;
  for (long long run = 0; run < runs; ++run) {
    Child game({RAVOK_BINARY});
    const auto window = x.find_window("Untitled", 10000);
    ASSERT_TRUE(window) << "start " << run << ": no window";
    // The window stays where the toolkit put it (moving it would move pictures with it);
    // the captures take the part of it that is on the screen, from (left, top).
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(x.display(), *window, DefaultRootWindow(x.display()), 0, 0, &root_x,
                          &root_y, &child);
    const int left = std::max(0, -root_x), top = std::max(0, -root_y);
    struct Capture {
      int width, height;  // of the window
      std::vector<uint32_t> pixels;  // from (left, top) on
      double at_ms;
    };
    std::vector<Capture> captures;
    const auto start = Clock::now();
    double still_since = -1;
    while (ms_since(start) < 10000) {
      Capture c{0, 0, {}, ms_since(start)};
      x.size_of(*window, &c.width, &c.height);
      c.pixels = x.capture_area(*window, left, top, c.width - left, c.height - top);
      const bool same = !captures.empty() && captures.back().width == c.width &&
                        captures.back().height == c.height && captures.back().pixels == c.pixels;
      bool lit = false;
      for (uint32_t p : c.pixels) lit = lit || (p & 0xFFFFFFu) != 0;
      captures.push_back(std::move(c));
      if (!same || !lit) still_since = -1;
      else if (still_since < 0) still_since = captures.back().at_ms;
      if (still_since >= 0 && captures.back().at_ms - still_since > 700) break;
    }
    const Capture& settled = captures.back();
    ASSERT_EQ(settled.width, 640) << "start " << run;
    ASSERT_EQ(settled.height, 480) << "start " << run;
    const int row_pixels = 640 - left;
    ASSERT_EQ(settled.pixels.size(), static_cast<std::size_t>(row_pixels) * (480 - top));
    // The text reader needs whole cells: the rows from the second text row on.
    const std::size_t second_row = static_cast<std::size_t>(16 - top) * row_pixels + (8 - left);
    const auto rows = text_reader::trimmed(text_reader::read_pixels(
        settled.pixels.data() + second_row, 632, 464, row_pixels));
    ASSERT_EQ(rows[1], "ou come back from a long hike along the ridge, tired but happy.")
        << "start " << run << ": the settled picture is not the introduction";
    for (const Capture& c : captures) {
      ++captures_checked;
      const bool frame_size =
          c.width == 640 && c.height == 480 && c.pixels.size() == settled.pixels.size();
      for (std::size_t i = 0; i < c.pixels.size(); ++i) {
        const uint32_t p = c.pixels[i] & 0xFFFFFFu;
        if (p == 0 || (frame_size && p == (settled.pixels[i] & 0xFFFFFFu))) continue;
        const std::size_t columns = static_cast<std::size_t>(c.width - left);
        FAIL() << "start " << run << ", " << c.at_ms << " ms after the map: a " << c.width << "x"
               << c.height << " picture with pixel (" << left + i % columns << ", "
               << top + i / columns << ") lit where the introduction has no such pixel";
      }
    }
    x.send_delete_window(*window);
    const auto status = game.wait_exit(3000);
    ASSERT_TRUE(status);
  }
  std::printf("%lld starts, %d captures, each nothing or the introduction in place\n", runs,
              captures_checked);
}

}  // namespace
