/*
 * Keeps the table of open files. file_numbers maps a program's file number n, stored at n - 1, to
 * a slot index or -1, and file_handles and file_os_handles are parallel slot arrays that share
 * that index. Slots come from handle_take, which reuses the last freed slot first, and go back
 * through handle_release, which also clears the number's entry.
 */
#include "runtime/files/file_table.h"

std::vector<int32_t> file_numbers;
std::vector<FileHandle> file_handles;
std::vector<platform::OsFile> file_os_handles;
std::vector<int32_t> free_handles;

namespace {
uint64_t handles_made = 0;
}  // namespace

void file_handles_init() {
  file_numbers.clear();
  file_handles.clear();
  file_os_handles.clear();
  free_handles.clear();
  // Room for the usual handful of open files without growing.
  file_handles.reserve(16);
  file_os_handles.reserve(16);
}

// Grows the map with -1 entries until it reaches n; n must be at least 1.
int32_t& file_number_entry(int32_t n) {
  if (static_cast<std::size_t>(n) > file_numbers.size()) file_numbers.resize(static_cast<std::size_t>(n), -1);
  return file_numbers[static_cast<std::size_t>(n) - 1];
}

int32_t open_handle_of(int32_t n) {
  if (n < 1 || n > kMaxFileNumber) return -1;
  const int32_t index = file_number_entry(n);
  // A mapped entry whose slot is no longer in use counts as not open.
  return index >= 0 && file_handles[static_cast<std::size_t>(index)].in_use ? index : -1;
}

int32_t handle_take() {
  int32_t index;
  if (!free_handles.empty()) {
    index = free_handles.back();
    free_handles.pop_back();
  } else {
    index = static_cast<int32_t>(file_handles.size());
    file_handles.emplace_back();
    file_os_handles.emplace_back();
  }
  // Each slot taken starts from a fresh FileHandle with the next serial number.
  file_handles[static_cast<std::size_t>(index)] = FileHandle{};
  file_handles[static_cast<std::size_t>(index)].serial = ++handles_made;
  file_os_handles[static_cast<std::size_t>(index)] = platform::OsFile{};
  return index;
}

void handle_release(int32_t index) {
  FileHandle& handle = file_handles[static_cast<std::size_t>(index)];
  if (handle.in_use && handle.file_number >= 1) file_number_entry(handle.file_number) = -1;
  handle.in_use = 0;
  handle.record_buffer.reset();
  platform::file_close(&file_os_handles[static_cast<std::size_t>(index)]);
  free_handles.push_back(index);
}

// Returns the lowest number whose entry is -1, or one past the highest number the map has held.
int32_t freefile() {
  for (std::size_t i = 0; i < file_numbers.size(); ++i) {
    if (file_numbers[i] == -1) return static_cast<int32_t>(i + 1);
  }
  return static_cast<int32_t>(file_numbers.size() + 1);
}
