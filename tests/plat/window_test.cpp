// Windows on the null back-end: life cycle, geometry, showing, focus and hit testing.
#include <gtest/gtest.h>

#include "plat/loop.h"
#include "plat/msg.h"
#include "plat/null/null.h"
#include "plat/window.h"
#include "support_plat.h"

namespace {

using plattest::NullPlatform;
using plattest::Recorder;

class PlatWindow : public NullPlatform {};

// Keeps the order the recorder saw and drops other windows' messages, so one window's sequence can
// be compared whole.
std::vector<uint32_t> codes(const std::vector<plattest::Seen>& seen, plat::Window* win) {
  std::vector<uint32_t> out;
  for (const auto& s : seen)
    if (s.win == win) out.push_back(s.msg);
  return out;
}

// Answering -1 to the create message makes windowCreate return nullptr. Every other message gets 0
// and never reaches the default procedure.
plat::LResult refuseCreate(plat::Window*, uint32_t msg, plat::WParam, plat::LParam) {
  return msg == plat::kMsgCreate ? -1 : 0;
}

int gUserSeen = 0;
// Counts a create message only when its lParam equals the window's user data, which shows the data
// is set before create arrives and travels in lParam.
plat::LResult userOnCreate(plat::Window* win, uint32_t msg, plat::WParam, plat::LParam l) {
  if (msg == plat::kMsgCreate && plat::windowUserData(win) == reinterpret_cast<void*>(l)) ++gUserSeen;
  return 0;
}

TEST_F(PlatWindow, CreateSendsCreateThenSizeAndShowPaints) {
  plat::Window* win =
      plat::windowCreate(nullptr, "t", 10, 20, 300, 200, plat::kWinVisible, plattest::recordingProc, nullptr);
  ASSERT_NE(win, nullptr);
  // The fixture cleared the recorder, so seen holds this window's messages only and seen[1] is its
  // size message.
  auto seen = Recorder::get().take();
  const auto c = codes(seen, win);
  ASSERT_GE(c.size(), 4u);
  EXPECT_EQ(c[0], plat::kMsgCreate);
  EXPECT_EQ(c[1], plat::kMsgSize);
  EXPECT_EQ(c[2], plat::kMsgShowWindow);
  // lParam packs the client size, 300 by 200.
  EXPECT_EQ(seen[1].l, plat::makeLParam(300, 200));
  EXPECT_EQ(plat::windowActive(), win);
  EXPECT_EQ(plat::windowFocus(), win);
  plat::Msg m;
  // Showing at creation queues a paint rather than sending it, and that paint is the only message
  // left.
  ASSERT_TRUE(plat::peekMessage(&m));
  EXPECT_EQ(m.message, plat::kMsgPaint);
  EXPECT_FALSE(plat::peekMessage(&m));
}

TEST_F(PlatWindow, CreateRefusedByTheProcedure) {
  EXPECT_EQ(plat::windowCreate(nullptr, "t", 0, 0, 10, 10, 0, refuseCreate, nullptr), nullptr);
  gUserSeen = 0;
  int tag = 0;
  plat::Window* win = plat::windowCreate(nullptr, "t", 0, 0, 10, 10, 0, userOnCreate, &tag);
  EXPECT_EQ(gUserSeen, 1);
  EXPECT_EQ(plat::windowUserData(win), &tag);
  // A child style with no parent is refused.
  EXPECT_EQ(plat::windowCreate(nullptr, "c", 0, 0, 10, 10, plat::kWinChild, userOnCreate, nullptr), nullptr);
}

TEST_F(PlatWindow, DestroyTellsTheWindowThenItsChildrenAndOwnedWindows) {
  plat::Window* top = plat::windowCreate(nullptr, "t", 0, 0, 100, 100, 0, plattest::recordingProc, nullptr);
  plat::Window* a = plat::windowCreate(top, "a", 0, 0, 10, 10, plat::kWinChild, plattest::recordingProc, nullptr);
  plat::Window* b = plat::windowCreate(a, "b", 0, 0, 5, 5, plat::kWinChild, plattest::recordingProc, nullptr);
  plat::Window* owned = plat::windowCreate(top, "o", 0, 0, 10, 10, 0, plattest::recordingProc, nullptr);
  EXPECT_FALSE(plat::windowIsChild(owned));
  // windowTopLevel climbs both child levels, from b through a to top.
  EXPECT_EQ(plat::windowTopLevel(b), top);
  Recorder::get().clear();
  // Destruction goes depth first, top, then its child a, then a's child b, and reaches the owned
  // window last, even though that window is not a child.
  plat::windowDestroy(top);
  const auto d = Recorder::get().of(plat::kMsgDestroy);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].win, top);
  EXPECT_EQ(d[1].win, a);
  EXPECT_EQ(d[2].win, b);
  EXPECT_EQ(d[3].win, owned);
  for (plat::Window* w : {top, a, b, owned}) EXPECT_FALSE(plat::windowIsValid(w));
}

