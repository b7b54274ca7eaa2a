// Random chain files through the whole chained start: served from memory by the
// scripted platform's memory files, opened, read, restored, closed and deleted, with
// only what a chained start touches set back after each run (tests/fuzz/
// chained_start_once.h; test_chained_start_reset shows that nothing is left behind).
// Beyond crashes and sanitizer reports it checks that the chain file is gone and the
// other file kept, that the command string lost exactly its tail, that no error is
// left, that no file is left open, and that at most one directory change was asked for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/files/file_table.h"
#include "runtime/frame/command_line.h"
#include "runtime/frame/errors.h"
#include "runtime/platform/scripted.h"
#include "runtime/strings/string_store.h"
#include "tests/fuzz/chained_start_once.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_chain_file: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace chained_start_once;
  static const bool prepared = (prepare(), true);
  (void)prepared;

  start(data, size);

  check(!error_is_pending(), "an error was left");
  const std::vector<std::string> files = scripted::memory_file_names();
  std::string neighbour;
  check(files.size() == 1 && scripted::memory_file_read(kNeighbourName, &neighbour),
        "the chain file was not deleted, or another file was");
  check(neighbour == kNeighbourBytes, "another file was changed");
  check(command_string->len == 3 && std::memcmp(command_string->data, kWords, 3) == 0,
        "the command string did not lose its tail");
  check(freefile() == 1, "the chain file was left open");
  const std::vector<std::string> changes = scripted::directory_changes();
  check(changes.size() <= 1, "more than one directory change");
  check(changes.empty() || !changes.back().empty(), "an empty directory was asked for");
  set_back();
  return 0;
}
