// Sleeping, starting threads and each thread's way of waiting.
#include <pthread.h>
#include <sys/prctl.h>

#include <ctime>
#include <thread>

#include "runtime/platform/platform.h"

namespace platform {

namespace {

// A polling thread's yields may be deferred this long: the kernel then runs them out at
// the next timer it fires anyway, instead of arming one of its own for every yield.
constexpr unsigned long kPollSlackNs = kPollYieldMaxMs * 1000000UL;

thread_local bool polling = false;
thread_local bool slack_widened = false;

// The slack is the thread's own: widened for a polling thread's yields, back to the
// thread's default (0 asks for it) for its timed sleeps, which must not run late.
void set_slack_for(uint32_t delay_ms) {
  const bool widen = delay_ms == 0;
  if (widen == slack_widened) return;
  prctl(PR_SET_TIMERSLACK, widen ? kPollSlackNs : 0UL, 0UL, 0UL, 0UL);
  slack_widened = widen;
}

}  // namespace

void sleep_ms(uint32_t delay_ms) {
  if (polling) set_slack_for(delay_ms);
  // A zero-length sleep still enters the kernel and lets other threads run; a
  // sched_yield loop would spin a whole core instead.
  timespec delay{static_cast<time_t>(delay_ms / 1000), static_cast<long>(delay_ms % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0) {
  }
}

void start_thread(void (*entry)()) { std::thread(entry).detach(); }

void thread_started(const char* name, ThreadWaits waits) {
  pthread_setname_np(pthread_self(), name);
  polling = waits == ThreadWaits::polling;
}

}  // namespace platform
