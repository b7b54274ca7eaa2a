/*
 * file_open checks all its arguments before it takes a slot. It then turns mode and access into an
 * OpenPlan, refuses device names and names with a zero byte, and opens the disk file through the
 * platform layer. Every refusal after handle_take goes through refuse_open, so the slot goes back
 * to the free list. file_get reads at the byte offset kept in the handle's position and sets
 * at_eof on a short read, which is how chain_file's get tells that a file ended early. file_close
 * and file_close_all release slots through the file table, and file_kill lists one folder and
 * deletes the matching names.
 */
#include "runtime/files/file_statements.h"

#include <cstring>
#include <string_view>

#include "runtime/files/file_table.h"
#include "runtime/frame/errors.h"
#include "runtime/strings/string_store.h"

namespace {

// The run-time error numbers these statements raise; open_error_number and read_error_number turn
// platform failures into them.
constexpr int32_t kIllegalFunctionCall = 5;
constexpr int32_t kOutOfMemory = 7;
constexpr int32_t kBadFileNameOrNumber = 52;
constexpr int32_t kFileNotFound = 53;
constexpr int32_t kBadFileMode = 54;
constexpr int32_t kFileAlreadyOpen = 55;
constexpr int32_t kBadRecordNumber = 63;
constexpr int32_t kBadFileName = 64;
constexpr int32_t kDeviceUnavailable = 68;
constexpr int32_t kPermissionDenied = 70;
constexpr int32_t kPathFileAccessError = 75;
constexpr int32_t kPathNotFound = 76;

// A file opened for INPUT whose first byte has this value counts as already at its end.
constexpr uint8_t kEndOfFileByte = 26;
// The record length of a RANDOM file opened without LEN.
constexpr int64_t kDefaultRecordLen = 128;

using platform::FileCreate;
using platform::FileError;

// Any failure not listed here, not-found included, is reported as file not found.
int32_t open_error_number(FileError error) {
  switch (error) {
    case FileError::path_not_found: return kPathNotFound;
    case FileError::access_denied:
    case FileError::sharing_violation: return kPermissionDenied;
    case FileError::device_not_ready: return kDeviceUnavailable;
    default: return kFileNotFound;
  }
}

// Every read failure other than refused access becomes a path/file access error.
int32_t read_error_number(FileError error) {
  return error == FileError::access_denied || error == FileError::sharing_violation
             ? kPermissionDenied
             : kPathFileAccessError;
}

std::string_view text_of(const RtString* s) {
  return {reinterpret_cast<const char*>(s->data), static_cast<std::size_t>(s->len)};
}

bool has_zero_byte(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// upper must be a capital letter; c matches it or its lower-case form, so 'C' accepts both 'C' and
// 'c'.
bool is_upper_or_lower(char c, char upper) { return c == upper || c == upper - 'A' + 'a'; }

enum class Device { none, serial, malformed };

// "COM" in any case, a port number and a colon name a serial port.
Device device_of(std::string_view name) {
  if (name.size() < 4 || !is_upper_or_lower(name[0], 'C') || !is_upper_or_lower(name[1], 'O') ||
      !is_upper_or_lower(name[2], 'M')) {
    return Device::none;
  }
  std::size_t i = 3;
  int32_t port = 0;
  // Digits stop adding once port passes 255, so a long number cannot overflow: COM9999: stops at
  // 999 and is malformed.
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
    if (port <= 255) port = port * 10 + (name[i] - '0');
    ++i;
  }
  // With no digits, or digits not followed by a colon, the name is an ordinary file name, so COM
  // and COM1 open disk files; COM0: is malformed, and COM1:x is still a serial port.
  if (i == 3 || i == name.size() || name[i] != ':') return Device::none;
  return port >= 1 && port <= 255 ? Device::serial : Device::malformed;
}

// '?' is any one character, '*' any run of them; everything else matches itself (names
// on this system tell upper from lower case).
bool wildcard_match(std::string_view pattern, std::string_view name) {
  // star holds the last '*' seen and resume the name position it was tried against. On a mismatch
  // the star takes one more character and matching restarts after it. For a*c against abc, the
  // star first takes nothing and c fails against b; then it takes b, and c matches c.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match nothing, so a* matches a, and an empty pattern matches only an empty
  // name.
  return p == pattern.size();
}

struct OpenPlan {
  bool read;
  bool write;
  FileCreate create;
  bool retries;  // read-only, then write-only, when read and write is refused
};

// The default case covers RANDOM and BINARY: read and write, the file created if missing, with
// fallbacks. An explicit ACCESS replaces both direction flags and turns the fallbacks off.
OpenPlan plan_for(int32_t mode, int32_t access) {
  OpenPlan plan{};
  switch (mode) {
    case kModeInput: plan = {true, false, FileCreate::existing_only, false}; break;
    case kModeOutput: plan = {false, true, FileCreate::create_or_truncate, false}; break;
    case kModeAppend: plan = {false, true, FileCreate::open_or_create, false}; break;
    default: plan = {true, true, FileCreate::open_or_create, true}; break;
  }
  if (access != 0) {
    plan.read = access == 1 || access == 2;
    plan.write = access == 1 || access == 3;
    plan.retries = false;
  }
  return plan;
}

FileError open_disk_file(const std::string& name, const OpenPlan& plan, FileHandle& handle,
                         platform::OsFile* file) {
  // The lock flags that file_open set become the share-deny flags of every attempt.
  const bool deny_read = handle.lock_read, deny_write = handle.lock_write;
  FileError error = platform::file_open(name, plan.read, plan.write, plan.create, deny_read, deny_write, file);
  // When a fallback opens the file in only one direction, the other flag is cleared on the handle,
  // so a later GET or write is refused. The error returned is the one from the last attempt.
  if (error != FileError::none && plan.retries) {
    error = platform::file_open(name, true, false, plan.create, deny_read, deny_write, file);
    if (error == FileError::none) {
      handle.writable = 0;
    } else {
      error = platform::file_open(name, false, true, plan.create, deny_read, deny_write, file);
      if (error == FileError::none) handle.readable = 0;
    }
  }
  return error;
}

// A slot not yet in use keeps its number's entry untouched, while one already mapped has its entry
// cleared; either way its OS file is closed.
void refuse_open(int32_t index, int32_t number) {
  handle_release(index);
  raise_error(number);
}

}  // namespace

