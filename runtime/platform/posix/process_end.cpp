// The process's end at once on a POSIX system: _exit ends every thread together.
#include <unistd.h>

#include "runtime/platform/process_end.h"

namespace platform {

void end_process_now(int code) { _exit(code); }

}  // namespace platform
