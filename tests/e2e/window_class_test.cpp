// Docks and taskbars name and group windows by their class: the game window and the
// error dialog are of class "ravok", "Ravok", and their titles stay as they are.
#include "tests/e2e/x_session.h"

#include <X11/Xutil.h>
#include <unistd.h>

#include <utility>

namespace {

using Class = std::pair<std::string, std::string>;  // instance, class

// The window's WM_CLASS, waiting up to timeout_ms for it to be set; empty when it is not.
Class class_of(Window window, int timeout_ms) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  Class found;
  for (int waited = 0; waited <= timeout_ms && found.first.empty(); waited += 20) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
      found = {hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    } else {
      usleep(20000);
    }
  }
  XCloseDisplay(display);
  return found;
}

const Class kRavok{"ravok", "Ravok"};

}  // namespace

using WindowClassTest = X11Test;

TEST_F(WindowClassTest, GameWindowIsOfClassRavok) {
  Child game({RAVOK_BINARY});
  const auto window = x.find_window("Untitled", 10000);
  ASSERT_TRUE(window) << "no window titled Untitled";
  EXPECT_EQ(class_of(*window, 2000), kRavok);
  x.send_delete_window(*window);
  expect_clean_exit(game, 3000);
}

TEST_F(WindowClassTest, ErrorDialogAndItsGameWindowAreOfClassRavok) {
  Child program({RAVOK_ERRORTEST_BINARY});
  const auto dialog = x.find_window("Unhandled Error #9", 10000);
  ASSERT_TRUE(dialog) << "no dialog titled \"Unhandled Error #9\"";
  const auto window = x.find_window("Untitled", 5000);
  ASSERT_TRUE(window) << "no window titled Untitled";
  EXPECT_EQ(class_of(*dialog, 2000), kRavok);
  EXPECT_EQ(class_of(*window, 2000), kRavok);
  x.type_key(*dialog, "n");
  expect_clean_exit(program, 3000);
}
