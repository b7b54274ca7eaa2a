#include "runtime/strings/string_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/frame/errors.h"
#include "runtime/frame/low_memory.h"
#include "runtime/strings/short_copy.h"
#include "runtime/strings/string_store_internals.h"

namespace {

constexpr int32_t kDescriptorBlock = 65536;
constexpr int32_t kListCapacity = 65535;
constexpr int64_t kHeapInitialSize = 1048576;
// Spare bytes after every new heap string, room for a longer value in place.
constexpr int64_t kSpare = 32;
// The DataBlock's first 0x100 bytes hold no strings.
constexpr uint32_t kCmemStart = 0x100;
// The 8 bytes at the top of the DataBlock are kept zero and out of use.
constexpr uint32_t kRecordTopAtStart = 0xFFF8;

RtString* const kTombstone = reinterpret_cast<RtString*>(~uintptr_t{0});

enum Critical : int32_t {
  kDescriptorsFull = 508,
  kCmemListFull = 509,
  kHeapListFull = 510,
  kTmpListFull = 511,
  kHeapAreaFull = 512,
  kCmemAreaFull = 513,
  kCmemRecordCollision = 514,
  kFixedRecordCollision = 515,
  // The generic "Out of memory": no number of its own is assigned to a failed block.
  kDescriptorBlockFailed = 257,
};

struct DescriptorList {
  RtString** entries;
  int32_t count;
  int32_t capacity;
};

struct StringStore {
  RtString* block;
  int32_t block_handed_out;
  RtString** free_descriptors;
  int32_t free_count;
  int32_t free_room;

  uint8_t* heap;
  int64_t heap_size;
  int64_t heap_used;

  uint32_t cmem_used;
  uint32_t record_top;

  DescriptorList heap_list;
  DescriptorList cmem_list;
  DescriptorList tmp_list;

