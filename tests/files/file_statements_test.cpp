// File numbers, OPEN with its modes, access and lock clauses, binary GET, CLOSE and
// KILL, on real files in a folder of the test's own.
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstring>
#include <vector>

#include "runtime/files/file_statements.h"
#include "tests/files/file_fixture.h"

namespace {

// kNone is passed when an access or lock clause is not written. The other constants are the codes
// file_open takes for each clause.
constexpr int32_t kNone = 0;
// access clauses
constexpr int32_t kReadWrite = 1, kRead = 2, kWrite = 3;
// lock clauses
constexpr int32_t kShared = 1, kLockReadWrite = 2, kLockRead = 3, kLockWrite = 4;

// Only mode must be given: {kModeBinary} leaves access and lock at kNone.
struct Open {
  int32_t mode;
  int32_t access = kNone;
  int32_t lock = kNone;
};

void open_file(const char* name, Open how, int32_t number) {
  // The last two arguments, 0 and 0, give no record length, so a random file gets the default of
  // 128 that RandomRecordLengthAndLen checks.
  file_open(FileTest::text(name), how.mode, how.access, how.lock, number, 0, 0);
}

std::string get_text(int32_t number, uint64_t length, int64_t position = 0) {
  std::string bytes(length, '?');
  // A position of 0 tells file_get that no position was given, so it reads at the handle's current
  // position. The buffer starts as '?'; the short-read test shows that missing bytes become zeros.
  file_get(number, position, position != 0, bytes.data(), length);
  return bytes;
}

}  // namespace

using FileNumbers = FileTest;

TEST_F(FileNumbers, FreefileGivesTheLowestFreeNumber) {
  const struct {
    std::vector<int32_t> open;
    int32_t free;
  } cases[] = {{{}, 1}, {{1, 3}, 2}, {{1, 2}, 3}};
  for (const auto& c : cases) {
    file_close_all();
    for (int32_t n : c.open) open_file("f.dat", {kModeBinary}, n);
    EXPECT_EQ(freefile(), c.free) << "open: " << c.open.size();
  }
  EXPECT_EQ(file_numbers.size(), 3u);  // the last case's table: 1 and 2 open after 3 closed
}

