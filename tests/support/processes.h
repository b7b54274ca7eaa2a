// What the tests ask of the system about processes, on Linux and on Windows alike.
#pragma once

#include <string>
#include <vector>

// Runs the program with the arguments and waits for it: its exit code, or -1 when it
// could not be started or did not exit normally.
int run_program(const std::string& path, const std::vector<std::string>& args);

// The most memory this process has held so far, in kilobytes.
long peak_memory_kb();

// This process's identifier, for names no other test process uses at the same time.
long process_id();
