/*
 * Brings the display runtime to its start-up state for tests: font metrics, image table, zeroed
 * low memory, string store, palettes and glyph sets are set up before the start-up text screen is
 * opened.
 */
#include "tests/support/console_fixture.h"

#include <cstring>

#include "runtime/display/fonts.h"
#include "runtime/display/images.h"
#include "runtime/display/palettes.h"
#include "runtime/display/screen_statements.h"
#include "runtime/frame/low_memory.h"
#include "runtime/strings/string_store.h"

void start_console_runtime() {
  font_metrics_init();
  image_table_init();
  std::memset(LowMemory, 0, sizeof LowMemory);
  string_store_init();
  palettes_init();
  glyph_sets_init();
  screen(0, 0, 0, 0, 1);
  locate_50_allowed = 1;
}
