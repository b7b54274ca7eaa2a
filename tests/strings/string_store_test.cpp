/*
 * Checks the string store's layout rules one at a time. Each test starts from string_store_init,
 * builds strings through the store's API, and then looks at offsets, fill marks, cmem records,
 * list counts and the free descriptor stack through the internals; most end with check_store.
 * Parameterized cases sit on either side of a boundary: the n + 32 spare room, a 32 or 33 byte
 * gap, the growth threshold, and list packing. Death tests provoke each critical error, often
 * after fail_growth(true), and match the box text on the child's stderr.
 */
#include "runtime/strings/string_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "runtime/frame/low_memory.h"
#include "runtime/strings/string_store_internals.h"
#include "tests/strings/store_invariants.h"

namespace {

using namespace string_store_internals;
using store_test::check_store;
using store_test::text_of;

// The heap area's size after string_store_init, as the tests assume; the growth test expects it
// unchanged when 400000 bytes are live.
constexpr int64_t kAreaSize = 1048576;

class StringStoreTest : public ::testing::Test {
 protected:
  // Each test starts from a freshly initialised store.
  void SetUp() override { string_store_init(); }

  static RtString* heap_string(const std::string& text, bool temporary = false) {
    RtString* s = string_new(static_cast<int32_t>(text.size()), temporary);
    if (!text.empty()) std::memcpy(s->data, text.data(), text.size());
    return s;
  }
  // Byte offset of the string's data from the heap area's start.
  static int64_t offset_of(const RtString* s) { return s->data - heap_start(); }
  // Offset of the string's data within the data block.
  static uint32_t cmem_offset_of(const RtString* s) { return static_cast<uint32_t>(s->data - data_block()); }
  // The four record bytes. The expectations below show the length in the first bytes and the data
  // offset in bytes 2 and 3, low byte first.
  static std::vector<uint8_t> record_of(const RtString* s) {
    return std::vector<uint8_t>(s->cmem_record, s->cmem_record + 4);
  }
};

TEST_F(StringStoreTest, StartUpMakesThePermanentCmemStringsAndReservesTheTop) {
  EXPECT_EQ(string_record_top(), 0xFFF0u);  // 0xFFF8 reserved, then two records
  EXPECT_EQ(string_empty()->len, 0);
  EXPECT_EQ(text_of(string_space()), " ");
  // The empty and the one-space strings both report offset 0x100.
  EXPECT_EQ(cmem_offset_of(string_empty()), 0x100u);
  EXPECT_EQ(cmem_offset_of(string_space()), 0x100u);
  EXPECT_EQ(record_of(string_space()), (std::vector<uint8_t>{1, 0, 0x00, 0x01}));
  // The tmp mark starts at 1.
  EXPECT_EQ(string_tmp_mark(), 1u);
  EXPECT_EQ(check_store(), "");
}

TEST_F(StringStoreTest, LastStringGrowsInPlaceAndTheFillMarkEndsAtItsEnd) {
  RtString* v = heap_string("AB");
  uint8_t* before = v->data;
  const std::string longer(200, 'x');
  string_assign(v, string_from_literal(longer.data(), 200));
  EXPECT_EQ(v->data, before);
  EXPECT_EQ(text_of(v), longer);
  // A string that grows in place as the last one leaves the fill mark exactly at its end, with no
  // spare bytes.
  EXPECT_EQ(heap_used(), offset_of(v) + 200);
  EXPECT_EQ(check_store(), "");
}

// A string of length n followed by the next allocation has n + 32 bytes of room.
struct SpareCase {
  int32_t value_length;
  // Whether the value is expected to fit where v already is.
  bool in_place;
};
class SpareBytesTest : public StringStoreTest, public ::testing::WithParamInterface<SpareCase> {};

// v holds 10 bytes, so NEXT begins 42 bytes after it: a 42-byte value stays in place and a 43-byte
// one moves.
TEST_P(SpareBytesTest, LongerValueStaysOrRelocates) {
  RtString* v = heap_string("0123456789");
  RtString* next = heap_string("NEXT");
  uint8_t* before = v->data;
  const int64_t fill_mark = heap_used();
  const std::string value(GetParam().value_length, 'v');
  string_assign(v, string_from_literal(value.data(), GetParam().value_length));
  EXPECT_EQ(text_of(v), value);
  EXPECT_EQ(text_of(next), "NEXT");
  if (GetParam().in_place) {
    EXPECT_EQ(v->data, before);
  } else {
    // A relocated value goes at the old fill mark, which then moves past it by exactly its length.
    EXPECT_EQ(offset_of(v), fill_mark);
    EXPECT_EQ(heap_used(), fill_mark + GetParam().value_length);
  }
  EXPECT_EQ(check_store(), "");
}
INSTANTIATE_TEST_SUITE_P(UpToNPlus32, SpareBytesTest, ::testing::Values(SpareCase{42, true}, SpareCase{43, false}));

// v takes over t's bytes and t's slot in the heap list, and v's old slot becomes a tombstone. The
// free stack gains one descriptor and the fill mark does not move, so nothing was copied.
TEST_F(StringStoreTest, AssigningAHeapTemporaryHandsItsBytesOver) {
  RtString* v = heap_string("OLD");
  RtString* t = heap_string("TEMPORARY", true);
  uint8_t* bytes = t->data;
  const int32_t t_index = t->list_index;
  const int64_t fill_mark = heap_used();
  const int32_t free_before = free_descriptor_count();
  const int32_t v_index = v->list_index;

  EXPECT_EQ(string_assign(v, t), v);
  EXPECT_EQ(v->data, bytes);
  EXPECT_EQ(text_of(v), "TEMPORARY");
  EXPECT_EQ(heap_used(), fill_mark);
  EXPECT_EQ(v->list_index, t_index);
  EXPECT_EQ(heap_list().entries[v_index], tombstone());
  EXPECT_EQ(free_descriptor_count(), free_before + 1);
  EXPECT_EQ(string_tmp_mark(), 1u);  // the last entry was the temporary's
  EXPECT_EQ(check_store(), "");
}

// The literal's bytes are copied into the store, and its descriptor goes back on the free stack.
TEST_F(StringStoreTest, AssigningALiteralCopiesAndRecyclesItsDescriptor) {
  static const char kText[] = "NORTH";
  RtString* v = heap_string("");
  const int32_t free_before = free_descriptor_count();
  string_assign(v, string_from_literal(kText, 5));
  EXPECT_NE(v->data, reinterpret_cast<const uint8_t*>(kText));
  EXPECT_EQ(text_of(v), "NORTH");
  EXPECT_EQ(free_descriptor_count(), free_before + 1);
  EXPECT_EQ(string_tmp_mark(), 1u);
  EXPECT_EQ(check_store(), "");
}

TEST_F(StringStoreTest, FixedLengthStringsPadAndTruncate) {
  struct Case {
    const char* value;
    const char* stored;
  };
  for (const Case& c : {Case{"AB", "AB   "}, Case{"ABCDEFG", "ABCDE"}, Case{"", "     "}}) {
    // The '#' guard bytes on each side show that writes stay within the 5 fixed bytes.
    uint8_t bytes[7] = {'#', '#', '#', '#', '#', '#', '#'};
    RtString* fixed = string_new_fixed(bytes + 1, 5, false);
    string_assign(fixed, string_from_text(c.value));
    EXPECT_EQ(fixed->len, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 7), std::string("#") + c.stored + "#") << c.value;
    string_free(fixed);
  }
  EXPECT_EQ(check_store(), "");
}

