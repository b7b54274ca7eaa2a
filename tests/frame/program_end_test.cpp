// END with all worker threads running on the scripted platform: the prompt on the bottom
// row, the drain of earlier keys, the prompt after _DISPLAY, and the ways out. Every
// scenario ends the process, so each runs as a death test whose last words are checked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/console/console_statements.h"
#include "runtime/console/text_output.h"
#include "runtime/display/frame_builder.h"
#include "runtime/display/images.h"
#include "runtime/frame/events.h"
#include "runtime/frame/program_end.h"
#include "runtime/frame/runtime.h"
#include "runtime/input/key_events.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/scripted.h"
#include "runtime/strings/program_strings.h"
#include "tests/support/death_messages.h"
#include "tests/support/frame_taker.h"
#include "tests/support/text_reader.h"

namespace {

// The prompt text that must end up alone on the 25th row.
const std::string kPrompt = "Press any key to continue";

// The test sets go_on to 1 once it is ready, which lets ending_program reach END. take_the_display
// must be set before start().
std::atomic<int> go_on{0};
std::atomic<bool> take_the_display{false};

// Prints on the first rows and on the bottom one, waits for the test, then ENDs.
void ending_program() {
  const ProcedureMarks marks = procedure_enter();
  print_string(literal("first row"), 1);
  end_statement(marks);
  statement_end(10);
  print_string(literal("second row"), 1);
  end_statement(marks);
  statement_end(20);
  // The text placed on row 25 is there to be overwritten; the tests expect that row to hold only
  // the prompt.
  locate(25, 1, 0, 0, 0, 3);
  print_string(literal("bottom row before END"), 0);
  end_statement(marks);
  statement_end(30);
  // statement_end keeps running about once a millisecond, so the program thread goes on passing
  // statement ends while it waits for the test.
  while (go_on.load() == 0) {
    platform::sleep_ms(1);
    statement_end(40);
  }
  if (take_the_display.load()) {
    // After display(), the page image no longer reaches the window by itself, so the test below
    // checks taken frames instead.
    display();  // automatic display is off from here on
    statement_end(50);
    locate(3, 1, 0, 0, 0, 3);
    print_string(literal("drawn after _DISPLAY"), 1);
    end_statement(marks);
    statement_end(60);
  }
  program_end();  // line 70
}

void start() {
  char name[] = "ravok";
  char* argv[] = {name};
  runtime_start(1, argv, ending_program);
}

// Polls about once a millisecond, timeout_ms times, so about 5 seconds by default. Returns false
// if the condition never holds.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000) {
  for (int waited = 0; waited < timeout_ms; ++waited) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(1000));
  }
  return false;
}

// The rows of the page on show, trailing spaces removed.
std::vector<std::string> page_rows() {
  return text_reader::trimmed(text_reader::read_image(*image_at(display_image.load())));
}

bool prompt_on_page() {
  const std::vector<std::string> rows = page_rows();
  // rows[24] is the 25th, bottom row.
  return rows.size() == 25 && rows[24] == kPrompt;
}

void press(int32_t code) {
  key_down(code);
  key_up(code);
}

// Fails the death test with a reason on standard error.
[[noreturn]] void fail(const char* reason) {
  // Exiting with 3 fails the ExitedWithCode(0) check, and the reason appears in the captured
  // standard error.
  fprintf(stderr, "FAILED: %s\n", reason);
  fflush(stderr);
  std::_Exit(3);
}

[[noreturn]] void wait_forever() {
  // Parks the test thread so that the only way out is the runtime's own exit, seen as "scripted
  // exit 0".
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

TEST(ProgramEnd, ThePromptTakesTheBottomRowAndTheRestStays) {
  EXPECT_EXIT(
      {
        start();
        go_on = 1;
        if (!wait_until(prompt_on_page)) fail("no prompt on the bottom row");
        const std::vector<std::string> rows = page_rows();
        if (rows[0] != "first row" || rows[1] != "second row") fail("the page above changed");
        const RtImage* page = image_at(display_image.load());
        if (page->cursor_row != 25 || page->cursor_col != static_cast<int>(kPrompt.size()) + 1) {
          fail("the cursor is not right after the prompt");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100000));
        if (shutdown_started.load() != 0) fail("ended without a key");
        fprintf(stderr, "prompt shown\n");
        press('k');
        wait_forever();
      },
      testing::ExitedWithCode(0), texts_in_order({"prompt shown\n", "scripted exit 0"}));
}

TEST(ProgramEnd, KeysTypedBeforeEndDoNotAnswerThePrompt) {
  EXPECT_EXIT(
      {
        start();
        for (const char c : std::string("GO NORTH")) press(static_cast<uint8_t>(c));
        press(13);
        go_on = 1;
        if (!wait_until(prompt_on_page)) fail("no prompt");
        std::this_thread::sleep_for(std::chrono::microseconds(200000));
        if (shutdown_started.load() != 0) fail("a key typed before END ended it");
        fprintf(stderr, "still waiting\n");
        press(' ');
        wait_forever();
      },
      testing::ExitedWithCode(0), texts_in_order({"still waiting\n", "scripted exit 0"}));
}

TEST(ProgramEnd, ThePromptShowsAfterTheProgramTookTheDisplay) {
  EXPECT_EXIT(
      {
        take_the_display = true;
        start();
        go_on = 1;
        // The window's view: frames taken as the window thread takes them.
        const bool shown = wait_until([] {
          const auto frame = frame_taker::take_newest();
          if (!frame) return false;
          const auto rows = text_reader::trimmed(
              text_reader::read_pixels(frame->pixels.data(), frame->width, frame->height, frame->width));
          return rows.size() == 25 && rows[24] == kPrompt && rows[2] == "drawn after _DISPLAY";
        });
        if (!shown) fail("the prompt never reached a frame");
        fprintf(stderr, "prompt in a frame\n");
        press(' ');
        wait_forever();
      },
      testing::ExitedWithCode(0), texts_in_order({"prompt in a frame\n", "scripted exit 0"}));
}

TEST(ProgramEnd, ClosingTheWindowDuringTheWaitExitsZero) {
  EXPECT_EXIT(
      {
        start();
        go_on = 1;
        if (!wait_until(prompt_on_page)) fail("no prompt");
        fprintf(stderr, "closing\n");
        exit_requested.fetch_or(1);
        if (!wait_until([] { return (threads_done.load() & 1) != 0; })) fail("the program did not park");
        wait_forever();
      },
      testing::ExitedWithCode(0), texts_in_order({"closing\n", "scripted exit 0"}));
}

}  // namespace
