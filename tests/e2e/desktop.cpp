/*
 * Sets up a private X display for end-to-end tests: Xvfb, alone or under openbox or i3, or
 * headless weston with its own Xwayland server. The constructor points DISPLAY at the new server
 * for the whole process. It sets ready_ only when the server and any manager are up, and otherwise
 * leaves a reason in problem_. The lock and socket files of the server are noted when it starts;
 * on destruction they are removed only if they are still those same files. The destruction also
 * stops the manager with SIGTERM before the server, and removes the i3 config and the private
 * runtime folder. cpu_seconds reads a process's user and system CPU time from /proc.
 */
#include "tests/e2e/desktop.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// The window manager's own check window on the root, which EWMH managers set up once
// they manage the screen.
bool manager_running(Display* display) {
  // Asks for one window-typed value; the manager counts as running only when the call succeeds and
  // exactly one value comes back.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data) ==
                         Success &&
                     count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

// Returns the new file's path, or an empty string when mkstemp fails or the write is short.
std::string write_config(const std::string& text) {
  char path[] = "/tmp/ravok-wm-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  const ssize_t written = write(fd, text.data(), text.size());
  close(fd);
  return written == static_cast<ssize_t>(text.size()) ? path : "";
}

// A private folder for the window manager's own files (i3's socket and log, weston's
// socket), removed at the end whatever became of the manager.
std::string private_runtime_dir() {
  char dir[] = "/tmp/ravok-wm-run-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "";
  // setenv affects this whole process, so the manager started afterwards inherits the folder.
  setenv("XDG_RUNTIME_DIR", dir, 1);
  return dir;
}

}  // namespace

Desktop::Desktop(Manager manager, int width, int height) {
  // Weston brings its own X server, so Xvfb is not started for it.
  if (manager == Manager::weston) {
    ready_ = start_weston(width, height);
    return;
  }
  if (!start_server(width, height)) return;
  std::vector<std::string> argv;
  switch (manager) {
    // With no manager, ready_ is set as soon as the server is up.
    case Manager::none:
    case Manager::weston: break;
    case Manager::openbox: argv = {"/usr/bin/openbox"}; break;
    case Manager::i3:
    case Manager::i3_tiled: {
      // No bar and no borders: a tiled window gets the whole screen.
      std::string text = "# i3 config file (v4)\nfont pango:monospace 8\ndefault_border none\n";
      // Only i3_tiled adds the rule that tiles windows of class Ravok instead of floating them.
      if (manager == Manager::i3_tiled) text += "for_window [class=\"Ravok\"] floating disable, border none\n";
      config_ = write_config(text);
      runtime_dir_ = private_runtime_dir();
      argv = {"/usr/bin/i3", "-c", config_};
      break;
    }
  }
  if (!argv.empty()) {
    // Checking first gives a readable problem_ instead of a child that fails to start.
    if (access(argv[0].c_str(), X_OK) != 0) {
      problem_ = argv[0] + " is not installed";
      return;
    }
    manager_ = std::make_unique<Child>(argv);
    if (!wait_for_manager()) return;
  }
  ready_ = true;
}

Desktop::~Desktop() {
  // SIGTERM first: i3 and weston then remove their sockets and weston its X server's
  // lock file; SIGKILL would leave them behind.
  if (manager_) manager_->terminate(3000);
  manager_.reset();
  // kill_server's own call to remove_server_files clears the list, so the next call only acts on
  // files noted but not yet removed.
  kill_server(SIGTERM);
  // What a server or compositor that ended otherwise left behind.
  remove_server_files();
  if (!config_.empty()) std::remove(config_.c_str());
  if (!runtime_dir_.empty()) std::filesystem::remove_all(runtime_dir_);
}

// -1 when no manager child was created.
pid_t Desktop::manager_pid() const { return manager_ ? manager_->started_pid() : -1; }

void Desktop::kill_server(int signal) {
  if (server_ <= 0) return;
  // The wait lets the server remove its own files before the noted files are checked; server_ is
  // set to -1 so that a second call does nothing.
  kill(server_, signal);
  waitpid(server_, nullptr, 0);
  server_ = -1;
  remove_server_files();
}

