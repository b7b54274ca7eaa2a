// Test double of the platform layer. Everything is deterministic except the real
// short pause inside sleep_ms, which lets the runtime's other threads make progress.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "runtime/platform/process_end.h"
#include "runtime/platform/scripted.h"

namespace {

struct ScriptedState {
  std::atomic<uint64_t> clock_ms{1000};  // clock_ms() gives the low 32 bits
  std::atomic<bool> sleep_advances{true};
  std::atomic<void (*)(uint32_t)> sleep_observer{nullptr};
  std::atomic<bool> hold_exit{false};
  std::atomic<int> exit_code{-1};
  std::atomic<bool> recording_sleeps{false};
  std::mutex mutex;  // guards everything below
  int64_t calendar = 0;
  bool local_ok = true;
  platform::LocalTime local{0, 0, 0};
  platform::KeyState keys{};
  std::string exe_path = "/scripted/bin/ravok";
  std::vector<std::string> chdirs;
  std::deque<platform::BoxAnswer> answers;
  std::vector<scripted::RecordedBox> boxes;
  std::deque<platform::HookKey> hook_keys;
  std::vector<uint32_t> sleeps;
};

ScriptedState& state() {
  static ScriptedState s;
  return s;
}

}  // namespace

namespace scripted {

void set_clock_ms(uint32_t now_ms) { state().clock_ms.store(now_ms); }
void advance_clock_ms(uint32_t delta_ms) { state().clock_ms.fetch_add(delta_ms); }
void set_sleep_advances_clock(bool on) { state().sleep_advances.store(on); }
void set_sleep_observer(void (*observer)(uint32_t)) { state().sleep_observer.store(observer); }
void hold_exit(bool on) { state().hold_exit.store(on); }
int exit_code() { return state().exit_code.load(); }

void record_sleeps() { state().recording_sleeps.store(true); }

std::vector<uint32_t> recorded_sleeps() {
  std::lock_guard lock(state().mutex);
  return state().sleeps;
}

void set_calendar(int64_t seconds) {
  std::lock_guard lock(state().mutex);
  state().calendar = seconds;
}

void set_local_time(bool ok, platform::LocalTime time) {
  std::lock_guard lock(state().mutex);
  state().local_ok = ok;
  state().local = time;
}

void set_key_state(const platform::KeyState& keys) {
  std::lock_guard lock(state().mutex);
  state().keys = keys;
}

void set_executable_path(const std::string& path) {
  std::lock_guard lock(state().mutex);
  state().exe_path = path;
}

std::vector<std::string> directory_changes() {
  std::lock_guard lock(state().mutex);
  return state().chdirs;
}

void clear_directory_changes() {
  std::lock_guard lock(state().mutex);
  state().chdirs.clear();
}

void queue_box_answer(platform::BoxAnswer answer) {
  std::lock_guard lock(state().mutex);
  state().answers.push_back(answer);
}

std::vector<RecordedBox> boxes() {
  std::lock_guard lock(state().mutex);
  return state().boxes;
}

void queue_hook_key(platform::HookKey key) {
  std::lock_guard lock(state().mutex);
  state().hook_keys.push_back(key);
}

}  // namespace scripted

namespace platform {

uint32_t clock_ms() { return static_cast<uint32_t>(state().clock_ms.load()); }
int64_t clock_ms64() { return static_cast<int64_t>(state().clock_ms.load()); }

int64_t calendar_seconds() {
  std::lock_guard lock(state().mutex);
  // Each reading moves the calendar on by a second, so start-up's wait for the next
  // second boundary ends at once.
  return state().calendar < 0 ? -1 : state().calendar++;
}

bool local_time(int64_t, LocalTime* out) {
  std::lock_guard lock(state().mutex);
  *out = state().local;
  return state().local_ok;
}

void sleep_ms(uint32_t delay_ms) {
  if (auto* observer = state().sleep_observer.load()) observer(delay_ms);
  if (state().recording_sleeps.load()) {
    std::lock_guard lock(state().mutex);
    state().sleeps.push_back(delay_ms);
  }
  if (state().sleep_advances.load()) state().clock_ms.fetch_add(delay_ms);
  // A tenth of the asked time for real: other threads run, tests stay quick.
#ifdef _WIN32
  // Windows sleeps whole milliseconds, and a shorter sleep gives nothing away: the tenths
  // are owed until they make one.
  thread_local uint32_t owed_us = 0;
  owed_us += delay_ms * 100;
  if (owed_us < 1000) {
    std::this_thread::yield();
    return;
  }
  const uint32_t pause_ms = owed_us / 1000;
  owed_us %= 1000;
  std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
#else
  std::this_thread::sleep_for(std::chrono::microseconds(delay_ms * 100));
#endif
}

void start_thread(void (*entry)()) { std::thread(entry).detach(); }

// The manual clock knows no timer slack, and the test threads need no names.
void thread_started(const char*, ThreadWaits) {}

std::string executable_path() {
  std::lock_guard lock(state().mutex);
  return state().exe_path;
}

bool change_directory(const std::string& path) {
  std::lock_guard lock(state().mutex);
  state().chdirs.push_back(path);
  return true;
}

void set_extended_precision() {}
void install_fpe_handler(void (*)()) {}

KeyState key_state() {
  std::lock_guard lock(state().mutex);
  return state().keys;
}

BoxAnswer message_box(const std::string& text, const std::string& title, BoxButtons buttons,
                      bool system_modal) {
  std::lock_guard lock(state().mutex);
  state().boxes.push_back({text, title, buttons, system_modal});
  if (state().answers.empty()) return BoxAnswer::failed;
  BoxAnswer answer = state().answers.front();
  state().answers.pop_front();
  return answer;
}

void exit_process(int code) {
  // Death tests read what happened before the exit from standard error.
  {
    std::lock_guard lock(state().mutex);
    for (const scripted::RecordedBox& box : state().boxes) {
      std::string text;
      for (char c : box.text) text += c == '\n' ? std::string("\\n") : std::string(1, c);
      std::fprintf(stderr, "box title=[%s] text=[%s] buttons=%s modal=%d\n", box.title.c_str(),
                   text.c_str(), box.buttons == BoxButtons::ok ? "ok" : "yes_no",
                   box.system_modal ? 1 : 0);
    }
  }
  std::fprintf(stderr, "scripted exit %d\n", code);
  std::fflush(nullptr);
  if (state().hold_exit.load()) {
    state().exit_code.store(code);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  end_process_now(code);
}

// Tests run without a desktop: a display is taken to be there and windows get no class.
bool display_available() { return true; }
void window_prepare_map(int, int) {}
void window_fix_size(int, int) {}
bool window_size_now(int*, int*) { return false; }
bool window_destroyed() { return false; }

bool window_close_requested() { return false; }
void prepare_toolkit() {}
void attach_standard_output() {}

void window_hook_attach() {}

HookKey window_hook_poll(const ToolkitKey*) {
  std::lock_guard lock(state().mutex);
  if (state().hook_keys.empty()) return HookKey::none;
  HookKey key = state().hook_keys.front();
  state().hook_keys.pop_front();
  return key;
}

}  // namespace platform
