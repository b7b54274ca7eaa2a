// Files on a POSIX system. The sharing of an open (who may read or write besides it)
// is kept as open-file-description locks on four token bytes far beyond any file's
// data: every open holds a shared lock on "I read", "I write", "I refuse readers",
// "I refuse writers" as they apply, and fails when another open holds a token that
// clashes with it. Such locks belong to one open, not to a process, so two opens in one
// process meet the same rules as opens in two processes, and the kernel drops them when
// the descriptor closes or the process dies.
#include "runtime/platform/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Token offsets: near the end of the offset range, where no data lives.
constexpr off_t kTokenBase = 0x7FFFFFFFFFFFFF00LL;
enum Token : off_t { reads = 0, writes = 1, refuses_readers = 2, refuses_writers = 3 };

FileError meaning_of(int error, const std::string& name) {
  switch (error) {
    case ENOENT: {
      // "Not found" when the folder is there, "path not found" when it is not.
      const std::size_t slash = name.rfind('/');
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
      struct stat st {};
      return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FileError::not_found
                                                                     : FileError::path_not_found;
    }
    case ENOTDIR: return FileError::path_not_found;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR: return FileError::access_denied;
    case EAGAIN:
    case EBUSY: return FileError::sharing_violation;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return FileError::device_not_ready;
    default: return FileError::other;
  }
}

flock token_lock(short type, Token token) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kTokenBase + token;
  lock.l_len = 1;
  return lock;
}

// Whether an open other than the one behind fd holds the token.
bool token_held_elsewhere(int fd, Token token) {
  flock probe = token_lock(F_WRLCK, token);
  return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Takes the tokens, then looks for clashes. Taking before looking means that of two
// clashing opens racing each other at least one sees the other.
FileError take_sharing(const OsFile& file, bool read, bool write, bool deny_read, bool deny_write) {
  const struct {
    bool held;
    Token token;
  } own[] = {{read, reads}, {write, writes}, {deny_read, refuses_readers}, {deny_write, refuses_writers}};
  for (const auto& t : own) {
    if (!t.held) continue;
    if (file.lock_handle < 0) {
      // Without a readable descriptor no token can be held: an open that only reads or
      // writes goes ahead unseen, one that must refuse others cannot.
      if (t.token == refuses_readers || t.token == refuses_writers) return FileError::access_denied;
      continue;
    }
    flock lock = token_lock(F_RDLCK, t.token);
    if (fcntl(file.lock_handle, F_OFD_SETLK, &lock) != 0) {
      // A file some other program locked whole for writing refuses our tokens; a file
      // system without locks (EINVAL, ENOLCK) only loses the sharing rules.
      if (errno == EAGAIN || errno == EACCES) return FileError::sharing_violation;
    }
  }
  const struct {
    bool asked;
    Token clash;
  } checks[] = {{read, refuses_readers}, {write, refuses_writers}, {deny_read, reads}, {deny_write, writes}};
  const int probe_fd = file.lock_handle >= 0 ? file.lock_handle : file.handle;
  for (const auto& c : checks) {
    if (c.asked && token_held_elsewhere(probe_fd, c.clash)) return FileError::sharing_violation;
  }
  return FileError::none;
}

}  // namespace

FileError file_open(const std::string& name, bool read, bool write, FileCreate create,
                    bool deny_read, bool deny_write, OsFile* out) {
  *out = OsFile{};
  // Non-blocking so that opening or reading a pipe or terminal never hangs the program.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  if (create != FileCreate::existing_only) flags |= O_CREAT;
  OsFile file;
  file.handle = open(name.c_str(), flags, 0666);
  if (file.handle < 0) return meaning_of(errno, name);
  struct stat st {};
  if (fstat(file.handle, &st) != 0 || S_ISDIR(st.st_mode)) {
    file_close(&file);
    return FileError::access_denied;
  }
  if (S_ISREG(st.st_mode)) fcntl(file.handle, F_SETFL, fcntl(file.handle, F_GETFL) & ~O_NONBLOCK);
  if (read) {
    file.lock_handle = file.handle;
  } else {
    // Shared locks need a readable descriptor: a second open of the same file.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", static_cast<int>(file.handle));
    file.lock_handle = open(self, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  }
  const FileError shared = take_sharing(file, read, write, deny_read, deny_write);
  if (shared != FileError::none) {
    file_close(&file);
    return shared;
  }
  if (create == FileCreate::create_or_truncate && S_ISREG(st.st_mode) && st.st_size > 0 &&
      ftruncate(file.handle, 0) != 0) {
    const int error = errno;
    file_close(&file);
    return meaning_of(error, name);
  }
  *out = file;
  return FileError::none;
}

FileError file_read_at(const OsFile& file, uint64_t offset, void* dest, uint64_t length,
                       uint64_t* got) {
  *got = 0;
  auto* to = static_cast<uint8_t*>(dest);
  while (*got < length) {
    const uint64_t at = offset + *got;
    if (at > static_cast<uint64_t>(LLONG_MAX) || at < offset) break;  // past any file
    const uint64_t chunk = std::min<uint64_t>(length - *got, 1u << 30);
    const ssize_t n = pread(file.handle, to + *got, chunk, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EACCES || errno == EPERM ? FileError::access_denied : FileError::other;
    }
    if (n == 0) break;
    *got += static_cast<uint64_t>(n);
  }
  return FileError::none;
}

FileError file_size(const OsFile& file, uint64_t* size) {
  struct stat st {};
  if (fstat(file.handle, &st) != 0) return FileError::other;
  *size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return FileError::none;
}

void file_close(OsFile* file) {
  if (file->lock_handle >= 0 && file->lock_handle != file->handle) close(file->lock_handle);
  if (file->handle >= 0) close(file->handle);
  *file = OsFile{};
}

FileError file_delete(const std::string& name) {
  struct stat st {};
  if (lstat(name.c_str(), &st) != 0) return meaning_of(errno, name);
  if (S_ISDIR(st.st_mode)) return FileError::access_denied;
  if (S_ISREG(st.st_mode)) {
    // A file one of our opens holds is refused, as the system whose rules we keep
    // refuses to delete an open file.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0) {
      const bool open_elsewhere = token_held_elsewhere(fd, reads) || token_held_elsewhere(fd, writes);
      close(fd);
      if (open_elsewhere) return FileError::sharing_violation;
    }
  }
  if (unlink(name.c_str()) != 0) return meaning_of(errno, name);
  return FileError::none;
}

FileError list_directory(const std::string& folder, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  const std::string path = folder.empty() ? "." : folder;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return errno == ENOENT ? FileError::path_not_found : meaning_of(errno, path);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_directory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // A link to a folder counts as a folder; a broken link as a file.
      struct stat st {};
      is_directory = fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    entries->push_back({name, is_directory});
  }
  closedir(dir);
  return FileError::none;
}

}  // namespace platform
