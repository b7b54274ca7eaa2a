// The game window's map hook calls Xlib's XMapWindow, which it looks up at run time.
// Should that lookup fail, the toolkit would wait for ever for a map that never comes:
// the program must say so in one line and exit 1 instead. A preloaded library makes the
// lookup fail.
#include "tests/e2e/x_session.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using MapLookupTest = X11Test;

TEST_F(MapLookupTest, AFailedLookupEndsTheProgramWithOneLine) {
  char path[] = "/tmp/ravok-stderr-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  Child game({"/usr/bin/env", "LD_PRELOAD=" RAVOK_NO_MAP_LOOKUP_LIBRARY, RAVOK_BINARY}, false, path);
  const auto status = game.wait_exit(10000);
  std::ifstream file(path);
  std::vector<std::string> said;
  for (std::string line; std::getline(file, line);) said.push_back(line);
  std::remove(path);
  ASSERT_TRUE(status) << "still running 10 s later: the window was never mapped";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_EQ(said, std::vector<std::string>{
                      "ravok: Xlib's XMapWindow was not found, so no window can open"});
}
