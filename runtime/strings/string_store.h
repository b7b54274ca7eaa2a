// Dynamic strings: descriptors over bytes placed by fill marks in the heap area or in
// the cmem area of emulated memory, with statement-scoped temporaries.
// Program thread only; no operation consults pending_error. Exhausted tables end the
// process with a critical error (508 to 515).
#pragma once

#include <cstdint>

struct RtString {
  uint8_t* data;
  int32_t len;
  uint8_t in_cmem;
  uint8_t* cmem_record;
  uint16_t cmem_record_offset;
  int32_t list_index;
  uint8_t tmp;
  int32_t tmp_index;
  uint8_t fixed;
  uint8_t readonly;
  void* mem_link;
};

// New strings; their bytes are not cleared. A heap string is followed by 32 spare bytes
// so that a later, longer value can often be stored where it stands.
RtString* string_new(int32_t length, bool temporary);
// A permanent cmem string takes a 4-byte record (length, offset) from the record stack.
RtString* string_new_cmem(int32_t length, bool temporary);
// A descriptor over bytes the caller owns; its length never changes.
RtString* string_new_fixed(uint8_t* address, int32_t length, bool temporary);
// Read-only temporaries over text the store does not own (null text: length 0).
RtString* string_from_text(const char* text);
RtString* string_from_literal(const char* text, int32_t length);
// Lists a permanent string as a temporary: how a FUNCTION hands back its result.
RtString* string_make_tmp(RtString* s);
// Gives the variable dest the value of source and consumes a temporary source, taking
// over its bytes where it can. source may be dest itself. Returns dest.
RtString* string_assign(RtString* dest, RtString* source);
// a followed by b, consuming temporary operands; an empty operand returns the other.
RtString* string_concat(RtString* a, RtString* b);
void string_free(RtString* s);
// Frees every temporary listed at or above mark and returns value unchanged, so that a
// condition computed from strings can pass through it before the branch.
int32_t string_release_tmps(uint32_t mark, int32_t value);

// The current tmp_list count: what a procedure saves as its mark at entry.
uint32_t string_tmp_mark();

// The record-stack top of the DataBlock (an offset): a procedure saves it at entry and
// puts it back at exit, which releases the records of its permanent cmem strings.
uint32_t string_record_top();
void string_set_record_top(uint32_t top);

// Start-up: the store's areas and lists, the record-stack reservation at the top of the
// DataBlock, then the two permanent cmem strings.
void string_store_init();
// The permanent empty string PRINT prints to end a line, and the one-space string.
RtString* string_empty();
RtString* string_space();
