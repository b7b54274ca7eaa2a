// A private X server for one test, with a real window manager from the system's
// packages on it (or none), so that what a window manager does to the game's window
// (frames, size rules, tiling, focus, its close) stays within that test. The process's
// DISPLAY names it from the start on, so XSession and the programs started later use it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "tests/e2e/x_session.h"

class Desktop {
 public:
  enum class Manager {
    none,
    openbox,     // floating, with its stock configuration
    i3,          // tiling, with its defaults (fixed-size windows float)
    i3_tiled,    // tiling, told to tile the game's window as any other
    weston,      // a Wayland compositor (headless) with its X server, Xwayland
  };
  // A screen of width by height pixels. ready() tells whether the server and the window
  // manager came up (within ten seconds).
  Desktop(Manager manager, int width, int height);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool ready() const { return ready_; }
  // Why it is not ready.
  const std::string& problem() const { return problem_; }
  pid_t manager_pid() const;

 private:
  bool start_server(int width, int height);
  bool start_weston(int width, int height);
  bool wait_for_manager();

  pid_t server_ = -1;
  std::unique_ptr<Child> manager_;
  std::string config_;  // a configuration file of the test's, removed at the end
  std::string runtime_dir_;  // the compositor's, removed at the end
  bool ready_ = false;
  std::string problem_;
};

// Processor time (user and system) of the process so far, in seconds; -1 when unknown.
double cpu_seconds(pid_t pid);
