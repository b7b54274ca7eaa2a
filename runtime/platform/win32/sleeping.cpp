// Sleeping, starting threads and each thread's way of waiting, on Windows.
#include <windows.h>

#include <thread>

#include "runtime/platform/platform.h"
#include "runtime/platform/win32/win32.h"

namespace platform {

namespace {

// Windows sleeps in steps of the system timer's period, 15.6 ms unless a process asks
// for less; the game's 16 ms passes and 1 ms waits need 1 ms steps, for the whole life
// of the process. Asked for before main runs, by every program that links this file.
struct TimerPeriod {
  UINT period_ms = 0;
  TimerPeriod() {
    if (timeBeginPeriod(1) == TIMERR_NOERROR) period_ms = 1;
  }
};
const TimerPeriod timer_period;

thread_local bool polling = false;

}  // namespace

void sleep_ms(uint32_t delay_ms) {
  // Sleep(0) returns at once when no other thread is ready, so a polling thread's yield
  // waits for the next timer tick instead (a millisecond with the period above):
  // otherwise the polling loops would spin a core.
  if (delay_ms == 0 && polling) delay_ms = kPollYieldMaxMs;
  Sleep(delay_ms);
}

void start_thread(void (*entry)()) { std::thread(entry).detach(); }

void thread_started(const char* name, ThreadWaits waits) {
  polling = waits == ThreadWaits::polling;
  // Thread names for debuggers and Process Explorer; Windows 10 1607 and later have them.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) return;
  wchar_t wide[16] = {};
  for (int i = 0; i < 15 && name[i] != '\0'; ++i) wide[i] = static_cast<unsigned char>(name[i]);
  set_description(GetCurrentThread(), wide);
}

}  // namespace platform

namespace win32 {

uint32_t timer_period_ms() { return platform::timer_period.period_ms; }

}  // namespace win32
