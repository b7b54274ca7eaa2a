// Recording, reporting and answering run-time errors, with the scripted platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/frame/errors.h"
#include "runtime/frame/events.h"
#include "runtime/platform/scripted.h"

using platform::BoxAnswer;
using platform::BoxButtons;

// Zero and negative numbers are recorded as 5. event_pending is set so the program thread notices
// the error at its next check.
TEST(RaiseError, NonPositiveNumbersBecomeIllegalFunctionCall) {
  for (int32_t number : {0, -7}) {
    // Reset on each pass, because an error already pending would block the next one.
    pending_error = 0;
    EXPECT_EQ(raise_error(number), 5) << number;
    EXPECT_EQ(pending_error.load(), 5u);
    EXPECT_EQ(event_pending.load(), 1);
  }
}

TEST(RaiseError, FirstErrorOfAStatementWins) {
  EXPECT_EQ(raise_error(9), 9);
  // The later raise returns the error already pending and leaves it in place.
  EXPECT_EQ(raise_error(5), 9);
  EXPECT_EQ(pending_error.load(), 9u);
}

TEST(RaiseError, OrdinaryOutOfMemoryIsNotCritical) {
  EXPECT_EQ(raise_error(7), 7);
  // An empty box list shows that 7 is handled as an ordinary error, unlike the critical
  // out-of-memory numbers in the table below.
  EXPECT_TRUE(scripted::boxes().empty());
}

TEST(ErrorMessages, TableAndUnprintable) {
  // 11 reads "Unprintable error" here even though its critical box below shows "Division by zero",
  // so critical texts do not come from error_message.
  const std::pair<uint32_t, const char*> cases[] = {
      {3, "RETURN without GOSUB"},        {5, "Illegal function call"},
      {9, "Subscript out of range"},      {69, "Communication-buffer overflow"},
      {258, "Invalid handle"},            {313, "Source and destination memory have been freed"},
      {15, "Unprintable error"},          {60, "Unprintable error"},
      {11, "Unprintable error"},          {1000, "Unprintable error"},
  };
  for (const auto& [number, text] : cases) EXPECT_STREQ(error_message(number), text) << number;
}

struct CriticalCase {
  int32_t number;
  const char* expected;  // regular expression over the recorded box and the exit
};

class CriticalErrorTest : public testing::TestWithParam<CriticalCase> {};

// raise_error has to end the process with code 0 after the box. If it returns, the _Exit(3) makes
// the exit code mismatch.
TEST_P(CriticalErrorTest, ShowsSystemModalOkBoxThenExitsZero) {
  const CriticalCase c = GetParam();
  EXPECT_EXIT(
      {
        raise_error(c.number);
        std::_Exit(3);  // raise_error must not return for a critical number
      },
      testing::ExitedWithCode(0), c.expected);
}

// The titles number the out-of-memory cases as 257 to #1, 502 to #2, 512 to #12 and 518 to #18. 11
// and 256 get no number in the title.
INSTANTIATE_TEST_SUITE_P(
    Table, CriticalErrorTest,
    testing::Values(
        CriticalCase{11, "box title=\\[Critical Error\\] text=\\[Division by zero\\] buttons=ok modal=1"},
        CriticalCase{256, "title=\\[Critical Error\\] text=\\[Out of stack space\\] buttons=ok modal=1"},
        CriticalCase{257, "title=\\[Critical Error #1\\] text=\\[Out of memory\\] buttons=ok modal=1"},
        CriticalCase{261, "text=\\[Sub/Function does not exist in dynamic library\\]"},
        CriticalCase{502, "title=\\[Critical Error #2\\] text=\\[Out of memory\\]"},
        CriticalCase{512, "title=\\[Critical Error #12\\] text=\\[Out of memory\\]"},
        CriticalCase{518, "title=\\[Critical Error #18\\] text=\\[Out of memory\\]"}));

// handle_pending_error runs on the program thread at the end of a statement.
class DialogTest : public testing::Test {
 protected:
  // Order matters: the error is raised first and the line recorded next, so the box
  // handle_pending_error shows carries "Line:" with this number.
  void report(int32_t number, uint32_t line) {
    raise_error(number);
    error_line = line;
    handle_pending_error();
  }
};

TEST_F(DialogTest, YesClearsTheErrorAndShowsLineMessageQuestion) {
  scripted::queue_box_answer(BoxAnswer::yes);
  report(9, 283);
  EXPECT_EQ(pending_error.load(), 0u);
  const auto boxes = scripted::boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The message is built as the line, the error text, then the question, separated by newlines.
  EXPECT_EQ(boxes[0].text, "Line:283\nSubscript out of range\nContinue?");
  EXPECT_EQ(boxes[0].title, "Unhandled Error #9");
  EXPECT_EQ(boxes[0].buttons, BoxButtons::yes_no);
  EXPECT_TRUE(boxes[0].system_modal);
}

TEST_F(DialogTest, UnlistedNumberIsUnprintable) {
  scripted::queue_box_answer(BoxAnswer::yes);
  report(15, 7);
  EXPECT_EQ(scripted::boxes().at(0).text, "Line:7\nUnprintable error\nContinue?");
  EXPECT_EQ(scripted::boxes().at(0).title, "Unhandled Error #15");
}

TEST_F(DialogTest, BoxThatCannotBeShownContinues) {
  // When the box fails, the error is cleared as if the answer were yes.
  report(5, 12);  // nothing queued: the box fails
  EXPECT_EQ(pending_error.load(), 0u);
}

// 300 differs from the table cases: its box shows the line, asks nothing, and is not system modal
// (modal=0).
TEST_F(DialogTest, MemoryRegionErrorIsCriticalWithoutQuestion) {
  EXPECT_EXIT(
      {
        report(300, 41);
        std::_Exit(3);
      },
      testing::ExitedWithCode(0),
      "box title=\\[Critical Error #300\\] text=\\[Line:41\\\\nMemory region out of range\\] "
      "buttons=ok modal=0");
}
