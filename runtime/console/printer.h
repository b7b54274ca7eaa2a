// LPRINT and LPOS: printer output collected on a page of its own. A finished page is
// handed to the printer, which keeps no copy: there is no printing device behind it,
// so handing over only counts the page.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/strings/string_store.h"

extern std::atomic<uint8_t> printer_active;  // PRINT is writing to printer_page
extern int32_t printer_page;                 // image index, 0 until the first LPRINT
extern int32_t printer_col;                  // head column, 1 to printer_width
extern int32_t printer_width;                // line length, set by WIDTH LPRINT
extern std::atomic<uint8_t> printer_dirty;   // the page holds output not yet handed over
extern std::atomic<double> printer_last_time;  // seconds since midnight of the last LPRINT
// Set by the update thread while it examines the printer page.
extern std::atomic<uint8_t> printer_check_busy;
// Pages handed to the printer so far.
extern std::atomic<int32_t> printer_pages_handed;

void lprint_string(const RtString* s, int32_t line_break);
// LPOS(n): printer_col for n 0 to 3; otherwise error 5 and 0.
int32_t lpos(int32_t n);
// Hands printer_page to the printer (the caller clears it and printer_dirty).
void printer_hand_over();
// Update thread, every pass: a page left dirty for 10 seconds since the last LPRINT is
// handed over; the page is cleared to colour 15 before the next LPRINT writes to it.
void printer_check();
// Shutdown: hands over a page that is still dirty.
void printer_flush_at_exit();
