// The table of file numbers and the open-file handles it refers to. Program thread
// only, except that the shutdown closes every file after the program thread parked.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/platform/files.h"

enum FileMode : uint8_t {
  kModeRandom = 1,
  kModeBinary = 2,
  kModeInput = 3,
  kModeOutput = 4,
  kModeAppend = 5,  // stored as kModeOutput once open
};

// Bytes from calloc: a record buffer of any length costs nothing until it is used.
struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};

struct FileHandle {
  uint64_t serial;    // running count of handles ever made
  uint8_t in_use;
  uint8_t readable;
  uint8_t writable;
  uint8_t lock_read;   // other opens may not read
  uint8_t lock_write;  // other opens may not write
  uint64_t position;   // byte offset of the next read or write, 0-based
  uint8_t at_eof;      // the last read came up short, or an INPUT file starts with byte 26
  int32_t file_number;
  uint8_t mode;
  int64_t record_len;
  std::unique_ptr<uint8_t[], FreeBytes> record_buffer;  // RANDOM only: record_len bytes
};

// Entry n - 1 holds the handle index of file number n, or -1 while n is free. The table
// starts empty and grows to n whenever number n is looked at.
extern std::vector<int32_t> file_numbers;
// Handle records, the system file of each in the parallel array, and the released
// indices, reused last in first out.
extern std::vector<FileHandle> file_handles;
extern std::vector<platform::OsFile> file_os_handles;
extern std::vector<int32_t> free_handles;

// The highest file number: a larger one is refused before the table grows, so that a
// stray number cannot ask for gigabytes of entries.
inline constexpr int32_t kMaxFileNumber = 65535;

// Start-up: the pool of file handles, empty.
void file_handles_init();

// The entry of file number n (1 to kMaxFileNumber), the table grown to n first.
int32_t& file_number_entry(int32_t n);
// The open handle's index bound to n, or -1; numbers outside 1 to kMaxFileNumber are
// never bound and do not grow the table.
int32_t open_handle_of(int32_t n);

// A zeroed handle record: a released one if any, else a new one. Returns its index.
int32_t handle_take();
// Closes the handle's system file, frees its buffer and unbinds its number.
void handle_release(int32_t index);

// FREEFILE: the lowest free number from 1 up; the table size + 1 when none is free.
int32_t freefile();