  RtString* empty;
  RtString* space;
  bool fail_growth;
};

StringStore store;

uint8_t* data_block() { return LowMemory + kDataBlock; }

[[noreturn]] void critical(int32_t number) {
  raise_error(number);
  std::abort();  // raise_error does not return for a critical number
}

void* grow_block(void* old, std::size_t bytes) {
  if (store.fail_growth) return nullptr;
  return std::realloc(old, bytes);
}

void copy_bytes(uint8_t* to, const uint8_t* from, int64_t n) {
  if (n > 0 && to != from) std::memmove(to, from, static_cast<std::size_t>(n));
}

// The hot paths below (taking and returning descriptors, appending to the lists) are
// kept small enough to inline; what happens only when a table fills is out of line.

[[gnu::noinline, gnu::cold]] RtString* descriptor_from_block() {
  if (store.block == nullptr || store.block_handed_out == kDescriptorBlock) {
    // Blocks are never given back: descriptors of older blocks stay in use.
    void* block = store.fail_growth ? nullptr : std::calloc(kDescriptorBlock, sizeof(RtString));
    if (block == nullptr) critical(kDescriptorBlockFailed);
    store.block = static_cast<RtString*>(block);
    store.block_handed_out = 0;
  }
  return &store.block[store.block_handed_out++];
}

// A descriptor whose fields the caller writes all at once (a recycled one still holds
// its old values until then).
inline RtString* descriptor_take() {
  const int32_t free_count = store.free_count;
  if (free_count > 0) [[likely]] {
    store.free_count = free_count - 1;
    return store.free_descriptors[free_count - 1];
  }
  return descriptor_from_block();
}

inline RtString* descriptor_get() {
  RtString* d = descriptor_take();
  *d = RtString{};
  return d;
}

[[gnu::noinline, gnu::cold]] void grow_free_descriptors() {
  const int32_t room = store.free_room * 2;
  void* grown = grow_block(store.free_descriptors, sizeof(RtString*) * room);
  if (grown == nullptr) critical(kDescriptorsFull);
  store.free_descriptors = static_cast<RtString**>(grown);
  store.free_room = room;
}

inline void descriptor_put(RtString* d) {
  if (store.free_count == store.free_room) [[unlikely]] grow_free_descriptors();
  const int32_t free_count = store.free_count;
  store.free_descriptors[free_count] = d;
  store.free_count = free_count + 1;
}

void list_init(DescriptorList& list, int32_t count) {
  list.entries = static_cast<RtString**>(std::calloc(kListCapacity + 1, sizeof(RtString*)));
  list.count = count;
  list.capacity = kListCapacity;
}

// The index of the first live entry at or after i, or count when there is none. A list
// packed only when it overflows is mostly tombstones: they are passed four at a time.
int32_t next_live(RtString* const* entries, int32_t i, int32_t count) {
  for (; i + 4 <= count; i += 4) {
    const uintptr_t all = reinterpret_cast<uintptr_t>(entries[i]) & reinterpret_cast<uintptr_t>(entries[i + 1]) &
                          reinterpret_cast<uintptr_t>(entries[i + 2]) & reinterpret_cast<uintptr_t>(entries[i + 3]);
    if (all != reinterpret_cast<uintptr_t>(kTombstone)) break;
  }
  while (i < count && entries[i] == kTombstone) ++i;
  return i;
}

// Drops the tombstones and doubles the room when the list is still at least half full.
[[gnu::noinline]] void list_pack(DescriptorList& list, int32_t failure) {
  int32_t kept = 0;
  const int32_t count = list.count;
  for (int32_t i = next_live(list.entries, 0, count); i < count; i = next_live(list.entries, i + 1, count)) {
    RtString* s = list.entries[i];
    list.entries[kept] = s;
    s->list_index = kept++;
  }
  list.count = kept;
  if (list.count >= (list.capacity >> 1)) {
    const int32_t capacity = list.capacity * 2;
    void* grown = grow_block(list.entries, sizeof(RtString*) * (static_cast<std::size_t>(capacity) + 1));
    if (grown == nullptr) critical(failure);
    list.entries = static_cast<RtString**>(grown);
    list.capacity = capacity;
  }
}

// Appends s and returns its index; the caller stores it in s->list_index.
inline int32_t list_push(DescriptorList& list, RtString* s, int32_t failure) {
  if (list.count > list.capacity) [[unlikely]] list_pack(list, failure);
  const int32_t count = list.count;
  list.entries[count] = s;
  list.count = count + 1;
  return count;
}

inline void list_append(DescriptorList& list, RtString* s, int32_t failure) {
  s->list_index = list_push(list, s, failure);
}

[[gnu::noinline, gnu::cold]] void grow_tmp_list() {
  DescriptorList& list = store.tmp_list;
  const int32_t capacity = list.capacity * 2;
  void* grown = grow_block(list.entries, sizeof(RtString*) * (static_cast<std::size_t>(capacity) + 1));
  if (grown == nullptr) critical(kTmpListFull);
  list.entries = static_cast<RtString**>(grown);
  list.capacity = capacity;
}

// Lists s in tmp_list and returns its index; the caller stores it in s->tmp_index.
inline int32_t tmp_push(RtString* s) {
  DescriptorList& list = store.tmp_list;
  if (list.count > list.capacity) [[unlikely]] grow_tmp_list();
  const int32_t count = list.count;
  list.entries[count] = s;
  list.count = count + 1;
  return count;
}

inline void tmp_add(RtString* s) {
  s->tmp_index = tmp_push(s);
  s->tmp = 1;
}

void write_record(const RtString* s) {
  const auto length = static_cast<uint16_t>(s->len);
  const auto offset = static_cast<uint16_t>(s->data - data_block());
  s->cmem_record[0] = static_cast<uint8_t>(length);
  s->cmem_record[1] = static_cast<uint8_t>(length >> 8);
  s->cmem_record[2] = static_cast<uint8_t>(offset);
  s->cmem_record[3] = static_cast<uint8_t>(offset >> 8);
}

void take_record(RtString* s, int32_t collision) {
  store.record_top -= 4;
  s->cmem_record = data_block() + store.record_top;
  if (store.record_top < store.cmem_used) critical(collision);
  s->cmem_record_offset = static_cast<uint16_t>(store.record_top);
  write_record(s);
}

// Closes gaps of more than 32 bytes, then enlarges the area when it would still be
// about half full: small gaps are not worth the copying.
[[gnu::noinline]] void heap_area_pack(int64_t need) {
  int64_t destination = 0;
  const DescriptorList& list = store.heap_list;
  for (int32_t i = next_live(list.entries, 0, list.count); i < list.count;
       i = next_live(list.entries, i + 1, list.count)) {
    RtString* s = list.entries[i];
    int64_t offset = s->data - store.heap;
    if (offset - destination > kSpare) {
      copy_bytes(store.heap + destination, s->data, s->len);
      s->data = store.heap + destination;
      offset = destination;
    }
    destination = offset + s->len;
  }
  store.heap_used = destination;
  if (need + 2 * store.heap_used + kSpare < store.heap_size) return;

  const int64_t size = need + 2 * store.heap_size;
  auto* area = store.fail_growth ? nullptr : static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (area == nullptr) critical(kHeapAreaFull);
  copy_bytes(area, store.heap, store.heap_used);
  for (int32_t i = 0; i < list.count; ++i) {
    RtString* s = list.entries[i];
    if (s != kTombstone) s->data = area + (s->data - store.heap);
  }
  std::free(store.heap);
  store.heap = area;
  store.heap_size = size;
}

// Moves the cmem strings down without gaps; the area itself never grows.
[[gnu::noinline]] void cmem_area_pack(int64_t need) {
  uint32_t destination = kCmemStart;
  const DescriptorList& list = store.cmem_list;
  for (int32_t i = 0; i < list.count; ++i) {
    RtString* s = list.entries[i];
    if (s == kTombstone) continue;
    if (s->data != data_block() + destination) {
      copy_bytes(data_block() + destination, s->data, s->len);
      s->data = data_block() + destination;
      if (s->cmem_record != nullptr) write_record(s);
    }
    destination += static_cast<uint32_t>(s->len);
  }
  store.cmem_used = destination;
  if (store.cmem_used + need > store.record_top) critical(kCmemAreaFull);
}

[[gnu::always_inline]] inline void heap_fill_mark_after_free() {
  DescriptorList& list = store.heap_list;
  RtString* const* entries = list.entries;
  int32_t count = list.count;
  while (count > 0 && entries[count - 1] == kTombstone) --count;
  list.count = count;
  if (count == 0) {
    store.heap_used = 0;
    return;
  }
  const RtString* last = entries[count - 1];
  store.heap_used = std::min(last->data - store.heap + last->len + kSpare, store.heap_size);
}

// How many bytes from D's start it may grow to where it stands, up to its area's end.
// Distances, not pointers: D's start plus a long source's length may lie far outside.
int64_t room_to_area_end(const RtString* d) {
  return d->in_cmem ? (data_block() + store.record_top) - d->data : (store.heap + store.heap_size) - d->data;
}

void set_fill_mark_to_end(const RtString* d) {
  if (d->in_cmem) {
    store.cmem_used = static_cast<uint32_t>(d->data - data_block() + d->len);
  } else {
    store.heap_used = d->data - store.heap + d->len;
  }
}

void assign_in_place(RtString* d, const RtString* s) {
  copy_bytes(d->data, s->data, s->len);
  d->len = s->len;
}

// Gives D a fresh place at its area's fill mark for the value of S.
void relocate(RtString* d, const RtString* s) {
  DescriptorList& list = d->in_cmem ? store.cmem_list : store.heap_list;
  list.entries[d->list_index] = kTombstone;
  if (d->in_cmem) {
    if (store.cmem_used + s->len > store.record_top) cmem_area_pack(s->len);
    list_append(list, d, kCmemListFull);
    d->data = data_block() + store.cmem_used;
    store.cmem_used += static_cast<uint32_t>(s->len);
  } else {
    if (store.heap_used + s->len > store.heap_size) heap_area_pack(s->len);
    list_append(list, d, kHeapListFull);
    d->data = store.heap + store.heap_used;
    store.heap_used += s->len;
  }
  d->len = s->len;
  copy_bytes(d->data, s->data, s->len);
}

// A longer value for D: in place when the bytes up to the next live string (or to the
// area's end) are free, else at the fill mark.
void assign_longer(RtString* d, RtString* s) {
  DescriptorList& list = d->in_cmem ? store.cmem_list : store.heap_list;
  const int32_t index = d->list_index;
  if (index < list.count - 1) {
    for (int32_t i = index + 1; i < list.count; ++i) {
      const RtString* next = list.entries[i];
      if (next == kTombstone || (s->tmp && next == s)) continue;
      if (s->len <= next->data - d->data) {
        assign_in_place(d, s);
      } else {
        relocate(d, s);
      }
      return;
    }
    // Nothing live follows D: drop the trailing tombstones (and a temporary S behind
    // D, whose bytes D may now grow over) and treat D as the last string.
    list.count = index + 1;
  }
  if (s->len <= room_to_area_end(d)) {
    assign_in_place(d, s);
    set_fill_mark_to_end(d);
    return;
  }
  relocate(d, s);
}

// Whether a new heap string of this length needs no packing and no growing of a table:
// then it is made without a call.
[[gnu::always_inline]] inline bool heap_string_fits(int32_t length, bool temporary) {
  return store.heap_used + length + kSpare <= store.heap_size && store.free_count > 0 &&
         store.heap_list.count <= store.heap_list.capacity &&
         (!temporary || store.tmp_list.count <= store.tmp_list.capacity);
}

// string_new's steps once heap_string_fits: take a descriptor, place the bytes, list the
// string, list a temporary. The descriptor is written whole once its list places are known.
[[gnu::always_inline]] inline RtString* heap_string_unchecked(int32_t length, bool temporary) {
  DescriptorList& heap_list = store.heap_list;
  DescriptorList& tmps = store.tmp_list;
  const int64_t used = store.heap_used;
  const int32_t free_count = store.free_count;
  RtString* d = store.free_descriptors[free_count - 1];
  store.free_count = free_count - 1;
  store.heap_used = used + length + kSpare;
  const int32_t list_index = heap_list.count;
  heap_list.entries[list_index] = d;
  heap_list.count = list_index + 1;
  int32_t tmp_index = 0;
  if (temporary) {
    tmp_index = tmps.count;
    tmps.entries[tmp_index] = d;
    tmps.count = tmp_index + 1;
  }
  *d = RtString{store.heap + used, length, 0, nullptr, 0, list_index, static_cast<uint8_t>(temporary), tmp_index,
                0, 0, nullptr};
  return d;
}

// Makes the room that heap_string_fits found missing, in string_new's order (pack the
// area, a descriptor, the heap list, the temporaries' list), then the usual steps.
[[gnu::noinline]] RtString* heap_string_in_steps(int32_t length, bool temporary) {
  if (store.heap_used + length + kSpare > store.heap_size) heap_area_pack(length + kSpare);
  if (store.free_count == 0) descriptor_put(descriptor_from_block());
  if (store.heap_list.count > store.heap_list.capacity) list_pack(store.heap_list, kHeapListFull);
  if (temporary && store.tmp_list.count > store.tmp_list.capacity) grow_tmp_list();
  return heap_string_unchecked(length, temporary);
}

// Strings are made at nearly every statement (CHR$, concatenations, copies), so this is
// inlined where they are.
[[gnu::always_inline]] inline RtString* heap_string(int32_t length, bool temporary) {
  if (!heap_string_fits(length, temporary)) [[unlikely]] return heap_string_in_steps(length, temporary);
  return heap_string_unchecked(length, temporary);
}

// Lowers a tmp_list count past the tombstones below it (never below 1).
[[gnu::always_inline]] inline int32_t tmp_count_past_tombstones(RtString* const* entries, int32_t count) {
  while (count > 1 && entries[count - 1] == kTombstone) --count;
  return count;
}

// string_free's steps after the tmp_list entry: the string's bytes and its descriptor.
[[gnu::always_inline]] inline void free_bytes_and_descriptor(RtString* s) {
  const int32_t list_index = s->list_index;
  const bool owns_bytes = !s->fixed && !s->readonly;
  const bool in_cmem = s->in_cmem;
  if (owns_bytes) {
    if (in_cmem) {
      // The bytes and the record stay until the next packing or procedure exit.
      DescriptorList& list = store.cmem_list;
      list.entries[list_index] = kTombstone;
      if (list_index == list.count - 1) --list.count;
    } else {
      store.heap_list.entries[list_index] = kTombstone;
      heap_fill_mark_after_free();
    }
  }
  descriptor_put(s);
}

[[gnu::always_inline]] inline void free_string(RtString* s) {
  // mem_link stays null: there is no memory-block service to unregister from.
  const int32_t tmp_index = s->tmp_index;
  if (tmp_index != 0) {
    DescriptorList& tmps = store.tmp_list;
    tmps.entries[tmp_index] = kTombstone;
    tmps.count = tmp_count_past_tombstones(tmps.entries, tmps.count);
  }
  free_bytes_and_descriptor(s);
}

// string_free of a temporary operand of a concatenation whose result was just made. The
// result is the last entry of heap_list and of tmp_list and the heap fill mark lies 32
// bytes after it, so freeing the operand lowers no count and moves no fill mark: only
// its entries become tombstones.
[[gnu::always_inline]] inline void free_operand(RtString* s) {
  store.tmp_list.entries[s->tmp_index] = kTombstone;
  if (s->fixed || s->readonly || s->in_cmem) return free_bytes_and_descriptor(s);
  store.heap_list.entries[s->list_index] = kTombstone;
  descriptor_put(s);
}

// A read-only temporary over text the store does not own; every comparison with a
// command word makes one.
[[gnu::always_inline]] inline RtString* literal_string(const char* text, int32_t length) {
  RtString* d = descriptor_take();
  const int32_t tmp_index = tmp_push(d);
  *d = RtString{reinterpret_cast<uint8_t*>(const_cast<char*>(text)), length, 0, nullptr, 0, 0, 1, tmp_index, 0, 1,
                nullptr};
  return d;
}

}  // namespace

