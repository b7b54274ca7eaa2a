// The process's end at once, shared by every platform, the test double included: other
// threads stop where they stand, and no library or static teardown runs under them.
// Nothing is flushed; callers flush what must reach its file first.
#pragma once

namespace platform {

[[noreturn]] void end_process_now(int code);

}  // namespace platform
