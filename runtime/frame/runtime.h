// Process start-up, the four threads and the orderly shutdown.
#pragma once

#include <atomic>
#include <cstdint>

// The process entry: start-up, worker threads, then the freeglut loop on this thread.
int runtime_main(int argc, char** argv);

// Start-up up to and including the worker threads, without the window: the headless
// entry the tests use. program runs on the program thread.
void runtime_start(int argc, char** argv, void (*program)());

// The game program, supplied by the executable; never returns.
void program_main();

// The program thread's end: marks it parked, waits for the shutdown, never returns.
[[noreturn]] void park_program_thread();

// Cross-thread coordination flags.
extern std::atomic<uint8_t> stop_request;
extern std::atomic<uint8_t> shutdown_started;
extern std::atomic<uint32_t> threads_done;  // 1: program thread parked, 2: timer thread ended
extern std::atomic<int32_t> program_ended;
extern std::atomic<uint32_t> exit_requested;  // bit 1: the window's close button
extern std::atomic<int32_t> threads_started;
extern std::atomic<int32_t> window_created;
