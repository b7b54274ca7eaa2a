// A read-only view of the string store's layout, for invariant checks in tests and
// tools; program code has no use for it.
#pragma once

#include <cstdint>

struct RtString;

namespace string_store_internals {

// The value of a list entry whose string was freed (the lists keep such tombstones).
RtString* tombstone();

struct ListView {
  RtString* const* entries;
  int32_t count;
  int32_t capacity;
};
ListView heap_list();
ListView cmem_list();
ListView tmp_list();

uint8_t* heap_start();
int64_t heap_size();
int64_t heap_used();
uint8_t* data_block();
uint32_t cmem_used();

int32_t free_descriptor_count();
int32_t free_descriptor_room();

// Makes every later growth of the store's tables fail, so that the critical errors can
// be seen without exhausting the machine's memory.
void fail_growth(bool on);

}  // namespace string_store_internals
