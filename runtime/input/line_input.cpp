/*
 * Reads a whole number from the keyboard ring one key at a time. It echoes each accepted character
 * through the text output and checks statement events on every pass.
 */
#include "runtime/input/line_input.h"

#include <string>

#include "runtime/console/text_output.h"
#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/input/key_ring.h"
#include "runtime/platform/platform.h"

namespace {

void echo(const char* bytes, int32_t length, int32_t line_break) {
  print_bytes(reinterpret_cast<const uint8_t*>(bytes), length, line_break);
}

long value_of(const std::string& text) {
  // An empty line or a lone minus gives 0. std::stol never sees an out-of-range text, because
  // digits that would leave -32768..32767 are refused.
  return text.empty() || text == "-" ? 0 : std::stol(text);
}

}  // namespace

int16_t read_line_int16() {
  std::string typed;
  for (;;) {
    // Lets a pause or error be handled on every pass, waiting included.
    statement_end(0);
    if (error_is_pending()) return 0;
    uint8_t character = 0, scan = 0;
    if (!key_ring_take(&character, &scan)) {
      platform::sleep_ms(9);
      continue;
    }
    if (character == 13) break;
    if (character == 8) {
      if (typed.empty()) continue;
      typed.pop_back();
      echo("\x1D \x1D", 3, 0);  // cursor left, blank, cursor left
      continue;
    }
    const bool digit = character >= '0' && character <= '9';
    const bool sign = character == '-' && typed.empty();
    if (!digit && !sign) continue;
    const std::string longer = typed + static_cast<char>(character);
    const long value = value_of(longer);
    // Example: "3276" followed by '8' gives 32768, which is refused, so typed stays "3276".
    if (value < -32768 || value > 32767) continue;
    typed = longer;
    echo(&typed.back(), 1, 0);
  }
  echo("", 0, 1);
  return static_cast<int16_t>(value_of(typed));
}
