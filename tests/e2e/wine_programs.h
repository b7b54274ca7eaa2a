// What the tests of the Windows build share: where the build is, a Windows program's
// command line under Wine, and a Windows command's output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wine_programs {

// The Windows build's folder: RAVOK_WINDOWS_BUILD from the environment, else build-windows.
std::filesystem::path windows_build();
// The one file of the build's folder whose name starts with prefix and ends with suffix;
// empty when there is none.
std::filesystem::path build_file(const std::string& prefix, const std::string& suffix);

// The command line that runs the Windows program (or a command of Wine's, such as "reg")
// under Wine, in the Wine prefix of the environment.
std::vector<std::string> under_wine(const std::string& program, std::vector<std::string> args = {});

// Runs a Windows command under Wine and gives its output's lines (without the carriage
// returns) once it has exited with code 0 within timeout_ms; nothing otherwise.
std::optional<std::vector<std::string>> output_of(const std::string& program,
                                                  std::vector<std::string> args,
                                                  int timeout_ms = 30000);

// The Unix path of a Windows path, as Wine maps it.
std::filesystem::path unix_path(const std::string& windows_path);

// Keeps a capture as RAVOK_CAPTURE_DIR/name.png when RAVOK_CAPTURE_DIR is set.
void keep_picture(const std::vector<uint32_t>& pixels, int width, int height, const std::string& name);

}  // namespace wine_programs
