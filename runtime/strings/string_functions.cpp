#include "runtime/strings/string_functions.h"

#include <algorithm>
#include <cstring>

#include "runtime/frame/errors.h"
#include "runtime/strings/short_copy.h"
#include "runtime/strings/string_store.h"

namespace {

constexpr int32_t kIllegalFunctionCall = 5;

// Bytes that belong to this temporary alone and lie in the heap area.
bool reusable(const RtString* s) { return s->tmp && !s->fixed && !s->readonly && !s->in_cmem; }

// A new temporary holding length bytes of s from offset; s is freed if temporary.
RtString* copy_slice(RtString* s, int32_t offset, int32_t length) {
  RtString* result = string_new(length, true);
  // s's bytes are read only now: making the result may have moved them.
  copy_short(result->data, s->data + offset, static_cast<std::size_t>(length));
  if (s->tmp) string_free(s);
  return result;
}

RtString* filled(int32_t count, uint8_t byte) {
  RtString* result = string_new(std::max(count, 0), true);
  if (result->len > 0) std::memset(result->data, byte, static_cast<std::size_t>(result->len));
  return result;
}

// Flips the case bit (0x20) of every byte of the eight at bytes that lies from first to
// last, both below 0x80.
void flip_word_at(uint8_t* bytes, uint8_t first, uint8_t last) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  uint64_t word;
  std::memcpy(&word, bytes, 8);
  // Per byte, on its low 7 bits (no carry can cross into the next byte): the high bit of
  // at_least is set when the byte is >= first, of above when it is > last.
  const uint64_t low7 = word & ~kHigh;
  const uint64_t at_least = low7 + (0x80 - first) * kOnes;
  const uint64_t above = low7 + (0x7F - last) * kOnes;
  const uint64_t in_range = at_least & ~above & ~word & kHigh;
  word ^= in_range >> 2;
  std::memcpy(bytes, &word, 8);
}

// A case fold: the letters first to last change case; byte gives every byte's result.
struct Fold {
  uint8_t first;
  uint8_t last;
  uint8_t byte[256];
};
constexpr Fold make_fold(uint8_t first, uint8_t last) {
  Fold f{first, last, {}};
  for (int c = 0; c < 256; ++c) f.byte[c] = static_cast<uint8_t>(c >= first && c <= last ? c ^ 0x20 : c);
  return f;
}
constexpr Fold kToUpper = make_fold('a', 'z');
constexpr Fold kToLower = make_fold('A', 'Z');

[[gnu::noinline]] void fold_long_run(uint8_t* bytes, int32_t len, const Fold& fold) {
  int32_t i = 0;
  for (; i + 8 <= len; i += 8) flip_word_at(bytes + i, fold.first, fold.last);
  for (; i < len; ++i) bytes[i] = fold.byte[bytes[i]];
}

// Folds the case of a run of bytes in place: UCASE$ runs on the whole typed line at every
// key press. Long runs go a word at a time. Short ones, the usual case, go byte by byte
// through the table: their bytes were mostly written a moment ago (by the concatenation
// UCASE$ is applied to), and a word read over several fresh narrower writes waits until
// they reach the cache.
[[gnu::always_inline]] inline void fold_bytes(uint8_t* bytes, int32_t len, const Fold& fold) {
  if (len > 16) return fold_long_run(bytes, len, fold);
#pragma GCC unroll 4
  for (int32_t i = 0; i < len; ++i) bytes[i] = fold.byte[bytes[i]];
}

// UCASE$ and LCASE$ of a string that is not a reusable temporary: the string itself when
// nothing changes, else a changed copy.
[[gnu::noinline]] RtString* fold_case_copy(RtString* s, const Fold& fold) {
  if (std::none_of(s->data, s->data + s->len, [&fold](uint8_t c) { return fold.byte[c] != c; })) return s;
  RtString* copy = copy_slice(s, 0, s->len);
  fold_bytes(copy->data, copy->len, fold);
  return copy;
}

// UCASE$ and LCASE$.
[[gnu::always_inline]] inline RtString* fold_case(RtString* s, const Fold& fold) {
  if (s->len == 0) return s;
  if (reusable(s)) {
    fold_bytes(s->data, s->len, fold);
    return s;
  }
  return fold_case_copy(s, fold);
}

// The slice [start, start + length) of s (0-based start), in place when s allows it.
RtString* slice(RtString* s, int32_t start, int32_t length) {
  if (start == 0 && length == s->len) return s;
  if (reusable(s)) {
    s->data += start;
    s->len = length;
    return s;
  }
  return copy_slice(s, start, length);
}

int compare_bytes(const RtString* a, const RtString* b) {
  const int32_t common = std::min(a->len, b->len);
  if (common > 0) {
    const int order = std::memcmp(a->data, b->data, static_cast<std::size_t>(common));
    if (order != 0) return order;
  }
  return a->len < b->len ? -1 : (a->len > b->len ? 1 : 0);
}

