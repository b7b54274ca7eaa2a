/*
 * Helpers for the end-to-end tests of the Windows build: find the build folder and a file in it,
 * build a command line that runs a program under Wine, collect a Wine command's output lines, map
 * Windows paths through winepath, and save captures as PNG. unix_path uses output_of, which runs
 * what under_wine builds.
 */
#include "tests/e2e/wine_programs.h"

#include <cstdlib>

#include "tests/e2e/x_session.h"
#include "tests/support/png_image.h"

namespace wine_programs {

namespace fs = std::filesystem;

fs::path windows_build() {
  const char* given = std::getenv("RAVOK_WINDOWS_BUILD");
  // An unset or empty variable falls back to the compiled-in RAVOK_WINDOWS_BUILD.
  return given != nullptr && *given != '\0' ? fs::path(given) : fs::path(RAVOK_WINDOWS_BUILD);
}

fs::path build_file(const std::string& prefix, const std::string& suffix) {
  std::error_code error;
  // The error_code overload gives no entries for a missing folder instead of throwing; the first
  // match in directory order wins.
  for (const auto& entry : fs::directory_iterator(windows_build(), error)) {
    const std::string name = entry.path().filename().string();
    // The strict comparison rejects a name that is only prefix followed directly by suffix.
    if (name.size() > prefix.size() + suffix.size() && name.rfind(prefix, 0) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return entry.path();
    }
  }
  return {};
}

std::vector<std::string> under_wine(const std::string& program, std::vector<std::string> args) {
  std::vector<std::string> argv = {RAVOK_WINE_RUN, program};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::optional<std::vector<std::string>> output_of(const std::string& program,
                                                  std::vector<std::string> args, int timeout_ms) {
  Child command(under_wine(program, std::move(args)), true, "/dev/null");
  std::vector<std::string> lines;
  while (std::optional<std::string> line = command.read_line(timeout_ms)) {
    // Only a trailing carriage return is stripped, since Windows ends lines with CR LF.
    if (!line->empty() && line->back() == '\r') line->pop_back();
    lines.push_back(*line);
  }
  const std::optional<int> status = command.wait_exit(timeout_ms);
  // A timeout, a signal or a nonzero exit code all discard the lines read.
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return std::nullopt;
  return lines;
}

fs::path unix_path(const std::string& windows_path) {
  const auto lines = output_of("winepath", {"-u", windows_path});
  // Takes winepath's first line; an empty path when it fails or prints nothing.
  return lines && !lines->empty() ? fs::path(lines->front()) : fs::path();
}

void keep_picture(const std::vector<uint32_t>& pixels, int width, int height, const std::string& name) {
  const char* folder = std::getenv("RAVOK_CAPTURE_DIR");
  if (folder == nullptr || *folder == '\0' || pixels.empty()) return;
  png_image::write_png((fs::path(folder) / (name + ".png")).string(), {width, height, pixels});
}

}  // namespace wine_programs