TEST_F(StringStoreTest, PermanentFixedStringInsideTheDataBlockTakesARecord) {
  RtString* fixed = string_new_fixed(data_block() + 0x8000, 3, false);
  string_assign(fixed, string_from_text("HEY"));
  ASSERT_NE(fixed->cmem_record, nullptr);
  // The new record sits at 0xFFEC, four bytes below the 0xFFF0 record top left after start-up.
  EXPECT_EQ(fixed->cmem_record_offset, 0xFFECu);
  EXPECT_EQ(record_of(fixed), (std::vector<uint8_t>{3, 0, 0x00, 0x80}));
  // A fixed string at offset 0 of the data block gets no record.
  EXPECT_EQ(string_new_fixed(data_block(), 3, false)->cmem_record, nullptr);  // at the first byte: none
}

TEST_F(StringStoreTest, ConcatenationWithAnEmptyStringReturnsTheOtherOperand) {
  RtString* t = heap_string("WEST", true);
  RtString* empty = heap_string("", true);
  // The non-empty operand itself comes back and keeps its tmp flag.
  EXPECT_EQ(string_concat(t, empty), t);
  EXPECT_EQ(string_concat(empty, t), t);
  EXPECT_TRUE(t->tmp);
  RtString* joined = string_concat(t, string_from_text("ERN"));
  EXPECT_EQ(text_of(joined), "WESTERN");
  EXPECT_EQ(check_store(), "");
}

