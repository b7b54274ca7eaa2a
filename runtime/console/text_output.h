// The PRINT engine: strings into the destination page at the text cursor, with control
// codes, wrapping, owed line breaks and scrolling of the text window. Program thread.
#pragma once

#include <cstdint>

#include "runtime/strings/string_store.h"

// 1: every byte is drawn as a glyph, none is acted on.
extern uint8_t control_chars_off;
// The same, set only while the function-key label line is drawn.
extern uint8_t raw_glyphs;

// Prints the bytes of s at the cursor (no ownership taken); line_break 1 ends the line.
void print_string(const RtString* s, int32_t line_break);
// The same engine over plain bytes, for the runtime's own output (comma spaces, labels).
void print_bytes(const uint8_t* bytes, int32_t length, int32_t line_break);
// Starts a new line first when s would not fit on the rest of the current one.
void print_fit_check(const RtString* s);
void print_fit_check_length(int32_t length);
// The comma between PRINT items: on to the next 14-column print zone.
void print_comma();
// Column 1 of the next row; scrolls the text window when that row lies below it.
void next_line();
// Draws one character in the cursor cell; the cursor does not move.
void put_char(uint32_t code);
// Pixel width of a character of a proportional font: 0, as no fonts are loaded.
int32_t glyph_advance(uint32_t code);

// The attribute byte of a text cell for the colours fg (0-31, 16 up blinks) and bg.
inline uint8_t text_attribute(uint32_t fg, uint32_t bg) {
  return static_cast<uint8_t>((fg & 15) | (bg & 7) << 4 | (fg & 16) << 3);
}
