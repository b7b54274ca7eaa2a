// The game's face on the command line: --help and --version, each as the only
// argument, answer on standard output and exit 0 without a window or a display; every
// other command line goes to the game as before, which here, without a display, says
// so and exits 1. A failed write of the answer is a failure, not a success.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Outcome {
  bool ended = false;  // within the time allowed
  int status = 0;      // as waitpid gives it
  std::string out;     // standard output
  std::string errors;  // standard error
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the game with these arguments, DISPLAY unset unless keep_display, standard input
// from /dev/null and standard output to stdout_path (a temporary file when empty).
Outcome run(const std::vector<std::string>& arguments, bool keep_display,
            const std::string& stdout_path = "") {
  char out_name[] = "/tmp/ravok-face-out-XXXXXX";
  char err_name[] = "/tmp/ravok-face-err-XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  Outcome outcome;
  if (out_fd < 0 || err_fd < 0) return outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    const int target = stdout_path.empty() ? out_fd : open(stdout_path.c_str(), O_WRONLY);
    const int nothing = open("/dev/null", O_RDONLY);
    if (target < 0 || nothing < 0) _exit(126);
    dup2(nothing, STDIN_FILENO);
    dup2(target, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    if (!keep_display) unsetenv("DISPLAY");
    std::vector<char*> argv{const_cast<char*>(RAVOK_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(RAVOK_BINARY, argv.data());
    _exit(127);
  }
  for (int waited = 0; waited <= 10000 && !outcome.ended; waited += 5) {
    outcome.ended = waitpid(pid, &outcome.status, WNOHANG) == pid;
    if (!outcome.ended) usleep(5000);
  }
  if (!outcome.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(out_fd);
  close(err_fd);
  outcome.out = read_file(out_name);
  outcome.errors = read_file(err_name);
  unlink(out_name);
  unlink(err_name);
  return outcome;
}

std::string describe(const std::vector<std::string>& arguments) {
  std::string text = "ravok";
  for (const std::string& a : arguments) text += " '" + a + "'";
  return text;
}

int exit_code(const Outcome& outcome) {
  return WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
}

const std::string kUsageStart = "Usage: ravok [--help | --version]\n";
// The version, then the copyright notice and the license.
const std::regex kVersionText(
    "ravok [0-9]+(\\.[0-9]+)*[A-Za-z0-9.+~]*\n"
    "Copyright \\(C\\) 2026 The Ravok Team\n"
    "License GPLv2\\+: GNU GPL version 2 or later <https://www.gnu.org/licenses/>\\.\n"
    "This is free software: you are free to change and redistribute it\\.\n"
    "There is NO WARRANTY, to the extent permitted by law\\.\n");
const std::string kNoDisplay =
    "ravok: no X display found, so the game window cannot open. Run it from a desktop "
    "session, or set DISPLAY to a running X server.\n";

}  // namespace

TEST(CommandLineFaceTest, HelpAndVersionAnswerWithoutAWindow) {
  // With a display too (the test command's X server): the answer comes before any
  // window would, and the process ends at once instead of waiting in the game.
  for (const bool keep_display : {false, true}) {
    const char* where = keep_display ? "with a display" : "without a display";
    const Outcome help = run({"--help"}, keep_display);
    ASSERT_TRUE(help.ended) << "--help " << where << ": still running";
    EXPECT_EQ(exit_code(help), 0) << "--help " << where;
    EXPECT_EQ(help.out.rfind(kUsageStart, 0), 0u) << "--help " << where << ": " << help.out;
    EXPECT_NE(help.out.find("--version  print the version and exit\n"), std::string::npos);
    EXPECT_NE(help.out.find("ravok(6)"), std::string::npos) << help.out;
    EXPECT_EQ(help.errors, "") << "--help " << where;

    const Outcome version = run({"--version"}, keep_display);
    ASSERT_TRUE(version.ended) << "--version " << where << ": still running";
    EXPECT_EQ(exit_code(version), 0) << "--version " << where;
    EXPECT_TRUE(std::regex_match(version.out, kVersionText)) << where << ": " << version.out;
    EXPECT_EQ(version.errors, "") << "--version " << where;
  }
}

TEST(CommandLineFaceTest, AnyOtherCommandLineGoesToTheGame) {
  // Each would be taken for an option by a looser reading; the game gets them all.
  const std::vector<std::vector<std::string>> command_lines = {
      {},
      {"--help", "--version"},
      {"--version", "extra"},
      {"go", "--help"},
      {"--HELP"},
      {"-h"},
      {"-v"},
      {"--help="},
      {"--versio"},
      {"help"},
      {"--help "},
      {""},
  };
  for (const auto& arguments : command_lines) {
    const Outcome outcome = run(arguments, false);
    ASSERT_TRUE(outcome.ended) << describe(arguments) << ": still running";
    EXPECT_EQ(exit_code(outcome), 1) << describe(arguments);
    EXPECT_EQ(outcome.out, "") << describe(arguments);
    EXPECT_EQ(outcome.errors, kNoDisplay) << describe(arguments);
  }
}

TEST(CommandLineFaceTest, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    const Outcome outcome = run({option}, false, "/dev/full");
    ASSERT_TRUE(outcome.ended) << option << ": still running";
    EXPECT_EQ(exit_code(outcome), 1) << option;
    EXPECT_EQ(outcome.errors, "ravok: cannot write to standard output: No space left on device\n")
        << option;
  }
}

// The toolkit reads a few options of its own from the command line; one it cannot use
// is its error, which ends the game with one line and exit code 1, as the game's own
// errors do, not with the toolkit's exit() under the running threads.
TEST(CommandLineFaceTest, AToolkitErrorEndsWithOneLineAndExitCodeOne) {
  const Outcome outcome = run({"-display"}, true);
  ASSERT_TRUE(outcome.ended) << "still running";
  ASSERT_TRUE(WIFEXITED(outcome.status)) << "ended by signal " << WTERMSIG(outcome.status);
  EXPECT_EQ(exit_code(outcome), 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.errors, "ravok: -display parameter must be followed by display name\n");
}
