// The only door from the runtime to the operating system. Three implementations exist:
// x11/ for the Linux desktop, win32/ for Windows and scripted/ for tests; the executable
// links exactly one.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Milliseconds of a monotonic clock, wrapping at 2^32.
uint32_t clock_ms();
// The same clock in 64 bits, which never wraps: clock_ms() is its low 32 bits.
int64_t clock_ms64();

// Whole seconds of the calendar clock, or -1 when it is unavailable.
int64_t calendar_seconds();

struct LocalTime {
  int hours;
  int minutes;
  int seconds;
};
// Local time of a calendar value; false when the conversion fails.
bool local_time(int64_t calendar, LocalTime* out);

// Sleeps delay_ms milliseconds; 0 gives the processor away once (on a polling thread it
// may last until the system's timers next fire, at most kPollYieldMaxMs).
void sleep_ms(uint32_t delay_ms);

// Starts a detached thread with the default stack size.
void start_thread(void (*entry)());

// How a thread's zero-length sleeps are meant. A polling thread yields only to look for
// work again, so its yields may be stretched to the next timer the system fires anyway,
// which spares the processor thousands of wake-ups a second; its timed sleeps keep
// their precision. A timed thread's yields return as soon as the system lets them.
enum class ThreadWaits { timed, polling };
constexpr uint32_t kPollYieldMaxMs = 1;
// Called once by each worker thread as it starts: its name for system tools (at most 15
// characters) and how it waits.
void thread_started(const char* name, ThreadWaits waits);

// Full path of the running executable ("" when unknown).
std::string executable_path();
// Changes the working directory; false on failure.
bool change_directory(const std::string& path);

// Sets the x87 precision control to a 64-bit mantissa.
void set_extended_precision();
// Calls handler on a floating-point exception signal.
void install_fpe_handler(void (*handler)());

// Lock-key toggles and held modifiers, as the keyboard reports them now.
struct KeyState {
  bool scroll_lock_on;
  bool caps_lock_on;
  bool num_lock_on;
  bool scroll_lock_down;
  bool left_shift_down;
  bool right_shift_down;
  bool left_ctrl_down;
  bool right_ctrl_down;
  bool left_alt_down;
  bool right_alt_down;
};
KeyState key_state();

enum class BoxButtons { ok, yes_no };
enum class BoxAnswer { ok, yes, no, failed };
// A modal message box, which belongs to the game window when there is one; blocks the
// calling thread until answered. system_modal keeps it above every other window.
// failed: it could not be shown.
BoxAnswer message_box(const std::string& text, const std::string& title, BoxButtons buttons,
                      bool system_modal);

// Ends the process with the code; output buffers are flushed first. No library
// teardown runs: the other threads may still be inside the toolkit or the drivers.
[[noreturn]] void exit_process(int code);

// Makes standard output and standard error reach where the user started the program,
// before anything is written to them: a windowed program on Windows has no console of
// its own and borrows its starter's. Any thread; cheap after the first call.
void attach_standard_output();

// The desktop session: a window can be opened at all (asked before the toolkit is,
// which would end the process with a message of its own).
bool display_available();

// Called on the window thread just before the toolkit starts, to settle what the
// toolkit would otherwise misread (on Windows, a Unix DISPLAY passed on by Wine, which
// it would take for the name of a display device).
void prepare_toolkit();

// The game window and the window manager. The toolkit creates and maps the window in one
// call; window_prepare_map, called on the window thread just before, has the next window
// that thread makes carry the game's identity (on X the class "ravok", "Ravok"), its icon
// and a fixed size of width by height from the start, so the window manager has them
// when it first manages the window. The other calls act on that window, on the window
// thread.
void window_prepare_map(int width, int height);
// The size the window must have from now on, as fixed size hints: floating window
// managers then offer no maximize or resize. Sent ahead of the toolkit's next requests.
void window_fix_size(int width, int height);
// The window's size as the X server has it now; false when it is not known.
bool window_size_now(int* width, int* height);
// True once another client has destroyed the window, which the toolkit does not notice.
bool window_destroyed();
// True once the user has asked to close the window in a way that reaches the hook and
// not the toolkit (on Windows the hook keeps the close message from the toolkit, so that
// the window stays until the game has ended in order). Window thread.
bool window_close_requested();

// Window-system hook: keys the toolkit does not report (Pause, Ctrl+Break) on the game
// window, in the order the window system sent them among the keys the toolkit does
// report. Attach on the window thread once the toolkit has created the window and made
// its GL context current; poll from the window thread. Held keys repeat as presses
// without releases.
enum class HookKey { none, pause_down, pause_up, break_down, break_up };
// A key as a toolkit key callback reports it: a character or a special-key number.
struct ToolkitKey {
  bool press;
  bool special;
  int value;
  bool operator==(const ToolkitKey&) const = default;
};
void window_hook_attach();
// The next Pause or Break event. Given the key a toolkit callback reports now: only
// events sent before that key, whose own copy is passed over. Without one: any event,
// but a key the toolkit has yet to report holds back the events behind it for a while.
HookKey window_hook_poll(const ToolkitKey* reported = nullptr);

}  // namespace platform
