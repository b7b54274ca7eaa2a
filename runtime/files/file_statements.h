// OPEN, binary GET, CLOSE and KILL over the file table. Program thread; each does
// nothing while an error is pending and reports a failure as a run-time error.
#pragma once

#include <cstdint>
#include <string>

struct RtString;

// access: 0 none, 1 READ WRITE, 2 READ, 3 WRITE. lock: 0 none, 1 SHARED, 2 LOCK READ
// WRITE, 3 LOCK READ, 4 LOCK WRITE. mode 0 counts as RANDOM. A LEN of -1 counts as none.
void file_open(const RtString* name, int32_t mode, int32_t access, int32_t lock,
               int32_t file_number, int64_t len, int32_t len_given);

// Reads length bytes into dest, from byte position (1-based; records for RANDOM) when
// position_given, else where the last read ended. Bytes past the end of the file are
// zeros and set at_eof; that is not an error.
void file_get(int32_t file_number, int64_t position, int32_t position_given, void* dest,
              uint64_t length);

// Closes one file number; a number that is not open is ignored.
void file_close(int32_t file_number);
// Closes every open file number. Used by END and by the shutdown.
void file_close_all();

// Deletes the files (never folders) that match the pattern's '?' and '*' wildcards.
void file_kill(const RtString* pattern);

// The name as the system spells it: slashes and backslashes both become the system's
// folder separator.
std::string fix_path(const RtString* name);
