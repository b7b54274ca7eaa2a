#include "runtime/frame/value_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdint>
#include <limits>

#include "runtime/frame/errors.h"
#include "runtime/strings/program_strings.h"
#include "runtime/strings/string_store.h"

namespace {

class ValueStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    value_block_init();
    string_store_init();
  }
};

TEST_F(ValueStorageTest, CellsComeFromOneBlockAndReleaseToAMark) {
  auto* a = static_cast<uint8_t*>(value_alloc(4));
  void* mark = value_mark();
  auto* b = static_cast<uint8_t*>(value_alloc(8));
  EXPECT_EQ(b, a + 4);
  value_release(mark);
  EXPECT_EQ(value_alloc(8), b);
}

TEST_F(ValueStorageTest, ARequestThatDoesNotFitStartsABlockOfItPlusTwiceTheSize) {
  auto* first = static_cast<int32_t*>(value_alloc(4));
  *first = 1234;
  void* old_mark = value_mark();
  value_alloc(1048576 - 4 - 10);
  // 10 bytes remain: a cell ending exactly at the limit starts a new block.
  auto* fresh = static_cast<uint8_t*>(value_alloc(10));
  EXPECT_EQ(static_cast<uint8_t*>(value_mark()), fresh + 10);
  EXPECT_EQ(*first, 1234);
  // The new block holds 10 + 2 * 1,048,576 bytes: one byte less than the rest fits.
  auto* next = static_cast<uint8_t*>(value_alloc(2 * 1048576 - 1));
  EXPECT_EQ(next, fresh + 10);
  // A mark from the older block resets to the start of the current one.
  value_release(old_mark);
  EXPECT_EQ(static_cast<uint8_t*>(value_mark()), fresh);
}

// A negative byte count is a caller's fault: it must not move the fill point back over
// cells already handed out.
TEST_F(ValueStorageTest, NegativeRequestTakesNothing) {
  void* mark = value_mark();
  EXPECT_EQ(value_alloc(-24), mark);
  EXPECT_EQ(value_mark(), mark);
  EXPECT_EQ(value_alloc(std::numeric_limits<int32_t>::min()), mark);
  EXPECT_EQ(value_mark(), mark);
}

// Numeric cells: 4, 8 and 32 bytes (the extended value in the first 10, 12 zeroed), each
// aligned for its type whatever came before it.
TEST_F(ValueStorageTest, NumericCellsAreZeroAlignedAndOfTheirSize) {
  auto* single = numeric_variable<float>();
  EXPECT_EQ(*single, 0.0f);
  auto* wide = numeric_variable<double>();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % alignof(double), 0u);
  EXPECT_EQ(*wide, 0.0);
  numeric_variable<float>();
  std::memset(value_mark(), 0xAB, 64);  // bytes that a fresh extended cell must not show
  auto* extended = numeric_variable<long double>();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(extended) % alignof(long double), 0u);
  EXPECT_EQ(static_cast<uint8_t*>(value_mark()), reinterpret_cast<uint8_t*>(extended) + 32);
  EXPECT_EQ(*extended, 0.0L);
  const auto* bytes = reinterpret_cast<const uint8_t*>(extended);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(ValueStorageTest, BoundCheck) {
  struct Case {
    uint32_t offset;
    uint32_t count;
    uint32_t result;
    uint32_t error;
  };
  const Case cases[] = {{0, 9, 0, 0}, {8, 9, 8, 0}, {9, 9, 0, 9}, {0xFFFFFFFF, 9, 0, 9}, {0, 0, 0, 9}};
  for (const Case& c : cases) {
    pending_error = 0;
    EXPECT_EQ(bound_check(c.offset, c.count), c.result) << c.offset << " of " << c.count;
    EXPECT_EQ(pending_error.load(), c.error) << c.offset << " of " << c.count;
  }
  pending_error = 0;
}

TEST_F(ValueStorageTest, StringArrayElementsAreCheckedPermanentStrings) {
  ArrayDescriptor* exits = string_array_new(1, 9);
  EXPECT_EQ(exits->flags, 3);
  EXPECT_EQ(exits->lower_bound, 1);
  EXPECT_EQ(exits->count, 9);
  EXPECT_EQ(exits->multiplier, 1);
  EXPECT_EQ(exits->validity->kind, kValidityArray);
  auto** slots = static_cast<RtString**>(exits->data);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(slots[i]->len, 0);
    EXPECT_EQ(slots[i]->tmp, 0);
  }
  // Made from the last to the first: the first element's string was made last.
  EXPECT_GT(slots[0]->list_index, slots[8]->list_index);

  EXPECT_EQ(string_array_element(exits, 9), &slots[8]);
  EXPECT_EQ(pending_error.load(), 0u);
  struct Bad {
    int64_t index;
  };
  for (const Bad bad : {Bad{10}, Bad{0}, Bad{-3}, Bad{int64_t{1} << 32}, Bad{(int64_t{1} << 32) + 2}}) {
    pending_error = 0;
    EXPECT_EQ(string_array_element(exits, bad.index), &slots[0]) << bad.index;
    EXPECT_EQ(pending_error.load(), 9u) << bad.index;
  }
  pending_error = 0;
}