std::string fix_path(const RtString* name) {
  std::string path(text_of(name));
  for (char& c : path) {
    if (c == '\\' || c == '/') c = platform::kFolderSeparator;
  }
  return path;
}

void file_open(const RtString* name, int32_t mode, int32_t access, int32_t lock,
               int32_t file_number, int64_t len, int32_t len_given) {
  if (error_is_pending()) return;
  if (len_given && len == -1) len_given = 0;
  // LEN of zero or below is refused; a LEN of -1 was turned into no LEN just above.
  if (len_given && len <= 0) return raise_error(kIllegalFunctionCall), void();
  if (mode == 0) mode = kModeRandom;
  // Every argument check comes before handle_take, so a refused call takes no slot.
  if (mode < kModeRandom || mode > kModeAppend || access < 0 || access > 3 || lock < 0 || lock > 4) {
    return raise_error(kIllegalFunctionCall), void();
  }
  if (file_number < 1 || file_number > kMaxFileNumber) return raise_error(kBadFileNameOrNumber), void();
  if (file_number_entry(file_number) != -1) return raise_error(kFileAlreadyOpen), void();

  const OpenPlan plan = plan_for(mode, access);
  const int32_t index = handle_take();
  {
    FileHandle& handle = file_handles[static_cast<std::size_t>(index)];
    handle.readable = plan.read;
    handle.writable = plan.write;
    handle.lock_read = lock == 2 || lock == 3;
    handle.lock_write = lock == 2 || lock == 4;
    handle.position = 0;
  }

  const std::string_view raw = text_of(name);
  // Device names are checked on the name as written, before the zero-byte check and before
  // separators are changed.
  switch (device_of(raw)) {
    case Device::serial: return refuse_open(index, kDeviceUnavailable);  // no serial ports here
    case Device::malformed: return refuse_open(index, kBadFileName);
    case Device::none: break;
  }
  // A zero byte would end the name early and open another file than the one named.
  if (has_zero_byte(raw)) return refuse_open(index, kBadFileName);

  platform::OsFile file;
  const FileError error =
      open_disk_file(fix_path(name), plan, file_handles[static_cast<std::size_t>(index)], &file);
  if (error != FileError::none) return refuse_open(index, open_error_number(error));
  file_os_handles[static_cast<std::size_t>(index)] = file;

  FileHandle& handle = file_handles[static_cast<std::size_t>(index)];
  // The record buffer is zero-filled and owned by the handle; handle_release frees it.
  if (mode == kModeRandom) {
    handle.record_len = len_given ? len : kDefaultRecordLen;
    handle.record_buffer.reset(static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(handle.record_len), 1)));
    if (!handle.record_buffer) return refuse_open(index, kOutOfMemory);
  }
  // Only from here is the file number mapped to the slot; every earlier refusal leaves the number
  // free.
  handle.in_use = 1;
  handle.file_number = file_number;
  file_number_entry(file_number) = index;
  // APPEND is kept as OUTPUT with its position at the file's current size, so writes land after
  // the existing bytes.
  handle.mode = static_cast<uint8_t>(mode == kModeAppend ? kModeOutput : mode);

  if (mode == kModeAppend) {
    uint64_t size = 0;
    platform::file_size(file, &size);
    handle.position = size;
  } else if (mode == kModeInput) {
    uint64_t size = 0;
    platform::file_size(file, &size);
    if (size > 0) {
      uint8_t first = 0;
      uint64_t got = 0;
      // Only the first byte is looked at; a file that starts with the end-of-file byte reads as
      // ended at once.
      const FileError read = platform::file_read_at(file, 0, &first, 1, &got);
      if (read != FileError::none) return refuse_open(index, read_error_number(read));
      if (got == 1 && first == kEndOfFileByte) handle.at_eof = 1;
    }
    handle.position = 0;
  }
}

