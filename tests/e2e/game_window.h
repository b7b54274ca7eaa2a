// The real game played in a real X server by a test: the process, its window, the screen
// read back from captures, keys typed as a player types them. Also the test's randomness:
// one seed per test, printed, taken from RAVOK_SEED when that is set, so that a failing
// run can be replayed.
#pragma once

// x_session.h first: it brings GoogleTest in before Xlib's macros.
#include "tests/e2e/x_session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/game_screens.h"
#include "tests/support/text_reader.h"

namespace game_window {

using Rows = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// libfaketime, which the faketime package installs; empty when it is missing.
inline std::string faketime_library() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
    const std::filesystem::path library = entry.path() / "faketime" / "libfaketime.so.1";
    if (std::filesystem::exists(library, error)) return library.string();
  }
  return "";
}

// The environment variable as a number, or the fallback when it is unset or not one.
inline long long env_number(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return *end == '\0' ? value : fallback;
}

// The seed of this test: RAVOK_SEED, or a fresh one. Printed either way.
inline uint64_t test_seed() {
  const long long given = env_number("RAVOK_SEED", -1);
  const uint64_t seed = given >= 0 ? static_cast<uint64_t>(given) : std::random_device{}();
  std::printf("seed %llu (RAVOK_SEED=%llu replays this test)\n",
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
  std::fflush(stdout);
  return seed;
}

// The clock the game runs on: the real one, one `speed` times as fast, or the real one
// that the test may move forward. The last two come from libfaketime.
struct GameClock {
  int speed = 1;
  bool movable = false;
};

// Where the game's 640 by 480 frame lies in a window of another size that a window
// manager holds (maximized, tiled, full screen): scaled by the largest whole number that
// fits and centred, on black. k 0: not even 1:1 fits.
struct Fit {
  int x, y, k;
};
inline Fit whole_number_fit(int width, int height) {
  const int k = std::min(width / 640, height / 480);
  return {(width - 640 * k) / 2, (height - 480 * k) / 2, k};
}

// The frame read back from a capture of the window: every k by k square must be one
// colour and everything around the frame black. Empty, with the reason, when the
// capture does not show the frame so.
inline std::vector<uint32_t> frame_of(const std::vector<uint32_t>& pixels, int width, int height,
                                      std::string* why = nullptr) {
  auto fail = [why](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return std::vector<uint32_t>{};
  };
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return fail("no capture");
  }
  const Fit fit = whole_number_fit(width, height);
  if (fit.k == 0) return fail("the window is smaller than the frame");
  std::vector<uint32_t> frame(640u * 480u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
      const int fx = (x - fit.x) / fit.k, fy = (y - fit.y) / fit.k;
      const bool inside = x >= fit.x && y >= fit.y && fx < 640 && fy < 480;
      if (!inside) {
        if ((pixel & 0xFFFFFFu) != 0) {
          return fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") around the frame is not black");
        }
        continue;
      }
      uint32_t& cell = frame[static_cast<std::size_t>(fy) * 640 + fx];
      if ((x - fit.x) % fit.k == 0 && (y - fit.y) % fit.k == 0) {
        cell = pixel;
      } else if (cell != pixel) {
        return fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                    ") differs within its square of " + std::to_string(fit.k));
      }
    }
  }
  return frame;
}

// A started game and its window.
class Game {
 public:
  // With a stderr_path the game's standard error goes to that file. The program is the
  // Linux game unless another command line is given (the Windows game under Wine).
  explicit Game(XSession& x, GameClock clock = {}, const std::string& stderr_path = "",
                const std::vector<std::string>& program = {RAVOK_BINARY})
      : x_(x) {
    std::vector<std::string> argv;
    if (clock.speed > 1 || clock.movable) {
      const std::string library = faketime_library();
      EXPECT_FALSE(library.empty()) << "libfaketime is missing (Debian package faketime)";
      // Through env, which becomes the game's own process: the test owns the game.
      argv = {"/usr/bin/env", "LD_PRELOAD=" + library};
      if (clock.movable) {
        char path[] = "/tmp/ravok-clock-XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) close(fd);
        clock_file_ = path;
        set_clock_offset(0);
        // The offset is read from the file again every second.
        argv.push_back("FAKETIME_TIMESTAMP_FILE=" + clock_file_);
        argv.push_back("FAKETIME_CACHE_DURATION=1");
      } else {
        argv.push_back("FAKETIME=+0 x" + std::to_string(clock.speed));
      }
    }
    argv.insert(argv.end(), program.begin(), program.end());
    process_ = std::make_unique<Child>(argv, false, stderr_path);
  }