int32_t truth(bool value) { return value ? -1 : 0; }

}  // namespace

RtString* func_chr(int32_t code) {
  if (code < 0 || code > 255) {
    RtString* empty = string_new(0, true);
    raise_error(kIllegalFunctionCall);
    return empty;
  }
  RtString* result = string_new(1, true);
  result->data[0] = static_cast<uint8_t>(code);
  return result;
}

RtString* func_space(int32_t count) { return filled(count, ' '); }

RtString* func_string(int32_t count, int32_t code) { return filled(count, static_cast<uint8_t>(code)); }

RtString* func_left(RtString* s, int32_t n) {
  n = std::clamp(n, 0, s->len);
  return slice(s, 0, n);
}

RtString* func_right(RtString* s, int32_t n) {
  n = std::clamp(n, 0, s->len);
  return slice(s, s->len - n, n);
}

RtString* func_mid(RtString* s, int32_t start, int32_t length) {
  // 64-bit arithmetic: the clamping must not overflow for extreme arguments.
  int64_t first = start;
  int64_t count = length;
  if (first < 1) {
    count += first - 1;
    first = 1;
  }
  if (count < 1 || first > s->len) {
    first = 1;
    count = 0;
  } else if (first + count > s->len) {
    count = s->len - first + 1;
  }
  return slice(s, static_cast<int32_t>(first - 1), static_cast<int32_t>(count));
}

RtString* func_mid(RtString* s, int32_t start) {
  int64_t first = std::max(start, 1);
  int64_t count = s->len - first + 1;
  if (count <= 0) {
    first = 1;
    count = 0;
  }
  return slice(s, static_cast<int32_t>(first - 1), static_cast<int32_t>(count));
}

RtString* func_ucase(RtString* s) { return fold_case(s, kToUpper); }

RtString* func_lcase(RtString* s) { return fold_case(s, kToLower); }

RtString* func_ltrim(RtString* s) {
  if (s->len == 0 || s->data[0] != ' ') return s;
  int32_t spaces = 0;
  while (spaces < s->len && s->data[spaces] == ' ') ++spaces;
  if (reusable(s)) {
    s->data += spaces;
    s->len -= spaces;
    return s;
  }
  return copy_slice(s, spaces, s->len - spaces);
}

RtString* func_rtrim(RtString* s) {
  if (s->len == 0 || s->data[s->len - 1] != ' ') return s;
  int32_t kept = s->len;
  while (kept > 0 && s->data[kept - 1] == ' ') --kept;
  if (reusable(s)) {
    s->len = kept;
    return s;
  }
  return copy_slice(s, 0, kept);
}

int32_t func_instr(RtString* s, RtString* sub) { return func_instr(1, s, sub); }

int32_t func_instr(int32_t start, RtString* s, RtString* sub) {
  if (s->len == 0) return 0;
  if (start <= 0) {
    start = 1;
    if (sub->len == 0) return 0;
  }
  if (start > s->len) return 0;
  if (sub->len == 0) return start;
  if (static_cast<int64_t>(start) + sub->len - 1 > s->len) return 0;
  const uint8_t* from = s->data + (start - 1);
  // The last position at which sub still fits.
  const uint8_t* last = s->data + (s->len - sub->len);
  while (from <= last) {
    const void* hit = std::memchr(from, sub->data[0], static_cast<std::size_t>(last - from + 1));
    if (hit == nullptr) return 0;
    const auto* candidate = static_cast<const uint8_t*>(hit);
    if (std::memcmp(candidate, sub->data, static_cast<std::size_t>(sub->len)) == 0) {
      return static_cast<int32_t>(candidate - s->data) + 1;
    }
    from = candidate + 1;
  }
  return 0;
}

int32_t func_asc(RtString* s) { return func_asc(s, 1); }

int32_t func_asc(RtString* s, int32_t position) {
  if (position < 1 || position > s->len) {
    raise_error(kIllegalFunctionCall);
    return 0;
  }
  return s->data[position - 1];
}

int32_t string_equal(const RtString* a, const RtString* b) {
  if (a->len != b->len) return 0;
  return truth(a->len == 0 || std::memcmp(a->data, b->data, static_cast<std::size_t>(a->len)) == 0);
}

int32_t string_not_equal(const RtString* a, const RtString* b) { return ~string_equal(a, b); }
int32_t string_less(const RtString* a, const RtString* b) { return truth(compare_bytes(a, b) < 0); }
int32_t string_greater(const RtString* a, const RtString* b) { return truth(compare_bytes(a, b) > 0); }
int32_t string_less_equal(const RtString* a, const RtString* b) { return truth(compare_bytes(a, b) <= 0); }
int32_t string_greater_equal(const RtString* a, const RtString* b) { return truth(compare_bytes(a, b) >= 0); }
