// The process's end at once on Windows. Not ExitProcess (nor the C runtime's _exit,
// which calls it): that stops the other threads wherever they are and then runs the
// DLLs' teardown after them. Under Wine such an end, with the game's threads at work,
// now and then dies of a signal instead of ending with its code.
#include <windows.h>

#include "runtime/platform/process_end.h"

namespace platform {

void end_process_now(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  for (;;) Sleep(INFINITE);  // termination of the calling process does not return
}

}  // namespace platform
