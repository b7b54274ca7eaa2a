// The per-statement event check: one load and one branch after every statement.
#pragma once

#include <atomic>
#include <cstdint>

// Set by anything that must interrupt the program; cleared only by statement_event.
extern std::atomic<int32_t> event_pending;
// Bit 0 set by the Pause key, cleared by the next key press.
extern std::atomic<uint8_t> pause_request;

// Pauses, parks for shutdown, reports the pending error or dispatches traps.
// Program thread only; returns unless the thread parks.
void statement_event(int32_t line);

// The contract of program code: call after every statement with its line number.
inline void statement_end(int32_t line) {
  if (event_pending.load(std::memory_order_relaxed) != 0) statement_event(line);
}
