// The Windows platform apart from its window: the timer period the process keeps,
// the clocks, the executable's path and folders, a division by zero, and files with
// Windows' own sharing, names with spaces included.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/platform/files.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/win32/win32.h"

namespace {

using platform::FileCreate;
using platform::FileError;
using platform::OsFile;

// Real Windows sleeps in steps of the system timer's period. The process asked for 1 ms
// before main; the system reports the period in force (100 ns units) through ntdll.
TEST(Win32Timer, TheProcessKeepsAOneMillisecondPeriod) {
  // The 1 ms period the process asked for, as the platform layer itself reports it.
  EXPECT_EQ(win32::timer_period_ms(), 1u);
  using QueryResolution = LONG(NTAPI*)(ULONG*, ULONG*, ULONG*);
  // Looked up by name at run time; if ntdll does not export it, the ASSERT stops the test before
  // the null pointer is called.
  const auto query = reinterpret_cast<QueryResolution>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryTimerResolution")));
  ASSERT_NE(query, nullptr);
  ULONG coarsest = 0, finest = 0, current = 0;
  // A status of 0 means the call succeeded. At 100 ns per unit, 10000 is 1 ms, so any current
  // period of 1 ms or finer passes.
  ASSERT_EQ(query(&coarsest, &finest, &current), 0);
  EXPECT_LE(current, 10000u) << "the period in force is longer than 1 ms";
}

TEST(Win32Clocks, MonotonicAndInStepWithTheSystem) {
  const int64_t first = platform::clock_ms64();
  const ULONGLONG ticks_before = GetTickCount64();
  Sleep(50);
  const int64_t second = platform::clock_ms64();
  const ULONGLONG ticks_after = GetTickCount64();
  // Sleep(50) returns after at least about 50 ms; the 10 ms margin allows for the timer's steps.
  EXPECT_GE(second - first, 40);
  // The system's tick count moves in steps of its timer period.
  EXPECT_NEAR(static_cast<double>(second - first), static_cast<double>(ticks_after - ticks_before), 20.0);
  const uint32_t low = platform::clock_ms();
  // Unsigned subtraction stays correct even if the low 32 bits wrap between the two reads; a
  // difference of 0 or 1 allows one tick to pass.
  EXPECT_LE(static_cast<uint32_t>(platform::clock_ms64()) - low, 1u) << "not the same clock";
  const int64_t calendar = platform::calendar_seconds();
  EXPECT_LE(std::llabs(calendar - static_cast<int64_t>(std::time(nullptr))), 1);
  platform::LocalTime local{};
  ASSERT_TRUE(platform::local_time(calendar, &local));
  // A seconds value of 60 is allowed for a leap second.
  EXPECT_TRUE(local.hours >= 0 && local.hours < 24 && local.minutes >= 0 && local.minutes < 60 &&
              local.seconds >= 0 && local.seconds < 61);
}

TEST(Win32Process, ExecutablePathAndWorkingDirectory) {
  const std::string path = platform::executable_path();
  EXPECT_NE(path.find(":\\"), std::string::npos) << path;
  // 17 is the length of "test_platform.exe", so the path must end in the test binary's own name.
  EXPECT_EQ(path.substr(path.size() - 17), "test_platform.exe");

  const std::filesystem::path spaced =
      std::filesystem::temp_directory_path() / ("ravok folder " + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directory(spaced);
  const std::filesystem::path before = std::filesystem::current_path();
  EXPECT_TRUE(platform::change_directory(spaced.string()));
  EXPECT_EQ(std::filesystem::current_path(), spaced);
  // A folder that does not exist gives false rather than an error of another kind.
  EXPECT_FALSE(platform::change_directory((spaced / "missing").string()));
  // The old directory comes back before the remove, because Windows does not delete a folder that
  // is a process's current directory.
  std::filesystem::current_path(before);
  std::filesystem::remove(spaced);
}

// std::_Exit runs no exit handlers and flushes no streams, so the message is flushed by hand.
// EXPECT_EXIT then sees both exit code 11 and this text.
void report_division() {
  std::fputs("division by zero reported\n", stderr);
  std::fflush(stderr);
  std::_Exit(11);
}

// Both volatile, so that the compiler leaves the division to the processor.
volatile int dividend = 1;
volatile int divisor = 0;

// If the handler never ran, the child would reach std::_Exit(0), and the expected code 11 would
// not match.
TEST(Win32Process, DivisionByZeroReachesTheHandler) {
  EXPECT_EXIT(
      {
        platform::install_fpe_handler(report_division);
        volatile int quotient = dividend / divisor;
        (void)quotient;
        std::_Exit(0);
      },
      testing::ExitedWithCode(11), "division by zero reported");
}

// A folder of its own, with a space in its name, as the working directory.
class Win32Files : public testing::Test {
 protected:
  // remove_all clears what an earlier run with the same process ID left behind, so
  // create_directory can report true. The new folder becomes the current one, and relative names
  // in each test resolve inside it.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("ravok files " + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(folder_);
    ASSERT_TRUE(std::filesystem::create_directory(folder_));
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    // Leaves the folder before removing it, since Windows will not remove the current directory.
    std::filesystem::current_path(folder_.parent_path());
    std::filesystem::remove_all(folder_);
  }
  static void write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before any open.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static FileError open(const std::string& name, bool read, bool write, FileCreate create,
                        bool deny_read, bool deny_write, OsFile* file) {
    return platform::file_open(name, read, write, create, deny_read, deny_write, file);
  }
  std::filesystem::path folder_;
};

TEST_F(Win32Files, NamesWithSpacesReadListAndDelete) {
  std::filesystem::create_directory("saved games");
  write("saved games\\chain abc.tmp", "hello");
  OsFile file;
  ASSERT_EQ(open("saved games\\chain abc.tmp", true, false, FileCreate::existing_only, false, false,
                 &file),
            FileError::none);
  uint64_t size = 0;
  EXPECT_EQ(platform::file_size(file, &size), FileError::none);
  EXPECT_EQ(size, 5u);
  char bytes[8] = {};
  uint64_t got = 0;
  // Asks for 8 bytes at offset 3 of a 5-byte file: only bytes 3 and 4 ("lo") exist, so got is 2
  // and the call still succeeds.
  EXPECT_EQ(platform::file_read_at(file, 3, bytes, sizeof bytes, &got), FileError::none);
  EXPECT_EQ(got, 2u) << "a read past the end comes up short";
  EXPECT_EQ(std::string(bytes, got), "lo");
  // With the read handle still open, the delete fails as a sharing violation rather than as a
  // missing or protected file.
  EXPECT_EQ(platform::file_delete("saved games\\chain abc.tmp"), FileError::sharing_violation)
      << "an open file is not deleted";
  platform::file_close(&file);

  std::vector<platform::DirectoryEntry> entries;
  ASSERT_EQ(platform::list_directory("saved games\\", &entries), FileError::none);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "chain abc.tmp");
  EXPECT_FALSE(entries[0].is_directory);
  // An empty name lists the working directory, and the entry count shows that "saved games" is its
  // only entry.
  ASSERT_EQ(platform::list_directory("", &entries), FileError::none);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].is_directory);

  EXPECT_EQ(platform::file_delete("saved games\\chain abc.tmp"), FileError::none);
  EXPECT_FALSE(std::filesystem::exists("saved games\\chain abc.tmp"));
  // After its only file is gone the folder is empty, yet file_delete still refuses it.
  EXPECT_EQ(platform::file_delete("saved games"), FileError::access_denied) << "never a folder";
}

