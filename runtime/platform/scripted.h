// Controls of the scripted platform double used by the tests: a manual clock that
// sleeping advances, recorded message boxes answered from a script, scripted keys, and
// files kept in memory where a test links them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/platform.h"

namespace scripted {

// The clock counts in 64 bits; clock_ms() reads its low 32 bits, which wrap as the real
// clock's do.
void set_clock_ms(uint32_t now_ms);
void advance_clock_ms(uint32_t delta_ms);
// Whether sleep_ms moves the manual clock forward (on by default).
void set_sleep_advances_clock(bool on);
// Records the length of every sleep_ms call (any thread) from now on.
void record_sleeps();
std::vector<uint32_t> recorded_sleeps();

void set_calendar(int64_t seconds);  // -1: unavailable
void set_local_time(bool ok, platform::LocalTime time);

void set_key_state(const platform::KeyState& state);

void set_executable_path(const std::string& path);
// The directories change_directory was asked for, in order; clearing forgets them.
std::vector<std::string> directory_changes();
void clear_directory_changes();

struct RecordedBox {
  std::string text;
  std::string title;
  platform::BoxButtons buttons;
  bool system_modal;
};
// Answers for the next boxes, first in first out; with none left a box fails.
void queue_box_answer(platform::BoxAnswer answer);
std::vector<RecordedBox> boxes();

void queue_hook_key(platform::HookKey key);

// Called on the sleeping thread at every sleep_ms, before its pause (null: none), so a
// test can tell when a thread has come to rest in a waiting loop.
void set_sleep_observer(void (*observer)(uint32_t delay_ms));

// Held: exit_process records its code and stops the calling thread for good instead of
// ending the process, so that a test goes on after the program has ended.
void hold_exit(bool on);
// The code exit_process was called with; -1 before that.
int exit_code();

// Files in memory. ravok_platform_scripted uses the system's files; a test that links
// ravok_platform_scripted_memory_files instead gets the file services of files.h over
// these named byte strings in one folder, the working directory (a name with a '/' is
// in a folder that does not exist), and only there do the calls below exist.
// Creates or replaces a file.
void memory_file_write(const std::string& name, std::string_view bytes);
// The file's bytes; false when there is no such file.
bool memory_file_read(const std::string& name, std::string* bytes);
std::vector<std::string> memory_file_names();
// Forgets every file and every open.
void memory_files_clear();

// exit_process writes every recorded box to standard error, one line each:
//   box title=[TITLE] text=[TEXT, line feeds as \n] buttons=ok|yes_no modal=0|1
// and then "scripted exit CODE", so that death tests can check them.

}  // namespace scripted
