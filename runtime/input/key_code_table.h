// KeyCodeTable: scan code and ring code per modifier state of every key that has a row.
// Rows 0..255 are character keys, 256 + scan the extended keys.
#pragma once

#include <array>
#include <cstdint>

enum KeyModifierState { kNormal = 0, kShifted = 1, kCtrl = 2, kAlt = 3 };

struct KeyCodeRow {
  uint8_t scan;  // 0: the row does not exist
  // Per modifier state: 0 = no ring entry; a non-zero high byte = the pair (0, high
  // byte); otherwise the character code, paired with the row's scan code.
  int32_t ring[4];
};

inline constexpr int kKeyCodeRows = 512;

extern const std::array<KeyCodeRow, kKeyCodeRows> KeyCodeTable;
