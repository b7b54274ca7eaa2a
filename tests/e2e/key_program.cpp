// Test program for the keyboard: reports on standard output, one line each, every key
// INKEY$ returns ("inkey" and its bytes in hex), every _KEYHIT value ("keyhit" and the
// value), each new value of the flag byte at 0x417 ("flags" in hex), and "alive" every
// 50 ms while it runs, so that a test can tell when it is paused.
#include <cstdio>

#include "runtime/frame/events.h"
#include "runtime/frame/low_memory.h"
#include "runtime/frame/runtime.h"
#include "runtime/input/keyboard_functions.h"
#include "runtime/input/timing.h"
#include "runtime/strings/string_store.h"

namespace {

void report(const char* format, unsigned a, unsigned b = 0) {
  std::printf(format, a, b);
  std::fflush(stdout);
}

}  // namespace

void program_main() {
  const uint32_t mark = string_tmp_mark();
  int last_flags = -1;
  int64_t last_alive = 0;
  for (;;) {
    const RtString* key = inkey();
    if (key->len == 1) report("inkey %02x\n", key->data[0]);
    if (key->len == 2) report("inkey %02x %02x\n", key->data[0], key->data[1]);
    for (int32_t value = keyhit(); value != 0; value = keyhit()) {
      std::printf("keyhit %d\n", value);
      std::fflush(stdout);
    }
    const int flags = low_memory_byte(kBiosKeyFlags1).load(std::memory_order_relaxed);
    if (flags != last_flags) report("flags %02x\n", static_cast<unsigned>(flags));
    last_flags = flags;
    if (ms_clock() - last_alive >= 50) {
      std::puts("alive");
      std::fflush(stdout);
      last_alive = ms_clock();
    }
    string_release_tmps(mark, 0);
    limit(200);
    statement_end(1);
  }
}

int main(int argc, char** argv) { return runtime_main(argc, argv); }