TEST_F(PlatWindow, CloseDestroysThroughTheDefaultProcedure) {
  plat::Window* win = plat::windowCreate(nullptr, "t", 0, 0, 10, 10, plat::kWinVisible, plattest::recordingProc, nullptr);
  // The desktop's close goes through recordingProc to the default procedure, which destroys the
  // window and so leaves nothing active.
  plat::null::close(win);
  EXPECT_FALSE(plat::windowIsValid(win));
  EXPECT_EQ(plat::windowActive(), nullptr);
}

TEST_F(PlatWindow, GeometryAndCoordinates) {
  plat::Window* top = plat::windowCreate(nullptr, "t", 100, 50, 300, 200, 0, plattest::recordingProc, nullptr);
  plat::Window* child =
      plat::windowCreate(top, "c", 10, 20, 30, 40, plat::kWinChild, plattest::recordingProc, nullptr);
  int x = 5, y = 6;
  // Child client (5,6) plus the child's origin (10,20) plus the top's origin (100,50) gives
  // (115,76).
  plat::windowClientToScreen(child, &x, &y);
  EXPECT_EQ(x, 115);
  EXPECT_EQ(y, 76);
  // (115,76) minus the top's origin (100,50) gives (15,26) in the top's client space.
  plat::windowScreenToClient(top, &x, &y);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 26);
  // The rectangle is in screen coordinates: 100+10 = 110 and 50+20 = 70.
  const IRect r = plat::windowRect(child);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.width(), 30);
  Recorder::get().clear();
  // Zero is raised to 1 and still counts as success, whereas a negative size is refused and sends
  // nothing.
  EXPECT_TRUE(plat::windowResize(child, 0, 0));  // sizes are at least 1 x 1
  int w = 0, h = 0;
  plat::windowClientSize(child, &w, &h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  EXPECT_FALSE(plat::windowResize(child, -1, 5));
  plat::windowSetMinSize(top, 200, 150);
  // The minimum of 200x150 raises the requested 50x50.
  plat::windowResize(top, 50, 50);
  plat::windowClientSize(top, &w, &h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 150);
  const auto sizes = Recorder::get().of(plat::kMsgSize);
  // Since the clear there are two size messages, the child's 1x1 and the top's 200x150; the
  // refused resize adds none.
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[1].l, plat::makeLParam(200, 150));
  // A size the desktop reports reaches the window once.
  Recorder::get().clear();
  plat::null::resize(top, 640, 480);
  // The repeated report changes nothing, so it sends no second size message.
  plat::null::resize(top, 640, 480);
  EXPECT_EQ(Recorder::get().of(plat::kMsgSize).size(), 1u);
}

