// Dynamic strings: descriptors over bytes placed by fill marks in the heap area or in
// the cmem area of emulated memory, with statement-scoped temporaries.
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

RtString* string_new(int32_t length, bool temporary);
RtString* string_new_cmem(int32_t length, bool temporary);
RtString* string_new_fixed(uint8_t* address, int32_t length, bool temporary);
RtString* string_from_text(const char* text);
RtString* string_from_literal(const char* text, int32_t length);
RtString* string_make_tmp(RtString* s);
RtString* string_assign(RtString* dest, RtString* source);
RtString* string_concat(RtString* a, RtString* b);
void string_free(RtString* s);
int32_t string_release_tmps(uint32_t mark, int32_t value);

// The current tmp_list count: what a procedure saves as its mark at entry.
uint32_t string_tmp_mark();

// Start-up: the store's areas and lists, then the two permanent cmem strings.
void string_store_init();
// The permanent empty string PRINT prints to end a line, and the one-space string.
RtString* string_empty();
RtString* string_space();
