#include "tests/game/game_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "runtime/display/display_lock.h"
#include "runtime/display/frame_builder.h"
#include "runtime/frame/low_memory.h"
#include "runtime/frame/runtime.h"
#include "runtime/input/key_events.h"
#include "runtime/input/key_hit_queue.h"
#include "runtime/platform/process_end.h"
#include "runtime/platform/scripted.h"
#include "tests/support/text_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program has come to rest once it has slept this many times in a row without
// anything changing: no key taken from either queue and the clock where it was.
constexpr int kRestingSleeps = 5;
constexpr auto kPatience = std::chrono::seconds(20);

std::atomic<std::thread::id> program_thread{};
std::atomic<int> resting_sleeps{0};
std::atomic<uint64_t> last_seen{0};

uint64_t what_the_program_sees() {
  return uint64_t{platform::clock_ms()} << 32 |
         uint64_t{low_memory_byte(kKeyRingHead).load()} << 16 | (key_hit_queue_tail() & 0xFFFF);
}

void on_sleep(uint32_t delay_ms) {
  if (std::this_thread::get_id() != program_thread.load()) return;
  // Waits for the update thread are not waiting loops of the program: _DISPLAY's 1 ms
  // steps until the frame it asked for is built, and SCREEN's wait for the frame builder
  // to let go of the pages, which yields as INKEY$ does and under load for many yields.
  if (delay_ms == 1) return;
  if (display_lock.load() != 0) {
    resting_sleeps.store(0);
    return;
  }
  const uint64_t seen = what_the_program_sees();
  if (last_seen.exchange(seen) == seen) {
    resting_sleeps.fetch_add(1);
  } else {
    resting_sleeps.store(0);
  }
}

void game_program() {
  program_thread.store(std::this_thread::get_id());
  program_main();
}

// The game's threads never end: once the tests are over the process ends at once,
// without running static destructors under them.
class EndAtOnce : public testing::EmptyTestEventListener {
  void OnTestProgramEnd(const testing::UnitTest& unit_test) override {
    std::fflush(nullptr);
    platform::end_process_now(unit_test.Passed() ? 0 : 1);
  }
};

const bool listener_installed = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new EndAtOnce);
  return true;
}();

}  // namespace

GameSession::GameSession(platform::LocalTime start, const std::vector<std::string>& arguments) {
  (void)listener_installed;
  scripted::set_sleep_advances_clock(false);
  scripted::set_local_time(true, start);
  scripted::set_sleep_observer(on_sleep);
  scripted::hold_exit(true);
  std::vector<std::string> words = {"ravok"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  static std::vector<std::string> kept;
  kept = words;
  static std::vector<char*> argv;
  argv.clear();
  for (std::string& word : kept) argv.push_back(word.data());
  runtime_start(static_cast<int>(argv.size()), argv.data(), game_program);
  settle();
}

namespace {
void send_key(int32_t code) {
  key_down(code);
  key_up(code);
}
}  // namespace

void GameSession::press(int32_t code) {
  settle();
  send_key(code);
}

void GameSession::type(const std::string& text) {
  for (const char c : text) send_key(static_cast<uint8_t>(c));
}

void GameSession::command(const std::string& text) {
  settle();
  type(text);
  enter();
  // The input loop takes one key value per pass: every press and release of the text,
  // then Enter's press. One pass more draws the next command line, whose first _LIMIT
  // may wait for the frame period.
  tick(static_cast<int>(text.size()) * 2 + 2);
}

void GameSession::advance_ms(uint32_t ms) {
  settle();
  scripted::advance_clock_ms(ms);
  elapsed_ms_ += ms;
  settle();
}

void GameSession::tick(int passes) {
  for (int i = 0; i < passes; ++i) advance_ms(34);
}

void GameSession::settle() {
  const auto give_up = Clock::now() + kPatience;
  resting_sleeps.store(0);
  while (resting_sleeps.load() < kRestingSleeps) {
    if (scripted::exit_code() >= 0) return;
    // Stand in for the window thread meanwhile, so that the frame ring never fills.
    frame_taker::take_newest();
    if (Clock::now() > give_up) {
      ADD_FAILURE() << "the game did not come to rest";
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

frame_taker::Frame GameSession::frame() {
  settle();
  // Two counts of the update thread: a frame pass has run since the program came to
  // rest, so automatic display has shown the page as it is now.
  const auto give_up = Clock::now() + kPatience;
  const uint32_t counted = blink_counter.load();
  while (blink_counter.load() - counted < 2 && scripted::exit_code() < 0 && Clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::optional<frame_taker::Frame> newest = frame_taker::take_newest();
  if (!newest) {
    ADD_FAILURE() << "no frame has been built";
    return {};
  }
  return *newest;
}

std::vector<std::string> GameSession::screen() {
  const frame_taker::Frame shown = frame();
  if (shown.pixels.empty()) return {};
  return text_reader::read_pixels(shown.pixels.data(), shown.width, shown.height, shown.width);
}

std::vector<std::string> GameSession::rows() { return text_reader::trimmed(screen()); }

bool GameSession::tick_until(const std::function<bool(const std::vector<std::string>&)>& test,
                             int max_ticks) {
  for (int i = 0; i <= max_ticks; ++i) {
    if (test(rows())) return true;
    if (i < max_ticks) tick();
  }
  return false;
}

std::optional<int> GameSession::exit_code(int wait_ms) {
  const auto give_up = Clock::now() + std::chrono::milliseconds(wait_ms);
  while (scripted::exit_code() < 0) {
    if (Clock::now() > give_up) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return scripted::exit_code();
}
