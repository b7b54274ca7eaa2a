// The keyboard of a real program under a real X server: keys injected with XTest reach
// INKEY$ and _KEYHIT as a DOS keyboard would deliver them, the lock keys reach the flag
// byte, and Pause and Break act, also when another key follows Pause at once.
#include <chrono>
#include <functional>
#include <optional>
#include <unistd.h>

#include "tests/e2e/x_session.h"

namespace {

// What the program reported over a while.
struct Seen {
  std::vector<std::string> inkeys;  // bytes in hex, as "61" or "00 48"
  std::vector<int> hits;
  std::vector<int> flags;  // values of 0x417, in order of change
  int alive = 0;
};

class KeyboardTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    program_.emplace(std::vector<std::string>{RAVOK_KEYTEST_BINARY}, true);
    window_ = x.find_window("Untitled", 10000);
    ASSERT_TRUE(window_) << "no window titled Untitled";
    x.focus(*window_);
    // Keys reach the program once the window's callbacks run: probe with Space.
    bool answered = false;
    for (int i = 0; i < 25 && !answered; ++i) {
      x.type_key(*window_, "space");
      const Seen seen = collect(200, [](const Seen& s) { return !s.inkeys.empty(); });
      answered = !seen.inkeys.empty();
    }
    ASSERT_TRUE(answered) << "the program never read the probe key";
    collect(100);  // the probe's release
  }

  // The program's lines for up to ms, or until done says enough.
  Seen collect(int ms, const std::function<bool(const Seen&)>& done = nullptr) {
    Seen seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done || !done(seen)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      const std::optional<std::string> line = program_->read_line(static_cast<int>(left.count()));
      if (!line) break;
      if (line->rfind("inkey ", 0) == 0) seen.inkeys.push_back(line->substr(6));
      if (line->rfind("keyhit ", 0) == 0) seen.hits.push_back(std::stoi(line->substr(7)));
      if (line->rfind("flags ", 0) == 0) seen.flags.push_back(std::stoi(line->substr(6), nullptr, 16));
      if (*line == "alive") ++seen.alive;
    }
    return seen;
  }

  // Whether the program runs: it reports "alive" within half a second, once what it
  // wrote before has been read.
  bool running() {
    collect(100);
    return collect(500, [](const Seen& s) { return s.alive > 0; }).alive > 0;
  }

  std::optional<Child> program_;
  std::optional<Window> window_;
};

}  // namespace

TEST_F(KeyboardTest, KeysArriveAsTyped) {
  struct Case {
    const char* keys;
    std::vector<std::string> inkeys;
    std::vector<int> hits;
  };
  const Case cases[] = {
      {"a", {"61"}, {97, -97}},
      {"ctrl+a", {"01"}, {100306, 97, -97, -100306}},
      {"shift+F1", {"00 54"}, {100304, 0x3B00, -0x3B00, -100304}},
      {"Up", {"00 48"}, {0x4800, -0x4800}},
      {"alt+a", {"00 1e"}, {100308, 97, -97, -100308}},
      {"ctrl+1", {}, {100306, 49, -49, -100306}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    x.type_key(*window_, c.keys);
    const size_t count = c.hits.size();
    Seen seen = collect(3000, [count](const Seen& s) { return s.hits.size() >= count; });
    const Seen more = collect(100);  // nothing else may follow
    seen.inkeys.insert(seen.inkeys.end(), more.inkeys.begin(), more.inkeys.end());
    seen.hits.insert(seen.hits.end(), more.hits.begin(), more.hits.end());
    EXPECT_EQ(seen.inkeys, c.inkeys);
    EXPECT_EQ(seen.hits, c.hits);
  }
}

TEST_F(KeyboardTest, CapsLockSetsItsFlagWithinASecond) {
  const auto pressed = std::chrono::steady_clock::now();
  x.type_key(*window_, "Caps_Lock");
  Seen on = collect(1000, [](const Seen& s) { return !s.flags.empty() && (s.flags.back() & 0x40); });
  const auto took = std::chrono::steady_clock::now() - pressed;
  // Put the server's lock back for the tests that follow.
  x.type_key(*window_, "Caps_Lock");
  const Seen off = collect(1000, [](const Seen& s) { return !s.flags.empty() && !(s.flags.back() & 0x40); });
  ASSERT_FALSE(on.flags.empty()) << "bit 6 of 0x417 never changed";
  EXPECT_EQ(on.flags.back() & 0x40, 0x40);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
  EXPECT_EQ(std::count(on.hits.begin(), on.hits.end(), 100301), 1) << "Caps Lock on is a key event";
  ASSERT_FALSE(off.flags.empty());
  EXPECT_EQ(off.flags.back() & 0x40, 0);
}

TEST_F(KeyboardTest, PauseHoldsTheProgramUntilTheNextKey) {
  ASSERT_TRUE(running());
  x.type_key(*window_, "Pause");
  EXPECT_FALSE(running()) << "Pause did not pause";
  x.type_key(*window_, "b");
  EXPECT_TRUE(running()) << "the key after Pause did not resume";
  x.type_key(*window_, "c");
  const Seen after = collect(1000, [](const Seen& s) { return s.hits.size() >= 2; });
  EXPECT_EQ(after.inkeys, std::vector<std::string>{"63"}) << "the key that ended the pause is not delivered";
}

TEST_F(KeyboardTest, PauseAndAKeyAMillisecondApartNeverLeaveItPaused) {
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    x.send_key("Pause");
    usleep(1000);
    x.send_key("a");
    const Seen seen = collect(100);
    EXPECT_TRUE(running()) << "left paused";
    EXPECT_EQ(std::count(seen.hits.begin(), seen.hits.end(), 97), 0) << "'a' was taken before Pause";
    EXPECT_TRUE(seen.inkeys.empty());
  }
}

TEST_F(KeyboardTest, AKeyThenPauseAMillisecondLaterLeaveItPaused) {
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    x.send_key("a");
    usleep(1000);
    x.send_key("Pause");
    Seen seen = collect(100);
    EXPECT_FALSE(running()) << "Pause was taken before the key sent ahead of it";
    x.type_key(*window_, "b");  // resumes, and is not delivered
    const Seen after = collect(1000, [](const Seen& s) { return s.alive > 0; });
    EXPECT_GT(after.alive, 0) << "not resumed";
    // The program may have been paused before it read 'a' from the ring.
    seen.inkeys.insert(seen.inkeys.end(), after.inkeys.begin(), after.inkeys.end());
    EXPECT_EQ(seen.inkeys, std::vector<std::string>{"61"});
  }
}

TEST_F(KeyboardTest, CtrlPauseEndsTheProgramWithExitCodeZero) {
  x.type_key(*window_, "ctrl+Pause");
  expect_clean_exit(*program_, 3000);
}