  ~Game() {
    const pid_t pid = process_->started_pid();
    process_.reset();
    if (!clock_file_.empty()) std::remove(clock_file_.c_str());
    // libfaketime shares its clock with child processes through shared memory, which
    // it removes only when the process ends through exit(); the game ends with _exit.
    const std::string id = std::to_string(pid);
    std::remove(("/dev/shm/faketime_shm_" + id).c_str());
    std::remove(("/dev/shm/sem.faketime_sem_" + id).c_str());
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // A movable clock: from now on the game's clocks read `seconds` ahead of the real
  // ones (within a second).
  void set_clock_offset(int seconds) {
    if (FILE* file = std::fopen(clock_file_.c_str(), "w")) {
      std::fprintf(file, "+%d\n", seconds);
      std::fclose(file);
    }
  }

  Child& process() { return *process_; }
  Window window() const { return window_; }

  // The game's window as soon as it is on the screen, at whatever size.
  bool find(int timeout_ms = 10000) {
    const auto found = x_.find_window("Untitled", timeout_ms);
    if (found) window_ = *found;
    return found.has_value();
  }

  // Waits for the game's 640 by 480 screen and puts the window where a capture shows
  // all of it, with the keyboard focus.
  bool open(int timeout_ms = 10000) {
    if (window_ == 0 && !find(timeout_ms)) return false;
    int width = 0, height = 0;
    for (int waited = 0; waited < timeout_ms && (width != 640 || height != 480); waited += 20) {
      usleep(20000);
      x_.size_of(window_, &width, &height);
    }
    if (width != 640 || height != 480) return false;
    x_.move_to_origin(window_);
    x_.focus(window_);
    return true;
  }

  // The window's pixels now.
  std::vector<uint32_t> picture() {
    int width = 0, height = 0;
    return x_.capture(window_, &width, &height);
  }

  // The screen as the player sees it now (trailing spaces removed): the window's 640 by
  // 480 frame, also when a window manager holds the window larger; empty when the
  // window does not show the frame.
  Rows rows() {
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = x_.capture(window_, &width, &height);
    const std::vector<uint32_t> frame = frame_of(pixels, width, height);
    if (frame.empty()) return {};
    return text_reader::trimmed(text_reader::read_pixels(frame.data(), 640, 480, 640));
  }

  bool wait_for(const std::function<bool(const Rows&)>& test, int timeout_ms = 5000) {
    const auto give_up = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < give_up) {
      const Rows now = rows();
      if (now.size() == 30 && test(now)) return true;
      usleep(20000);
    }
    return false;
  }
  bool wait_for_location(int location, int timeout_ms = 5000) {
    return wait_for(
        [location](const Rows& r) { return game_screens::location_shown(r) == location; },
        timeout_ms);
  }
  bool wait_for_row(int row, const std::string& text, int timeout_ms = 5000) {
    return wait_for([&](const Rows& r) { return r[static_cast<std::size_t>(row - 1)] == text; },
                    timeout_ms);
  }
  // The turn screen of the location with its command line running: the countdown shows,
  // so the input loop has emptied the key sources and takes what is typed from now on.
  bool wait_for_prompt(int location, int timeout_ms = 5000) {
    return wait_for(
        [location](const Rows& r) {
          return game_screens::location_shown(r) == location && r[1].find(':') != std::string::npos;
        },
        timeout_ms);
  }

  // Focuses the window and presses the key (an X keysym name, see XSession::type_key).
  void key(const char* keysym) { x_.type_key(window_, keysym); }
  // Types as a player does, a key every 20 ms.
  void type_text(const std::string& text) {
    for (const char c : text) {
      const std::string name = c == ' ' ? "space" : std::string(1, static_cast<char>(c | 0x20));
      x_.send_key(name.c_str());
      usleep(20000);
    }
  }
  void type_command(const std::string& text) {
    type_text(text);
    x_.send_key("Return");
  }
  // From the first turn to location 9, where the bear waits.
  bool walk_to_the_car() {
    const char* const moves[] = {"s", "w", "s", "s", "e", "e", "n"};
    const int reached[] = {2, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 7; ++i) {
      type_command(moves[i]);
      if (!wait_for_prompt(reached[i])) {
        ADD_FAILURE() << "location " << reached[i] << " not reached after " << moves[i];
        return false;
      }
    }
    return true;
  }

 private:
  XSession& x_;
  std::unique_ptr<Child> process_;
  std::string clock_file_;
  Window window_ = 0;
};

}  // namespace game_window
