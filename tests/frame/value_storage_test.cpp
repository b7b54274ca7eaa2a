#include "runtime/frame/value_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "runtime/frame/errors.h"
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