TEST_F(PlatWindow, MaximizeAndRestoreWithoutADesktop) {
  // Without a desktop, maximize fills this screen size, which is why the width becomes 800 below.
  plat::null::setScreenSize(800, 600);
  plat::Window* top = plat::windowCreate(nullptr, "t", 30, 40, 300, 200, plat::kWinVisible, plattest::recordingProc, nullptr);
  plat::Window* child =
      plat::windowCreate(top, "c", 10, 10, 50, 50, plat::kWinChild | plat::kWinVisible, plattest::recordingProc, nullptr);
  Recorder::get().clear();
  plat::windowShow(top, plat::kShowMaximized);
  EXPECT_TRUE(plat::windowIsMaximized(top));
  EXPECT_EQ(plat::windowClientRect(top).width(), 800);
  auto sizes = Recorder::get().of(plat::kMsgSize);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().w, plat::kSizeMaximized);
  plat::Placement p;
  // While maximized, the placement keeps the normal rectangle the window was created with, left 30
  // and 300 wide, so restore can return to it.
  ASSERT_TRUE(plat::windowPlacement(top, &p));
  EXPECT_EQ(p.showCmd, plat::kShowMaximized);
  EXPECT_EQ(p.normal.left, 30);
  EXPECT_EQ(p.normal.width(), 300);
  plat::windowShow(top, plat::kShowRestore);
  EXPECT_FALSE(plat::windowIsMaximized(top));
  int x = 0, y = 0;
  plat::windowPos(top, &x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(plat::windowClientRect(top).width(), 300);
  // A child fills its parent.
  plat::windowShow(child, plat::kShowMaximized);
  // A maximized child takes its parent's client width, 300, not the screen's.
  EXPECT_EQ(plat::windowClientRect(child).width(), 300);
  plat::windowShow(child, plat::kShowNormal);
  EXPECT_EQ(plat::windowClientRect(child).width(), 50);
  // Minimised: the size message carries no size.
  Recorder::get().clear();
  plat::windowShow(top, plat::kShowMinimize);
  sizes = Recorder::get().of(plat::kMsgSize);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().w, plat::kSizeMinimized);
  // A minimized window's size message has lParam 0.
  EXPECT_EQ(sizes.back().l, 0);
  plat::windowShow(top, plat::kShowRestore);
  EXPECT_FALSE(plat::windowIsMinimized(top));
}

TEST_F(PlatWindow, SetPlacementRestoresTheNormalRectangle) {
  plat::Window* top = plat::windowCreate(nullptr, "t", 0, 0, 100, 100, plat::kWinVisible, plattest::recordingProc, nullptr);
  plat::Placement p;
  p.showCmd = plat::kShowNormal;
  // The rectangle is given by its edges, so it is 205-5 = 200 wide and 106-6 = 100 high.
  p.normal = IRect{5, 6, 205, 106};
  ASSERT_TRUE(plat::windowSetPlacement(top, p));
  const IRect r = plat::windowRect(top);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(r.width(), 200);
  EXPECT_EQ(r.height(), 100);
}

TEST_F(PlatWindow, HideShowAndVisibility) {
  plat::Window* top = plat::windowCreate(nullptr, "t", 0, 0, 100, 100, 0, plattest::recordingProc, nullptr);
  plat::Window* child =
      plat::windowCreate(top, "c", 0, 0, 10, 10, plat::kWinChild | plat::kWinVisible, plattest::recordingProc, nullptr);
  // A window flagged visible still reports hidden while an ancestor is hidden.
  EXPECT_FALSE(plat::windowIsVisible(child));  // its parent is hidden
  // windowShow returns the previous visibility: false for the hidden top here, then true once it
  // is shown.
  EXPECT_FALSE(plat::windowShow(top, plat::kShowNormal));
  EXPECT_TRUE(plat::windowIsVisible(child));
  EXPECT_TRUE(plat::windowShow(top, plat::kShowShow));
  Recorder::get().clear();
  EXPECT_TRUE(plat::windowShow(top, plat::kShowHide));
  // Hiding an already hidden window returns false and sends no second show-window message.
  EXPECT_FALSE(plat::windowShow(top, plat::kShowHide));
  const auto sw = Recorder::get().of(plat::kMsgShowWindow);
  ASSERT_EQ(sw.size(), 1u);
  // A wParam of 0 marks the message as a hide.
  EXPECT_EQ(sw[0].w, 0u);
}