RtString* string_new(int32_t length, bool temporary) { return heap_string(std::max(length, 0), temporary); }

RtString* string_new_cmem(int32_t length, bool temporary) {
  length = std::max(length, 0);
  if (store.cmem_used + static_cast<int64_t>(length) > store.record_top) cmem_area_pack(length);
  RtString* d = descriptor_get();
  d->len = length;
  d->data = data_block() + store.cmem_used;
  store.cmem_used += static_cast<uint32_t>(length);
  d->in_cmem = 1;
  list_append(store.cmem_list, d, kCmemListFull);
  if (temporary) {
    tmp_add(d);
  } else {
    take_record(d, kCmemRecordCollision);
  }
  return d;
}

RtString* string_new_fixed(uint8_t* address, int32_t length, bool temporary) {
  RtString* d = descriptor_get();
  d->len = std::max(length, 0);
  d->data = address;
  d->fixed = 1;
  if (temporary) {
    tmp_add(d);
    return d;
  }
  const auto address_value = reinterpret_cast<uintptr_t>(address);
  const auto block_value = reinterpret_cast<uintptr_t>(data_block());
  if (address_value > block_value && address_value < block_value + kDataBlockSize) {
    take_record(d, kFixedRecordCollision);
  }
  return d;
}

RtString* string_from_literal(const char* text, int32_t length) {
  return literal_string(text, text == nullptr ? 0 : std::max(length, 0));
}

