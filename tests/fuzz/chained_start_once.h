// One chained start from chain-file bytes held in memory (the scripted platform's
// memory files), after setting back only what a chained start touches, and a
// description of what it restored. Shared by the chain-file fuzz target and the test
// that checks the setting back against runs in fresh processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace chained_start_once {

// The chain file's name, the file beside it that must survive, and the command string's
// words before the chain tail.
inline constexpr char kChainName[] = "chainfuz.tmp";
inline constexpr char kNeighbourName[] = "chainabd.tmp";
inline constexpr char kNeighbourBytes[] = "another chain file";
inline constexpr char kWords[] = "run";

// Once per process: the runtime's tables, the string store and the first text screen.
void prepare();

// Puts the bytes in the chain file beside another file, sets the command string and
// runs the chained start.
void start(const uint8_t* data, std::size_t size);

// Sets back what a chained start touches as prepare() left it: the screen, the file
// table, the files, the pending error and the recorded directory changes (start() sets
// the command string). Done after each run rather than before the next, so that a run
// frees what it allocated and a fuzzer's leak check has nothing to suspect.
void set_back();

// What the last chained start left: one line per item (the command string, directory
// changes, files, the file table, the pending error, the screen's globals and every
// field of every page), page memory and palettes as hashes.
std::string restored_state();

}  // namespace chained_start_once