TEST_F(StringStoreTest, ReleaseFreesTheTemporariesDownToTheMark) {
  RtString* kept = heap_string("KEPT", true);
  const uint32_t mark = string_tmp_mark();
  // string_release_tmps returns its second argument, here 7 and below -1, whether or not anything
  // was released.
  EXPECT_EQ(string_release_tmps(mark, 7), 7);  // nothing above the mark
  EXPECT_EQ(string_tmp_mark(), mark);
  heap_string("A", true);
  string_from_text("B");
  string_new_cmem(3, true);
  // The three temporaries made above the mark, one heap, one from text and one cmem, are released,
  // and the mark returns to where it was.
  EXPECT_EQ(string_release_tmps(mark, -1), -1);
  EXPECT_EQ(string_tmp_mark(), mark);
  EXPECT_EQ(text_of(kept), "KEPT");
  EXPECT_EQ(check_store(), "");
}

TEST_F(StringStoreTest, ReleaseNeverTakesTheCountBelowOne) {
  heap_string("A", true);
  heap_string("B", true);
  // A mark of 0 releases both temporaries but leaves the tmp mark at 1.
  EXPECT_EQ(string_release_tmps(0, 3), 3);
  EXPECT_EQ(string_tmp_mark(), 1u);
  EXPECT_EQ(check_store(), "");
}

TEST_F(StringStoreTest, FreeingPutsTheFillMarkAfterTheLastLiveString) {
  RtString* a = heap_string("AAAA");
  RtString* b = heap_string("BB");
  RtString* c = heap_string("C");
  string_free(c);
  // After c is freed, the fill mark sits 32 bytes past the end of b, the last live string.
  EXPECT_EQ(heap_used(), offset_of(b) + 2 + 32);
  string_free(a);  // not the last: the mark follows the last live string all the same
  EXPECT_EQ(heap_used(), offset_of(b) + 2 + 32);
  string_free(b);
  // With no live string left, the mark returns to 0.
  EXPECT_EQ(heap_used(), 0);
  EXPECT_EQ(check_store(), "");
}

TEST_F(StringStoreTest, FillMarkAfterAFreeStaysWithinTheArea) {
  RtString* first = heap_string("0123456789");
  // first takes 10 + 32 = 42 bytes, so last starts at 42. As the last string it grows in place to
  // kAreaSize - 42 bytes and ends exactly at the area's end.
  RtString* last = string_new(static_cast<int32_t>(kAreaSize - 42 - 32), false);
  const std::string to_end(kAreaSize - 42, 'z');
  string_assign(last, string_from_literal(to_end.data(), static_cast<int32_t>(to_end.size())));
  ASSERT_EQ(heap_used(), kAreaSize);
  string_free(first);
  // Freeing an earlier string leaves the mark at the area's end rather than adding 32 bytes past
  // it.
  EXPECT_EQ(heap_used(), kAreaSize);
  EXPECT_EQ(check_store(), "");
}

