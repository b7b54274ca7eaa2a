// TIMER, _LIMIT, SLEEP, RANDOMIZE and RND: the program's sense of time. Every wait is
// cut into slices of at most 9 ms with the statement-event check (line 0) between
// them, so a pause, an error or the shutdown is handled while the program waits.
// Program thread; all return at once (TIMER and RND with 0) while an error is pending.
#pragma once

#include <atomic>
#include <cstdint>

// Milliseconds of the platform's monotonic clock, the one the time base was read from;
// 64 bits, so it never wraps.
int64_t ms_clock();

// TIMER: seconds since local midnight in steps of 1/18.2 s, as a single.
float timer();
// TIMER(accuracy): in steps of accuracy seconds; accuracy <= 0 raises error 5 and gives 0.
double timer(double accuracy);

// _LIMIT fps: waits until the next frame of that rate is due, keeping the cadence unless
// the caller falls more than 16 ms behind. Error 5 for fps <= 0 or below one a minute.
void limit(double fps);
// When the current _LIMIT frame started (ms_clock); 0 before the first call.
extern double limit_mark;

// SLEEP [seconds] (passed 0: no count): waits for the time or for a key press; without
// a positive count only for a key press. The key stays readable.
void sleep_statement(int32_t seconds, int32_t passed);
// Set by every key press and after each timer-event handler; cleared by SLEEP.
extern std::atomic<uint8_t> sleep_wake;

// RANDOMIZE seed (passed 0: none): seeds RND; without a seed it prompts on the screen
// and reads a whole number from -32768 to 32767 typed by the player.
void randomize(double seed, int32_t passed);
// RND [x] (passed 0: x = 1): the next value in [0, 1); x = 0 repeats the last value, a
// negative x restarts the sequence from x.
float rnd(float x, int32_t passed);
