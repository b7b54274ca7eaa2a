// Measures how quickly the real game answers, in the X server named by DISPLAY:
//   ravok-latency startup RUNS GAME [ARGS...]      exec to the first 640x480 frame on screen
//   ravok-latency keys PRESSES GAME [ARGS...]      a letter pressed at the prompt to its echo
//   ravok-latency pacing SECONDS GAME [ARGS...]    how often the countdown changes on screen
// Prints the median, the 95th percentile and the spread, with the load average. GAME with
// its ARGS is the command that starts the game (for the Windows game: Wine and ravok.exe).
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "x_client.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
// The introduction's text stands in the first rows of 16 pixels.
constexpr Area kIntroRows{0, 0, kWidth, 128};
// Row 2 holds the countdown, which changes on every pass.
constexpr int kCountdownTop = 16, kCountdownBottom = 32;
// About how long after exec the game first reads the calendar clock.
constexpr double kClockReadMs = 15;

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void pause_ms(double ms) {
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(ms * 1000)));
}

// Milliseconds into the current second of the calendar clock.
double calendar_ms_in_second() {
  using namespace std::chrono;
  const auto ms = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<double>(ms % 1000000) / 1000;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Polls until done() holds, every poll_ms, for at most timeout_ms; false at the timeout.
bool wait_for(const std::function<bool()>& done, double timeout_ms, double poll_ms = 1) {
  const double end = now_ms() + timeout_ms;
  while (!done()) {
    if (now_ms() > end) return false;
    pause_ms(poll_ms);
  }
  return true;
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "ravok-latency: %s\n", message.c_str());
  std::exit(1);
}

using Command = std::vector<std::string>;

class Game {
 public:
  explicit Game(const Command& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      execv(argv[0], argv.data());
      std::perror("ravok-latency: exec");
      _exit(127);
    }
    if (pid_ < 0) fail("cannot start " + command[0]);
  }
  ~Game() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Closes the window as a window manager would and waits for the exit.
  void close(XClient& x, Window window) {
    x.send_close(window);
    int status = 0;
    const bool ended = wait_for([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 3000, 5);
    if (!ended) fail("the game did not end within 3 s of the close");
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("the game ended with a failure");
  }

 private:
  pid_t pid_ = -1;
};

void report(const char* what, std::vector<double> samples, int failures,
            const std::string& load_before) {
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  if (n == 0) fail("no samples");
  const double median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  // Nearest rank.
  const std::size_t rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
  double sum = 0;
  for (const double s : samples) sum += s;
  std::printf("%s: %zu samples, median %.1f ms, 95th percentile %.1f ms\n", what, n, median,
              samples[rank - 1]);
  std::printf("  min %.1f ms, max %.1f ms, mean %.1f ms, failures %d\n", samples.front(),
              samples.back(), sum / static_cast<double>(n), failures);
  std::printf("  load average before %s, after %s\n", load_before.c_str(), load_average().c_str());
}

Window wait_for_window(XClient& x) {
  Window window = 0;
  if (!wait_for([&] {
        const auto found = x.game_window();
        if (found) window = *found;
        return found.has_value();
      }, 10000, 1)) {
    fail("the game window did not open");
  }
  x.move_to_origin(window);
  return window;
}

bool intro_shown(XClient& x, Window window) {
  return x.size_is(window, kWidth, kHeight) && any_lit(x.capture(window, kIntroRows));
}

void measure_startup(const Command& game_path, int runs) {
  XClient x;
  std::mt19937 random(std::random_device{}());
  std::vector<double> samples, after_boundary;
  const std::string load_before = load_average();
  for (int run = 0; run < runs; ++run) {
    // Start-up waits for the next second of the calendar clock: start at any moment.
    pause_ms(std::uniform_real_distribution<double>(200, 1200)(random));
    const double start = now_ms();
    const double start_in_second = calendar_ms_in_second();
    Game game(game_path);
    const Window window = wait_for_window(x);
    if (!wait_for([&] { return intro_shown(x, window); }, 10000, 1)) {
      fail("no 640x480 frame with the introduction within 10 s");
    }
    const double total = now_ms() - start;
    samples.push_back(total);
    // The game reads the calendar clock some 15 ms after exec and waits for its next
    // second; what follows that boundary is the start-up's own work.
    after_boundary.push_back(total - (std::ceil((start_in_second + kClockReadMs) / 1000) * 1000 -
                                      start_in_second));
    game.close(x, window);
  }
  report("start-up (exec to the first 640x480 frame)", samples, 0, load_before);
  std::sort(after_boundary.begin(), after_boundary.end());
  std::printf("  after the second boundary it waits for: median %.1f ms, max %.1f ms\n",
              after_boundary[after_boundary.size() / 2], after_boundary.back());
}

