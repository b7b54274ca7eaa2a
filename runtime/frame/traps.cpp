/*
 * Holds the key-trap and timer-slot tables and decides when their handlers run. The timer thread
 * calls poll_timer_slots, which marks due slots and sets event_pending. On the program thread,
 * dispatch_traps runs key traps with pending presses and due slots through the trap runner, and
 * with no runner installed it runs nothing. Slot 0 is in use from traps_init but has handler 0, so
 * it is skipped until one is set.
 */
#include "runtime/frame/traps.h"

#include <cmath>

#include "runtime/frame/events.h"

KeyTrap key_traps[kKeyTrapCount];
TimerSlot timer_slots[kTimerSlotCapacity];
std::atomic<int32_t> timer_slot_count{1};
std::atomic<uint8_t> sleep_wake{0};

namespace {

TrapRunner trap_runner = nullptr;
// Keeps a key-trap handler from being entered again by a key trap dispatched while it runs.
bool key_traps_busy = false;

void run_handler(int32_t handler) {
  if (trap_runner != nullptr) trap_runner(handler);
}

struct TrapKey {
  int entry;
  int32_t code;
  int32_t second;
};

// Sets each trap entry's key code; entries 11 to 14 also carry a second code.
constexpr TrapKey kTrapKeys[] = {
    {1, 0x3B00, 0},      {2, 0x3C00, 0},      {3, 0x3D00, 0},      {4, 0x3E00, 0},
    {5, 0x3F00, 0},      {6, 0x4000, 0},      {7, 0x4100, 0},      {8, 0x4200, 0},
    {9, 0x4300, 0},      {10, 0x4400, 0},     {11, 0x4800, 100264}, {12, 0x4B00, 100260},
    {13, 0x4D00, 100262}, {14, 0x5000, 100258}, {30, 0x8500, 0},     {31, 0x8600, 0},
};

}  // namespace

void traps_init() {
  for (const TrapKey& k : kTrapKeys) {
    key_traps[k.entry].key_code = k.code;
    key_traps[k.entry].second_key_code = k.second;
  }
  timer_slots[0].in_use = 1;
  timer_slots[0].handler = 0;
  timer_slots[0].enabled = 0;
  timer_slots[0].pending = 0;
}

void set_trap_runner(TrapRunner runner) { trap_runner = runner; }

void dispatch_traps() {
  // Device-button traps come first; this runtime has no such devices.
restart:
  // Entry 0 is never scanned. After any handler runs, the scan starts again at entry 1, so lower
  // entries always go first.
  for (int i = 1; i < kKeyTrapCount; ++i) {
    KeyTrap& t = key_traps[i];
    if (t.handler != 0 && t.state == 1 && t.pending_count.load() != 0 && !key_traps_busy) {
      key_traps_busy = true;
      t.pending_count.fetch_sub(1);
      run_handler(t.handler);
      key_traps_busy = false;
      goto restart;
    }
  }
  const int32_t count = timer_slot_count.load();
  for (int i = 0; i < count; ++i) {
    TimerSlot& s = timer_slots[i];
    if (s.in_use.load() && s.handler.load() != 0 && s.enabled.load() == 1 &&
        s.pending.load() == 1) {
      // 2 marks the handler as running, and poll_timer_slots skips the slot until it is set back
      // to 0.
      s.pending.store(2);
      run_handler(s.handler.load());
      s.pending.store(0);
      sleep_wake.store(1);
    }
  }
}

void poll_timer_slots(double now_s) {
  const int32_t count = timer_slot_count.load();
  for (int i = 0; i < count; ++i) {
    TimerSlot& s = timer_slots[i];
    if (!s.in_use.load() || s.handler.load() == 0 || s.enabled.load() != 1 ||
        s.pending.load() != 0) {
      continue;
    }
    if (now_s - s.last_fire > s.interval) {
      // The first due pass only starts the count. With a 1 s interval, a slot seen at 5.0 s is set
      // to 5.0 and fires only after 6.0.
      if (s.last_fire == 0) {
        s.last_fire = now_s;
        continue;
      }
      // Example: interval 1, last_fire 5.0, now 9.5. last_fire becomes 6.0, still 3.5 behind, so
      // it is reset to 9.5.
      s.last_fire += s.interval;
      // More than one interval behind: start counting from now.
      if (std::fabs(now_s - s.last_fire) >= s.interval) s.last_fire = now_s;
      s.pending.store(1);
      event_pending.store(1);
    }
  }
}
