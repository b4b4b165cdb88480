// Pointer state without a display (null back-end): where the built-in drag puts a widget for
// each combination of its flags, the input words a destroyed widget leaves, and the middle
// button, which reaches no widget.
#include <gtest/gtest.h>

#include "gw/input.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/loop.h"
#include "plat/msg.h"
#include "support_gw.h"

namespace {

// Each test gets the null toolkit, one window, and one wide text button 20 by 10 labelled "w".
class Pointer : public gwtest::NullToolkit {
 protected:
  void SetUp() override {
    NullToolkit::SetUp();
    win_ = openWindow();
    ASSERT_NE(win_, nullptr);
    gWgtDesc d = gwtest::desc(kGwKindTextButtonWide, 20, 10, "w");
    w_ = gWgtAdd(win_, nullptr, &d, 0);
    ASSERT_NE(w_, nullptr);
  }
  gwWindow* win_ = nullptr;
  gWgt* w_ = nullptr;
};

TEST_F(Pointer, TheDragPositionFollowsTheFlags) {
  const float W = float(win_->width), H = float(win_->height);
  struct Case {
    uint32_t flags, style;
    int px, py;
    float grabX, grabY, savedX, savedY, outerW, outerH;
    float wantX, wantY;
  };
  // Without kGwDragAbsolute the position is pointer minus grab (50 - 5 = 45, 40 - 3 = 37). With
  // it, the pointer itself is used. Centring subtracts half the outer size (50 - 10 = 40, 40 - 5 =
  // 35). kGwDragInWindow clamps to 0 through W - outerW and H - outerH. Without it, 500 and -7
  // pass unchanged.
  const Case cases[] = {
      {kGwDragX | kGwDragY, 0, 50, 40, 5, 3, 0, 0, 20, 10, 45, 37},
      {kGwDragX | kGwDragY | kGwDragAbsolute, 0, 50, 40, 5, 3, 0, 0, 20, 10, 50, 40},
      {kGwDragX | kGwDragY | kGwDragAbsolute | kGwDragCentreX | kGwDragCentreY, 0, 50, 40, 5, 3, 0, 0, 20, 10, 40, 35},
      // Measured from the right or bottom edge: the widget moves against the pointer.
      {kGwDragX | kGwDragY, kGwSelectorRight | kGwSelectorBottom, 50, 40, 5, 3, 100, 60, 20, 10, 155, 83},
      {kGwDragX | kGwDragY | kGwDragAbsolute, kGwSelectorRight | kGwSelectorBottom, 50, 40, 5, 3, 0, 0, 20, 10,
       W - 50, H - 40},
      // Kept inside the window.
      {kGwDragX | kGwDragY | kGwDragInWindow, 0, -30, -7, 0, 0, 0, 0, 20, 10, 0, 0},
      {kGwDragX | kGwDragY | kGwDragInWindow, 0, 500, 400, 0, 0, 0, 0, 20, 10, W - 20, H - 10},
      {kGwDragX | kGwDragY, 0, 500, -7, 0, 0, 0, 0, 20, 10, 500, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "flags " << c.flags << " style " << c.style << std::dec << " at "
                                    << c.px << "," << c.py);
    w_->flags = c.flags;
    // Only the selector bits are replaced; the rest of the style is kept.
    w_->style = (w_->style & ~kGwSelectorMask) | c.style;
    w_->savedX = c.savedX;
    w_->savedY = c.savedY;
    w_->outerW = c.outerW;
    w_->outerH = c.outerH;
    gwInput().x = c.px;
    gwInput().y = c.py;
    gwInput().grabX = c.grabX;
    gwInput().grabY = c.grabY;
    // Starting at -1 makes an output the call never writes fail the check.
    float x = -1, y = -1;
    gWgtDragPosGet(w_, &x, &y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
}

TEST_F(Pointer, ADestroyedWidgetLeavesNoInputWordNamingIt) {
  gwInputState& in = gwInput();
  in.press = in.hover = in.repeat = in.keyPress = in.activeEdit = w_;
  // Unlinking with 1 must clear each of the five input words that named the widget.
  gWgtUnlink(w_, 1);
  EXPECT_EQ(in.press, nullptr);
  EXPECT_EQ(in.hover, nullptr);
  EXPECT_EQ(in.repeat, nullptr);
  EXPECT_EQ(in.keyPress, nullptr);
  EXPECT_EQ(in.activeEdit, nullptr);
}

TEST_F(Pointer, TheMiddleButtonReachesNoWidget) {
  gwInputState& in = gwInput();
  in.press = w_;
  in.buttons = kGwButtonNone;
  // Two pixels inside the widget's top-left corner, so the pointer is over it.
  const plat::LParam at = plat::makeLParam(int(w_->x) + 2, int(w_->y) + 2);
  EXPECT_EQ(plat::send(win_->hwnd, plat::kMsgMButtonDown, plat::kMkMButton, at), 0);
  EXPECT_EQ(plat::send(win_->hwnd, plat::kMsgMButtonDblClk, plat::kMkMButton, at), 0);
  EXPECT_EQ(plat::send(win_->hwnd, plat::kMsgMButtonUp, 0, at), 0);
  EXPECT_EQ(in.buttons, kGwButtonNone);
  // The middle button leaves press as it was, and no button state, double-click time or pressed
  // flag is stored.
  EXPECT_EQ(in.press, w_);
  EXPECT_EQ(in.dblSeconds, 0) << "no double click was stored";
  EXPECT_EQ(w_->pressed, 0);
}

}  // namespace
