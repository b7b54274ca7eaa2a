/*
 * Starts a child program and waits for its exit code, and reports this process's peak memory and
 * identifier, with one Windows and one POSIX path behind the same functions.
 */
#include "tests/support/processes.h"

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#include <psapi.h>
#else
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

int run_program(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> all = {path};
  all.insert(all.end(), args.begin(), args.end());
#ifdef _WIN32
  // The C runtime joins the arguments into one command line: each is quoted, with the
  // quotes and the backslashes before them escaped, so that it arrives as it was.
  std::vector<std::string> quoted;
  for (const std::string& a : all) {
    std::string q = "\"";
    std::size_t backslashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++backslashes;
      } else {
        // A quote gets twice the backslashes before it plus one, counting the ones already copied:
        // a\"b becomes a\\\"b inside the outer quotes.
        if (c == '"') q.append(backslashes + 1, '\\');
        backslashes = 0;
      }
      q += c;
    }
    q.append(backslashes, '\\');
    quoted.push_back(q + "\"");
  }
  std::vector<const char*> argv;
  for (const std::string& q : quoted) argv.push_back(q.c_str());
  argv.push_back(nullptr);
  const intptr_t status = _spawnv(_P_WAIT, path.c_str(), argv.data());
  // _spawnv returns -1 when the program could not be started, otherwise the child's exit code.
  return status < 0 ? -1 : static_cast<int>(status);
#else
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so path must name the file; the child inherits this
  // process's environment.
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

long peak_memory_kb() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  // PeakPagefileUsage is in bytes, divided here to give kilobytes like the POSIX branch.
  return static_cast<long>(counters.PeakPagefileUsage / 1024);
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is returned as it is; Linux reports it in kilobytes.
  return usage.ru_maxrss;
#endif
}

long process_id() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}
