// PRINT USING: values laid out by a picture string such as " ###:##.###".
//
// One statement runs like this: make a permanent empty output string and a permanent
// string holding the picture; call the entry point of each value in turn, the first
// with start position 0 and each further one with the position the previous call
// returned, stopping as soon as an error is pending; then print the output (ending the
// line only when no error is pending) and free both strings. The formatter only appends
// to the output string; printing it is the caller's business.
#pragma once

#include <cstdint>

#include "runtime/strings/string_store.h"

// Each entry point appends its value's field and the literals around it to `output`
// and returns the picture position where the next value's field begins, or 0 when the
// picture has been used up. While an error is pending they do nothing and return 0.
// Errors: 5 for a picture with no field at all, a start position outside the picture,
// or a value that is not finite; 13 for a number in a string field or a string in a
// numeric field. Text appended before an error stays in the output.
int32_t using_single(RtString* picture, float value, int32_t start, RtString* output);
int32_t using_double(RtString* picture, double value, int32_t start, RtString* output);
int32_t using_float(RtString* picture, long double value, int32_t start, RtString* output);
int32_t using_int64(RtString* picture, int64_t value, int32_t start, RtString* output);
int32_t using_uint64(RtString* picture, uint64_t value, int32_t start, RtString* output);
int32_t using_string(RtString* picture, int32_t start, RtString* output, RtString* value);

// A number as exact decimal digits: the value is the digit string read as an integer
// times 10^exponent. Every entry point reduces its value to this, so the picture
// interpreter lays out and rounds all types alike, on decimal digits.
struct UsingNumber {
  const char* digits;  // '0'..'9', most significant first; a non-zero value starts non-zero
  int32_t count;
  int32_t exponent;
  uint8_t negative;
};

// The picture interpreter behind the entry points. Places `number` (exponent fields use
// `exponent_letter`: E, D or F), or `text` when `number` is null.
int32_t using_format(RtString* picture, int32_t start, RtString* output,
                     const UsingNumber* number, char exponent_letter, const RtString* text);
