// Files kept in memory: the file services of files.h over named byte strings in one
// flat folder, the working directory, with the sharing and deletion rules the system's
// file code keeps. No system call is made, so a fuzz target can open, read and delete
// a file millions of times a second. Linked instead of the system's file code, in
// ravok_platform_scripted_memory_files.
#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/files.h"
#include "runtime/platform/scripted.h"

namespace {

using platform::FileError;

struct MemoryFile {
  std::string name;
  std::string bytes;
};

// One open: which file, and the access and sharing it holds.
struct Open {
  bool in_use;
  std::size_t file;
  bool read, write, deny_read, deny_write;
};

struct MemoryFiles {
  std::mutex mutex;  // the shutdown closes files on another thread than the program's
  std::vector<MemoryFile> files;
  std::vector<Open> opens;
};

MemoryFiles& memory() {
  static MemoryFiles m;
  return m;
}

// The index of the file, or files.size() when there is none.
std::size_t find(const MemoryFiles& m, std::string_view name) {
  std::size_t i = 0;
  while (i < m.files.size() && m.files[i].name != name) ++i;
  return i;
}

bool is_open(const MemoryFiles& m, std::size_t file) {
  for (const Open& o : m.opens) {
    if (o.in_use && o.file == file) return true;
  }
  return false;
}

// There are no folders: a name with a separator is in a folder that does not exist.
bool in_a_folder(std::string_view name) { return name.find('/') != std::string_view::npos; }

const Open* open_of(const MemoryFiles& m, const platform::OsFile& file) {
  if (file.handle < 0 || static_cast<std::size_t>(file.handle) >= m.opens.size()) return nullptr;
  const Open& o = m.opens[static_cast<std::size_t>(file.handle)];
  return o.in_use ? &o : nullptr;
}

}  // namespace

namespace scripted {

void memory_file_write(const std::string& name, std::string_view bytes) {
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  const std::size_t i = find(m, name);
  if (i == m.files.size()) {
    m.files.push_back({name, std::string(bytes)});
  } else {
    m.files[i].bytes.assign(bytes);
  }
}

bool memory_file_read(const std::string& name, std::string* bytes) {
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  const std::size_t i = find(m, name);
  if (i == m.files.size()) return false;
  *bytes = m.files[i].bytes;
  return true;
}

std::vector<std::string> memory_file_names() {
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  std::vector<std::string> names;
  for (const MemoryFile& f : m.files) names.push_back(f.name);
  return names;
}

void memory_files_clear() {
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  m.files.clear();
  m.opens.clear();
}

}  // namespace scripted

namespace platform {

FileError file_open(const std::string& name, bool read, bool write, FileCreate create,
                    bool deny_read, bool deny_write, OsFile* out) {
  *out = OsFile{};
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  if (in_a_folder(name)) return FileError::path_not_found;
  // The system refuses an empty name as one that is not there.
  if (name.empty()) return FileError::not_found;
  std::size_t file = find(m, name);
  if (file == m.files.size() && create == FileCreate::existing_only) return FileError::not_found;
  if (file < m.files.size()) {
    for (const Open& o : m.opens) {
      if (!o.in_use || o.file != file) continue;
      if ((read && o.deny_read) || (write && o.deny_write) || (deny_read && o.read) ||
          (deny_write && o.write)) {
        return FileError::sharing_violation;
      }
    }
  } else {
    m.files.push_back({name, {}});
  }
  if (create == FileCreate::create_or_truncate) m.files[file].bytes.clear();
  std::size_t slot = 0;
  while (slot < m.opens.size() && m.opens[slot].in_use) ++slot;
  if (slot == m.opens.size()) m.opens.emplace_back();
  m.opens[slot] = {true, file, read, write, deny_read, deny_write};
  out->handle = static_cast<intptr_t>(slot);
  return FileError::none;
}

FileError file_read_at(const OsFile& file, uint64_t offset, void* dest, uint64_t length,
                       uint64_t* got) {
  *got = 0;
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  const Open* o = open_of(m, file);
  // A file open only for writing cannot be read, as a write-only descriptor cannot.
  if (o == nullptr || !o->read) return FileError::other;
  const std::string& bytes = m.files[o->file].bytes;
  if (offset >= bytes.size()) return FileError::none;
  *got = std::min<uint64_t>(length, bytes.size() - offset);
  bytes.copy(static_cast<char*>(dest), static_cast<std::size_t>(*got), static_cast<std::size_t>(offset));
  return FileError::none;
}

FileError file_size(const OsFile& file, uint64_t* size) {
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  const Open* o = open_of(m, file);
  if (o == nullptr) return FileError::other;
  *size = m.files[o->file].bytes.size();
  return FileError::none;
}

void file_close(OsFile* file) {
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  if (file->handle >= 0 && static_cast<std::size_t>(file->handle) < m.opens.size()) {
    m.opens[static_cast<std::size_t>(file->handle)].in_use = false;
  }
  *file = OsFile{};
}

FileError file_delete(const std::string& name) {
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  if (in_a_folder(name)) return FileError::path_not_found;
  const std::size_t file = find(m, name);
  if (file == m.files.size()) return FileError::not_found;
  if (is_open(m, file)) return FileError::sharing_violation;
  // Opens refer to files by index: the last file takes the deleted one's place.
  const std::size_t last = m.files.size() - 1;
  for (Open& o : m.opens) {
    if (o.in_use && o.file == last) o.file = file;
  }
  if (file != last) m.files[file] = std::move(m.files[last]);
  m.files.pop_back();
  return FileError::none;
}

FileError list_directory(const std::string& folder, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  MemoryFiles& m = memory();
  std::lock_guard lock(m.mutex);
  if (!folder.empty()) return FileError::path_not_found;
  entries->reserve(m.files.size());
  for (const MemoryFile& f : m.files) entries->push_back({f.name, false});
  return FileError::none;
}

}  // namespace platform
