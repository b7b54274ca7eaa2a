// Reading a chain file: a header word, the saved working directory, the screen-state
// records (put back as they are read) and a trailer word. The layout is written down
// in docs/chain-file.md.
#pragma once

#include <cstdint>
#include <string>

// Record tags; every record is tag, payload length, payload (32-bit little-endian).
inline constexpr uint32_t kChainScreen = 256;    // mode, text columns, text rows
inline constexpr uint32_t kChainPage = 257;      // page number, the page's memory
inline constexpr uint32_t kChainPages = 258;     // active page, visual page
inline constexpr uint32_t kChainPalette = 259;   // first index, colours
inline constexpr uint32_t kChainColours = 260;   // page, foreground, background
inline constexpr uint32_t kChainCursor = 261;    // page, row, column, window top, bottom
inline constexpr uint32_t kChainEnd = 262;       // no payload

// The longest saved directory taken; a longer length field marks a damaged file.
inline constexpr uint32_t kMaxChainDirectory = 65535;

// Reads the chain file open as file_number (binary) from its start with GET, and
// restores the screen state record by record. Returns the saved directory, or "" when
// the file ended before the directory did or its length is out of range. Reading stops
// at the first record that is short, unknown, or does not fit the screen; what was put
// back before stays.
std::string chain_file_read(int32_t file_number);
