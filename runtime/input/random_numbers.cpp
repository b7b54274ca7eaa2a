// RANDOMIZE and RND: a 24-bit linear congruential generator.
#include <bit>

#include "runtime/console/text_output.h"
#include "runtime/frame/errors.h"
#include "runtime/input/line_input.h"
#include "runtime/input/timing.h"

namespace {

uint32_t rnd_state = 0x50000;

constexpr char kSeedPrompt[] = "Random-number seed (-32768 to 32767)? ";

// Dividing the 24-bit state by 2^24 keeps the result in [0, 1).
float value_of_state() { return static_cast<float>(rnd_state / 16777216.0); }

void keep_low_byte_with(uint32_t high16) {
  // Replaces bits 8..23 and keeps the low byte. Example: high16 0x1234 with state 0x50000 gives
  // 0x123400.
  rnd_state = (high16 & 0xFFFF) * 256 + (rnd_state & 0xFF);
}

}  // namespace

void randomize(double seed, int32_t passed) {
  if (error_is_pending()) return;
  if (passed != 0) {
    uint32_t high = static_cast<uint32_t>(std::bit_cast<uint64_t>(seed) >> 32);
    // Folds the top half of the double's upper word into its low 16 bits, the only ones kept.
    high ^= high >> 16;
    keep_low_byte_with(high);
    return;
  }
  print_bytes(reinterpret_cast<const uint8_t*>(kSeedPrompt), sizeof kSeedPrompt - 1, 0);
  const int16_t typed = read_line_int16();
  if (error_is_pending()) return;
  keep_low_byte_with(static_cast<uint16_t>(typed));
}

float rnd(float x, int32_t passed) {
  if (error_is_pending()) return 0;
  if (passed == 0) x = 1;
  // Returns the current state without stepping it.
  if (x == 0) return value_of_state();
  if (x < 0) {
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    // A negative x reseeds from its bit pattern: the low 24 bits plus the top byte.
    rnd_state = (bits & 0xFFFFFF) + (bits >> 24);
  }
  // Only the low 24 bits are kept, so 32-bit wrapping arithmetic gives them exactly.
  rnd_state = (rnd_state * 16598013u + 12820163u) & 0xFFFFFF;
  return value_of_state();
}
