// Storage for program code: the bump-allocated value block for variable cells, string
// arrays behind descriptors with a bound check, validity records with serials, the
// GOSUB stack and the nearest-even conversions. Program thread only.
#pragma once

#include <cstdint>

struct RtString;

// Start-up: the first value block (1,048,576 bytes) and the GOSUB stack.
void value_block_init();

// A cell of n bytes, contents not cleared. A request that does not fit below the
// block's limit starts a new block of n plus twice the old size; older cells stay valid.
void* value_alloc(int32_t bytes);
// The current fill point: what a procedure saves at entry.
void* value_mark();
// Puts a saved fill point back; one from an older block resets to the current start.
void value_release(void* saved_next);

struct ValidityRecord {
  uint64_t serial;  // 0 once released
  int32_t kind;
  void* target;  // freed on release when kind is kValidityOwnedBlock
};
inline constexpr int32_t kValidityOwnedBlock = 1;
inline constexpr int32_t kValidityScope = 3;
inline constexpr int32_t kValidityArray = 4;

// A record with the next serial (the first is 1,073,741,824); the caller sets kind.
ValidityRecord* validity_new();
void validity_release(ValidityRecord* record);

// One-dimensional: the game has no other arrays.
struct ArrayDescriptor {
  void* data;
  int32_t flags;  // 3 once the elements exist
  int32_t lower_bound;
  int32_t count;
  int32_t multiplier;
  ValidityRecord* validity;
};

// Returns offset when below count; otherwise raises error 9 and returns 0.
uint32_t bound_check(uint32_t offset, uint32_t count);

// A string array lower TO upper in the value block, every element a permanent "".
ArrayDescriptor* string_array_new(int32_t lower, int32_t upper);
// The slot of element index; an index out of bounds raises error 9 and gives the first.
RtString** string_array_element(ArrayDescriptor* array, int64_t index);

// GOSUB: pushes the call site's return index, growing the stack when it fills.
void gosub_push(int32_t return_index);
// Doubles the stack; one that cannot grow is critical error 256.
void gosub_grow();
// RETURN: the stored return index (1..return_points); 0 after error 3 when the stack
// is empty or the index names no return point of the procedure.
int32_t gosub_return(int32_t return_points);
int32_t gosub_depth();
int32_t gosub_capacity();

// Nearest integer, ties to even (2.5 -> 2, 3.5 -> 4). A value out of range gives the
// processor's integer indefinite (the most negative value).
int32_t nearest_int_single(float value);
int32_t nearest_int_double(double value);
int64_t nearest_int_extended(long double value);