// The 8x16 cell where the prompt echoes the first typed letter: the cell that changes
// when one is typed (the countdown's row left out).
Area find_echo_cell(XClient& x, Window window) {
  const Area whole{0, 0, kWidth, kHeight};
  const std::vector<uint32_t> before = x.capture(window, whole);
  if (before.empty()) fail("cannot capture the window");
  x.send_key(XK_a);
  Area cell{};
  const bool found = wait_for([&] {
    const std::vector<uint32_t> after = x.capture(window, whole);
    if (after.size() != before.size()) return false;
    for (int y = 0; y < kHeight; ++y) {
      if (y >= kCountdownTop && y < kCountdownBottom) continue;
      for (int px = 0; px < kWidth; ++px) {
        const std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(px);
        if (after[i] != before[i]) {
          cell = {px / 8 * 8, y / 16 * 16, 8, 16};
          return true;
        }
      }
    }
    return false;
  }, 3000, 5);
  if (!found) fail("no echo of a typed letter at the prompt");
  x.send_key(XK_BackSpace);
  if (!wait_for([&] { return !any_lit(x.capture(window, cell)); }, 3000)) {
    fail("Backspace did not clear the echo");
  }
  return cell;
}

// The first turn's prompt, with the game's window focused.
Window start_at_the_prompt(XClient& x) {
  const Window window = wait_for_window(x);
  if (!wait_for([&] { return intro_shown(x, window); }, 10000, 5)) fail("no introduction");
  x.focus(window);
  pause_ms(300);
  x.send_key(XK_space);  // ends the introduction; the first turn's prompt follows
  pause_ms(1500);
  return window;
}

void measure_keys(const Command& game_path, int presses) {
  XClient x;
  Game game(game_path);
  const Window window = start_at_the_prompt(x);
  const Area cell = find_echo_cell(x, window);
  std::printf("echo cell at x %d, y %d\n", cell.x, cell.y);

  std::mt19937 random(std::random_device{}());
  // Keys come at any moment of the prompt's 33 ms passes and the window's 8 ms timer.
  std::uniform_real_distribution<double> gap(20, 120);
  std::vector<double> samples;
  int failures = 0;
  const std::string load_before = load_average();
  for (int i = 0; i < presses; ++i) {
    pause_ms(gap(random));
    const double start = now_ms();
    x.send_key(XK_a);
    if (wait_for([&] { return any_lit(x.capture(window, cell)); }, 1000)) {
      samples.push_back(now_ms() - start);
    } else {
      ++failures;
    }
    // Take the letter back, so the line never grows.
    x.send_key(XK_BackSpace);
    if (!wait_for([&] { return !any_lit(x.capture(window, cell)); }, 1000)) {
      fail("Backspace did not clear the echo");
    }
  }
  report("key to screen (XTest press to echo shown)", samples, failures, load_before);
  game.close(x, window);
}

// The countdown at the prompt, watched for `seconds`: every change seen on the screen,
// and the intervals between them. The game redraws it up to 30 times a second.
void measure_pacing(const Command& game_path, int seconds) {
  XClient x;
  Game game(game_path);
  const Window window = start_at_the_prompt(x);
  const Area row{0, kCountdownTop, kWidth, kCountdownBottom - kCountdownTop};
  const std::string load_before = load_average();
  std::vector<uint32_t> last = x.capture(window, row);
  std::vector<double> intervals;
  const double start = now_ms();
  double last_change = -1;
  int changes = 0;
  while (now_ms() - start < seconds * 1000.0) {
    pause_ms(1);
    std::vector<uint32_t> now = x.capture(window, row);
    if (now.empty() || now == last) continue;
    const double at = now_ms();
    if (last_change >= 0) intervals.push_back(at - last_change);
    last_change = at;
    last = std::move(now);
    ++changes;
  }
  std::printf("countdown: %d changes in %d s, %.1f a second\n", changes, seconds,
              changes / static_cast<double>(seconds));
  std::sort(intervals.begin(), intervals.end());
  if (!intervals.empty()) {
    const std::size_t rank =
        static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(intervals.size())));
    std::printf("  intervals: median %.1f ms, 99th percentile %.1f ms, max %.1f ms\n",
                intervals[intervals.size() / 2], intervals[rank - 1], intervals.back());
  }
  std::printf("  load average before %s, after %s\n", load_before.c_str(), load_average().c_str());
  game.close(x, window);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: ravok-latency startup RUNS GAME [ARGS...] | keys PRESSES GAME [ARGS...] |"
                 " pacing SECONDS GAME [ARGS...]\n");
    return 2;
  }
  const Command game(argv + 3, argv + argc);
  const std::string mode = argv[1];
  const int count = std::atoi(argv[2]);
  if (count <= 0) {
    std::fprintf(stderr, "ravok-latency: the count must be a positive number\n");
    return 2;
  }
  if (mode == "startup") {
    measure_startup(game, count);
  } else if (mode == "keys") {
    measure_keys(game, count);
  } else if (mode == "pacing") {
    measure_pacing(game, count);
  } else {
    std::fprintf(stderr, "ravok-latency: unknown measurement %s\n", mode.c_str());
    return 2;
  }
  return 0;
}
