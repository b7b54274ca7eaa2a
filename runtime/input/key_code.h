// KeyCode: the 32-bit identity of a key event. Characters are 1..255 (as typed, Shift
// applied), extended keys scan x 256, modifier and lock keys from 100000 up.
#pragma once

#include <cstdint>

using KeyCode = int32_t;

namespace keys {

inline constexpr KeyCode kInsert = 0x5200;
inline constexpr KeyCode kDelete = 0x5300;
inline constexpr KeyCode kPause = 100019;
inline constexpr KeyCode kNumLockOn = 100300;   // held in keys_down while Num Lock is on
inline constexpr KeyCode kCapsLockOn = 100301;  // likewise for Caps Lock
inline constexpr KeyCode kScrollLockKey = 100302;
inline constexpr KeyCode kRightShift = 100303;
inline constexpr KeyCode kLeftShift = 100304;
inline constexpr KeyCode kRightCtrl = 100305;
inline constexpr KeyCode kLeftCtrl = 100306;
inline constexpr KeyCode kRightAlt = 100307;
inline constexpr KeyCode kLeftAlt = 100308;
inline constexpr KeyCode kBreak = 100318;
inline constexpr KeyCode kScrollLockOn = 200011;  // pseudo-key
inline constexpr KeyCode kInsertModeOn = 200012;  // pseudo-key
inline constexpr KeyCode kZero = 200013;          // a key event that carried code 0

}  // namespace keys
