// The process entry. --help and --version, as the only argument, answer on standard
// output before the runtime looks for a display, so that both work in a terminal
// without X; any other command line is the program's command string, a chained
// start's included.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/frame/runtime.h"
#include "runtime/platform/platform.h"

namespace {

#ifdef _WIN32
constexpr char kWhereToLearnMore[] = "README.txt, beside ravok.exe, tells more.\n";
#else
constexpr char kWhereToLearnMore[] =
    "The game needs an X display (DISPLAY). The manual page ravok(6) tells more.\n";
#endif

constexpr char kUsage[] =
    "Usage: ravok [--help | --version]\n"
    "\n"
    "The Ravok, a text adventure in a desktop window: reach the car through the\n"
    "forest before ten minutes of real time run out. Type a command and press\n"
    "Enter; HELP in the game lists the commands. Pause freezes the game until the\n"
    "next key, Ctrl+Pause (Break) ends it, and so does closing the window.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n";

constexpr char kVersion[] =
    "ravok " RAVOK_VERSION "\n"
    "Copyright (C) 2026 The Ravok Team\n"
    "License GPLv2+: GNU GPL version 2 or later <https://www.gnu.org/licenses/>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The text reached standard output: a full disk or a closed file says otherwise, and
// the exit status must tell.
bool print(const char* text) { return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0; }

bool print_usage() { return print(kUsage) && print(kWhereToLearnMore); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    const bool help = std::strcmp(argv[1], "--help") == 0;
    const bool version = std::strcmp(argv[1], "--version") == 0;
    if (help || version) {
      platform::attach_standard_output();
      if (help ? print_usage() : print(kVersion)) return 0;
      std::fprintf(stderr, "ravok: cannot write to standard output: %s\n", std::strerror(errno));
      return 1;
    }
  }
  return runtime_main(argc, argv);
}
