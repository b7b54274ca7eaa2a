// The key-code table: what a DOS keyboard handler leaves in the BIOS ring for each key
// and modifier state (US layout), plus the scan code it puts on the keyboard port.
#include "runtime/input/key_code_table.h"

#include <array>

namespace {

struct CharKey {
  char normal, shifted;  // both characters of the key; each gives itself
  uint8_t scan;
  int32_t ctrl, alt;
};

constexpr CharKey kCharKeys[] = {
    {'1', '!', 2, 0, 0x7800},      {'2', '@', 3, 0x0300, 0x7900}, {'3', '#', 4, 0, 0x7A00},
    {'4', '$', 5, 0, 0x7B00},      {'5', '%', 6, 0, 0x7C00},      {'6', '^', 7, 30, 0x7D00},
    {'7', '&', 8, 0, 0x7E00},      {'8', '*', 9, 0, 0x7F00},      {'9', '(', 10, 0, 0x8000},
    {'0', ')', 11, 0, 0x8100},     {'-', '_', 12, 31, 0x8200},    {'=', '+', 13, 0, 0x8300},
    {'[', '{', 26, 27, 0x1A00},    {']', '}', 27, 29, 0x1B00},    {'\\', '|', 43, 28, 0x2B00},
    {';', ':', 39, 0, 0x2700},     {'\'', '"', 40, 0, 0x2800},    {'`', '~', 41, 0, 0x2900},
    {',', '<', 51, 0, 0x3300},     {'.', '>', 52, 0, 0x3400},     {'/', '?', 53, 0, 0x3500},
};

// Scan codes of a to z.
constexpr uint8_t kLetterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct ControlKey {
  int code;
  uint8_t scan;
  int32_t normal, shifted, ctrl, alt;
};

constexpr ControlKey kControlKeys[] = {
    {8, 14, 8, 8, 127, 0x0E00},      // Backspace
    {9, 15, 9, 0x0F00, 0x9400, 0},   // Tab
    {13, 28, 13, 13, 10, 0},         // Enter
    {27, 1, 27, 27, 27, 0},          // Esc
    {32, 57, 32, 32, 32, 0},         // Space
};

struct ExtendedKey {
  int32_t code;  // scan x 256
  uint8_t port_scan;
  int32_t ctrl, alt;
};

constexpr ExtendedKey kCursorKeys[] = {
    {0x4700, 0x47, 0x7700, 0x9700},  // Home
    {0x4800, 0x48, 0x8D00, 0x9800},  // Up
    {0x4900, 0x49, 0x8400, 0x9900},  // PgUp
    {0x4B00, 0x4B, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D, 0x7400, 0x9D00},  // Right
    {0x4F00, 0x4F, 0x7500, 0x9F00},  // End
    {0x5000, 0x50, 0x9100, 0xA000},  // Down
    {0x5100, 0x51, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x52, 0x9200, 0xA200},  // Insert
    {0x5300, 0x53, 0x9300, 0xA300},  // Delete
};

constexpr std::array<KeyCodeRow, kKeyCodeRows> build() {
  std::array<KeyCodeRow, kKeyCodeRows> rows{};
  for (const ControlKey& k : kControlKeys) {
    rows[k.code] = {k.scan, {k.normal, k.shifted, k.ctrl, k.alt}};
  }
  for (int i = 0; i < 26; ++i) {
    const uint8_t scan = kLetterScans[i];
    for (int c : {'a' + i, 'A' + i}) rows[c] = {scan, {c, c, 1 + i, scan * 256}};
  }
  for (const CharKey& k : kCharKeys) {
    for (int c : {static_cast<int>(k.normal), static_cast<int>(k.shifted)}) {
      rows[c] = {k.scan, {c, c, k.ctrl, k.alt}};
    }
  }
  // F1..F10: scans 59..68.
  for (int scan = 59; scan <= 68; ++scan) {
    rows[256 + scan] = {static_cast<uint8_t>(scan),
                        {scan * 256, (scan + 25) * 256, (scan + 35) * 256, (scan + 45) * 256}};
  }
  // F11 and F12 keep the codes 0x85 and 0x86 but put 87 and 88 on the port.
  rows[256 + 0x85] = {87, {0x8500, 0x8500, 0x8900, 0x8B00}};
  rows[256 + 0x86] = {88, {0x8600, 0x8600, 0x8A00, 0x8C00}};
  for (const ExtendedKey& k : kCursorKeys) {
    rows[256 + k.code / 256] = {k.port_scan, {k.code, k.code, k.ctrl, k.alt}};
  }
  return rows;
}

}  // namespace

// Built at compile time: the table is constant data in the program image.
extern constexpr std::array<KeyCodeRow, kKeyCodeRows> KeyCodeTable = build();
