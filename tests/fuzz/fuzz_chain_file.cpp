// Random chain files through the whole chained start: written to a folder of the
// fuzzer's own, opened, read, restored, closed and deleted. Beyond crashes and sanitizer
// reports it checks that the chain file is gone and the folder's other file kept, that
// the command string lost exactly its tail, that no error is left, and that at most one
// directory change was asked for. It changes its working directory: give libFuzzer
// absolute paths (tools/run-fuzzers.sh does).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/display/fonts.h"
#include "runtime/display/images.h"
#include "runtime/display/palettes.h"
#include "runtime/display/screen_statements.h"
#include "runtime/files/chained_start.h"
#include "runtime/files/file_table.h"
#include "runtime/frame/command_line.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/low_memory.h"
#include "runtime/platform/scripted.h"
#include "runtime/strings/string_store.h"

namespace {

const std::string kCommand = "run " + std::string(kChainMarker).substr(0, 20) + "chainfuz.tmp";

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_chain_file: %s\n", what);
    std::abort();
  }
}

bool exists(const char* name) {
  struct stat st {};
  return lstat(name, &st) == 0;
}

char folder[] = "/tmp/ravok-fuzz-chain-XXXXXX";

void remove_folder() {
  unlink("chainfuz.tmp");
  unlink("chainabd.tmp");
  rmdir(folder);
}

void start() {
  check(mkdtemp(folder) != nullptr && chdir(folder) == 0, "no folder of its own");
  std::atexit(remove_folder);
  font_metrics_init();
  image_table_init();
  std::memset(LowMemory, 0, sizeof LowMemory);
  string_store_init();
  palettes_init();
  glyph_sets_init();
  file_handles_init();
  screen(0, 0, 0, 0, 1);
  char program[] = "ravok", argument[] = "x";
  char* argv[] = {program, argument};
  command_string_init(2, argv);
  FILE* other = std::fopen("chainabd.tmp", "wb");
  check(other != nullptr, "cannot write the neighbour file");
  std::fclose(other);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (start(), true);
  (void)started;
  // Every run starts from an 80 by 25 text screen.
  screen(0, 0, 0, 0, 1);
  width(0, 80, 25, 3);
  check(!error_is_pending(), "the screen could not be reset");

  FILE* file = std::fopen("chainfuz.tmp", "wb");
  check(file != nullptr, "cannot write the chain file");
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  string_assign(command_string, string_from_literal(kCommand.data(), static_cast<int32_t>(kCommand.size())));
  scripted::clear_directory_changes();

  chained_start_check();

  check(!error_is_pending(), "an error was left");
  check(!exists("chainfuz.tmp"), "the chain file was not deleted");
  check(exists("chainabd.tmp"), "another file was deleted");
  check(command_string->len == 3 && std::memcmp(command_string->data, "run", 3) == 0,
        "the command string did not lose its tail");
  check(freefile() == 1, "the chain file was left open");
  const std::vector<std::string> changes = scripted::directory_changes();
  check(changes.size() <= 1, "more than one directory change");
  check(changes.empty() || !changes.back().empty(), "an empty directory was asked for");
  return 0;
}
