// Copying the few bytes of a typical string without a call into the C library: the
// store and the string functions copy short values at every statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies n bytes between regions that do not overlap. Up to 16 bytes take two loads and
// two stores that may cover the same bytes twice; longer runs go to memcpy.
inline void copy_short(uint8_t* to, const uint8_t* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0) {
    // 1 to 3 bytes: the first, the middle and the last (some of them the same).
    const uint8_t first = from[0], middle = from[n / 2], last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}
