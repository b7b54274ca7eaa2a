// The message box: a small Xlib dialog of our own, on a connection of its own, drawn
// with the runtime's 8x16 glyphs. Mouse: click a button. Keyboard: Y or N, Enter or
// Space for the focused button, Tab and the arrow keys move the focus, Esc means No
// (or OK in an OK box).
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "runtime/display/glyphs.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/x11/game_window.h"
#include "runtime/platform/x11/x_connection.h"

namespace platform {

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 16;
constexpr unsigned long kFace = 0xD4D0C8;
constexpr unsigned long kInk = 0x000000;
constexpr unsigned long kButtonFace = 0xE8E8E8;

// One dialog button; x and y are its top-left corner in window coordinates, filled in by the
// Dialog constructor. Each button is 80 by 28 pixels.
struct Button {
  const char* label;
  BoxAnswer answer;
  int x = 0;
  int y = 0;
};

// The result always holds at least one line, so empty text still gives the box a row of text
// height. Carriage returns are dropped, so "a\r\nb\n" gives {"a","b",""}; a trailing newline adds
// an empty last line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back() += c;
    }
  }
  return lines;
}

// Used in the order constructor, open, run, close. close also works after a failed open, because
// it skips a GC or window that was never made.
class Dialog {
 public:
  // Layout runs before any window exists, so open and draw only read it. The button row is
  // n*(80+16)-16 wide; for Yes/No that is 176. Ten characters of widest text give 80, so the width
  // is max(80,176)+32=208, then raised to the 240 floor. Two text lines give a height of
  // 16+32+16+28+16=108. The buttons then sit at x=32 and x=128, with y=108-16-28=64.
  Dialog(Display* display, const std::string& text, BoxButtons buttons)
      : display_(display), lines_(split_lines(text)) {
    if (buttons == BoxButtons::yes_no) {
      buttons_ = {{"Yes", BoxAnswer::yes}, {"No", BoxAnswer::no}};
    } else {
      buttons_ = {{"OK", BoxAnswer::ok}};
    }
    std::size_t widest = 0;
    for (const std::string& line : lines_) widest = std::max(widest, line.size());
    const int row_width = static_cast<int>(buttons_.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    width_ = std::max(static_cast<int>(widest) * kGlyphWidth, row_width) + 2 * kMargin;
    width_ = std::max(width_, 240);
    const int text_height = static_cast<int>(lines_.size()) * kGlyphHeight;
    height_ = kMargin + text_height + kMargin + kButtonHeight + kMargin;
    int x = (width_ - row_width) / 2;
    for (Button& b : buttons_) {
      b.x = x;
      b.y = height_ - kMargin - kButtonHeight;
      x += kButtonWidth + kButtonGap;
    }
  }

  // Every hint and property is set before XMapRaised, because a window manager reads them when the
  // map request reaches it. The position is centred and clamped at 0 when the box is larger than
  // the screen. False comes only from a window id of 0.
  bool open(const std::string& title, bool system_modal) {
    const int screen = DefaultScreen(display_);
    const int x = std::max(0, (DisplayWidth(display_, screen) - width_) / 2);
    const int y = std::max(0, (DisplayHeight(display_, screen) - height_) / 2);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y,
                                  static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                                  1, kInk, kFace);
    if (window_ == 0) return false;
    XStoreName(display_, window_, title.c_str());
    x11::set_identity(display_, window_);
    // XStoreName sets the plain name; _NET_WM_NAME carries the same title bytes tagged as UTF-8.
    XChangeProperty(display_, window_, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    // Equal minimum and maximum sizes keep the window at the fixed layout computed in the
    // constructor.
    XSizeHints size{};
    size.flags = PPosition | PMinSize | PMaxSize;
    size.x = x;
    size.y = y;
    size.min_width = size.max_width = width_;
    size.min_height = size.max_height = height_;
    XSetWMNormalHints(display_, window_, &size);
    Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(display_, window_, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    // The box belongs to the game window and is modal for it: window managers keep it
    // above the game window, and the box keeps the focus from it (below).
    belong_to_game_window();
    // With system_modal the count of 2 writes both states; otherwise only the MODAL state is
    // written.
    Atom states[] = {atom("_NET_WM_STATE_MODAL"), atom("_NET_WM_STATE_ABOVE")};
    XChangeProperty(display_, window_, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), system_modal ? 2 : 1);
    // Registering WM_DELETE_WINDOW makes the window manager's close arrive in run as a
    // ClientMessage.
    delete_window_ = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(display_, window_, &delete_window_, 1);
    // StructureNotifyMask brings the MapNotify that takes focus, FocusChangeMask the FocusOut that
    // takes it back, and VisibilityChangeMask the obscuring that makes a system-modal box raise
    // itself.
    XSelectInput(display_, window_,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                     StructureNotifyMask | VisibilityChangeMask | FocusChangeMask);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    system_modal_ = system_modal;
    XMapRaised(display_, window_);
    return true;
  }

  // Blocks on this connection only. It returns only for a key answer, a press and release on the
  // same button, or the close of an OK box.
  BoxAnswer run() {
    for (;;) {
      XEvent event;
      XNextEvent(display_, &event);
      switch (event.type) {
        case MapNotify:
          // Without a window manager the pointer decides focus: take it explicitly.
          XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
          break;
        case FocusOut:
          take_focus_back_from_owner();
          break;
        case Expose:
          // Only the last Expose of a series redraws, since draw repaints the whole window at
          // once.
          if (event.xexpose.count == 0) draw();
          break;
        case VisibilityNotify:
          if (system_modal_ && event.xvisibility.state != VisibilityUnobscured) {
            XRaiseWindow(display_, window_);
          }
          break;
        case KeyPress:
          if (auto answer = key(event.xkey)) return *answer;
          break;
        case ButtonPress:
          // A press off every button stores -1, so a release cannot complete a click that started
          // elsewhere. A press on Yes released over No answers nothing.
          pressed_ = button_at(event.xbutton.x, event.xbutton.y);
          break;
        case ButtonRelease: {
          const int released = button_at(event.xbutton.x, event.xbutton.y);
          if (released >= 0 && released == pressed_) return buttons_[released].answer;
          pressed_ = -1;
          break;
        }
        case ClientMessage:
          // A Yes/No box has no close: only an OK box may be dismissed this way.
          if (static_cast<Atom>(event.xclient.data.l[0]) == delete_window_ &&
              buttons_.size() == 1) {
            return BoxAnswer::ok;
          }
          break;
        default: break;
      }
    }
  }

  // The checks let this run after open failed, freeing only what was made.
  void close() {
    if (gc_ != nullptr) XFreeGC(display_, gc_);
    if (window_ != 0) XDestroyWindow(display_, window_);
    XFlush(display_);
  }

 private:
  Atom atom(const char* name) { return XInternAtom(display_, name, False); }

  // The box belongs to the game window once there is one (at start-up the box may come
  // first).
  void belong_to_game_window() {
    // owner_ keeps the hint from being set again on every FocusOut. A game window that appears
    // after the box opened is adopted on the next FocusOut.
    const Window owner = x11::game_window();
    if (owner == 0 || owner == owner_) return;
    owner_ = owner;
    XSetTransientForHint(display_, window_, owner_);
  }

  // While the box is open the game window does not keep the focus: when a window manager
  // focuses it, for example because it was mapped after the box, the box takes it back.
  void take_focus_back_from_owner() {
    belong_to_game_window();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (owner_ != 0 && focus == owner_) {
      XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    }
  }

  // Index 0 of XLookupKeysym is the unshifted symbol, so Y and y both match XK_y. A letter that
  // does not fit the box's kind answers nothing. Tab, Left and Right all move the focus forward
  // and wrap: in a Yes/No box focus 1 becomes (1+1)%2=0. In an OK box it stays 0.
  std::optional<BoxAnswer> key(XKeyEvent& event) {
    const KeySym sym = XLookupKeysym(&event, 0);
    const bool yes_no = buttons_.size() == 2;
    switch (sym) {
      case XK_y: return yes_no ? std::optional(BoxAnswer::yes) : std::nullopt;
      case XK_n: return yes_no ? std::optional(BoxAnswer::no) : std::nullopt;
      case XK_o: return yes_no ? std::nullopt : std::optional(BoxAnswer::ok);
      case XK_Escape: return yes_no ? BoxAnswer::no : BoxAnswer::ok;
      case XK_Return:
      case XK_KP_Enter:
      case XK_space: return buttons_[focus_].answer;
      case XK_Tab:
      case XK_Left:
      case XK_Right:
        focus_ = (focus_ + 1) % static_cast<int>(buttons_.size());
        draw();
        return std::nullopt;
      default: return std::nullopt;
    }
  }

  // The rectangles are half-open, so x = b.x+80 is already outside. -1 means no button.
  int button_at(int x, int y) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const Button& b = buttons_[i];
      if (x >= b.x && x < b.x + kButtonWidth && y >= b.y && y < b.y + kButtonHeight) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  // Every set pixel of the string is gathered into one point list and sent as a single request.
  // Bit 0x80>>col is column col of a glyph row. Pixel column 3 of the third character lands at
  // x+2*8+3.
  void text(int x, int y, const std::string& s) {
    std::vector<XPoint> points;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const uint8_t* glyph = glyphs_8x16[static_cast<uint8_t>(s[i])];
      for (int row = 0; row < kGlyphHeight; ++row) {
        for (int col = 0; col < kGlyphWidth; ++col) {
          if (glyph[row] & (0x80 >> col)) {
            points.push_back({static_cast<short>(x + static_cast<int>(i) * kGlyphWidth + col),
                              static_cast<short>(y + row)});
          }
        }
      }
    }
    XSetForeground(display_, gc_, kInk);
    XDrawPoints(display_, window_, gc_, points.data(), static_cast<int>(points.size()),
                CoordModeOrigin);
  }