// Packing closes a gap only when more than 32 bytes lie free in front of a string.
class HeapPackingTest : public StringStoreTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(HeapPackingTest, KeepsSmallGapsAndClosesLargeOnes) {
  // A 0-length gap string spans 32 bytes and stays a gap; a 1-length one spans 33 and is closed,
  // so kept moves to offset 0.
  const int32_t gap_string_length = GetParam();
  RtString* gap = string_new(gap_string_length, false);
  RtString* kept = heap_string("KEEP");
  string_free(gap);
  const int64_t gap_bytes = offset_of(kept);
  // A request that does not fit makes the store pack (and here also enlarge) the area.
  RtString* big = string_new(static_cast<int32_t>(kAreaSize - heap_used()), false);
  EXPECT_EQ(text_of(kept), "KEEP");
  EXPECT_EQ(offset_of(kept), gap_bytes <= 32 ? gap_bytes : 0);
  EXPECT_GT(offset_of(big), offset_of(kept));
  EXPECT_EQ(check_store(), "");
}
INSTANTIATE_TEST_SUITE_P(GapOf32Or33, HeapPackingTest, ::testing::Values(0, 1));

struct GrowthCase {
  // Bytes of the one string kept at the area's start.
  int32_t live_bytes;
  // The heap size expected after a request that forces packing.
  int64_t size_after;
};
class HeapGrowthTest : public StringStoreTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(HeapGrowthTest, AreaIsEnlargedWhenItWouldStayAboutHalfFull) {
  const int32_t live = GetParam().live_bytes;
  RtString* kept = string_new(live, false);
  std::memset(kept->data, 'k', live);
  // kept spans live + 32 bytes, filler spans kAreaSize - live - 114 and empty spans 32, so 50
  // bytes are left at the end of the area before filler is freed.
  RtString* filler = string_new(static_cast<int32_t>(kAreaSize - live - 96 - 50), false);
  RtString* empty = string_new(0, false);
  string_free(filler);
  ASSERT_GT(heap_used() + 100, kAreaSize);
  string_new(100 - 32, false);  // a need of 100 bytes
  // With 600000 bytes live, the area becomes twice kAreaSize plus the 100-byte need: 2097152 + 100
  // = 2097252. With 400000 it stays at kAreaSize.
  EXPECT_EQ(heap_size(), GetParam().size_after);
  EXPECT_EQ(kept->data, heap_start());
  // Packing places empty directly after kept, without the 32 spare bytes.
  EXPECT_EQ(offset_of(empty), live);
  EXPECT_EQ(text_of(kept), std::string(live, 'k'));
  EXPECT_EQ(check_store(), "");
}
INSTANTIATE_TEST_SUITE_P(LiveBytes, HeapGrowthTest,
                         ::testing::Values(GrowthCase{600000, 2097252}, GrowthCase{400000, 1048576}));

