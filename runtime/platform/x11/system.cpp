// Clocks, the executable's path and the floating-point set-up.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "runtime/platform/platform.h"
#include "runtime/platform/process_end.h"
#include "runtime/platform/x87_precision.h"

namespace platform {

int64_t clock_ms64() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

uint32_t clock_ms() { return static_cast<uint32_t>(clock_ms64()); }

int64_t calendar_seconds() {
  const time_t now = time(nullptr);
  return now == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(now);
}

bool local_time(int64_t calendar, LocalTime* out) {
  const time_t t = static_cast<time_t>(calendar);
  tm parts{};
  if (localtime_r(&t, &parts) == nullptr) return false;
  *out = {parts.tm_hour, parts.tm_min, parts.tm_sec};
  return true;
}

std::string executable_path() {
  std::string path(65536, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

bool change_directory(const std::string& path) { return chdir(path.c_str()) == 0; }

void set_extended_precision() { set_x87_extended_precision(); }

namespace {
void (*fpe_handler)() = nullptr;
void on_sigfpe(int) {
  if (fpe_handler != nullptr) fpe_handler();
  // The handler ends the process; should it not, returning would retry the fault forever.
  end_process_now(0);
}
}  // namespace

void install_fpe_handler(void (*handler)()) {
  fpe_handler = handler;
  struct sigaction action {};
  action.sa_handler = on_sigfpe;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

// A Linux program has its starter's standard output already.
void attach_standard_output() {}

void exit_process(int code) {
  // Flush what PRINT sent to standard output, then leave without running static
  // destructors under threads that are still working (the window thread is inside
  // the toolkit's loop when the process ends).
  std::fflush(nullptr);
  end_process_now(code);
}

}  // namespace platform
