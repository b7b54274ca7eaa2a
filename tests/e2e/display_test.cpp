// The window draws the frames: it takes the frame's size, shows the text pixel for pixel,
// returns to the frame's size after a hand resize, and draws the same picture through
// the stretched path. Set RAVOK_E2E_SHOTS to a folder to keep the captures as PNG files.
// x_session.h first: it brings GoogleTest in before Xlib's macros.
#include "tests/e2e/x_session.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/png_image.h"
#include "tests/support/text_reader.h"

namespace {

// A connection of the test's own for what XSession does not do: moving and resizing the
// window and watching its size change.
class WindowControl {
 public:
  WindowControl() : display_(XOpenDisplay(nullptr)) {}
  ~WindowControl() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  std::pair<int, int> size(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    return {attributes.width, attributes.height};
  }
  bool wait_for_size(Window window, int width, int height, int timeout_ms) {
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
      if (size(window) == std::make_pair(width, height)) return true;
      usleep(10000);
    }
    return false;
  }
  // Resizes as a user dragging the border would, and returns the sizes the window took
  // from then on, until it has the size `settled` again or timeout_ms passed.
  std::vector<std::pair<int, int>> resize_and_watch(Window window, int width, int height,
                                                    std::pair<int, int> settled,
                                                    int timeout_ms) {
    XSelectInput(display_, window, StructureNotifyMask);
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
    std::vector<std::pair<int, int>> sizes;
    for (int waited = 0; waited <= timeout_ms; waited += 5) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ConfigureNotify) {
          sizes.emplace_back(event.xconfigure.width, event.xconfigure.height);
        }
      }
      if (!sizes.empty() && sizes.back() == settled && sizes.front() != settled) break;
      usleep(5000);
    }
    return sizes;
  }

 private:
  Display* display_;
};

// What the display test program prints, one line a row.
const std::vector<std::string> kDisplayTestText = {"THE RAVOK", "Frames reach the window.",
                                                   "Grey on red, then white.", "The end."};

class DisplayTest : public X11Test {
 protected:
  // Waits for the program's window to take the frame size, moves it to (0, 0) and
  // captures it.
  std::vector<uint32_t> capture_at_size(Window window, int width, int height,
                                        const char* shot_name) {
    EXPECT_TRUE(control.wait_for_size(window, width, height, 5000))
        << "window stayed " << control.size(window).first << "x" << control.size(window).second;
    x.move_to_origin(window);
    usleep(200000);  // a few redraws
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = x.capture(window, &w, &h);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
    if (const char* folder = std::getenv("RAVOK_E2E_SHOTS")) {
      png_image::write_png(std::string(folder) + "/" + shot_name + ".png",
                           {w, h, pixels});
    }
    return pixels;
  }
  static std::vector<std::string> text_of(const std::vector<uint32_t>& pixels, int width,
                                          int height) {
    if (pixels.size() != static_cast<std::size_t>(width) * height) return {};
    return text_reader::trimmed(text_reader::read_pixels(pixels.data(), width, height, width));
  }
  // Runs the display test program with argv, expects its text in a window of the given
  // size, and closes the window.
  void expect_test_text(const std::vector<std::string>& argv, int width, int height,
                        const char* shot_name) {
    Child program(argv);
    const auto window = x.find_window("Untitled", 10000);
    ASSERT_TRUE(window);
    const auto pixels = capture_at_size(*window, width, height, shot_name);
    const auto rows = text_of(pixels, width, height);
    ASSERT_GE(rows.size(), 5u);
    for (std::size_t i = 0; i < kDisplayTestText.size(); ++i) EXPECT_EQ(rows[i], kDisplayTestText[i]);
    EXPECT_EQ(rows[4], "");
    x.send_delete_window(*window);
    expect_clean_exit(program, 3000);
  }
  WindowControl control;
};

TEST_F(DisplayTest, StartUpTextScreenShowsItsTextIn640By400) {
  expect_test_text({RAVOK_DISPLAYTEST_BINARY}, 640, 400, "start-up-text-screen");
}

TEST_F(DisplayTest, Screen12MakesThe640By480Window) {
  expect_test_text({RAVOK_DISPLAYTEST_BINARY, "screen12"}, 640, 480, "screen-12");
}

