// Started where no X display can be opened, the programs say so in one line of their own
// on standard error, before the toolkit is asked for a window, and end with a non-zero
// code; the play script says the same.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Outcome {
  bool ended = false;  // within the time allowed
  int status = 0;      // as waitpid gives it
  std::string errors;  // all of standard error
};

// Runs argv with DISPLAY set to display (unset when null), standard output discarded.
Outcome run(const std::vector<std::string>& argv, const char* display, int timeout_ms) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (display == nullptr) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", display, 1);
    }
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  Outcome outcome;
  for (int waited = 0; waited <= timeout_ms;) {
    pollfd readable{pipe_ends[0], POLLIN, 0};
    if (poll(&readable, 1, 20) > 0) {
      char buffer[512];
      const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
      if (n > 0) {
        outcome.errors.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) break;  // every writer has gone
    }
    waited += 20;
  }
  close(pipe_ends[0]);
  for (int waited = 0; waited <= timeout_ms && !outcome.ended; waited += 5) {
    outcome.ended = waitpid(pid, &outcome.status, WNOHANG) == pid;
    if (!outcome.ended) usleep(5000);
  }
  if (!outcome.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return outcome;
}

// A display number with no server behind it on this machine.
std::string absent_display() {
  for (int n = 4242;; ++n) {
    struct stat st {};
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (stat(socket.c_str(), &st) != 0 && stat(lock.c_str(), &st) != 0) {
      return ":" + std::to_string(n);
    }
  }
}

std::string message_of(const std::string& program) {
  return program +
         ": no X display found, so the game window cannot open. Run it from a desktop "
         "session, or set DISPLAY to a running X server.\n";
}

std::string base_name(const char* path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

TEST(NoDisplayTest, ProgramsSayWhatIsMissingAndEndWithAFailure) {
  struct Case {
    const char* name;
    const char* binary;
    std::string display;  // empty: DISPLAY unset
  };
  const std::string absent = absent_display();
  const Case cases[] = {
      {"game, DISPLAY unset", RAVOK_BINARY, ""},
      {"game, DISPLAY names no server", RAVOK_BINARY, absent},
      {"error test program, DISPLAY unset", RAVOK_ERRORTEST_BINARY, ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        run({c.binary}, c.display.empty() ? nullptr : c.display.c_str(), 10000);
    ASSERT_TRUE(outcome.ended) << c.name << ": still running";
    ASSERT_TRUE(WIFEXITED(outcome.status)) << c.name << ": ended by signal "
                                           << WTERMSIG(outcome.status);
    EXPECT_NE(WEXITSTATUS(outcome.status), 0) << c.name;
    EXPECT_EQ(outcome.errors, message_of(base_name(c.binary))) << c.name;
  }
}

TEST(NoDisplayTest, PlayScriptSaysTheSameBeforeItBuilds) {
  const std::filesystem::path script =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "tools/play.sh";
  const Outcome outcome = run({script.string()}, nullptr, 10000);
  ASSERT_TRUE(outcome.ended) << "still running";
  ASSERT_TRUE(WIFEXITED(outcome.status));
  EXPECT_NE(WEXITSTATUS(outcome.status), 0);
  EXPECT_EQ(outcome.errors, message_of("ravok"));
}
