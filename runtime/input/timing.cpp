#include "runtime/input/timing.h"

#include <cmath>

#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/frame/runtime.h"
#include "runtime/frame/time_base.h"
#include "runtime/platform/platform.h"

double limit_mark = 0;

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int64_t kSliceMs = 9;
constexpr uint32_t kDayMs = 86400000;

// A wait's last piece, when less than 10 ms remain, is slept whole.
constexpr int64_t kWholeBelowMs = 10;

double seconds_since_midnight() {
  // 32-bit arithmetic, as the time base's two readings are 32-bit values of the same
  // clock: the difference stays right when the clock's low 32 bits wrap.
  const uint32_t ms =
      (static_cast<uint32_t>(ms_clock()) - clock_ms_at_start + day_ms_at_start) % kDayMs;
  return ms / 1000.0;
}

double quantised(double seconds, double steps_per_second) {
  // Halves go to the even step (the default rounding mode).
  return static_cast<double>(std::llrint(seconds * steps_per_second)) / steps_per_second;
}

}  // namespace

int64_t ms_clock() { return platform::clock_ms64(); }

float timer() {
  if (error_is_pending()) return 0;
  return static_cast<float>(quantised(seconds_since_midnight(), 18.2));
}

double timer(double accuracy) {
  if (error_is_pending()) return 0;
  if (!(accuracy > 0)) {
    raise_error(5);
    return 0;
  }
  return quantised(seconds_since_midnight(), 1 / accuracy);
}

void limit(double fps) {
  if (error_is_pending()) return;
  const double period = 1000 / fps;
  // Written so that a NaN rate is refused as well.
  if (!(fps > 0) || !(period <= 60000)) {
    raise_error(5);
    return;
  }
  for (;;) {
    const double now = static_cast<double>(ms_clock());
    // The whole-millisecond sleep below returns up to a millisecond before the mark it
    // sets, so a quick loop comes back "before" its mark: that call waits for the next
    // frame like any other. Only a mark more than a period ahead means the clock went
    // back.
    if (limit_mark == 0 || limit_mark > now + period) {  // first frame, or the clock went back
      limit_mark = now;
      return;
    }
    const double elapsed = now - limit_mark;
    if (elapsed >= period) {
      // Late by at most 16 ms: keep the cadence; later: start again from now.
      limit_mark = elapsed <= period + 16 ? limit_mark + period : now;
      return;
    }
    int64_t wait = static_cast<int64_t>(period - elapsed);
    if (wait == 0) wait = 1;
    if (wait < kWholeBelowMs) {
      platform::sleep_ms(static_cast<uint32_t>(wait));
      limit_mark += period;
      return;
    }
    platform::sleep_ms(kSliceMs);
    statement_end(0);
  }
}

void sleep_statement(int32_t seconds, int32_t passed) {
  if (error_is_pending()) return;
  sleep_wake.store(0, relaxed);
  const int64_t start = passed != 0 ? ms_clock() : 0;
  const int64_t duration = passed != 0 ? int64_t{seconds} * 1000 : 0;
  for (;;) {
    statement_end(0);
    // A key that ended the wait stays in the ring and the key-hit queue.
    if (sleep_wake.load(relaxed) != 0) return;
    if (shutdown_started.load(relaxed) != 0) return;
    if (duration <= 0) {
      platform::sleep_ms(kSliceMs);
      continue;
    }
    const int64_t now = ms_clock();
    if (start > now) return;
    const int64_t elapsed = now - start;
    if (elapsed >= duration) return;
    int64_t wait = duration - elapsed;
    if (wait == 0) wait = 1;
    if (wait < kWholeBelowMs) {
      platform::sleep_ms(static_cast<uint32_t>(wait));
      return;
    }
    platform::sleep_ms(kSliceMs);
  }
}