RtString* string_from_text(const char* text) {
  return literal_string(text, text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text)));
}

RtString* string_make_tmp(RtString* s) {
  tmp_add(s);
  return s;
}

void string_free(RtString* s) { free_string(s); }

namespace {

// Hand-over: dest takes the temporary source's bytes and its place in `list` (the list
// both are in), and source's descriptor is freed. The descriptors' fields are read
// before the lists are written.
[[gnu::always_inline]] inline void hand_over(DescriptorList& list, RtString* dest, RtString* source) {
  const int32_t dest_index = dest->list_index;
  const int32_t source_index = source->list_index;
  const int32_t tmp_index = source->tmp_index;
  uint8_t* const data = source->data;
  const int32_t len = source->len;
  list.entries[dest_index] = kTombstone;
  list.entries[source_index] = dest;
  DescriptorList& tmps = store.tmp_list;
  tmps.entries[tmp_index] = kTombstone;
  if (tmp_index == tmps.count - 1) --tmps.count;
  dest->list_index = source_index;
  dest->data = data;
  dest->len = len;
  descriptor_put(source);
}

// string_assign's steps in their order.
[[gnu::noinline]] RtString* assign_in_steps(RtString* dest, RtString* source) {
  if (dest->fixed) {
    const int32_t n = std::min(source->len, dest->len);
    copy_bytes(dest->data, source->data, n);
    if (n < dest->len) std::memset(dest->data + n, ' ', static_cast<std::size_t>(dest->len - n));
  } else if (source->tmp && !source->fixed && !source->readonly && source->in_cmem == dest->in_cmem) {
    hand_over(dest->in_cmem ? store.cmem_list : store.heap_list, dest, source);
    if (dest->cmem_record != nullptr) write_record(dest);
    return dest;
  } else if (source->len <= dest->len) {
    assign_in_place(dest, source);
  } else {
    assign_longer(dest, source);
  }
  if (source->tmp) string_free(source);
  if (dest->cmem_record != nullptr) write_record(dest);
  return dest;
}

}  // namespace