TEST_F(DisplayTest, HandResizeComesBackToTheFrameSize) {
  Child game({RAVOK_BINARY});
  const auto window = x.find_window("Untitled", 10000);
  ASSERT_TRUE(window);
  ASSERT_TRUE(control.wait_for_size(*window, 640, 480, 5000));
  for (const auto& [width, height] : {std::make_pair(800, 600), std::make_pair(300, 200)}) {
    const auto sizes = control.resize_and_watch(*window, width, height, {640, 480}, 3000);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), std::make_pair(width, height)) << "the resize did not happen";
    EXPECT_EQ(sizes.back(), std::make_pair(640, 480)) << "did not come back from "
                                                      << width << "x" << height;
  }
  x.send_delete_window(*window);
  expect_clean_exit(game, 3000);
}

// After full screen the drawing keeps the stretched path; in a window of the frame's
// size it must give the same pixels as the 1:1 path.
TEST_F(DisplayTest, StretchedPathDrawsTheSamePictureAsOneToOne) {
  struct Case {
    const char* words;
    int width;
    int height;
  };
  for (const Case& c : {Case{"screen12", 640, 480}, Case{"text", 640, 400}}) {
    std::vector<uint32_t> pictures[2];
    const char* kinds[2] = {"", "stretch"};
    for (int k = 0; k < 2; ++k) {
      Child program({RAVOK_DISPLAYTEST_BINARY, c.words, kinds[k]});
      const auto window = x.find_window("Untitled", 10000);
      ASSERT_TRUE(window);
      const std::string shot = std::string(c.words) + (k == 0 ? "-one-to-one" : "-stretched");
      pictures[k] = capture_at_size(*window, c.width, c.height, shot.c_str());
      x.send_delete_window(*window);
      expect_clean_exit(program, 3000);
    }
    const auto rows = text_of(pictures[1], c.width, c.height);
    ASSERT_GE(rows.size(), 4u) << c.words;
    for (std::size_t i = 0; i < kDisplayTestText.size(); ++i) {
      EXPECT_EQ(rows[i], kDisplayTestText[i]) << c.words;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pictures[0].size() && i < pictures[1].size(); ++i) {
      differing += pictures[0][i] != pictures[1][i];
    }
    EXPECT_EQ(pictures[0].size(), pictures[1].size()) << c.words;
    EXPECT_EQ(differing, 0u) << c.words;
  }
}

// While the Pause key holds the program, the window keeps what it showed when the pause
// began (frames may be drawn but are not swapped). A key ends the pause.
TEST_F(DisplayTest, PausedWindowKeepsItsPicture) {
  Child game({RAVOK_BINARY});
  const auto window = x.find_window("Untitled", 10000);
  ASSERT_TRUE(window);
  capture_at_size(*window, 640, 480, "introduction");
  x.type_key(*window, "space");  // the countdown starts
  // Captures over a second: the countdown's milliseconds change many times a second.
  auto pictures_over_a_second = [&] {
    std::vector<std::vector<uint32_t>> pictures;
    for (int i = 0; i < 8; ++i) {
      int w = 0, h = 0;
      pictures.push_back(x.capture(*window, &w, &h));
      usleep(125000);
    }
    return pictures;
  };
  auto all_equal = [](const std::vector<std::vector<uint32_t>>& pictures) {
    for (const auto& p : pictures) {
      if (p != pictures.front()) return false;
    }
    return true;
  };
  ASSERT_FALSE(all_equal(pictures_over_a_second())) << "the countdown does not run";
  x.type_key(*window, "Pause");
  usleep(100000);
  EXPECT_TRUE(all_equal(pictures_over_a_second())) << "the picture changed while paused";
  x.type_key(*window, "a");
  EXPECT_FALSE(all_equal(pictures_over_a_second())) << "the countdown stopped after the pause";
  x.send_delete_window(*window);
  expect_clean_exit(game, 3000);
}

// Full screen that the display cannot take (Xvfb offers no such mode) falls back to the
// window, which goes on drawing at the frame's size.
TEST_F(DisplayTest, FullScreenThatCannotBeHadKeepsTheWindow) {
  Child program({RAVOK_DISPLAYTEST_BINARY, "screen12", "fullscreen"});
  const auto window = x.find_window("Untitled", 10000);
  ASSERT_TRUE(window);
  usleep(1500000);  // the request comes half a second after the first frame
  const auto pixels = capture_at_size(*window, 640, 480, "full-screen-refused");
  const auto rows = text_of(pixels, 640, 480);
  ASSERT_GE(rows.size(), 4u);
  for (std::size_t i = 0; i < kDisplayTestText.size(); ++i) EXPECT_EQ(rows[i], kDisplayTestText[i]);
  x.send_delete_window(*window);
  expect_clean_exit(program, 3000);
}

}  // namespace
