// Numbered run-time errors: recorded while a statement runs, reported at its end.
#pragma once

#include <atomic>
#include <cstdint>

// The pending run-time error, 0 for none; the first error of a statement wins.
extern std::atomic<uint32_t> pending_error;
// The line number of the statement whose end found the error.
extern std::atomic<uint32_t> error_line;

// Records the error (error numbers <= 0 become 5) and returns the recorded number, or
// the one already pending. A critical number shows its box and ends the process.
int32_t raise_error(int32_t number);

// Shows the "Continue?" dialog for pending_error; returns when the user continues,
// otherwise parks the program thread or ends the process. Program thread only.
void handle_pending_error();

// What runtime operations test on entry: while true they do nothing.
inline bool error_is_pending() { return pending_error.load(std::memory_order_relaxed) != 0; }

// The dialog's message for a number ("Unprintable error" when it has none).
const char* error_message(uint32_t number);