TEST_F(StringStoreTest, CmemPackingMovesStringsDownAndRewritesTheirRecords) {
  RtString* gone = string_new_cmem(10, false);
  RtString* b = string_new_cmem(2, false);
  std::memcpy(b->data, "BB", 2);
  RtString* c = string_new_cmem(1, false);
  c->data[0] = 'C';
  string_free(gone);
  const uint32_t used = cmem_used();
  const uint32_t room = string_record_top() - used;
  // One byte more than the free room forces the cmem area to pack.
  RtString* big = string_new_cmem(static_cast<int32_t>(room + 1), false);
  EXPECT_EQ(cmem_offset_of(string_empty()), 0x100u);
  EXPECT_EQ(cmem_offset_of(string_space()), 0x100u);
  EXPECT_EQ(text_of(string_space()), " ");
  // b, c and big slide down behind the permanent space at 0x100, to 0x101, 0x103 and 0x104, and
  // the records of b and c name their new offsets.
  EXPECT_EQ(cmem_offset_of(b), 0x101u);
  EXPECT_EQ(cmem_offset_of(c), 0x103u);
  EXPECT_EQ(cmem_offset_of(big), 0x104u);
  EXPECT_EQ(text_of(b), "BB");
  EXPECT_EQ(text_of(c), "C");
  EXPECT_EQ(record_of(b), (std::vector<uint8_t>{2, 0, 0x01, 0x01}));
  EXPECT_EQ(record_of(c), (std::vector<uint8_t>{1, 0, 0x03, 0x01}));
  EXPECT_EQ(check_store(), "");
}

TEST_F(StringStoreTest, CmemAssignmentsKeepRecordsCurrent) {
  RtString* v = string_new_cmem(0, false);
  RtString* after = string_new_cmem(1, false);
  string_assign(v, string_from_text("LONGER"));  // relocates past `after`
  EXPECT_EQ(text_of(v), "LONGER");
  EXPECT_EQ(record_of(v)[0], 6);
  EXPECT_EQ(check_store(), "");
  RtString* t = string_new_cmem(3, true);
  std::memcpy(t->data, "TMP", 3);
  string_assign(after, t);  // hand-over within the cmem area
  EXPECT_EQ(text_of(after), "TMP");
  EXPECT_EQ(record_of(after)[0], 3);
  // After the hand-over, the record's offset bytes match where after's data now lies.
  EXPECT_EQ(cmem_offset_of(after), (record_of(after)[2] | (record_of(after)[3] << 8)));
  EXPECT_EQ(check_store(), "");
}

// Tombstones between D and the next live string are free room for a longer value.
TEST_F(StringStoreTest, LongerValueGrowsOverAFreedTemporary) {
  RtString* v = heap_string("ab");
  // With v's 2 bytes, the temporary's 100 and the n + 32 rule, w starts 166 bytes after v;
  // releasing the temporary leaves that whole span to v.
  heap_string(std::string(100, 't'), true);
  RtString* w = heap_string("W");
  string_release_tmps(1, 0);
  uint8_t* before = v->data;
  for (const int32_t length : {60, static_cast<int32_t>(w->data - v->data)}) {
    const std::string value(length, 's');
    string_assign(v, string_from_literal(value.data(), length));
    EXPECT_EQ(v->data, before);
    EXPECT_EQ(text_of(v), value);
  }
  // One byte more than the distance to w forces v to move, and w is not touched.
  string_assign(v, string_from_text(std::string(w->data - v->data + 1, 'r').c_str()));
  EXPECT_NE(v->data, before);
  EXPECT_EQ(text_of(w), "W");
  EXPECT_EQ(check_store(), "");
}

// The source is read only after the relocation's packing has moved the area.
TEST_F(StringStoreTest, RelocationThatEnlargesTheAreaCopiesFromTheMovedSource) {
  const std::string value(600000, 'q');
  RtString* source = heap_string(value);
  RtString* v = heap_string("short");
  // v needs 600000 bytes that the area lacks, so packing enlarges it before the copy.
  string_assign(v, source);
  EXPECT_GT(heap_size(), kAreaSize);
  EXPECT_EQ(text_of(v), value);
  EXPECT_EQ(text_of(source), value);
  EXPECT_EQ(check_store(), "");
}

// The operands are read only after making the result has moved the area.
TEST_F(StringStoreTest, ConcatenationThatEnlargesTheAreaCopiesFromTheMovedOperands) {
  const std::string left(300000, 'l');
  const std::string right(300000, 'r');
  RtString* a = heap_string(left);
  RtString* b = heap_string(right);
  uint8_t* const old_area = heap_start();
  // The 600000-byte result does not fit, so the area moves, as the ASSERT confirms.
  RtString* joined = string_concat(a, b);
  ASSERT_NE(heap_start(), old_area);
  EXPECT_EQ(text_of(joined), left + right);
  EXPECT_EQ(text_of(a), left);
  EXPECT_EQ(text_of(b), right);
  EXPECT_EQ(check_store(), "");
}

