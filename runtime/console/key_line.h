// The function-key label line on the last row of page 0.
#pragma once

#include <cstdint>

extern uint8_t key_line_wanted;  // KEY ON 1, KEY OFF 0
extern uint8_t key_line_shown;
extern uint8_t key_line_force;   // set by CLS and SCREEN before they refresh

// Redraws the line when forced or when wanted and shown differ.
void refresh_key_line();
// The text of function key `key` (1 to 31; keys 11 and 12 show 30 and 31).
void set_key_text(int32_t key, const char* text);
