// Alpha-blend tables for 32-bit images, built once when the first one is made.
#pragma once

#include <cstdint>

// (a, x, y): a/255 * x + (1 - a/255) * y, rounded to nearest, ties to even.
extern uint8_t* blend_table;
// (i, j): (1 - (1 - i/255) * (1 - j/255)) * 255, rounded the same way.
extern uint8_t* alpha_table;

// Builds both tables unless they exist; false when memory ran out.
bool blend_tables_ensure();

// The colour that `colour` blended over `old` gives (the tables must exist).
uint32_t blend_pixel(uint32_t old, uint32_t colour);
