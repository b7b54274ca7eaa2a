// SCREEN, PCOPY and WIDTH: which mode the pages have, how many exist, which one is
// shown and written to, and how much text fits. Program thread; nothing happens while
// an error is pending.
#pragma once

#include <cstdint>

// passed: bit value 1 mode, 4 active page, 8 visual page. The colour switch is ignored.
void screen(int32_t mode, int32_t colour_switch, int32_t active_page, int32_t visual_page,
            int32_t passed);
// Copies page memory; each side is a page number or an image handle.
void pcopy(int32_t source, int32_t destination);
// which: 0 the screen, 2 the printer. passed: bit value 1 columns, 2 rows.
void width(int32_t which, int32_t columns, int32_t rows, int32_t passed);