TEST_F(PlatWindow, PaintOnlyForVisibleWindowsAndOncePerInvalidation) {
  plat::Window* top = plat::windowCreate(nullptr, "t", 0, 0, 100, 100, 0, plattest::recordingProc, nullptr);
  // Flushes creation's messages so the peeks below see only what invalidation queues.
  plattest::drain();
  plat::windowInvalidate(top);
  plat::Msg m;
  // Invalidating a hidden window queues no paint.
  EXPECT_FALSE(plat::peekMessage(&m));  // hidden
  plat::windowShow(top, plat::kShowNormal);
  plat::windowInvalidate(top);
  ASSERT_TRUE(plat::peekMessage(&m));
  EXPECT_EQ(m.message, plat::kMsgPaint);
  EXPECT_FALSE(plat::peekMessage(&m));
  plat::windowInvalidate(top);
  Recorder::get().clear();
  // The pending paint is sent straight to the procedure rather than dispatched, and it leaves the
  // queue, as the last peek shows.
  plat::windowUpdate(top);
  EXPECT_EQ(Recorder::get().of(plat::kMsgPaint).size(), 1u);
  EXPECT_FALSE(plat::peekMessage(&m));
}

TEST_F(PlatWindow, ActivationAndFocusMessages) {
  plat::Window* a = plat::windowCreate(nullptr, "a", 0, 0, 100, 100, plat::kWinVisible, plattest::recordingProc, nullptr);
  plat::Window* b = plat::windowCreate(nullptr, "b", 0, 0, 100, 100, plat::kWinVisible, plattest::recordingProc, nullptr);
  EXPECT_EQ(plat::windowActive(), b);
  Recorder::get().clear();
  EXPECT_TRUE(plat::windowSetForeground(a));
  auto seen = Recorder::get().take();
  const auto cb = codes(seen, b);
  const auto ca = codes(seen, a);
  // The old window loses activation and then focus; the new one gains activation and then focus.
  EXPECT_EQ(cb, (std::vector<uint32_t>{plat::kMsgActivate, plat::kMsgKillFocus}));
  EXPECT_EQ(ca, (std::vector<uint32_t>{plat::kMsgActivate, plat::kMsgSetFocus}));
  // The desktop taking focus from the active window leaves no active or focused window at all.
  plat::null::focus(a, false);
  EXPECT_EQ(plat::windowActive(), nullptr);
  EXPECT_EQ(plat::windowFocus(), nullptr);
  plat::null::focus(b, true);
  EXPECT_EQ(plat::windowActive(), b);
}

