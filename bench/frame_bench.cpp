// The frame builder on the game's 640 by 480 palette page: a build after a change
// (compare, convert 307,200 pixels into a 1,228,800-byte frame) next to a plain memcpy
// of a frame, and a pass that finds nothing changed. A consumer retires every frame as
// the window would, so blocks are handed on and nothing is allocated.
//   build/bench/frame_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/fonts.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/frame_ring.h"
#include "runtime/display/images.h"
#include "runtime/display/palettes.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/low_memory.h"
#include "runtime/strings/string_store.h"

namespace {

constexpr std::size_t kFrameBytes = 640 * 480 * 4;

// The game's screen with a few lines of text, shown by one first frame.
RtImage* game_screen() {
  static bool made = false;
  if (!made) {
    made = true;
    frame_ring_clear();
    font_metrics_init();
    image_table_init();
    std::memset(LowMemory, 0, sizeof LowMemory);
    string_store_init();
    palettes_init();
    glyph_sets_init();
    screen(0, 0, 0, 0, 1);
    screen(12, 0, 0, 0, 1);
    const char* lines[] = {"THE RAVOK", "You stand at the wrecked campsite.",
                           "Exits: NORTH, EAST", "> "};
    for (const char* line : lines) {
      print_bytes(reinterpret_cast<const uint8_t*>(line), static_cast<int32_t>(std::strlen(line)),
                  1);
    }
  }
  return image_at(display_image.load());
}

// Changes one pixel per iteration: in the top row (where the countdown is), or in the
// last row, so that the whole page is compared before the change is found.
void BM_BuildChangedPalettePage(benchmark::State& state) {
  RtImage* page = game_screen();
  const std::size_t where = state.range(0) == 0 ? 100 : 640 * 479 + 100;
  uint8_t colour = 0;
  for (auto _ : state) {
    page->data[where] = colour = static_cast<uint8_t>((colour + 1) & 15);
    build_frame();
    retire_older_frames();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_BuildChangedPalettePage)->Arg(0)->Arg(1)->ArgName("last_row");

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes, 2);
  for (auto _ : state) {
    from[100] = static_cast<uint8_t>(from[100] + 1);
    std::memcpy(to.data(), from.data(), kFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrameBytes);
}
BENCHMARK(BM_MemcpyFrame);

void BM_BuildUnchangedPalettePage(benchmark::State& state) {
  game_screen();
  build_frame();
  retire_older_frames();
  const uint32_t newest = newest_frame.load();
  for (auto _ : state) {
    build_frame();
    retire_older_frames();
  }
  if (newest_frame.load() != newest) state.SkipWithError("a frame was built");
}
BENCHMARK(BM_BuildUnchangedPalettePage);

}  // namespace

BENCHMARK_MAIN();
