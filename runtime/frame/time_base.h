// The time base taken at start-up and the BIOS tick count derived from it.
#pragma once

#include <cstdint>

// Millisecond clock reading and milliseconds since local midnight, both at the same
// second boundary of start-up.
extern uint32_t clock_ms_at_start;
extern uint32_t day_ms_at_start;

// Start-up: waits for the next calendar second, then reads both clocks.
void time_base_init();

// The tick count (18.2 per second since local midnight) for a millisecond-clock reading.
uint32_t tick_count_at(uint32_t clock_ms);

// Writes the low 24 bits of the tick count into emulated memory at 0x46C.
void store_tick_count(uint32_t ticks);