// A negative length is a caller's fault; the string is made empty rather than with a
// length that every later operation would have to distrust.
TEST_F(StringStoreTest, NegativeLengthsMakeEmptyStrings) {
  uint8_t bytes[4] = {};
  const std::pair<const char*, RtString*> made[] = {
      {"string_new", string_new(-5, false)},
      {"string_new temporary", string_new(std::numeric_limits<int32_t>::min(), true)},
      {"string_new_cmem", string_new_cmem(-1, false)},
      {"string_new_fixed", string_new_fixed(bytes, -3, false)},
      {"string_new_fixed temporary", string_new_fixed(bytes, std::numeric_limits<int32_t>::min(), true)},
      {"string_from_literal", string_from_literal("abc", -2)},
  };
  for (const auto& [name, s] : made) EXPECT_EQ(s->len, 0) << name;
  RtString* fixed = made[3].second;
  // The zero-length fixed string takes no bytes, so bytes[0] keeps its 0.
  string_assign(fixed, string_from_text("XY"));
  EXPECT_EQ(fixed->len, 0);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(check_store(), "");
}

TEST_F(StringStoreTest, DescriptorsAreRecycled) {
  RtString* t = string_from_text("X");
  string_release_tmps(1, 0);
  RtString* again = string_new(0, false);
  // The released temporary's descriptor is the next one handed out, with tmp and readonly cleared.
  EXPECT_EQ(again, t);
  EXPECT_EQ(again->tmp, 0);
  EXPECT_EQ(again->readonly, 0);
}

// An append that overflows a list drops its tombstones; the room doubles only when the
// list is still at least half full.
struct ListPackCase {
  int keep_every;
  // Expected list room after the second append.
  int32_t capacity_after;
  // Expected list entries after the second append.
  int32_t count_after;
};
class ListPackTest : public StringStoreTest, public ::testing::WithParamInterface<ListPackCase> {};

TEST_P(ListPackTest, TombstonesGoAndRoomDoublesWhenHalfFull) {
  const int keep = GetParam().keep_every;
  std::vector<RtString*> strings;
  // Every string here is empty, so only the heap list and descriptors are exercised.
  for (int i = 0; i < 65535; ++i) strings.push_back(string_new(0, false));
  for (int i = 0; i < 65534; ++i) {
    // Among the first 65534 strings, every keep-th survives; the last of the 65535 always does.
    if (i % keep != keep - 1) string_free(strings[i]);
  }
  string_new(0, false);
  EXPECT_EQ(heap_list().count, 65536);
  string_new(0, false);
  EXPECT_EQ(heap_list().capacity, GetParam().capacity_after);
  // keep 4 leaves 16385 live entries, 16386 with the new one, fewer than half of the room, so it
  // stays. keep 2 leaves 32769, 32770 with the new one, enough to double the room to 131070.
  EXPECT_EQ(heap_list().count, GetParam().count_after);
  EXPECT_EQ(check_store(), "");
}
INSTANTIATE_TEST_SUITE_P(Kept, ListPackTest,
                         ::testing::Values(ListPackCase{4, 65535, 16386}, ListPackCase{2, 131070, 32770}));

TEST_F(StringStoreTest, TmpListAndFreeStackGrowByDoubling) {
  for (int i = 0; i < 70000; ++i) string_from_text("T");
  // The tmp list grows by doubling to 131070 entries to hold 70000 temporaries.
  EXPECT_EQ(tmp_list().capacity, 131070);
  string_release_tmps(1, 0);
  // Releasing them pushes 70000 descriptors, and the free stack's room doubles to 131072.
  EXPECT_EQ(free_descriptor_room(), 131072);
  EXPECT_EQ(free_descriptor_count(), 70000);
  EXPECT_EQ(check_store(), "");
}