  // Repaints everything: background, the text lines at 16-pixel steps from the margin, then the
  // buttons. The focused button gets a 3-pixel border, the others 1.
  void draw() {
    XSetForeground(display_, gc_, kFace);
    XFillRectangle(display_, window_, gc_, 0, 0, static_cast<unsigned>(width_),
                   static_cast<unsigned>(height_));
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      text(kMargin, kMargin + static_cast<int>(i) * kGlyphHeight, lines_[i]);
    }
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const Button& b = buttons_[i];
      XSetForeground(display_, gc_, kButtonFace);
      XFillRectangle(display_, window_, gc_, b.x, b.y, kButtonWidth, kButtonHeight);
      XSetForeground(display_, gc_, kInk);
      XSetLineAttributes(display_, gc_, static_cast<int>(i) == focus_ ? 3 : 1, LineSolid,
                         CapButt, JoinMiter);
      XDrawRectangle(display_, window_, gc_, b.x, b.y, kButtonWidth - 1, kButtonHeight - 1);
      // Labels are centred: "Yes" is 24 pixels wide, so it starts (80-24)/2=28 in and (28-16)/2=6
      // down.
      const int label_width = static_cast<int>(std::string(b.label).size()) * kGlyphWidth;
      text(b.x + (kButtonWidth - label_width) / 2, b.y + (kButtonHeight - kGlyphHeight) / 2,
           b.label);
    }
    XFlush(display_);
  }

  Display* display_;
  std::vector<std::string> lines_;
  std::vector<Button> buttons_;
  int width_ = 0;
  int height_ = 0;
  Window window_ = 0;
  Window owner_ = 0;  // the game window, when there is one
  GC gc_ = nullptr;
  Atom delete_window_ = 0;
  bool system_modal_ = false;
  int focus_ = 0;
  int pressed_ = -1;
};

}  // namespace

// Opens a connection for this call alone and closes it before returning, so the caller blocks
// until an answer. It returns failed when no display opens or the window cannot be created.
BoxAnswer message_box(const std::string& text, const std::string& title, BoxButtons buttons,
                      bool system_modal) {
  Display* display = x11::open_display();
  if (display == nullptr) return BoxAnswer::failed;
  Dialog dialog(display, text, buttons);
  BoxAnswer answer = BoxAnswer::failed;
  if (dialog.open(title, system_modal)) answer = dialog.run();
  dialog.close();
  XCloseDisplay(display);
  return answer;
}

}  // namespace platform