void Desktop::note_server_files(const std::string& number) {
  // For display number 99 these are /tmp/.X99-lock and /tmp/.X11-unix/X99; a path that does not
  // exist is skipped.
  for (const std::string& path : {"/tmp/.X" + number + "-lock", "/tmp/.X11-unix/X" + number}) {
    struct stat about {};
    if (lstat(path.c_str(), &about) == 0) {
      server_files_.push_back({path, about.st_dev, about.st_ino, about.st_ctim});
    }
  }
}

void Desktop::remove_server_files() {
  for (const ServerFile& file : server_files_) {
    struct stat now {};
    // Device, inode and change time must all match what was noted, so a file that another server
    // later created at the same path is left alone.
    if (lstat(file.path.c_str(), &now) == 0 && now.st_dev == file.device &&
        now.st_ino == file.inode && now.st_ctim.tv_sec == file.changed.tv_sec &&
        now.st_ctim.tv_nsec == file.changed.tv_nsec) {
      std::remove(file.path.c_str());
    }
  }
  server_files_.clear();
}

bool Desktop::start_server(int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_ = fork();
  if (server_ == 0) {
    // The server writes the display number it found free to descriptor 3.
    dup2(fds[1], 3);
    if (fds[0] != 3) close(fds[0]);
    if (fds[1] != 3) close(fds[1]);
    std::freopen("/dev/null", "w", stderr);
    // With -displayfd 3, Xvfb picks a free display and writes its number and a newline to
    // descriptor 3.
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Closing the parent's write end lets read return 0 when the server dies without writing, which
  // ends the loop at once.
  close(fds[1]);
  std::string number;
  // Only poll timeouts add to waited, so the limit is about 10 s without any output; the loop ends
  // on a newline, at end of file or on a read error.
  for (int waited = 0; waited < 10000 && number.find('\n') == std::string::npos;) {
    pollfd readable{fds[0], POLLIN, 0};
    if (poll(&readable, 1, 50) > 0) {
      char buffer[16];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    } else {
      waited += 50;
    }
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    problem_ = "Xvfb did not start";
    return false;
  }
  // Drops the newline and anything after it, e.g. "99\n" becomes "99" and DISPLAY becomes ":99".
  number.erase(number.find('\n'));
  note_server_files(number);
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

bool Desktop::start_weston(int width, int height) {
  if (access("/usr/bin/weston", X_OK) != 0) {
    problem_ = "weston is not installed";
    return false;
  }
  runtime_dir_ = private_runtime_dir();
  if (runtime_dir_.empty()) return false;
  const std::string log = runtime_dir_ + "/weston.log";
  // The log goes into the private runtime folder, so it is removed along with that folder.
  manager_ = std::make_unique<Child>(std::vector<std::string>{
      "/usr/bin/weston", "--backend=headless-backend.so", "--xwayland", "--socket=ravok-test",
      "--width=" + std::to_string(width), "--height=" + std::to_string(height),
      "--log=" + log});
  // Weston says in its log which display its X server listens on.
  const std::string said = "xserver listening on display ";
  // Rereads the whole log every 50 ms for up to 10 s; text such as ":2" after the phrase becomes
  // DISPLAY, and "2" becomes the number of the server files.
  for (int waited = 0; waited < 10000; waited += 50) {
    std::ifstream file(log);
    std::string line;
    while (std::getline(file, line)) {
      const std::size_t at = line.find(said);
      if (at == std::string::npos) continue;
      const std::string display = line.substr(at + said.size());
      note_server_files(display.substr(display.find(':') + 1));
      setenv("DISPLAY", display.c_str(), 1);
      return true;
    }
    usleep(50000);
  }
  problem_ = "weston did not start its X server";
  return false;
}

bool Desktop::wait_for_manager() {
  // Opens a connection of its own to the DISPLAY just set, then polls every 20 ms for up to 10 s.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    problem_ = "cannot connect to the private X server";
    return false;
  }
  bool running = false;
  for (int waited = 0; waited < 10000 && !running; waited += 20) {
    running = manager_running(display);
    if (!running) usleep(20000);
  }
  XCloseDisplay(display);
  if (!running) problem_ = "the window manager did not come up";
  return running;
}

double cpu_seconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses and may hold spaces.
  const std::size_t close = text.rfind(')');
  // -1 when the stat file cannot be read, for example for a process that has ended.
  if (close == std::string::npos) return -1;
  // Skipping ") " makes the first token field 3, so utime and stime are fields 14 and 15; e.g. 150
  // and 50 ticks at 100 ticks per second give 2.0 s.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}