// Bounds that give no array (upper below lower, or more elements than a 32-bit request
// can hold) raise error 9; the array then has no valid index, and the element every
// access falls back to is a real empty string.
TEST_F(ValueStorageTest, BoundsThatGiveNoArrayRaiseError9) {
  struct Case {
    int32_t lower;
    int32_t upper;
  };
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  for (const Case c : {Case{5, 1}, Case{1, -1}, Case{kMax, kMin}, Case{kMin, kMax}, Case{0, 300000000}}) {
    pending_error = 0;
    void* before = value_mark();
    ArrayDescriptor* array = string_array_new(c.lower, c.upper);
    EXPECT_EQ(pending_error.load(), 9u) << c.lower << " TO " << c.upper;
    EXPECT_EQ(array->count, 0) << c.lower << " TO " << c.upper;
    EXPECT_GT(static_cast<uint8_t*>(value_mark()), static_cast<uint8_t*>(before)) << c.lower << " TO " << c.upper;
    pending_error = 0;
    RtString** element = string_array_element(array, c.lower);
    EXPECT_EQ(pending_error.load(), 9u);
    ASSERT_NE(*element, nullptr);
    EXPECT_EQ((*element)->len, 0);
    string_assign(*element, string_from_text("SAFE"));
    EXPECT_EQ((*element)->len, 4);
    // The next cell lies after the fallback element, not over it.
    auto* next = static_cast<RtString**>(value_alloc(8));
    EXPECT_GT(next, element);
  }
  pending_error = 0;
}

TEST_F(ValueStorageTest, ValidityRecordsTakeSerialsAndAreReused) {
  ValidityRecord* first = validity_new();
  EXPECT_EQ(first->serial, 1073741824u);
  ValidityRecord* second = validity_new();
  EXPECT_EQ(second->serial, 1073741825u);
  second->kind = kValidityOwnedBlock;
  second->target = std::malloc(16);  // freed by the release (the sanitizer build sees a leak otherwise)
  validity_release(second);
  EXPECT_EQ(second->serial, 0u);
  EXPECT_EQ(second->target, nullptr);
  ValidityRecord* again = validity_new();
  EXPECT_EQ(again, second);
  EXPECT_EQ(again->serial, 1073741826u);
  // Beyond one slab of 10,000 and a free stack of 1,000.
  ValidityRecord* records[12000];
  for (auto& r : records) r = validity_new();
  for (auto* r : records) validity_release(r);
  EXPECT_EQ(validity_new()->serial, 1073741827u + 12000);
}

// A record released twice is stacked once: two later scopes never share it.
TEST_F(ValueStorageTest, ReleasingARecordTwiceStacksItOnce) {
  ValidityRecord* record = validity_new();
  validity_release(record);
  validity_release(record);
  ValidityRecord* first = validity_new();
  ValidityRecord* second = validity_new();
  EXPECT_NE(first, second);
  EXPECT_NE(first->serial, 0u);
  EXPECT_NE(second->serial, 0u);
}

TEST_F(ValueStorageTest, GosubStackDoublesAtItsCapacity) {
  for (int i = 0; i < 16383; ++i) gosub_push(1 + i % 11);
  EXPECT_EQ(gosub_capacity(), 16384);
  gosub_push(2);  // the 16,384th nested GOSUB
  EXPECT_EQ(gosub_capacity(), 32768);
  EXPECT_EQ(gosub_depth(), 16384);
  EXPECT_EQ(gosub_return(11), 2);
  EXPECT_EQ(gosub_return(11), 1 + 16382 % 11);
  EXPECT_EQ(pending_error.load(), 0u);
}

TEST_F(ValueStorageTest, ReturnWithoutGosubOrToAnUnknownPointIsError3) {
  EXPECT_EQ(gosub_return(11), 0);
  EXPECT_EQ(pending_error.load(), 3u);
  pending_error = 0;
  gosub_push(12);
  EXPECT_EQ(gosub_return(11), 0);
  EXPECT_EQ(pending_error.load(), 3u);
  EXPECT_EQ(gosub_depth(), 0);
}

TEST_F(ValueStorageTest, GosubStackThatCannotGrowIsCritical256) {
  EXPECT_EXIT(
      {
        for (int i = 0; i < 16; ++i) gosub_grow();  // 16,384 << 16 = 2^30: no further doubling
        gosub_grow();
      },
      ::testing::ExitedWithCode(0), "title=\\[Critical Error\\] text=\\[Out of stack space\\]");
}

TEST(NearestInt, TiesGoToEven) {
  struct Case {
    double value;
    int64_t expected;
  };
  const Case cases[] = {{2.5, 2},   {3.5, 4},   {-2.5, -2}, {59.5, 60},  {58.5, 58},
                        {0.5, 0},   {1.5, 2},   {-0.5, 0},  {2.4999, 2}, {-3.7, -4}};
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_int_single(static_cast<float>(c.value)), c.expected) << c.value;
    EXPECT_EQ(nearest_int_double(c.value), c.expected) << c.value;
    EXPECT_EQ(nearest_int_extended(static_cast<long double>(c.value)), c.expected) << c.value;
  }
  EXPECT_EQ(nearest_int_extended(4294967297.5L), 4294967298);
  // Out of range: the most negative value, as the processor gives, never undefined.
  EXPECT_EQ(nearest_int_double(3e9), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(nearest_int_single(std::numeric_limits<float>::quiet_NaN()), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(nearest_int_double(2147483647.4), 2147483647);
}

}  // namespace
