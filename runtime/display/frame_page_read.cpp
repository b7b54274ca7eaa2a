#include "runtime/display/frame_page_read.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Kept out of line so that the sanitizer sees this name in the stack of every such read.
[[gnu::noinline]] bool read_page_memory(void* copy, const void* page, std::size_t bytes,
                                        bool compare) {
  auto* to = static_cast<uint8_t*>(copy);
  const auto* from = static_cast<const uint8_t*>(page);
  std::size_t same = 0;
  if (compare) {
    // Blocks large enough for memcmp to run at full speed, small enough that a change
    // near the start skips most of the comparing.
    constexpr std::size_t kBlock = 4096;
    while (same < bytes) {
      const std::size_t length = std::min(kBlock, bytes - same);
      if (std::memcmp(to + same, from + same, length) != 0) break;
      same += length;
    }
    if (same == bytes) return false;
  }
  std::memcpy(to + same, from + same, bytes - same);
  return true;
}