RtString* string_assign(RtString* dest, RtString* source) {
  // The usual assignment, a heap temporary to a heap variable, is the hand-over without
  // a call. (A heap variable has no record to rewrite.)
  if (!dest->fixed && !dest->in_cmem && source->tmp && !source->fixed && !source->readonly && !source->in_cmem) {
    hand_over(store.heap_list, dest, source);
    return dest;
  }
  return assign_in_steps(dest, source);
}

RtString* string_concat(RtString* a, RtString* b) {
  const int32_t a_len = a->len;
  const int32_t b_len = b->len;
  if (b_len == 0) return a;
  if (a_len == 0) return b;
  // No string is longer than 32 bits can count: the area cannot hold such a result.
  const int64_t length = int64_t{a_len} + b_len;
  if (length > std::numeric_limits<int32_t>::max()) critical(kHeapAreaFull);
  RtString* joined = heap_string(static_cast<int32_t>(length), true);
  // Read the operands' bytes only now: making the result may have packed the area. The
  // result lies at the fill mark, behind every live string: no overlap.
  copy_short(joined->data, a->data, static_cast<std::size_t>(a_len));
  copy_short(joined->data + a_len, b->data, static_cast<std::size_t>(b_len));
  if (a->tmp) free_operand(a);
  if (b->tmp && b != a) free_operand(b);
  return joined;
}

