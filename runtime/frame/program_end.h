// END: the program's only way to finish. Shows "Press any key to continue" on the
// bottom row of the visible page, waits for a key, then hands the process to the
// update thread's shutdown. Program thread only; never returns.
#pragma once

[[noreturn]] void program_end();
