// A headless game for tests: the real program_main on the runtime's threads with the
// scripted platform, played like a player plays it. Keys go through key_down/key_up as
// the window thread sends them, the clock moves only when the test moves it, and the
// screen is read from the frames the window would draw. The program runs until it
// comes to rest in a waiting loop before the test looks or acts again, so the same
// script gives the same screens every run, the countdown included.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform/platform.h"
#include "tests/support/frame_taker.h"

class GameSession {
 public:
  // Starts the game with the local time of day at start-up (the clock's origin).
  explicit GameSession(platform::LocalTime start = {10, 0, 0},
                       const std::vector<std::string>& arguments = {});

  // A key as a player presses it: once the program has come to rest, a press and its
  // release, as the window thread sends them.
  void press(int32_t code);
  // Typing faster than the program reads: one press and release per character (the
  // character a key with Shift types), all at once.
  void type(const std::string& text);
  void enter() { press(13); }
  // Types a command and Enter, lets the input loop take every key, and lets a next
  // command line draw its first pass.
  void command(const std::string& text);

  // Moves the clock on and lets the program catch up.
  void advance_ms(uint32_t ms);
  // One pass of the command line's input loop (_LIMIT 30): 34 ms.
  void tick(int passes = 1);

  // The program at rest, the 30 rows of the newest frame (trailing spaces kept).
  std::vector<std::string> screen();
  // The same without trailing spaces.
  std::vector<std::string> rows();
  // The newest frame as the window would draw it.
  frame_taker::Frame frame();
  // Ticks until the screen satisfies the test, at most max_ticks times.
  bool tick_until(const std::function<bool(const std::vector<std::string>&)>& test,
                  int max_ticks = 40);

  // The process's exit code once the runtime has shut down; nullopt while it runs.
  std::optional<int> exit_code(int wait_ms = 2000);

  // Milliseconds the test has moved the clock since the game started.
  uint32_t elapsed_ms() const { return elapsed_ms_; }

  // Waits until the program rests in a waiting loop.
  void settle();

 private:
  uint32_t elapsed_ms_ = 0;
};