TEST_F(FileNumbers, OpenRefusesBadAndTakenNumbers) {
  write_file("first.dat", "first");
  // Numbers 0, -3 and one above kMaxFileNumber are refused with 52 before any file is made.
  for (int32_t bad : {0, -3, kMaxFileNumber + 1}) {
    open_file("x.dat", {kModeBinary}, bad);
    EXPECT_EQ(take_error(), 52u) << bad;
  }
  EXPECT_TRUE(file_numbers.empty()) << "refused numbers do not grow the table";
  EXPECT_FALSE(exists("x.dat"));

  open_file("first.dat", {kModeBinary}, 1);
  // A number in use gives 55 without creating second.dat, and file 1 stays as it was.
  open_file("second.dat", {kModeBinary}, 1);
  EXPECT_EQ(take_error(), 55u);
  EXPECT_FALSE(exists("second.dat"));
  EXPECT_EQ(get_text(1, 5), "first") << "the first file stays open";
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(FileNumbers, ARefusedOpenLeavesTheNumberFreeAndTheHandleForReuse) {
  open_file("a.dat", {kModeBinary}, 1);
  // The refused INPUT open took a handle that goes back to free_handles; number 2 stays free, and
  // the next open takes that same handle.
  open_file("missing.dat", {kModeInput}, 2);
  EXPECT_EQ(take_error(), 53u);
  EXPECT_EQ(freefile(), 2);
  ASSERT_EQ(free_handles.size(), 1u);
  const int32_t released = free_handles.back();
  open_file("b.dat", {kModeBinary}, 2);
  EXPECT_EQ(file_number_entry(2), released) << "released handles are reused first";
  EXPECT_TRUE(free_handles.empty());
}

using OpenRules = FileTest;

TEST_F(OpenRules, ModesAndAccessClauses) {
  const struct Case {
    const char* what;
    const char* before;  // null: no such file
    Open how;
    int32_t error;
    const char* after;  // null: no file afterwards
    uint8_t readable = 0, writable = 0, mode = 0;
    uint64_t position = 0;
  } cases[] = {
      {"missing for input", nullptr, {kModeInput}, 53, nullptr},
      {"missing for binary", nullptr, {kModeBinary}, 0, "", 1, 1, kModeBinary, 0},
      {"missing for random", nullptr, {kModeRandom}, 0, "", 1, 1, kModeRandom, 0},
      {"mode 0 is random", nullptr, {0}, 0, "", 1, 1, kModeRandom, 0},
      {"input", "abc", {kModeInput}, 0, "abc", 1, 0, kModeInput, 0},
      {"output truncates", "abc", {kModeOutput}, 0, "", 0, 1, kModeOutput, 0},
      {"append keeps and goes to the end", "abc", {kModeAppend}, 0, "abc", 0, 1, kModeOutput, 3},
      {"binary access read", "abc", {kModeBinary, kRead}, 0, "abc", 1, 0, kModeBinary, 0},
      {"binary access write", "abc", {kModeBinary, kWrite}, 0, "abc", 0, 1, kModeBinary, 0},
      {"input access read write", "abc", {kModeInput, kReadWrite}, 0, "abc", 1, 1, kModeInput, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file_close_all();
    // Each case starts from a closed table and from the before state of the file, which is absent
    // when before is null.
    std::filesystem::remove("f.dat");
    if (c.before) write_file("f.dat", c.before);
    open_file("f.dat", c.how, 1);
    EXPECT_EQ(take_error(), static_cast<uint32_t>(c.error));
    EXPECT_EQ(exists("f.dat"), c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(contents("f.dat"), c.after);
    }
    if (c.error != 0) {
      // A refused open leaves number 1 unmapped, so the handle's fields are not checked.
      EXPECT_EQ(file_number_entry(1), -1);
      continue;
    }
    const FileHandle& h = handle_of(1);
    EXPECT_EQ(h.in_use, 1);
    EXPECT_EQ(h.file_number, 1);
    EXPECT_EQ(h.readable, c.readable);
    EXPECT_EQ(h.writable, c.writable);
    EXPECT_EQ(h.mode, c.mode);
    EXPECT_EQ(h.position, c.position);
  }
}

TEST_F(OpenRules, RandomRecordLengthAndLen) {
  open_file("r.dat", {kModeRandom}, 1);
  // With no length, a random file gets 128-byte records and a buffer whose last byte is 0. The
  // sixth argument sets 20, -1 with the flag set counts as not given, and 0 or -2 give error 5.
  EXPECT_EQ(handle_of(1).record_len, 128);
  ASSERT_TRUE(handle_of(1).record_buffer);
  EXPECT_EQ(handle_of(1).record_buffer[127], 0);
  file_open(text("r.dat"), kModeRandom, 0, 0, 2, 20, 1);
  EXPECT_EQ(handle_of(2).record_len, 20);
  file_open(text("r.dat"), kModeRandom, 0, 0, 3, -1, 1);  // -1 counts as not given
  EXPECT_EQ(handle_of(3).record_len, 128);
  // Number 4 can be tried again each time, because every try is refused and leaves it free.
  for (int64_t bad : {0, -2}) {
    file_open(text("r.dat"), kModeRandom, 0, 0, 4, bad, 1);
    EXPECT_EQ(take_error(), 5u) << bad;
  }
}

TEST_F(OpenRules, InputFileStartingWithByte26IsAtEnd) {
  // A first byte of 26 marks an INPUT file as at its end as soon as it is opened, with the
  // position left at 0; a file without it is not.
  write_file("eof.txt", "\x1A" "rest");
  write_file("text.txt", "text");
  open_file("eof.txt", {kModeInput}, 1);
  open_file("text.txt", {kModeInput}, 2);
  EXPECT_EQ(handle_of(1).at_eof, 1);
  EXPECT_EQ(handle_of(1).position, 0u);
  EXPECT_EQ(handle_of(2).at_eof, 0);
}

TEST_F(OpenRules, SystemErrorsByMeaning) {
  std::filesystem::create_directory("folder");
  const struct {
    const char* name;
    int32_t mode;
    int32_t error;
  } cases[] = {
      {"nowhere/x.dat", kModeInput, 76},   // the folder does not exist
      {"nowhere/x.dat", kModeBinary, 76},
      {"folder", kModeBinary, 70},        // a folder is not a file
      {"folder", kModeInput, 70},
      {"COM1:9600,N,8,1", kModeRandom, 68},  // no serial ports here
      {"com2:", kModeBinary, 68},
      {"COM0:", kModeBinary, 64},
      {"COM999:", kModeBinary, 64},
  };
  for (const auto& c : cases) {
    open_file(c.name, {c.mode}, 1);
    EXPECT_EQ(take_error(), static_cast<uint32_t>(c.error)) << c.name << " mode " << c.mode;
    EXPECT_EQ(file_number_entry(1), -1);
  }
  // A zero byte inside a name would open the file named by the part before it.
  file_open(text(std::string_view("a\0b", 3)), kModeBinary, 0, 0, 1, 0, 0);
  EXPECT_EQ(take_error(), 64u);
  EXPECT_FALSE(exists("a"));
  // Names that only begin with COM are files.
  open_file("COMPANY.TXT", {kModeBinary}, 1);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_TRUE(exists("COMPANY.TXT"));
}

TEST_F(OpenRules, BothSeparatorsReachTheSystemAsItsOwn) {
  const std::string s(1, platform::kFolderSeparator);
  // Both '/' and '\\' come out as the platform's separator, so "a\\b.tmp" opens b.tmp inside
  // folder a.
  EXPECT_EQ(fix_path(text("a/b.tmp")), "a" + s + "b.tmp");
  EXPECT_EQ(fix_path(text("a\\b/c.tmp")), "a" + s + "b" + s + "c.tmp");
  std::filesystem::create_directory("a");
  open_file("a\\b.tmp", {kModeBinary}, 1);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_TRUE(exists("a/b.tmp"));
  // Where a backslash is an ordinary character, no file is named with one.
  if (platform::kFolderSeparator == '/') {
    EXPECT_FALSE(exists("a\\b.tmp"));
  }
}

using BinaryGet = FileTest;

TEST_F(BinaryGet, ShortReadFillsZerosAndSetsEndWithoutError) {
  write_file("six.dat", "ABCDEF");
  open_file("six.dat", {kModeBinary}, 1);
  // Reading 4 bytes of a 6-byte file twice: the second read gets "EF" and two zeros, sets at_eof
  // and leaves the position at 6, without an error.
  EXPECT_EQ(get_text(1, 4), "ABCD");
  EXPECT_EQ(handle_of(1).at_eof, 0);
  EXPECT_EQ(get_text(1, 4), std::string("EF\0\0", 4));
  EXPECT_EQ(handle_of(1).at_eof, 1);
  EXPECT_EQ(handle_of(1).position, 6u);
  EXPECT_EQ(take_error(), 0u);
  // A positioned, complete read clears the flag; positions are 1-based.
  EXPECT_EQ(get_text(1, 2, 2), "BC");
  EXPECT_EQ(handle_of(1).at_eof, 0);
  EXPECT_EQ(handle_of(1).position, 3u);
  // Far past the end: nothing but zeros.
  EXPECT_EQ(get_text(1, 3, int64_t{1} << 62), std::string(3, '\0'));
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(BinaryGet, FourByteValuesAreLittleEndian) {
  write_file("n.dat", std::string("\x01\x02\x03\x04", 4));
  open_file("n.dat", {kModeBinary}, 1);
  uint8_t bytes[4];
  // file_get copies the bytes in file order, so assembling them least significant first gives
  // 0x04030201.
  file_get(1, 0, 0, bytes, 4);
  EXPECT_EQ(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24,
            0x04030201u);
}

TEST_F(BinaryGet, RandomPositionsCountRecords) {
  write_file("r.dat", "aaabbbccc");
  file_open(text("r.dat"), kModeRandom, 0, 0, 1, 3, 1);
  // With 3-byte records, position 2 is the second record, offsets 3 to 5. The next GET without a
  // position goes on with the third record.
  EXPECT_EQ(get_text(1, 3, 2), "bbb");
  EXPECT_EQ(get_text(1, 3), "ccc");
}

TEST_F(BinaryGet, Refusals) {
  write_file("f.dat", "data");
  open_file("f.dat", {kModeBinary}, 1);
  open_file("f.dat", {kModeOutput}, 2);
  open_file("f.dat", {kModeInput}, 3);
  open_file("f.dat", {kModeAppend}, 4);
  open_file("f.dat", {kModeBinary, kWrite}, 5);
  const struct {
    int32_t number;
    int64_t position;
    int32_t error;
  } cases[] = {
      {1, 0, 63}, {1, -5, 63},  // positions start at 1
      {2, 1, 54}, {3, 1, 54}, {4, 1, 54},  // OUTPUT, INPUT, APPEND
      {5, 1, 75},  // not readable
      {6, 1, 52}, {0, 1, 52}, {-1, 1, 52},  // not open
  };
  for (const auto& c : cases) {
    std::string dest = "keep";
    file_get(c.number, c.position, 1, dest.data(), 4);
    EXPECT_EQ(take_error(), static_cast<uint32_t>(c.error)) << "#" << c.number << " at " << c.position;
    EXPECT_EQ(dest, "keep");
  }
}

using Close = FileTest;

TEST_F(Close, NumbersNotOpenAreIgnored) {
  file_close_all();
  // Closing numbers that are not open raises nothing, and freefile still gives 1 afterwards.
  file_close(7);
  file_close(0);
  file_close(-2);
  EXPECT_EQ(take_error(), 0u);
  EXPECT_EQ(file_numbers.size(), 7u) << "a number beyond the table only grows it";
  EXPECT_EQ(freefile(), 1);
}

TEST_F(Close, ClosingGivesTheFileBack) {
  // Both files hold lock read write. Reopening them with the same locks after closing raises
  // nothing, which shows that the locks were released with the handles.
  open_file("a.dat", {kModeBinary, kNone, kLockReadWrite}, 1);
  open_file("b.dat", {kModeBinary, kNone, kLockReadWrite}, 3);
  file_close(1);
  EXPECT_EQ(file_number_entry(1), -1);
  EXPECT_EQ(handle_of(3).in_use, 1);
  file_close_all();
  EXPECT_EQ(file_number_entry(3), -1);
  EXPECT_EQ(free_handles.size(), 2u);
  // Their locks went with them.
  open_file("a.dat", {kModeBinary, kNone, kLockReadWrite}, 1);
  open_file("b.dat", {kModeBinary, kNone, kLockReadWrite}, 2);
  EXPECT_EQ(take_error(), 0u);
}

TEST_F(Close, NothingHappensWhileAnErrorIsPending) {
  open_file("a.dat", {kModeBinary}, 1);
  // While error 9 is pending, neither file_close nor file_close_all closes file 1, and 9 is still
  // the pending error.
  raise_error(9);
  file_close(1);
  file_close_all();
  EXPECT_EQ(handle_of(1).in_use, 1);
  EXPECT_EQ(take_error(), 9u);
}

using Kill = FileTest;

TEST_F(Kill, NothingToDeleteIs53) {
  std::filesystem::create_directory("dir.tmp");
  write_file("keep.txt", "");
  // No pattern matches a file: "*.tmp" matches only a folder, "keep.txt/" has a trailing
  // separator, and "KEEP.TXT" differs in case. Each gives 53 and deletes nothing.
  for (const char* pattern : {"*.dat", "*.tmp", "nowhere/*.tmp", "keep.txt/", "KEEP.TXT"}) {
    file_kill(text(pattern));
    EXPECT_EQ(take_error(), 53u) << pattern;
  }
  EXPECT_TRUE(exists("dir.tmp"));
  EXPECT_TRUE(exists("keep.txt"));
}

TEST_F(Kill, WildcardsDeleteEveryMatchingFile) {
  for (const char* name : {"a.tmp", "bb.tmp", ".hidden.tmp", "c.tmpx", "d.txt"}) write_file(name, "");
  std::filesystem::create_directory("e.tmp");
  std::filesystem::create_directory("sub");
  for (const char* name : {"sub/1.tmp", "sub/22.tmp", "sub/3.txt"}) write_file(name, "");

  // "*" also matches names that start with a dot. "c.tmpx", the folder e.tmp and everything inside
  // sub are left alone.
  file_kill(text("*.tmp"));
  EXPECT_EQ(take_error(), 0u);
  for (const char* gone : {"a.tmp", "bb.tmp", ".hidden.tmp"}) EXPECT_FALSE(exists(gone)) << gone;
  for (const char* kept : {"c.tmpx", "d.txt", "e.tmp", "sub/1.tmp"}) EXPECT_TRUE(exists(kept)) << kept;

  // '?' stands for exactly one character, so 1.tmp goes and 22.tmp stays; the backslash works as a
  // folder separator.
  file_kill(text("sub\\?.tmp"));  // one character, in a folder named the other way round
  EXPECT_EQ(take_error(), 0u);
  EXPECT_FALSE(exists("sub/1.tmp"));
  EXPECT_TRUE(exists("sub/22.tmp"));
  file_kill(text("sub/*2*"));
  EXPECT_FALSE(exists("sub/22.tmp"));
  EXPECT_TRUE(exists("sub/3.txt"));
  // '[' means nothing special here.
  write_file("x[1].tmp", "");
  write_file("x1.tmp", "");
  // '[' is matched as itself: "x[1].tmp" is deleted and "x1.tmp" kept.
  file_kill(text("x[1].tmp"));
  EXPECT_FALSE(exists("x[1].tmp"));
  EXPECT_TRUE(exists("x1.tmp"));
}

TEST_F(Kill, AnOpenFileIsNotDeleted) {
  write_file("open.tmp", "x");
  open_file("open.tmp", {kModeInput}, 1);
  // KILL on an open file gives 55 and keeps the file; after CLOSE, the same KILL deletes it.
  file_kill(text("open.tmp"));
  EXPECT_EQ(take_error(), 55u);
  EXPECT_TRUE(exists("open.tmp"));
  file_close(1);
  file_kill(text("open.tmp"));
  EXPECT_EQ(take_error(), 0u);
  EXPECT_FALSE(exists("open.tmp"));
}

using Sharing = FileTest;

TEST_F(Sharing, LockClausesRefuseClashingOpens) {
  const struct Case {
    const char* what;
    Open first;
    Open second;
    int32_t error;
  } cases[] = {
      {"lock read write refuses a plain open", {kModeBinary, kNone, kLockReadWrite}, {kModeBinary}, 70},
      {"lock read write refuses readers", {kModeBinary, kNone, kLockReadWrite}, {kModeInput}, 70},
      {"lock read write refuses writers", {kModeInput, kNone, kLockReadWrite}, {kModeOutput}, 70},
      {"lock write lets readers in", {kModeInput, kNone, kLockWrite}, {kModeInput}, 0},
      {"lock write refuses writers", {kModeInput, kNone, kLockWrite}, {kModeAppend}, 70},
      {"lock read lets writers in", {kModeInput, kNone, kLockRead}, {kModeOutput}, 0},
      {"lock read refuses readers", {kModeInput, kNone, kLockRead}, {kModeInput}, 70},
      {"shared with shared", {kModeBinary, kNone, kShared}, {kModeBinary, kNone, kShared}, 0},
      {"no lock with no lock", {kModeBinary}, {kModeBinary}, 0},
      {"a reader refuses a lock read", {kModeInput}, {kModeInput, kNone, kLockRead}, 70},
      {"a writer refuses a lock write", {kModeOutput}, {kModeInput, kNone, kLockWrite}, 70},
      {"a reader allows a lock write", {kModeInput}, {kModeInput, kNone, kLockWrite}, 0},
      {"binary falls back to reading", {kModeInput, kNone, kLockWrite}, {kModeBinary}, 0},
      {"an access clause has no fallback", {kModeInput, kNone, kLockWrite}, {kModeBinary, kReadWrite}, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file_close_all();
    write_file("shared.dat", "contents");
    // The first open, with its lock, must succeed; the second is refused with 70 where the two
    // clash.
    open_file("shared.dat", c.first, 1);
    ASSERT_EQ(take_error(), 0u);
    open_file("shared.dat", c.second, 2);
    EXPECT_EQ(take_error(), static_cast<uint32_t>(c.error));
    EXPECT_EQ(file_number_entry(2) == -1, c.error != 0);
    // The file is empty afterwards only when the first open was OUTPUT, or when a second OUTPUT
    // was let in.
    const bool truncated = c.first.mode == kModeOutput || (c.error == 0 && c.second.mode == kModeOutput);
    file_close_all();  // where the system enforces the locks, only then can the test read
    EXPECT_EQ(contents("shared.dat"), truncated ? "" : "contents") << "a refused OUTPUT truncates nothing";
  }
}

TEST_F(Sharing, BinaryThatFellBackReadsOnly) {
  write_file("f.dat", "x");
  open_file("f.dat", {kModeInput, kNone, kLockWrite}, 1);
  // BINARY without an access clause, opened next to a lock write, is let in read-only.
  open_file("f.dat", {kModeBinary}, 2);
  EXPECT_EQ(handle_of(2).readable, 1);
  EXPECT_EQ(handle_of(2).writable, 0);
}

#ifndef _WIN32
// On Windows the system itself keeps the sharing between processes.
TEST_F(Sharing, HoldsAgainstAnotherProcess) {
  write_file("locked.dat", "secret");
  open_file("locked.dat", {kModeBinary, kNone, kLockReadWrite}, 1);
  ASSERT_EQ(take_error(), 0u);
  // The child opens the locked file through the runtime in a process of its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process of its own: close what it inherited, then try the runtime's OPEN.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    open_file("locked.dat", {kModeInput}, 2);
    const uint32_t refused = pending_error.exchange(0);
    // Programs that take no locks are not stopped: the locks are advisory.
    const bool plain_read = contents("locked.dat") == "secret";
    // _exit passes only the exit code to the parent and runs none of the test process's exit
    // handlers. Code 0 means the runtime's OPEN was refused with 70 and a plain read still got
    // "secret".
    _exit(refused == 70 && plain_read ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process was let in, or could not read plainly";
}
#endif
