/*
 * Builds the COMMAND$ string from argv and the executable's folder at start-up, and gives the
 * program's name for its messages. command_string_init and command_dollar both allocate through
 * string_new, so they need the string store set up first. command_dollar makes a fresh temporary
 * copy on each call and leaves the permanent original as it is.
 */
#include "runtime/frame/command_line.h"

#include <cstring>

#include "runtime/platform/platform.h"
#include "runtime/strings/string_store.h"

RtString* command_string = nullptr;
std::string exe_folder;

std::string join_arguments(int argc, char** argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return joined;
}

std::string folder_of(const std::string& path) {
  // Scans from the end. For "C:\games\run.exe" the last backslash is at index 8, giving
  // "C:\games"; for "C:run.exe" the colon is kept, giving "C:"; a path with no separator comes
  // back whole.
  for (std::size_t i = path.size(); i-- > 0;) {
    const char c = path[i];
    if (c == ':') return path.substr(0, i + 1);
    if (c == '\\' || c == '/') return path.substr(0, i);
  }
  return path;
}

std::string program_name(int argc, char** argv) {
  const std::string path = argc > 0 && argv[0] != nullptr ? argv[0] : "ravok";
  // find_last_of gives npos when there is no separator, and npos + 1 wraps to 0, so the whole path
  // is kept.
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  // The size test keeps a name that is exactly ".exe" whole.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

void exe_folder_init() {
  std::string path = platform::executable_path();
  if (path.size() > 65535) path.resize(65535);
  exe_folder = folder_of(path);
  // Relative names resolve against the executable's folder; a failure is ignored.
  if (!exe_folder.empty()) platform::change_directory(exe_folder);
}

void command_string_init(int argc, char** argv) {
  const std::string joined = join_arguments(argc, argv);
  // The string is built with a zero flag and never released, unlike the temporaries command_dollar
  // makes with a true flag.
  command_string = string_new(static_cast<int32_t>(joined.size()), false);
  if (!joined.empty()) std::memcpy(command_string->data, joined.data(), joined.size());
}

RtString* command_dollar() {
  RtString* copy = string_new(command_string->len, true);
  if (command_string->len > 0) std::memcpy(copy->data, command_string->data, command_string->len);
  return copy;
}