namespace {

// string_free of every temporary listed above the mark, the count kept at hand: a
// temporary's tmp_index is the entry it is found at.
[[gnu::noinline]] int32_t release_down_to(uint32_t mark, int32_t value) {
  RtString** const entries = store.tmp_list.entries;
  int32_t count = store.tmp_list.count;
  while (static_cast<uint32_t>(count) > mark) {
    --count;
    RtString* s = entries[count];
    if (s == kTombstone) continue;
    entries[count] = kTombstone;
    count = tmp_count_past_tombstones(entries, count);
    free_bytes_and_descriptor(s);
  }
  store.tmp_list.count = count;
  return value;
}

}  // namespace

int32_t string_release_tmps(uint32_t mark, int32_t value) {
  // Entry 0 is never a temporary: a mark below 1 releases down to 1.
  mark = std::max(mark, 1u);
  // What statements usually leave behind, tombstones and literals (which own no
  // bytes), is released here; anything else by the full loop.
  RtString** const entries = store.tmp_list.entries;
  int32_t count = store.tmp_list.count;
  while (static_cast<uint32_t>(count) > mark) {
    RtString* s = entries[count - 1];
    if (s == kTombstone) {
      --count;
      continue;
    }
    if (!s->readonly || s->fixed || store.free_count == store.free_room) {
      store.tmp_list.count = count;
      return release_down_to(mark, value);
    }
    entries[count - 1] = kTombstone;
    count = tmp_count_past_tombstones(entries, count - 1);
    store.free_descriptors[store.free_count++] = s;
  }
  store.tmp_list.count = count;
  return value;
}

uint32_t string_tmp_mark() { return static_cast<uint32_t>(store.tmp_list.count); }

uint32_t string_record_top() { return store.record_top; }

void string_set_record_top(uint32_t top) { store.record_top = top; }

void string_store_init() {
  store = StringStore{};
  store.free_room = kDescriptorBlock;
  store.free_descriptors = static_cast<RtString**>(std::malloc(sizeof(RtString*) * kDescriptorBlock));
  store.heap_size = kHeapInitialSize;
  store.heap = static_cast<uint8_t*>(std::malloc(kHeapInitialSize));
  store.cmem_used = kCmemStart;
  list_init(store.heap_list, 0);
  list_init(store.cmem_list, 0);
  list_init(store.tmp_list, 1);  // entry 0 stays unused: tmp_index 0 means "not listed"

  store.record_top = kRecordTopAtStart;
  std::memset(data_block() + kRecordTopAtStart, 0, kDataBlockSize - kRecordTopAtStart);

  store.empty = string_new_cmem(0, false);
  store.space = string_new_cmem(1, false);
  store.space->data[0] = ' ';
}

RtString* string_empty() { return store.empty; }
RtString* string_space() { return store.space; }

namespace string_store_internals {

RtString* tombstone() { return kTombstone; }

ListView heap_list() { return {store.heap_list.entries, store.heap_list.count, store.heap_list.capacity}; }
ListView cmem_list() { return {store.cmem_list.entries, store.cmem_list.count, store.cmem_list.capacity}; }
ListView tmp_list() { return {store.tmp_list.entries, store.tmp_list.count, store.tmp_list.capacity}; }

uint8_t* heap_start() { return store.heap; }
int64_t heap_size() { return store.heap_size; }
int64_t heap_used() { return store.heap_used; }
uint8_t* data_block() { return LowMemory + kDataBlock; }
uint32_t cmem_used() { return store.cmem_used; }

int32_t free_descriptor_count() { return store.free_count; }
int32_t free_descriptor_room() { return store.free_room; }

void fail_growth(bool on) { store.fail_growth = on; }

}  // namespace string_store_internals