void file_get(int32_t file_number, int64_t position, int32_t position_given, void* dest,
              uint64_t length) {
  if (error_is_pending()) return;
  const int32_t index = open_handle_of(file_number);
  if (index < 0) return raise_error(kBadFileNameOrNumber), void();
  FileHandle& handle = file_handles[static_cast<std::size_t>(index)];
  if (handle.mode != kModeRandom && handle.mode != kModeBinary) return raise_error(kBadFileMode), void();
  if (!handle.readable) return raise_error(kPathFileAccessError), void();

  // Without a position, reading continues where the last GET ended.
  uint64_t start = handle.position;
  if (position_given) {
    if (position < 1) return raise_error(kBadRecordNumber), void();
    // Positions are 1-based, so position 1 is offset 0. For RANDOM with LEN 128, position 3 starts
    // at byte 256; a product beyond 64 bits is a bad record number.
    start = static_cast<uint64_t>(position - 1);
    // RANDOM positions count records.
    if (handle.mode == kModeRandom &&
        __builtin_mul_overflow(start, static_cast<uint64_t>(handle.record_len), &start)) {
      return raise_error(kBadRecordNumber), void();
    }
  }
  uint64_t got = 0;
  const FileError error =
      platform::file_read_at(file_os_handles[static_cast<std::size_t>(index)], start, dest, length, &got);
  if (error != FileError::none) return raise_error(read_error_number(error)), void();
  // position advances only by what was actually read, so after a short read the next GET without a
  // position starts at the end of the file.
  handle.position = start + got;
  // A short read zero-fills the rest of dest; a full read clears at_eof again.
  if (got < length) {
    std::memset(static_cast<uint8_t*>(dest) + got, 0, static_cast<std::size_t>(length - got));
    handle.at_eof = 1;
  } else {
    handle.at_eof = 0;
  }
}

void file_close(int32_t file_number) {
  if (error_is_pending()) return;
  // Negative numbers name network connections, which this system does not have.
  if (file_number < 1 || file_number > kMaxFileNumber) return;
  const int32_t index = open_handle_of(file_number);
  if (index >= 0) handle_release(index);
}

void file_close_all() {
  if (error_is_pending()) return;
  // Only numbers up to the highest one the map has held can be open.
  for (std::size_t n = 1; n <= file_numbers.size(); ++n) {
    const int32_t index = open_handle_of(static_cast<int32_t>(n));
    if (index >= 0) handle_release(index);
  }
}

void file_kill(const RtString* pattern) {
  if (error_is_pending()) return;
  if (has_zero_byte(text_of(pattern))) return raise_error(kBadFileName), void();
  const std::string path = fix_path(pattern);
  // The folder keeps its trailing separator so that entry names can be appended to it; wildcards
  // count only in the part after the last separator.
  const std::size_t slash = path.rfind(platform::kFolderSeparator);
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string_view name_pattern = std::string_view(path).substr(folder.size());

  std::vector<platform::DirectoryEntry> entries;
  if (platform::list_directory(folder, &entries) != FileError::none) {
    return raise_error(kFileNotFound), void();
  }
  bool deleted_any = false;
  // Deletion stops at the first failure, and files already deleted stay gone; a file that is open
  // or refused reports file already open.
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.is_directory || !wildcard_match(name_pattern, entry.name)) continue;
    const FileError error = platform::file_delete(folder + entry.name);
    if (error == FileError::access_denied || error == FileError::sharing_violation) {
      return raise_error(kFileAlreadyOpen), void();
    }
    if (error != FileError::none) return raise_error(kFileNotFound), void();
    deleted_any = true;
  }
  // Reached also when the folder holds only subfolders or names that do not match.
  if (!deleted_any) raise_error(kFileNotFound);
}
