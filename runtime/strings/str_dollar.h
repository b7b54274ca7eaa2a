// STR$: a number as text in the runtime's choice of digits and notation, with a space
// before values that are not negative.
#pragma once

#include <cstdint>

#include "runtime/strings/string_store.h"

// STR$ text in a plain buffer, for callers that must stay off the string store (the
// window thread's full-screen switch builds its mode text while the program runs).
// Never longer than 31 bytes; not zero-terminated beyond len.
struct StrText {
  char bytes[32];
  int32_t len;
};

StrText str_text(int8_t value);
StrText str_text(int16_t value);
StrText str_text(int32_t value);
StrText str_text(int64_t value);
StrText str_text(uint8_t value);
StrText str_text(uint16_t value);
StrText str_text(uint32_t value);
StrText str_text(uint64_t value);
// Single: 7 significant digits; double: 16, with the exponent letter D. Fixed notation
// while it stays short, otherwise exponent notation. Infinities read " INF" or "-INF";
// NaNs read " NAN" whatever their sign bit.
StrText str_text(float value);
StrText str_text(double value);

// STR$ as a new temporary string (program thread). Never raises an error.
RtString* str_dollar(int8_t value);
RtString* str_dollar(int16_t value);
RtString* str_dollar(int32_t value);
RtString* str_dollar(int64_t value);
RtString* str_dollar(uint8_t value);
RtString* str_dollar(uint16_t value);
RtString* str_dollar(uint32_t value);
RtString* str_dollar(uint64_t value);
RtString* str_dollar(float value);
RtString* str_dollar(double value);
