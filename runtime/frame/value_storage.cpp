#include "runtime/frame/value_storage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "runtime/frame/errors.h"
#include "runtime/strings/string_store.h"

namespace {

constexpr int64_t kValueBlockSize = 1048576;
constexpr int32_t kValiditySlab = 10000;
constexpr int32_t kValidityFreeRoom = 1000;
constexpr uint64_t kSerialBeforeFirst = 1073741823;
constexpr int32_t kGosubCapacity = 16384;

constexpr int32_t kReturnWithoutGosub = 3;
constexpr int32_t kSubscriptOutOfRange = 9;
constexpr int32_t kOutOfStackSpace = 256;
constexpr int32_t kOutOfMemory = 257;
constexpr int32_t kValueBlockFailed = 504;

[[noreturn]] void critical(int32_t number) {
  raise_error(number);
  std::abort();  // raise_error does not return for a critical number
}

// Offsets, not pointers past the block, so that the arithmetic stays defined.
struct ValueBlock {
  uint8_t* base;
  int64_t next;
  int64_t size;
  // Blocks given up by value_alloc: their cells stay in use, so they are kept, and kept
  // reachable to the end of the process (a leak checker would otherwise report them).
  std::vector<uint8_t*>* retired = new std::vector<uint8_t*>;
};

struct ValidityRecords {
  ValidityRecord* slab;
  int32_t slab_used;
  ValidityRecord** free_records;
  int32_t free_count;
  int32_t free_room;
  uint64_t serial;
};

struct GosubStack {
  int32_t* entries;
  int32_t depth;
  int32_t capacity;
};

ValueBlock block;
ValidityRecords validity{nullptr, kValiditySlab, nullptr, 0, 0, kSerialBeforeFirst};
GosubStack gosub;

template <typename Int, typename Float>
Int nearest(Float value) {
  const Float rounded = std::nearbyint(value);  // the default mode: nearest, ties to even
  if (!(rounded >= static_cast<Float>(std::numeric_limits<Int>::min()) &&
        rounded < -static_cast<Float>(std::numeric_limits<Int>::min()))) {
    return std::numeric_limits<Int>::min();
  }
  return static_cast<Int>(rounded);
}

}  // namespace

void value_block_init() {
  block.size = kValueBlockSize;
  block.base = static_cast<uint8_t*>(std::malloc(kValueBlockSize));
  if (block.base == nullptr) critical(kValueBlockFailed);
  block.next = 0;
  gosub.capacity = kGosubCapacity;
  gosub.depth = 0;
  gosub.entries = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kGosubCapacity));
  if (gosub.entries == nullptr) critical(kOutOfStackSpace);
}

void* value_alloc(int32_t bytes) {
  // A negative count would move the fill point back over cells in use.
  const int64_t n = std::max<int64_t>(bytes, 0);
  if (block.next + n < block.size) {
    void* cell = block.base + block.next;
    block.next += n;
    return cell;
  }
  // The old block is not freed: cells already handed out stay valid.
  const int64_t size = n + 2 * block.size;
  auto* base = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
  if (base == nullptr) critical(kValueBlockFailed);
  block.retired->push_back(block.base);
  block.base = base;
  block.size = size;
  block.next = n;
  return base;
}

void* value_mark() { return block.base + block.next; }

void value_release(void* saved_next) {
  const auto saved = reinterpret_cast<uintptr_t>(saved_next);
  const auto base = reinterpret_cast<uintptr_t>(block.base);
  if (saved >= base && saved <= base + static_cast<uintptr_t>(block.size)) {
    block.next = static_cast<int64_t>(saved - base);
  } else {
    block.next = 0;
  }
}

ValidityRecord* validity_new() {
  ValidityRecord* record;
  if (validity.free_count > 0) {
    record = validity.free_records[--validity.free_count];
  } else {
    if (validity.slab_used == kValiditySlab) {
      validity.slab = static_cast<ValidityRecord*>(std::calloc(kValiditySlab, sizeof(ValidityRecord)));
      if (validity.slab == nullptr) critical(kOutOfMemory);
      validity.slab_used = 0;
    }
    record = &validity.slab[validity.slab_used++];
  }
  *record = ValidityRecord{++validity.serial, 0, nullptr};
  return record;
}

