// Start-up of the console and display state for unit tests, without any threads:
// string store, fonts, image table, palettes, glyphs and the start-up text screen.
#pragma once

void start_console_runtime();
