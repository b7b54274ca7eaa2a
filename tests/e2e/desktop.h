// A private X server for one test, with a real window manager from the system's
// packages on it (or none), so that what a window manager does to the game's window
// (frames, size rules, tiling, focus, its close) stays within that test. The process's
// DISPLAY names it from the start on, so XSession and the programs started later use it.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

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
  // Kills the X server with the signal (the game's server going away under it) and
  // removes the socket (and lock file) that a server killed outright leaves in /tmp.
  void kill_server(int signal);

 private:
  bool start_server(int width, int height);
  bool start_weston(int width, int height);
  bool wait_for_manager();

  // The X server's socket and lock file in /tmp, as they were once it was up; removed
  // at the end only if they are still the same files (the server ended without doing so).
  void note_server_files(const std::string& number);
  void remove_server_files();

  pid_t server_ = -1;
  struct ServerFile {
    std::string path;
    dev_t device;
    ino_t inode;
    timespec changed;  // with device and inode: still the same file
  };
  std::vector<ServerFile> server_files_;
  std::unique_ptr<Child> manager_;
  std::string config_;  // a configuration file of the test's, removed at the end
  std::string runtime_dir_;  // the window manager's, removed at the end
  bool ready_ = false;
  std::string problem_;
};

// Processor time (user and system) of the process so far, in seconds; -1 when unknown.
double cpu_seconds(pid_t pid);