void validity_release(ValidityRecord* record) {
  // Released already: stacking it again would hand one record to two scopes.
  if (record->serial == 0) return;
  record->serial = 0;
  if (record->kind == kValidityOwnedBlock) {
    std::free(record->target);
    record->target = nullptr;
  }
  if (validity.free_count == validity.free_room) {
    const int32_t room = validity.free_room == 0 ? kValidityFreeRoom : validity.free_room * 2;
    void* grown = std::realloc(validity.free_records, sizeof(ValidityRecord*) * room);
    if (grown == nullptr) critical(kOutOfMemory);
    validity.free_records = static_cast<ValidityRecord**>(grown);
    validity.free_room = room;
  }
  validity.free_records[validity.free_count++] = record;
}

uint32_t bound_check(uint32_t offset, uint32_t count) {
  if (offset < count) return offset;
  raise_error(kSubscriptOutOfRange);
  return 0;
}

ArrayDescriptor* string_array_new(int32_t lower, int32_t upper) {
  auto* array = static_cast<ArrayDescriptor*>(value_alloc(sizeof(ArrayDescriptor)));
  *array = ArrayDescriptor{};
  array->validity = validity_new();
  array->validity->kind = kValidityArray;
  array->lower_bound = lower;
  array->multiplier = 1;
  // Bounds that give no elements, or more than one request to the value block can hold,
  // make an array without a valid index (error 9). It still gets the one element that
  // every failed access falls back to, so that such an access stays within the array.
  int64_t count = int64_t{upper} + 1 - lower;
  int64_t slot_count = count;
  constexpr int64_t kMostSlots = std::numeric_limits<int32_t>::max() / static_cast<int64_t>(sizeof(RtString*));
  if (count < 1 || count > kMostSlots) {
    raise_error(kSubscriptOutOfRange);
    count = 0;
    slot_count = 1;
  }
  array->count = static_cast<int32_t>(count);
  // A 64-bit build holds the whole pointer in each 8-byte slot.
  auto** slots = static_cast<RtString**>(value_alloc(static_cast<int32_t>(slot_count * sizeof(RtString*))));
  array->data = slots;
  for (auto i = static_cast<int32_t>(slot_count); i-- > 0;) slots[i] = string_new(0, false);
  array->flags = 3;
  return array;
}

RtString** string_array_element(ArrayDescriptor* array, int64_t index) {
  // The difference is taken in 64 bits: cut to 32 bits, an index 2^32 beyond a valid
  // one would pass the check.
  const int64_t difference = index - array->lower_bound;
  const uint32_t offset = (difference < 0 || difference > std::numeric_limits<uint32_t>::max())
                              ? std::numeric_limits<uint32_t>::max()
                              : static_cast<uint32_t>(difference);
  const uint32_t checked = bound_check(offset, static_cast<uint32_t>(array->count));
  return static_cast<RtString**>(array->data) + checked;
}

void gosub_push(int32_t return_index) {
  gosub.entries[gosub.depth++] = return_index;
  if (gosub.depth >= gosub.capacity) gosub_grow();
}

void gosub_grow() {
  // A capacity that cannot double within 32 bits is a stack that cannot grow.
  if (gosub.capacity < 0 || gosub.capacity > std::numeric_limits<int32_t>::max() / 2) {
    critical(kOutOfStackSpace);
  }
  const int32_t capacity = gosub.capacity * 2;
  void* grown = std::realloc(gosub.entries, sizeof(int32_t) * static_cast<std::size_t>(capacity));
  if (grown == nullptr) critical(kOutOfStackSpace);
  gosub.entries = static_cast<int32_t*>(grown);
  gosub.capacity = capacity;
}

int32_t gosub_return(int32_t return_points) {
  if (gosub.depth == 0) {
    raise_error(kReturnWithoutGosub);
    return 0;
  }
  const int32_t index = gosub.entries[--gosub.depth];
  if (index < 1 || index > return_points) {
    raise_error(kReturnWithoutGosub);
    return 0;
  }
  return index;
}

int32_t gosub_depth() { return gosub.depth; }
int32_t gosub_capacity() { return gosub.capacity; }

int32_t nearest_int_single(float value) { return nearest<int32_t>(value); }
int32_t nearest_int_double(double value) { return nearest<int32_t>(value); }
int64_t nearest_int_extended(long double value) { return nearest<int64_t>(value); }
