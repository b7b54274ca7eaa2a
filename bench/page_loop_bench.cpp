// One pass of the game's input loop at the page level (restore the kept screen, echo the
// typed line, print the countdown) next to a plain copy of the same 307,200 bytes.
//   build/bench/page_loop_bench --benchmark_repetitions=15
//     --benchmark_report_aggregates_only=true
// The work of one iteration sits in a function of its own on both sides, so that
// bench/callgrind_counts.sh can count its instructions per call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/fonts.h"
#include "runtime/display/images.h"
#include "runtime/display/palettes.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/low_memory.h"

namespace {

RtString literal(const char* text) {
  RtString s{};
  s.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text));
  s.len = static_cast<int32_t>(std::strlen(text));
  return s;
}

void game_screen() {
  static bool made = false;
  if (made) return;
  made = true;
  font_metrics_init();
  image_table_init();
  palettes_init();
  glyph_sets_init();
  screen(0, 0, 0, 0, 1);
  screen(12, 0, 0, 0, 1);
  color(7, 0, 0, 3);
  cls(0, 0, 0);
  RtString banner = literal("If you are stuck just type HELP.");
  locate(18, 1, 0, 0, 0, 3);
  print_string(&banner, 1);
  RtString prompt = literal("> ");
  locate(24, 1, 0, 0, 0, 3);
  print_string(&prompt, 0);
  pcopy(0, 1);
}

[[gnu::noinline]] void input_loop_pass(const RtString& typed, const RtString& countdown, const RtString& empty) {
  pcopy(1, 0);
  locate(24, 3, 0, 0, 0, 3);
  print_fit_check(&typed);
  print_string(&typed, 0);
  print_string(&empty, 1);
  locate(2, 32, 0, 0, 0, 3);
  print_string(&countdown, 1);
}

void BM_InputLoopPass(benchmark::State& state) {
  game_screen();
  RtString typed = literal("GO NORTH AND EXAMINE");  // 20 characters
  RtString countdown = literal("  10: 0.000");        // 11 characters
  RtString empty = literal("");
  for (auto _ : state) {
    input_loop_pass(typed, countdown, empty);
    benchmark::DoNotOptimize(dest()->data);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_InputLoopPass)->Unit(benchmark::kMicrosecond);

[[gnu::noinline]] void page_copy(uint8_t* to, const uint8_t* from, std::size_t size) {
  std::memcpy(to, from, size);
}

void BM_PlainCopyOfThePage(benchmark::State& state) {
  std::vector<uint8_t> from(307200, 7), to(307200);
  for (auto _ : state) {
    page_copy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainCopyOfThePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
