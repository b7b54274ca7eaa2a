// Files on Windows. Sharing is the system's own: an open refuses others through its
// share mode, and Windows refuses an open whose access or share mode clashes with an
// open already made, in this process or another. A file we hold open is not shared for
// deletion, so Windows itself refuses to delete it.
#include <windows.h>

#include <algorithm>

#include "runtime/platform/files.h"

namespace platform {

namespace {

// Turns the handle that file_open stored as an integer back into the Windows HANDLE.
HANDLE handle_of(const OsFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

// Maps a Windows error code to the platform's FileError. Codes not listed become other; for
// example, ERROR_LOCK_VIOLATION is reported as sharing_violation.
FileError meaning_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return FileError::not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return FileError::path_not_found;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return FileError::access_denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return FileError::sharing_violation;
    case ERROR_NOT_READY:
    case ERROR_INVALID_DRIVE: return FileError::device_not_ready;
    default: return FileError::other;
  }
}

FileError last_error() { return meaning_of(GetLastError()); }

}  // namespace

FileError file_open(const std::string& name, bool read, bool write, FileCreate create,
                    bool deny_read, bool deny_write, OsFile* out) {
  *out = OsFile{};
  const DWORD access = (read ? GENERIC_READ : 0) | (write ? GENERIC_WRITE : 0);
  // Each deny flag removes the matching share flag. With deny_read set, FILE_SHARE_READ is left
  // out, so a later open that asks for GENERIC_READ on the same file is refused.
  const DWORD share = (deny_read ? 0 : FILE_SHARE_READ) | (deny_write ? 0 : FILE_SHARE_WRITE);
  // Truncation comes after the sharing check, which the open itself makes.
  const DWORD disposition = create == FileCreate::existing_only ? OPEN_EXISTING : OPEN_ALWAYS;
  const HANDLE file = CreateFileA(name.c_str(), access, share, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  // OPEN_ALWAYS keeps an existing file's bytes, so the file is cut to zero here, and only when it
  // is not already empty. If that fails, the handle is closed and *out stays an empty OsFile.
  if (create == FileCreate::create_or_truncate) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
      FILE_END_OF_FILE_INFO end{};
      if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) {
        const FileError error = last_error();
        CloseHandle(file);
        return error;
      }
    }
  }
  out->handle = reinterpret_cast<intptr_t>(file);
  return FileError::none;
}

FileError file_read_at(const OsFile& file, uint64_t offset, void* dest, uint64_t length,
                       uint64_t* got) {
  *got = 0;
  auto* to = static_cast<uint8_t*>(dest);
  // ReadFile takes a 32-bit count, so the read goes in chunks of at most 2^30 bytes. A 3 GiB
  // request takes three reads of 1 GiB, each at an explicit position set in the OVERLAPPED.
  while (*got < length) {
    const uint64_t at = offset + *got;
    // A position past INT64_MAX, or one that wrapped around, cannot be in any file. The read stops
    // there with the bytes gathered so far and reports none.
    if (at > static_cast<uint64_t>(INT64_MAX) || at < offset) break;  // past any file
    const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(length - *got, 1u << 30));
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!ReadFile(handle_of(file), to + *got, chunk, &n, &where)) {
      const DWORD error = GetLastError();
      // Reaching the end of the file is not an error: *got gives the short count.
      if (error == ERROR_HANDLE_EOF) break;
      return error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION
                 ? FileError::access_denied
                 : FileError::other;
    }
    if (n == 0) break;
    *got += n;
  }
  return FileError::none;
}

FileError file_size(const OsFile& file, uint64_t* size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(handle_of(file), &bytes)) return FileError::other;
  *size = bytes.QuadPart > 0 ? static_cast<uint64_t>(bytes.QuadPart) : 0;
  return FileError::none;
}

void file_close(OsFile* file) {
  // A handle of -1 means nothing is open. In every case the OsFile is reset afterwards.
  if (file->handle != -1) CloseHandle(handle_of(*file));
  *file = OsFile{};
}

FileError file_delete(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  // Folders are refused up front as access_denied rather than passed to DeleteFileA.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileError::access_denied;
  if (!DeleteFileA(name.c_str())) return last_error();
  return FileError::none;
}

FileError list_directory(const std::string& folder, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  std::string pattern = folder.empty() ? "." : folder;
  if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // An empty folder has no entries, not even a match for "*" on some file systems.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return FileError::none;
    return error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY ? FileError::path_not_found
                                                                     : meaning_of(error);
  }
  do {
    const std::string name = found.cFileName;
    // Inside this do-while, continue jumps to the loop condition, so FindNextFileA still moves
    // past the skipped "." and ".." entries.
    if (name == "." || name == "..") continue;
    entries->push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return FileError::none;
}

}  // namespace platform
