// What the Windows platform's files share with each other and with its tests.
#pragma once

#include <windows.h>

#include <cstdint>

namespace win32 {

// The game window once the toolkit has created it; null before. Any thread.
HWND game_window();

// Puts the window hook in place on the toolkit's window, as it is created. Window
// thread.
void hook_window(HWND window);

// The system timer period the process asked for at its start, in milliseconds; 0 when
// the system refused.
uint32_t timer_period_ms();

// Refreshes the lock-key and modifier snapshot that other threads read: Windows keeps
// key state per thread, and only the window thread's follows the keyboard. Window
// thread.
void key_state_refresh();

}  // namespace win32
