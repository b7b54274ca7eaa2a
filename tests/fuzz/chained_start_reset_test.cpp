// The chain-file fuzz target sets back only what a chained start touches between runs.
// This shows that it is enough: every chain file restores, after any other one and
// after damaged ones, exactly what it restores alone in a fresh process. The inputs are
// the seed corpus and the empty file; RAVOK_CHAIN_CORPUS names another folder (a
// fuzzer's grown corpus, say) to check instead.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/chained_start_once.h"

namespace {

struct Input {
  std::string name;
  std::string bytes;
};

std::vector<Input> inputs() {
  const char* folder = std::getenv("RAVOK_CHAIN_CORPUS");
  std::vector<Input> all{{"(empty)", ""}};
  std::vector<std::filesystem::path> paths;
  for (const auto& e : std::filesystem::directory_iterator(folder ? folder : CHAIN_SEEDS)) paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    all.push_back({p.filename().string(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  return all;
}

void start(const std::string& bytes) {
  chained_start_once::start(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The state the input restores in a process of its own that ran nothing before.
std::string alone(const Input& input) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    chained_start_once::prepare();
    start(input.bytes);
    const std::string state = chained_start_once::restored_state();
    std::size_t done = 0;
    while (done < state.size()) {
      const ssize_t n = write(pipe_ends[1], state.data() + done, state.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string state;
  char buffer[65536];
  ssize_t n;
  while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0) state.append(buffer, static_cast<std::size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? state : "the process of its own failed";
}

// Damaged versions of a chain file: cut in half, and without its last byte (a short
// trailer, or a record cut short).
std::vector<std::string> damaged(const std::string& bytes) {
  return {bytes.substr(0, bytes.size() / 2), bytes.substr(0, bytes.empty() ? 0 : bytes.size() - 1)};
}

}  // namespace

TEST(ChainedStartReset, EveryInputRestoresWhatItRestoresAlone) {
  const std::vector<Input> all = inputs();
  ASSERT_GT(all.size(), 1u);
  std::vector<std::string> expected;
  for (const Input& x : all) expected.push_back(alone(x));

  chained_start_once::prepare();
  int checked = 0;
  auto run = [](const std::string& bytes) {
    start(bytes);
    chained_start_once::set_back();
  };
  auto check_after = [&](std::size_t i, const std::string& before_what) {
    start(all[i].bytes);
    EXPECT_EQ(chained_start_once::restored_state(), expected[i]) << all[i].name << " after " << before_what;
    chained_start_once::set_back();
    ++checked;
  };
  // Every input after every other one and after its damaged versions; a large corpus
  // only after its neighbours in both orders.
  const bool all_pairs = all.size() <= 64;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (!all_pairs && j + 1 != i && j != i + 1) continue;
      run(all[j].bytes);
      check_after(i, all[j].name);
      for (const std::string& d : damaged(all[j].bytes)) {
        run(d);
        check_after(i, "damaged " + all[j].name);
      }
    }
  }
  std::printf("%zu inputs, %d runs compared with runs alone\n", all.size(), checked);
}
