// The file services of the platform layer as the file statements rely on them. Built
// twice: in test_files over the system's files, and in test_memory_files over the
// scripted platform's memory files (MEMORY_FILES), so that the double the chain-file
// fuzz target runs on answers as the real files do.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/platform/files.h"
#include "tests/files/file_fixture.h"
#ifdef MEMORY_FILES
#include "runtime/platform/scripted.h"
#endif

namespace {

using platform::FileCreate;
using platform::FileError;
using platform::OsFile;

// Fixture shared by both builds: the same test bodies run against whichever file store the build
// selects, so any difference in answers shows up as a failing expectation in one build only.
class FilesContract : public FileTest {
 public:
  void SetUp() override {
    FileTest::SetUp();
#ifdef MEMORY_FILES
    // The memory store keeps its files across tests, so it is emptied here; otherwise listing()
    // would also see files left by earlier tests.
    scripted::memory_files_clear();
#endif
  }
  // Puts bytes into the store under test without going through file_open, so each test's starting
  // content does not depend on the services being checked.
  static void put(const std::string& name, const std::string& bytes) {
#ifdef MEMORY_FILES
    scripted::memory_file_write(name, bytes);
#else
    write_file(name, bytes);
#endif
  }
  // Names are sorted so the comparison does not depend on the order the platform returns entries.
  // A failed listing is only recorded, and whatever names were gathered are still returned.
  static std::vector<std::string> listing() {
    std::vector<platform::DirectoryEntry> entries;
    EXPECT_EQ(platform::list_directory("", &entries), FileError::none);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  static uint64_t size_of(const OsFile& f) {
    // Seeded with 99 rather than 0, so a file_size that reports success without writing the size
    // fails the expected 0 or 6.
    uint64_t size = 99;
    EXPECT_EQ(platform::file_size(f, &size), FileError::none);
    return size;
  }
};

}  // namespace

TEST_F(FilesContract, OpeningCreatesTruncatesOrRefusesAsAsked) {
  OsFile f;
  // Arguments as used throughout: name, read, write, create mode, then refuse-readers and
  // refuse-writers. A missing file under existing_only must answer not_found and must not be
  // created, which the one-name listing below also confirms.
  EXPECT_EQ(platform::file_open("new.tmp", true, false, FileCreate::existing_only, false, false, &f),
            FileError::not_found);
  EXPECT_EQ(platform::file_open("new.tmp", true, true, FileCreate::open_or_create, false, false, &f),
            FileError::none);
  EXPECT_EQ(size_of(f), 0u);
  platform::file_close(&f);
  EXPECT_EQ(listing(), std::vector<std::string>{"new.tmp"});

  // open_or_create must keep the six existing bytes; only create_or_truncate empties the file,
  // here even on a write-only open.
  put("full.tmp", "abcdef");
  ASSERT_EQ(platform::file_open("full.tmp", true, true, FileCreate::open_or_create, false, false, &f),
            FileError::none);
  EXPECT_EQ(size_of(f), 6u);
  platform::file_close(&f);
  ASSERT_EQ(platform::file_open("full.tmp", false, true, FileCreate::create_or_truncate, false, false, &f),
            FileError::none);
  EXPECT_EQ(size_of(f), 0u);
  platform::file_close(&f);

  // A missing folder answers path_not_found, kept apart from the not_found of a missing file in an
  // existing folder.
  EXPECT_EQ(platform::file_open("no/such.tmp", true, true, FileCreate::open_or_create, false, false, &f),
            FileError::path_not_found);
}

TEST_F(FilesContract, ReadsAsManyBytesAsTheFileHas) {
  put("six.tmp", "abcdef");
  OsFile f;
  ASSERT_EQ(platform::file_open("six.tmp", true, false, FileCreate::existing_only, false, false, &f),
            FileError::none);
  const struct {
    uint64_t offset, length, got;
    std::string bytes;
  } cases[] = {{0, 4, 4, "abcd"}, {4, 4, 2, "ef"}, {6, 4, 0, ""}, {1000, 4, 0, ""}, {0, 0, 0, ""}};
  for (const auto& c : cases) {
    char buffer[8] = {};
    // The 99 seed catches a read that succeeds without setting the count.
    uint64_t got = 99;
    EXPECT_EQ(platform::file_read_at(f, c.offset, buffer, c.length, &got), FileError::none);
    EXPECT_EQ(got, c.got) << c.offset;
    EXPECT_EQ(std::string(buffer, got), c.bytes);
  }
  platform::file_close(&f);

  ASSERT_EQ(platform::file_open("six.tmp", false, true, FileCreate::open_or_create, false, false, &f),
            FileError::none);
  char byte;
  uint64_t got = 0;
  // Only a failure is required here, not a particular error code.
  EXPECT_NE(platform::file_read_at(f, 0, &byte, 1, &got), FileError::none) << "a write-only open reads nothing";
  platform::file_close(&f);
}

TEST_F(FilesContract, SharingHoldsBetweenOpens) {
  put("shared.tmp", "x");
  OsFile first, second;
  // The first open refuses writers: a reader may come, a writer may not.
  ASSERT_EQ(platform::file_open("shared.tmp", true, false, FileCreate::existing_only, false, true, &first),
            FileError::none);
  EXPECT_EQ(platform::file_open("shared.tmp", true, true, FileCreate::existing_only, false, false, &second),
            FileError::sharing_violation);
  // This succeeds because neither open refuses readers and this one does not write.
  ASSERT_EQ(platform::file_open("shared.tmp", true, false, FileCreate::existing_only, false, false, &second),
            FileError::none);
  platform::file_close(&second);
  // An open that would refuse readers cannot come while one reads.
  EXPECT_EQ(platform::file_open("shared.tmp", true, false, FileCreate::existing_only, true, false, &second),
            FileError::sharing_violation);
  platform::file_close(&first);
  // With the reader closed, the open that refuses readers is allowed.
  ASSERT_EQ(platform::file_open("shared.tmp", true, false, FileCreate::existing_only, true, false, &second),
            FileError::none);
  platform::file_close(&second);
}

TEST_F(FilesContract, DeletesOnlyFilesNobodyHasOpen) {
  put("keep.tmp", "k");
  put("gone.tmp", "g");
  OsFile f;
  ASSERT_EQ(platform::file_open("gone.tmp", true, true, FileCreate::open_or_create, false, false, &f),
            FileError::none);
  // Deleting a file that is still open must be refused with sharing_violation in both builds.
  EXPECT_EQ(platform::file_delete("gone.tmp"), FileError::sharing_violation);
  platform::file_close(&f);
  EXPECT_EQ(platform::file_delete("gone.tmp"), FileError::none);
  EXPECT_EQ(platform::file_delete("gone.tmp"), FileError::not_found);
  EXPECT_EQ(platform::file_delete("no/such.tmp"), FileError::path_not_found);
  EXPECT_EQ(listing(), std::vector<std::string>{"keep.tmp"});
  std::vector<platform::DirectoryEntry> entries;
  // Listing a missing folder answers path_not_found, the same code file_open and file_delete give.
  EXPECT_EQ(platform::list_directory("no/", &entries), FileError::path_not_found);
}
