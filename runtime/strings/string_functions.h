// The string functions program code calls: building, slicing, case folding, trimming,
// searching and comparing.
// Returned strings are temporaries or the argument itself. A reusable temporary
// argument (heap bytes of its own) is changed in place and handed back; every other
// temporary argument is freed once used. Functions returning numbers free nothing.
// Positions are 1-based; none of these consults pending_error.
#pragma once

#include <cstdint>

struct RtString;

// CHR$: a one-byte string; a code outside 0..255 raises error 5 and gives "".
RtString* func_chr(int32_t code);
// SPACE$ and STRING$: a negative count gives "". STRING$ repeats the low 8 bits of code.
RtString* func_space(int32_t count);
RtString* func_string(int32_t count, int32_t code);

RtString* func_left(RtString* s, int32_t n);
RtString* func_right(RtString* s, int32_t n);
RtString* func_mid(RtString* s, int32_t start);
RtString* func_mid(RtString* s, int32_t start, int32_t length);

// Only the ASCII letters change case. A string that needs no change is returned as
// it is, even a variable's own string.
RtString* func_ucase(RtString* s);
RtString* func_lcase(RtString* s);
// Only spaces (0x20) are trimmed.
RtString* func_ltrim(RtString* s);
RtString* func_rtrim(RtString* s);

// INSTR: the 1-based position of sub in s from start, 0 when absent.
int32_t func_instr(RtString* s, RtString* sub);
int32_t func_instr(int32_t start, RtString* s, RtString* sub);
// ASC: the byte at a position (first by default); error 5 and 0 outside the string.
int32_t func_asc(RtString* s);
int32_t func_asc(RtString* s, int32_t position);

// Comparisons give -1 (true) or 0. Ordering is by unsigned bytes, then by length.
int32_t string_equal(const RtString* a, const RtString* b);
int32_t string_not_equal(const RtString* a, const RtString* b);
int32_t string_less(const RtString* a, const RtString* b);
int32_t string_greater(const RtString* a, const RtString* b);
int32_t string_less_equal(const RtString* a, const RtString* b);
int32_t string_greater_equal(const RtString* a, const RtString* b);
