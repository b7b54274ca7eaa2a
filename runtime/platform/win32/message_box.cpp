// The message box: Windows' own, owned by the game window once there is one, so that it
// stays above the window and the window takes no input while it is open.
#include <windows.h>

#include "runtime/platform/platform.h"
#include "runtime/platform/win32/win32.h"

namespace platform {

BoxAnswer message_box(const std::string& text, const std::string& title, BoxButtons buttons,
                      bool system_modal) {
  UINT type = buttons == BoxButtons::yes_no ? MB_YESNO : MB_OK;
  // System-modal boxes stay above every other window; all come to the front, since the
  // box may be raised by a thread that has no window of its own.
  type |= (system_modal ? MB_SYSTEMMODAL : MB_APPLMODAL) | MB_SETFOREGROUND;
  switch (MessageBoxA(win32::game_window(), text.c_str(), title.c_str(), type)) {
    case IDOK: return BoxAnswer::ok;
    case IDYES: return BoxAnswer::yes;
    // Escape answers No, as in any Yes/No question (Wine sends it as Cancel).
    case IDNO:
    case IDCANCEL: return buttons == BoxButtons::yes_no ? BoxAnswer::no : BoxAnswer::ok;
    default: return BoxAnswer::failed;
  }
}

}  // namespace platform