// Critical errors: the box and the process end, seen from the death test's stderr.
struct CriticalCase {
  // Names the generated test.
  const char* name;
  // Runs in the death test's child process.
  void (*provoke)();
  // Regular expression the child's stderr must match.
  const char* box;
};

class StringStoreCriticalTest : public StringStoreTest, public ::testing::WithParamInterface<CriticalCase> {};

TEST_P(StringStoreCriticalTest, EndsTheProcessWithItsBox) {
  // A critical error ends the process with exit code 0.
  EXPECT_EXIT(GetParam().provoke(), ::testing::ExitedWithCode(0), GetParam().box);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, StringStoreCriticalTest,
    ::testing::Values(
        CriticalCase{"FreeStack",
                     [] {
                       // 65537 temporaries are released while fail_growth(true) is set, so their
                       // descriptors go onto a free stack that cannot grow.
                       for (int i = 0; i < 65537; ++i) string_from_text("T");
                       fail_growth(true);
                       string_release_tmps(1, 0);
                     },
                     "title=\\[Critical Error #8\\] text=\\[Out of memory\\]"},
        CriticalCase{"CmemList",
                     [] {
                       for (int i = 0; i < 65534; ++i) string_new_cmem(0, true);
                       // Frees one string, leaving one descriptor on the free stack before the
                       // failing call.
                       string_free(string_from_text("spare descriptor"));
                       fail_growth(true);
                       string_new_cmem(0, true);
                     },
                     "title=\\[Critical Error #9\\]"},
        CriticalCase{"HeapList",
                     [] {
                       for (int i = 0; i < 65536; ++i) string_new(0, false);
                       string_free(string_from_text("spare descriptor"));
                       fail_growth(true);
                       string_new(0, false);
                     },
                     "title=\\[Critical Error #10\\]"},
        CriticalCase{"TmpList",
                     [] {
                       for (int i = 0; i < 65535; ++i) string_from_text("T");
                       fail_growth(true);
                       string_from_text("T");
                     },
                     "title=\\[Critical Error #11\\]"},
        CriticalCase{"HeapArea",
                     [] {
                       fail_growth(true);
                       // 2000000 bytes exceed the 1048576-byte area, and fail_growth(true) has
                       // been set.
                       string_new(2000000, false);
                     },
                     "title=\\[Critical Error #12\\]"},
        CriticalCase{"CmemArea", [] { string_new_cmem(0xFFF8, true); }, "title=\\[Critical Error #13\\]"},
        CriticalCase{"CmemRecord",
                     [] { string_new_cmem(static_cast<int32_t>(string_record_top() - cmem_used()), false); },
                     "title=\\[Critical Error #14\\]"},
        CriticalCase{"FixedRecord",
                     [] {
                       // Leaves 2 bytes below the record top, fewer than the four a record takes,
                       // before a fixed string inside the data block asks for one.
                       string_new_cmem(static_cast<int32_t>(string_record_top() - cmem_used() - 2), true);
                       string_new_fixed(data_block() + 0x200, 4, false);
                     },
                     "title=\\[Critical Error #15\\]"},
        // A result longer than any string can be: the heap area cannot hold it. The
        // operands' bytes are never read.
        CriticalCase{"ConcatTooLong",
                     [] {
                       static uint8_t bytes[1];
                       // Two lengths of 1 << 30 add up to 2^31, one more than the largest int32_t.
                       RtString* half = string_new_fixed(bytes, 1 << 30, true);
                       string_concat(half, string_new_fixed(bytes, 1 << 30, true));
                     },
                     "title=\\[Critical Error #12\\]"}),
    [](const ::testing::TestParamInfo<CriticalCase>& info) { return std::string(info.param.name); });

}  // namespace
