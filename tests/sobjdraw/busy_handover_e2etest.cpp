// A second start's line and the user's input while the program is busy: the line is answered at
// once but runs later, and must run before a click given after the answer. The program is kept
// busy by a paste that waits for the clipboard's owner (this test), as a slow or hung owner
// keeps a user's program waiting; nothing here depends on how long anything takes.
#include <X11/Xlib.h>

#include <string>

#include "plat/instance.h"
#include "support_session.h"

namespace {

// The owner of the clipboard, slow to answer: a request for its text waits until told.
class SlowClipboard {
 public:
  explicit SlowClipboard(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    win_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
    XSetSelectionOwner(d_, clipboard_, win_, CurrentTime);
    XSync(d_, False);
  }
  ~SlowClipboard() {
    if (d_) XCloseDisplay(d_);
  }
  SlowClipboard(const SlowClipboard&) = delete;
  SlowClipboard& operator=(const SlowClipboard&) = delete;

  bool owns() const { return d_ && XGetSelectionOwner(d_, clipboard_) == win_; }
  // Waits until a program asks for the text: from then on it waits for the answer.
  bool waitRequest() {
    return d_ && zolktest::waitUntil(
                     [&] {
                       while (XPending(d_)) {
                         XEvent e;
                         XNextEvent(d_, &e);
                         if (e.type == SelectionRequest) {
                           request_ = e.xselectionrequest;
                           return true;
                         }
                       }
                       return false;
                     },
                     sessiontest::kWaitMs / 4, 10);
  }
  // Answers the request: no text.
  void refuse() {
    XEvent e{};
    e.xselection.type = SelectionNotify;
    e.xselection.display = d_;
    e.xselection.requestor = request_.requestor;
    e.xselection.selection = request_.selection;
    e.xselection.target = request_.target;
    e.xselection.property = None;
    e.xselection.time = request_.time;
    XSendEvent(d_, request_.requestor, False, NoEventMask, &e);
    XSync(d_, False);
  }

 private:
  Display* d_;
  Window win_ = 0;
  Atom clipboard_ = 0;
  XSelectionRequestEvent request_{};
};

class BusyHandover : public sessiontest::Session {};

// The sync of the random object actions (random_actions_e2etest.cpp) as it failed: an /open
// handed over while the program was behind, then Escape and Close All; the open ran after them
// and its source stayed.
TEST_F(BusyHandover, ALineAnsweredBeforeAClickRunsBeforeIt) {
  startWatched({"/exitdlg", "off", "/open", files_[0]});
  std::string seen;
  ASSERT_TRUE(waitState("1", &seen)) << seen << "\n" << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  const std::string win = boardWindow();
  const zolktest::ScreenBox board = boardPlace();
  ASSERT_FALSE(win.empty());
  ASSERT_GT(board.w, 0);

  SlowClipboard clipboard(xvfb_.display());
  ASSERT_TRUE(clipboard.owns());
  // Ctrl+V in the player's period field: the program asks for the clipboard's text and waits.
  click(win, {589, 673});
  ASSERT_TRUE(input().key("ctrl+v", zolktest::toWindow(win)));
  ASSERT_TRUE(clipboard.waitRequest()) << "the paste did not ask for the clipboard";

  // Meanwhile a second start's line is taken and answered, then the user acts.
  const std::string folder = dir_.file("run/" + zolktest::instanceFolderName(xvfb_.display()));
  ASSERT_EQ(plat::handoverSend(folder, ("/open " + files_[1]).c_str()), 1);
  ASSERT_TRUE(xdo({"windowfocus", "--sync", win, "key", "Escape", "mousemove", std::to_string(board.x + 40),
                   std::to_string(board.y + 58), "click", "1"}));
  clipboard.refuse();

  // Once the line has run, Close All has closed its source too.
  ASSERT_TRUE(waitLog("Opening file: \"" + files_[1] + "\""));
  EXPECT_TRUE(waitState("0", &seen)) << "the canvas shows " << seen;
  EXPECT_TRUE(endsCleanly());
}

}  // namespace
