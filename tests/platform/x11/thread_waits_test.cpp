// The desktop platform's per-thread waits: a polling thread's yields may wait for the
// kernel's next timer (its timer slack widened), while its timed sleeps and every sleep
// of a timed thread keep the thread's default precision.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/prctl.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/platform.h"

namespace {

unsigned long timer_slack_ns() { return static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)); }

struct WaitCase {
  const char* label;
  platform::ThreadWaits waits;
  std::vector<uint32_t> sleeps_ms;
  // After each sleep: true when the slack is the polling one, false for the default.
  std::vector<bool> widened_after;
};

TEST(ThreadWaits, SlackFollowsTheKindOfSleep) {
  constexpr unsigned long kPollSlackNs = platform::kPollYieldMaxMs * 1000000UL;
  const WaitCase cases[] = {
      {"polling thread yields", platform::ThreadWaits::polling, {0, 0}, {true, true}},
      {"polling thread's timed sleep after yields", platform::ThreadWaits::polling,
       {0, 0, 0, 1}, {true, true, true, false}},
      {"timer thread's cycle, twice", platform::ThreadWaits::polling,
       {0, 0, 0, 1, 0, 0, 0, 1}, {true, true, true, false, true, true, true, false}},
      {"timed thread yields", platform::ThreadWaits::timed, {0, 1, 0}, {false, false, false}},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<unsigned long> seen;
    unsigned long default_slack = 0;
    // A thread of its own: the slack and the way of waiting belong to the thread.
    std::thread([&] {
      default_slack = timer_slack_ns();
      platform::thread_started("waits", c.waits);
      for (const uint32_t delay : c.sleeps_ms) {
        platform::sleep_ms(delay);
        seen.push_back(timer_slack_ns());
      }
    }).join();
    ASSERT_NE(default_slack, kPollSlackNs);
    ASSERT_EQ(seen.size(), c.widened_after.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i], c.widened_after[i] ? kPollSlackNs : default_slack) << "after sleep " << i;
    }
  }
}

TEST(ThreadWaits, ThreadCarriesItsName) {
  std::string name;
  std::thread([&] {
    platform::thread_started("timer", platform::ThreadWaits::polling);
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
  }).join();
  EXPECT_EQ(name, "timer");
}

}  // namespace
