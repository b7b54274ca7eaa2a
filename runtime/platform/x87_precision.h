// The x87 precision control, set the same way on every system the game is built for:
// the C libraries' control-word calls leave it alone on x86-64.
#pragma once

namespace platform {

// Precision control (bits 8-9 of the x87 control word) = 11b: a 64-bit mantissa.
inline void set_x87_extended_precision() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned short control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>(control | 0x0300);
  __asm__ volatile("fldcw %0" : : "m"(control));
#endif
}

}  // namespace platform
