// CLS, COLOR, LOCATE, VIEW PRINT, POS, CSRLIN and the colour reset of SCREEN, all on
// the destination page. `passed` masks: bit value 1 first argument, 2 second, 4, 8, 16.
#pragma once

#include <cstdint>

void cls(int32_t mode, uint32_t fill, int32_t passed);
void color(uint32_t fg, uint32_t bg, uint32_t border, int32_t passed);
void locate(int32_t row, int32_t col, int32_t cursor, int32_t start, int32_t stop,
            int32_t passed);
// range_given 0: the whole page, rows 1 to the last.
void view_print(int32_t top, int32_t bottom, int32_t range_given);
// Where the next character goes once an owed line break is made.
int16_t pos();
int16_t csrlin();
// The destination's default colours by mode; draw_colour follows fg.
void reset_colours();