TEST_F(PlatWindow, WindowFromPointFindsTheDeepestVisibleWindow) {
  plat::Window* back = plat::windowCreate(nullptr, "a", 0, 0, 400, 400, plat::kWinVisible, plattest::recordingProc, nullptr);
  plat::Window* front = plat::windowCreate(nullptr, "b", 100, 100, 100, 100, plat::kWinVisible, plattest::recordingProc, nullptr);
  plat::Window* c1 = plat::windowCreate(front, "c1", 10, 10, 50, 50, plat::kWinChild | plat::kWinVisible,
                                        plattest::recordingProc, nullptr);
  plat::Window* c2 = plat::windowCreate(front, "c2", 40, 40, 50, 50, plat::kWinChild | plat::kWinVisible,
                                        plattest::recordingProc, nullptr);
  plat::Window* inner =
      plat::windowCreate(c2, "i", 5, 5, 10, 10, plat::kWinChild | plat::kWinVisible, plattest::recordingProc, nullptr);
  // front was created later, so it lies above back where the two overlap.
  EXPECT_EQ(plat::windowFromPoint(5, 5), back);
  EXPECT_EQ(plat::windowFromPoint(105, 105), front);
  // c1 spans screen 110 to 160, c2 spans 140 to 190, and inner spans 145 to 155 on each axis.
  EXPECT_EQ(plat::windowFromPoint(115, 115), c1);
  // Here c1, c2 and inner all overlap; c2, created later, is above c1, and the search goes down to
  // its child inner.
  EXPECT_EQ(plat::windowFromPoint(145, 145), inner);  // c2 is above c1
  // (155,155) falls just outside inner's 10 pixels from 145, so c2 answers.
  EXPECT_EQ(plat::windowFromPoint(155, 155), c2);
  EXPECT_EQ(plat::windowFromPoint(500, 500), nullptr);
  plat::windowRaise(c1);
  // Once raised above c2, c1 is the topmost sibling at (145,145), and it has no children to
  // descend into.
  EXPECT_EQ(plat::windowFromPoint(145, 145), c1);
  plat::windowRaise(back);
  // Raising a top-level window puts it above front, so the whole point now belongs to back.
  EXPECT_EQ(plat::windowFromPoint(145, 145), back);
}

TEST_F(PlatWindow, TitleAndIconCheckTheirArguments) {
  plat::Window* win = plat::windowCreate(nullptr, "\xCE\xEA\xED\xEE", 0, 0, 10, 10, 0, plattest::recordingProc, nullptr);
  // The title comes back byte for byte.
  EXPECT_EQ(plat::windowTitle(win), "\xCE\xEA\xED\xEE");
  plat::windowSetTitle(win, "ZOLK LAB (Test only, v. 0.35b) ");
  EXPECT_EQ(plat::windowTitle(win), "ZOLK LAB (Test only, v. 0.35b) ");
  // 16x16 pixels at 4 bytes each is 1024 bytes.
  uint8_t px[16 * 16 * 4] = {};
  EXPECT_TRUE(plat::windowSetIcon(win, px, 16, 16));
  // A zero width or a null pixel pointer is refused.
  EXPECT_FALSE(plat::windowSetIcon(win, px, 0, 16));
  EXPECT_FALSE(plat::windowSetIcon(win, nullptr, 16, 16));
}

TEST_F(PlatWindow, EnableSendsTheMessageAndReportsThePreviousState) {
  plat::Window* win = plat::windowCreate(nullptr, "t", 0, 0, 10, 10, plat::kWinDisabled, plattest::recordingProc, nullptr);
  EXPECT_FALSE(plat::windowIsEnabled(win));
  // Returns true when the window was disabled before the call; the second call finds it already
  // enabled.
  EXPECT_TRUE(plat::windowEnable(win, true));
  EXPECT_FALSE(plat::windowEnable(win, true));
  // Only the call that changed the state sent the enable message.
  EXPECT_EQ(Recorder::get().of(plat::kMsgEnable).size(), 1u);
  plat::null::close(plat::windowCreate(nullptr, "x", 0, 0, 1, 1, 0, nullptr, nullptr));
}

TEST_F(PlatWindow, DestroyFromInsideItsOwnProcedure) {
  struct Local {
    static plat::LResult proc(plat::Window* win, uint32_t msg, plat::WParam, plat::LParam) {
      if (msg == plat::kMsgUser) {
        // Inside its own procedure the window is already invalid right after destroy, and the
        // procedure's return value still reaches send.
        plat::windowDestroy(win);
        EXPECT_FALSE(plat::windowIsValid(win));
        return 5;
      }
      return 0;
    }
  };
  plat::Window* win = plat::windowCreate(nullptr, "t", 0, 0, 10, 10, 0, Local::proc, nullptr);
  EXPECT_EQ(plat::send(win, plat::kMsgUser, 0, 0), 5);
  EXPECT_FALSE(plat::windowIsValid(win));
  // Dispatches whatever is still queued for the destroyed window.
  plattest::drain();
}

}  // namespace
