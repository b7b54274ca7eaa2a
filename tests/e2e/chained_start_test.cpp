// A chained start of the real game: the chain file beside the executable is read and
// deleted, and the process works in the saved directory (or, when that directory does
// not exist, stays in the executable's folder).
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/e2e/x_session.h"

// The game's environment comes from this, so it inherits the test's own DISPLAY and other
// variables through posix_spawn.
extern char** environ;

namespace {

const std::string kTail = "(unique-tag:=/@*$+-)";

// Appends v as four bytes, least significant first, whatever the host's byte order; a directory of
// length 5 gives the bytes 05 00 00 00.
void put_word(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(v >> shift);
}

// Header, directory, the end record and the trailer.
void write_chain_file(const std::string& path, const std::string& directory) {
  // A zero word, the directory's length, the directory's bytes with no terminator, then three more
  // words; the temporary ofstream is closed at the end of its statement, so the file is complete
  // before the game is spawned.
  std::string bytes;
  put_word(bytes, 0);
  put_word(bytes, static_cast<uint32_t>(directory.size()));
  bytes += directory;
  put_word(bytes, 262);
  put_word(bytes, 0);
  put_word(bytes, 0);
  std::ofstream(path, std::ios::binary) << bytes;
}

// Polls every 20 ms; done is checked at least once even with a zero timeout, and false comes only
// after the deadline has passed with done still false.
bool wait_until(const std::function<bool()>& done, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class ChainedStartTest : public X11Test {
 protected:
  // A game the test did not reap is killed and reaped here, so a failed assertion leaves no
  // process behind; the chain file is removed in case the game never deleted it.
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(chain_file_);
  }

  // Starts the game with the chain tail naming a file of ours beside the executable.
  void start_chained(const std::string& saved_directory) {
    chain_file_ = exe_folder_ + "/chaine2e.tmp";
    write_chain_file(chain_file_, saved_directory);
    // The tail names the chain file only by its bare name, after kTail.
    std::string program = RAVOK_BINARY, first = "go", tail = kTail + "chaine2e.tmp";
    char* argv[] = {program.data(), first.data(), tail.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, RAVOK_BINARY, nullptr, nullptr, argv, environ), 0);
  }

  std::string working_directory() const {
    // The /proc link is already resolved, so callers compare it with canonical paths.
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/cwd").string();
  }

  void close_and_expect_exit_zero() {
    const auto window = x.find_window("Untitled", 10000);
    ASSERT_TRUE(window);
    x.send_delete_window(*window);
    int status = 0;
    // pid_ is cleared only after a successful reap; if the wait times out, TearDown still kills
    // the game.
    ASSERT_TRUE(wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 3000));
    pid_ = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  const std::string exe_folder_ = std::filesystem::path(RAVOK_BINARY).parent_path().string();
  std::string chain_file_;
  pid_t pid_ = -1;
};

}  // namespace

TEST_F(ChainedStartTest, WorksInTheSavedDirectoryAndDeletesTheChainFile) {
  // canonical makes the path comparable with the resolved /proc link even when the temporary
  // directory is reached through a symbolic link.
  const std::string saved = std::filesystem::canonical(std::filesystem::temp_directory_path()).string();
  start_chained(saved);
  // The deletion shows that the file was read; the directory is checked only after it, with 2 s
  // more for the change.
  ASSERT_TRUE(wait_until([&] { return !std::filesystem::exists(chain_file_); }, 10000))
      << "the chain file was not deleted";
  EXPECT_TRUE(wait_until([&] { return working_directory() == saved; }, 2000)) << working_directory();
  close_and_expect_exit_zero();
}

TEST_F(ChainedStartTest, ASavedDirectoryThatIsGoneLeavesTheExecutablesFolder) {
  start_chained("/nonexistent/saved/folder");
  ASSERT_TRUE(wait_until([&] { return !std::filesystem::exists(chain_file_); }, 10000));
  EXPECT_EQ(working_directory(), std::filesystem::canonical(exe_folder_).string());
  close_and_expect_exit_zero();
}
