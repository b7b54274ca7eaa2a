// Timer slots and key traps: the tables the statement-event dispatcher consults.
// This program arms none of them; the entry tests still decide when a handler would run.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

struct TimerSlot {
  std::atomic<uint8_t> in_use{0};
  std::atomic<int32_t> handler{0};  // 0 = none
  std::atomic<uint8_t> enabled{0};  // 1 = ON
  std::atomic<uint8_t> pending{0};  // 1 = due, 2 = handler running
  double interval = 0;              // seconds
  double last_fire = 0;             // seconds; 0 = not started yet
};

struct RtString;

// Written by the program's trap statements, read by key events on other threads.
struct KeyTrap {
  std::atomic<int32_t> handler{0};
  std::atomic<int32_t> state{0};  // 0 off, 1 ON, other values stopped
  std::atomic<int32_t> pending_count{0};
  std::atomic<int32_t> key_code{0};
  std::atomic<int32_t> second_key_code{0};
  std::atomic<uint8_t> scan{0};         // user-defined keys: the scan code
  std::atomic<uint8_t> shift_flags{0};  // and the modifiers they need
  std::atomic<const RtString*> soft_key{nullptr};  // text typed instead of the key
};

inline constexpr int kKeyTrapCount = 32;
inline constexpr int kTimerSlotCapacity = 32;

extern KeyTrap key_traps[kKeyTrapCount];
extern TimerSlot timer_slots[kTimerSlotCapacity];
extern std::atomic<int32_t> timer_slot_count;
// Set when a timer handler has run; ends a running SLEEP.
extern std::atomic<uint8_t> sleep_wake;

// Start-up: the key codes of the trap entries and timer slot 0.
void traps_init();

// Runs the program's handler of a trap; without one installed, taking a trap runs nothing.
using TrapRunner = void (*)(int32_t handler);
void set_trap_runner(TrapRunner runner);

// The dispatcher of statement_event: key traps (with restart), then timer slots.
void dispatch_traps();

// One pass of the timer thread over the slots at time now_s (seconds).
void poll_timer_slots(double now_s);
