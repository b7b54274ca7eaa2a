// Checks of the string store's layout shared by the store tests: list order equals
// address order, every listed string sits at its list_index, every listed temporary
// at its tmp_index, and the records of cmem strings show their length and offset.
#pragma once

#include <string>

#include "runtime/strings/string_store.h"
#include "runtime/strings/string_store_internals.h"

namespace store_test {

// Returns a message naming the first faulty entry, or "" when the list is consistent. Entries must
// rise in address without overlapping, lie in the area's used bytes and carry flags that match the
// area. Tombstones are skipped, so removed strings leave holes that do not break the order.
inline std::string check_area_list(const string_store_internals::ListView& list, const uint8_t* start,
                                   const uint8_t* end, bool cmem) {
  const RtString* previous = nullptr;
  for (int32_t i = 0; i < list.count; ++i) {
    const RtString* s = list.entries[i];
    if (s == string_store_internals::tombstone()) continue;
    const std::string where = (cmem ? "cmem_list[" : "heap_list[") + std::to_string(i) + "]";
    if (s == nullptr) return where + " is null";
    if (s->list_index != i) return where + " has list_index " + std::to_string(s->list_index);
    if (s->in_cmem != (cmem ? 1 : 0) || s->fixed || s->readonly) return where + " has wrong flags";
    if (s->data < start || s->data + s->len > end) return where + " lies outside its area's used bytes";
    if (previous != nullptr && previous->data + previous->len > s->data) {
      return where + " lies before or over the string listed before it";
    }
    if (cmem && s->cmem_record != nullptr) {
      const uint8_t* r = s->cmem_record;
      // The record's first four bytes are read as a little-endian 16-bit length and a 16-bit
      // offset from the data block; bytes 05 00 10 01, for example, mean length 5 at offset 0x110.
      const int length = r[0] | (r[1] << 8);
      const int offset = r[2] | (r[3] << 8);
      // Only the low 16 bits of len are compared, because that is all the record's length field
      // holds.
      if (length != (s->len & 0xFFFF) || offset != s->data - string_store_internals::data_block()) {
        return where + "'s record does not match its string";
      }
      if (s->cmem_record != string_store_internals::data_block() + s->cmem_record_offset) {
        return where + "'s record offset does not match its record";
      }
    }
    if (!cmem && s->cmem_record != nullptr) return where + " is a heap string with a record";
    previous = s;
  }
  return "";
}

// "" when the store is consistent, else the first fault found.
inline std::string check_store() {
  using namespace string_store_internals;
  const uint8_t* heap = heap_start();
  std::string fault = check_area_list(heap_list(), heap, heap + heap_used(), false);
  if (!fault.empty()) return fault;
  if (heap_used() > heap_size()) return "heap fill mark beyond the area";
  const uint8_t* block = data_block();
  fault = check_area_list(cmem_list(), block + 0x100, block + cmem_used(), true);
  if (!fault.empty()) return fault;
  // The cmem fill mark must stay at or below string_record_top.
  if (cmem_used() > string_record_top()) return "cmem fill mark above the record stack";
  const ListView tmps = tmp_list();
  // Entry 0 of the temporary list is kept unused, so a store with no temporaries has a count of 1;
  // the string function tests likewise expect string_tmp_mark() to be back at 1.
  if (tmps.count < 1) return "tmp_list count below 1";
  if (tmps.entries[0] != nullptr) return "tmp_list entry 0 is used";
  for (int32_t i = 1; i < tmps.count; ++i) {
    const RtString* s = tmps.entries[i];
    if (s == tombstone()) continue;
    if (s == nullptr || !s->tmp || s->tmp_index != i) return "tmp_list[" + std::to_string(i) + "] is not its temporary";
  }
  return "";
}

inline std::string text_of(const RtString* s) {
  // Returns an empty string for length 0 without touching data, which can be null for an empty
  // literal.
  return s->len == 0 ? std::string() : std::string(reinterpret_cast<const char*>(s->data), s->len);
}

}  // namespace store_test
