// The emulated 1 MB of conventional memory that programs and the BIOS-style services
// share at fixed offsets, and the periphery services' 64 KB scratch block.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kLowMemorySize = 1114099;
inline constexpr std::size_t kScratchSize = 65536;

// Fixed offsets that programs read.
inline constexpr std::size_t kBiosKeyFlags1 = 0x417;
inline constexpr std::size_t kBiosKeyFlags2 = 0x418;
inline constexpr std::size_t kBiosKeyFlags3 = 0x496;
inline constexpr std::size_t kKeyRingHead = 0x41A;
inline constexpr std::size_t kKeyRingTail = 0x41C;
inline constexpr std::size_t kTickCount = 0x46C;
inline constexpr std::size_t kDataBlock = 0x500;
inline constexpr std::size_t kDataBlockSize = 0x10000;
inline constexpr std::size_t kMode13Memory = 0xA0000;
inline constexpr std::size_t kTextPageMemory = 0xB8000;

extern uint8_t LowMemory[kLowMemorySize];
extern uint8_t ScratchBlock[kScratchSize];

// Bytes that one thread writes while another reads them (tick count, keyboard ring,
// flag bytes) go through this view, so the sharing is a defined atomic access.
inline std::atomic_ref<uint8_t> low_memory_byte(std::size_t offset) {
  return std::atomic_ref<uint8_t>(LowMemory[offset]);
}
