#include "runtime/files/chained_start.h"

#include <string>
#include <string_view>

#include "runtime/files/chain_file.h"
#include "runtime/files/file_statements.h"
#include "runtime/files/file_table.h"
#include "runtime/frame/command_line.h"
#include "runtime/platform/platform.h"
#include "runtime/strings/string_store.h"

namespace {

// The tail is the marker's first 20 characters and a 12-character name "chain???.tmp"
// whose first 5 characters end the marker.
constexpr std::size_t kTailLength = 32;
constexpr std::size_t kMarkerLength = sizeof kChainMarker - 1;
constexpr std::size_t kNameLength = 12;
constexpr std::size_t kFreeCharacters = 3;

// The three characters the chain service chose. A folder separator would name a file
// elsewhere, and a wildcard would make the deletion take other files with it.
bool free_characters_safe(std::string_view name) {
  return name.substr(5, kFreeCharacters).find_first_of("/\\*?") == std::string_view::npos;
}

}  // namespace

void chained_start_check() {
  const std::string_view command(reinterpret_cast<const char*>(command_string->data),
                                 static_cast<std::size_t>(command_string->len));
  if (command.size() < kTailLength) return;
  if (command.substr(command.size() - 4) != ".tmp") return;
  if (command.substr(command.size() - kTailLength, kMarkerLength) != kChainMarker) return;
  const std::string name(command.substr(command.size() - kNameLength));
  if (!free_characters_safe(name)) return;

  const uint32_t mark = string_tmp_mark();
  RtString* file_name = string_from_literal(name.data(), static_cast<int32_t>(name.size()));
  const int32_t file_number = freefile();
  file_open(file_name, kModeBinary, 0, 0, file_number, 0, 0);
  const std::string directory = chain_file_read(file_number);
  file_close(file_number);
  file_kill(file_name);
  string_release_tmps(mark, 0);

  // A failure is ignored: the program then runs in the executable's folder.
  if (!directory.empty()) platform::change_directory(directory);

  // The tail goes, and the space before it when anything is left.
  int32_t kept = command_string->len - static_cast<int32_t>(kTailLength);
  if (kept > 0) --kept;
  string_assign(command_string, string_from_literal(reinterpret_cast<const char*>(command_string->data), kept));
}