TEST_F(Win32Files, WhatWentWrongByMeaning) {
  OsFile file;
  // A missing file in a folder that exists is not_found; a missing folder in the path is
  // path_not_found.
  EXPECT_EQ(open("missing.dat", true, false, FileCreate::existing_only, false, false, &file),
            FileError::not_found);
  EXPECT_EQ(open("no folder\\missing.dat", true, false, FileCreate::existing_only, false, false, &file),
            FileError::path_not_found);
  std::filesystem::create_directory("a folder");
  // A folder opened as a file is access_denied, not not_found.
  EXPECT_EQ(open("a folder", true, false, FileCreate::existing_only, false, false, &file),
            FileError::access_denied);
  std::vector<platform::DirectoryEntry> entries;
  EXPECT_EQ(platform::list_directory("no folder", &entries), FileError::path_not_found);
  EXPECT_EQ(platform::list_directory("a folder", &entries), FileError::none);
  // The listing of an empty folder succeeds and leaves entries empty, even though the call before
  // it had already used the same vector.
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(platform::file_delete("missing.dat"), FileError::not_found);
}

// Each row: the first open, then the second; whether the second is let in.
TEST_F(Win32Files, SharingBetweenOpens) {
  struct Open {
    bool read, write, deny_read, deny_write;
  };
  // Refusals work in both directions: a refusal made by the first open blocks the second, and a
  // refusal made by the second fails if the first already holds the denied access.
  const struct {
    const char* what;
    Open first, second;
    bool second_allowed;
  } cases[] = {
      {"two readers", {true, false, false, false}, {true, false, false, false}, true},
      {"a reader that refuses writers, then a writer", {true, false, false, true}, {false, true, false, false}, false},
      {"a writer, then a reader that refuses writers", {false, true, false, false}, {true, false, false, true}, false},
      {"a reader that refuses readers, then a reader", {true, false, true, false}, {true, false, false, false}, false},
      {"a reader that refuses writers, then a reader", {true, false, false, true}, {true, false, false, false}, true},
      {"refusing both, then anything", {true, true, true, true}, {false, true, false, false}, false},
  };
  write("shared.dat", "data");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OsFile first, second;
    ASSERT_EQ(open("shared.dat", c.first.read, c.first.write, FileCreate::open_or_create,
                   c.first.deny_read, c.first.deny_write, &first),
              FileError::none);
    const FileError error = open("shared.dat", c.second.read, c.second.write, FileCreate::open_or_create,
                                 c.second.deny_read, c.second.deny_write, &second);
    EXPECT_EQ(error, c.second_allowed ? FileError::none : FileError::sharing_violation);
    // The second handle is closed before the first, and both are closed before the next row, so no
    // row inherits an open handle.
    platform::file_close(&second);
    platform::file_close(&first);
  }
}

// create_or_truncate must not cut the file when sharing refuses it: the 8 bytes of "precious"
// survive the refused open, and only the open made after the holder closes sets the size to 0.
TEST_F(Win32Files, TruncationOnlyAfterTheSharingCheck) {
  write("kept.dat", "precious");
  OsFile holder, refused, truncating;
  ASSERT_EQ(open("kept.dat", true, false, FileCreate::existing_only, false, true, &holder), FileError::none);
  EXPECT_EQ(open("kept.dat", false, true, FileCreate::create_or_truncate, false, false, &refused),
            FileError::sharing_violation);
  platform::file_close(&holder);
  EXPECT_EQ(std::filesystem::file_size("kept.dat"), 8u) << "a refused open cut the file";
  ASSERT_EQ(open("kept.dat", false, true, FileCreate::create_or_truncate, false, false, &truncating),
            FileError::none);
  platform::file_close(&truncating);
  EXPECT_EQ(std::filesystem::file_size("kept.dat"), 0u);
}

}  // namespace
