// The least line input that RANDOMIZE needs: a whole number typed at the text cursor.
// Program thread.
#pragma once

#include <cstdint>

// Echoes what is typed at the cursor and returns at Enter (ending the line). Digits and
// a leading minus are taken while the number stays within -32768..32767; Backspace
// erases the last character; other keys are ignored. An empty line or a lone minus
// gives 0. Waits in 9 ms slices with the event check between them; returns 0 at once
// when an error becomes pending.
int16_t read_line_int16();
