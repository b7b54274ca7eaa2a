// Clocks, the executable's path, the floating-point set-up and the process's end, on
// Windows.
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <ctime>

#include "runtime/platform/platform.h"
#include "runtime/platform/process_end.h"
#include "runtime/platform/x87_precision.h"

// The C runtime must not expand wildcards in the arguments: they are the program's
// command string as typed.
extern "C" {
int _dowildcard = 0;
}

namespace platform {

namespace {

int64_t counter_frequency() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return frequency;
}

}  // namespace

int64_t clock_ms64() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t f = counter_frequency();
  // In two steps, so that counts of a machine that has run for years do not overflow.
  return now.QuadPart / f * 1000 + now.QuadPart % f * 1000 / f;
}

uint32_t clock_ms() { return static_cast<uint32_t>(clock_ms64()); }

int64_t calendar_seconds() {
  const __time64_t now = _time64(nullptr);
  return now == static_cast<__time64_t>(-1) ? -1 : static_cast<int64_t>(now);
}

bool local_time(int64_t calendar, LocalTime* out) {
  const __time64_t t = static_cast<__time64_t>(calendar);
  tm parts{};
  if (_localtime64_s(&parts, &t) != 0) return false;
  *out = {parts.tm_hour, parts.tm_min, parts.tm_sec};
  return true;
}

std::string executable_path() {
  std::string path(65536, '\0');
  const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A path as long as the buffer was cut short.
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  return path;
}

bool change_directory(const std::string& path) { return SetCurrentDirectoryA(path.c_str()) != 0; }

void set_extended_precision() { set_x87_extended_precision(); }

namespace {

void (*fpe_handler)() = nullptr;

void end_after_handler() {
  if (fpe_handler != nullptr) fpe_handler();
  // The handler ends the process; should it not, going on would retry the fault forever.
  end_process_now(0);
}

void on_sigfpe(int) { end_after_handler(); }

// Windows reports a division by zero as a structured exception, not as the C signal:
// the integer and floating-point faults are caught for every thread before anything
// else sees them.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  switch (info->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
      end_after_handler();
      break;
    default: break;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_fpe_handler(void (*handler)()) {
  fpe_handler = handler;
  std::signal(SIGFPE, on_sigfpe);
  static const PVOID installed = AddVectoredExceptionHandler(1, on_exception);
  (void)installed;
}

void exit_process(int code) {
  // Flush what PRINT sent to standard output, then end at once: the DLLs' teardown (the
  // GL driver's among them) must not run under threads that are still working.
  std::fflush(nullptr);
  end_process_now(code);
}

void attach_standard_output() {
  static const bool attached = [] {
    // Output sent to a file or a pipe already has a handle; a windowed program started
    // from a console has none and writes into its starter's console.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) return true;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    std::freopen("CONOUT$", "w", stdout);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) std::freopen("CONOUT$", "w", stderr);
    return true;
  }();
  (void)attached;
}

// Windows always has a desktop to open a window on.
bool display_available() { return true; }

void prepare_toolkit() {
  // freeglut takes DISPLAY for the name of a display device; under Wine it holds the X
  // display, which is no such name.
  SetEnvironmentVariableA("DISPLAY", nullptr);
  _putenv("DISPLAY=");
}

}  // namespace platform
