// File services of the platform layer: open with sharing, positioned reads, size,
// close, delete and directory listing. Names arrive as the system spells them (the file
// layer has already turned separators round). Both platform libraries use real files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The separator of folders in the system's names; the file layer turns both kinds into
// it, since programs are written with either.
#ifdef _WIN32
inline constexpr char kFolderSeparator = '\\';
#else
inline constexpr char kFolderSeparator = '/';
#endif

// What went wrong, by meaning; the file layer turns meanings into error numbers.
enum class FileError {
  none,
  not_found,          // no such file in a folder that exists
  path_not_found,     // a folder on the way does not exist (or is not a folder)
  access_denied,      // permissions, read-only media, a folder where a file was asked for
  sharing_violation,  // another open of the file refuses this access, or it is locked
  device_not_ready,
  other,
};

enum class FileCreate {
  existing_only,       // fail when the file does not exist
  open_or_create,
  create_or_truncate,  // open or create; a non-empty file is cut to zero length
};

// An open file; opaque to callers. handle is -1 when nothing is open: a descriptor on
// POSIX systems, the value of a HANDLE on Windows.
struct OsFile {
  intptr_t handle = -1;
  intptr_t lock_handle = -1;  // POSIX: the descriptor that holds the sharing locks
};

// Opens name with the access asked for. deny_read and deny_write are the sharing this
// open refuses to every other open (in this process or another one of this runtime);
// an open whose access or sharing clashes with one already made fails with
// sharing_violation. Truncation happens only after the sharing check passed.
FileError file_open(const std::string& name, bool read, bool write, FileCreate create,
                    bool deny_read, bool deny_write, OsFile* out);

// Reads up to length bytes from byte offset on, as many as the file has; *got says how
// many arrived (fewer only at the end of the file).
FileError file_read_at(const OsFile& file, uint64_t offset, void* dest, uint64_t length,
                       uint64_t* got);

FileError file_size(const OsFile& file, uint64_t* size);

// Closes the file and gives up its sharing locks.
void file_close(OsFile* file);

// Deletes one file (never a folder). A file that an open of this runtime holds is not
// deleted: sharing_violation.
FileError file_delete(const std::string& name);

struct DirectoryEntry {
  std::string name;
  bool is_directory;
};
// The entries of a folder ("" is the working directory), without "." and "..".
FileError list_directory(const std::string& folder, std::vector<DirectoryEntry>* entries);

}  // namespace platform
