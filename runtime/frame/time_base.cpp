/*
 * Ties the millisecond clock to the local time of day once, at start-up, so that later tick counts
 * come from the clock alone.
 */
#include "runtime/frame/time_base.h"

#include "runtime/frame/low_memory.h"
#include "runtime/platform/platform.h"

uint32_t clock_ms_at_start = 0;
uint32_t day_ms_at_start = 0;

void time_base_init() {
  const int64_t t0 = platform::calendar_seconds();
  int64_t t1 = 0;
  if (t0 != -1) {
    // Spin without sleeping so the base sits on a second boundary.
    do {
      t1 = platform::calendar_seconds();
    } while (t1 == t0);
  }
  clock_ms_at_start = platform::clock_ms();
  platform::LocalTime local{};
  day_ms_at_start =
      platform::local_time(t1, &local)
          ? static_cast<uint32_t>((local.hours * 3600 + local.minutes * 60 + local.seconds) * 1000)
          : 0;
}

uint32_t tick_count_at(uint32_t clock_ms) {
  // Unsigned subtraction still gives the elapsed time across a clock wrap. The modulo wraps at
  // midnight: 1000 ms past midnight gives 18 ticks.
  uint32_t ms = clock_ms - clock_ms_at_start + day_ms_at_start;
  ms %= 86400000u;
  return static_cast<uint32_t>(static_cast<double>(ms) * 0.0182);
}

void store_tick_count(uint32_t ticks) {
  // Three bytes, low byte first; bits above 24 are dropped.
  low_memory_byte(kTickCount).store(static_cast<uint8_t>(ticks), std::memory_order_relaxed);
  low_memory_byte(kTickCount + 1).store(static_cast<uint8_t>(ticks >> 8), std::memory_order_relaxed);
  low_memory_byte(kTickCount + 2).store(static_cast<uint8_t>(ticks >> 16), std::memory_order_relaxed);
}
