// Input on SDL's offscreen driver, where windows draw and the callback protocol goes on: the
// auto-repeat of a held button counted in ticks of the 100 ms timer, without the clock of a
// loaded machine in the way; a pointer's movement counted from the previous pointer event,
// whatever the timer's pointer query said; a slider's thumb drawn across its track where its
// value puts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "gw/gw.h"
#include "gw/input.h"
#include "gw/layout.h"
#include "gw/menu.h"
#include "gw/slider.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/gl.h"
#include "plat/input.h"
#include "plat/msg.h"
#include "plat/platform.h"
#include "support_glwindow.h"
#include "support_glyphs.h"
#include "support_gw.h"

namespace {

int gCalls = 0;
int counted(gWgt*, void*) { return ++gCalls; }

class InputGl : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openWindow(200, 100, "input"));
    gCalls = 0;
  }
  // A press on the widget as the pointer's handler makes it.
  void press(gWgt* w) {
    gwInput().buttons = kGwButtonLeft;
    gwInput().press = w;
    ASSERT_EQ(gWgtMouseHandler(win_, w, 1), 1);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) gwTimerTick(win_, kGwTimerInput);
  }
};

TEST_F(InputGl, AHeldRepeatButtonRunsAtThePressThenFromTheSixthTick) {
  gWgtDesc d = gwtest::desc(kGwKindTextButtonRepeat, 60, -1, "repeat");
  gWgt* w = gWgtAdd(win_, nullptr, &d, 0);
  ASSERT_NE(w, nullptr);
  gWgtSetCallback(w, counted, nullptr);
  press(w);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gwInput().repeat, w);
  ticks(5);
  EXPECT_EQ(gCalls, 1) << "five ticks of waiting";
  ticks(5);
  EXPECT_EQ(gCalls, 6) << "1,050 ms: the press and ticks 6 to 10";
  ticks(1);
  EXPECT_EQ(gCalls, 7);
  // Released: the ticks run nothing more.
  gwInput().buttons = kGwButtonNone;
  ticks(10);
  EXPECT_EQ(gCalls, 7);
}

TEST_F(InputGl, ARepeatEndsWhenTheButtonIsNoLongerPressedAndAPlainButtonNeverRepeats) {
  gWgtDesc d = gwtest::desc(kGwKindTextButtonRepeat, 60, -1, "repeat");
  gWgt* w = gWgtAdd(win_, nullptr, &d, 0);
  gWgtSetCallback(w, counted, nullptr);
  press(w);
  ticks(6);
  EXPECT_EQ(gCalls, 2);
  w->pressed = 0;  // the pointer left it
  ticks(3);
  EXPECT_EQ(gCalls, 3) << "the tick that finds it released still ran once";
  EXPECT_EQ(gwInput().repeat, nullptr);
  ticks(3);
  EXPECT_EQ(gCalls, 3);

  gWgtDesc p = gwtest::desc(kGwKindTextButtonWide, 60, -1, "plain");
  p.style |= kGwStyleCommandOnPress;
  gWgt* plain = gWgtAdd(win_, nullptr, &p, 0);
  ASSERT_NE(plain, nullptr);
  gWgtSetCallback(plain, counted, nullptr);
  gCalls = 0;
  press(plain);
  ticks(10);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gwInput().repeat, nullptr);
}

std::vector<std::pair<int, int>> gMoves;
void recordMove(gWgt*, const int32_t*) { gMoves.emplace_back(gwInput().dx, gwInput().dy); }

// A widget that follows the pointer gets, with each move, the movement since the previous
// pointer event: the timer's pointer query, here one that stands elsewhere (as X11's cached
// one can), never becomes where the next movement counts from; with no button and with one.
TEST_F(InputGl, AMoveCountsFromThePreviousPointerEventWhateverTheTimerSaw) {
  gWgtDesc d = gwtest::desc(kGwKindTextButtonWide, 120, 40, "pad");
  gWgt* w = gWgtAdd(win_, nullptr, &d, 0);
  ASSERT_NE(w, nullptr);
  gWgtMouseCallbackSet(w, recordMove);
  w->flags |= 0x10000;  // moves without a button too
  const int x = static_cast<int>(w->x) + 20, y = static_cast<int>(w->y) + 10;
  auto move = [&](int mx, int my) { return gwMouseMove(win_, plat::makeLParam(mx, my)); };
  auto elsewhere = [&] {
    ASSERT_TRUE(plat::cursorWarp(900, 700));
    ticks(3);
  };
  ASSERT_EQ(move(x, y), 0);
  gMoves.clear();
  const std::pair<int, int> steps[] = {{10, 0}, {10, 0}, {0, 7}, {-6, -4}};
  int mx = x, my = y;
  for (auto [dx, dy] : steps) {
    elsewhere();
    mx += dx;
    my += dy;
    ASSERT_EQ(move(mx, my), 0) << "the widget took the move";
  }
  const std::vector<std::pair<int, int>> want(std::begin(steps), std::end(steps));
  EXPECT_EQ(gMoves, want);
  // A press, then moves with the button held.
  gwInput().buttons = kGwButtonLeft;
  ASSERT_EQ(gwMouseButtonDown(win_, plat::makeLParam(mx, my)), 0);
  ASSERT_EQ(gwInput().press, w);
  gMoves.clear();
  for (auto [dx, dy] : steps) {
    elsewhere();
    mx += dx;
    my += dy;
    ASSERT_EQ(move(mx, my), 0);
  }
  EXPECT_EQ(gMoves, want);
  gwInput().buttons = kGwButtonNone;
  gwMouseButtonUp(win_, plat::makeLParam(mx, my));
}

TEST_F(InputGl, ASlidersThumbIsDrawnAcrossItsTrackWhereTheValuePutsIt) {
  constexpr int kW = 200, kH = 100;
  gwWindowPainterSet(win_, nullptr, 0x04000000);  // black: every drawn pixel is lit
  gwGrpFlagsSet(win_, 0);
  gWgtDesc d = gwtest::desc(kGwSliderH1, 106, -1);
  d.x = 20;
  d.y = 40;
  gWgt* s = gWgtAdd(win_, nullptr, &d, 0);
  ASSERT_NE(s, nullptr);
  gWgt* th = gwSliderThumb(s);
  ASSERT_NE(th, nullptr);
  gwSliderValue range{};
  range.type = kGwSliderIntPair;
  range.ip[1] = 100;
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetRange, &range), 1);
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetup, nullptr), 1);
  ASSERT_LT(th->y, s->y) << "the thumb is taller than the track";
  auto picture = [&] {
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    EXPECT_TRUE(gwWindowMakeCurrent(win_));
    gwWindowPaint(win_);
    EXPECT_TRUE(plat::glReadWindow(win_->hwnd, px.data()));
    return gwtest::lit(px, kW, kH);
  };
  // Lit pixels of the row above the track, between two x.
  auto litAbove = [&](const gwtest::Mask& m, float x0, float x1) {
    int n = 0;
    for (auto [x, y] : m) n += y == int(s->y) - 1 && x >= int(x0) && x < int(x1);
    return n;
  };
  const float start = th->x;
  gwtest::Mask m = picture();
  EXPECT_GT(litAbove(m, start, start + th->w), 0) << "the thumb at the start";
  EXPECT_EQ(litAbove(m, start + th->outerW + 2, s->x + s->outerW), 0) << "nothing else above the track";
  gwSliderMoveToI(s, s->x + 500);
  EXPECT_EQ(s->value.i32, 100);
  m = picture();
  EXPECT_GT(litAbove(m, th->x, th->x + th->w), 0) << "the thumb at the end";
  EXPECT_EQ(litAbove(m, start, start + th->w), 0) << "and not at its old place";
}

}  // namespace

namespace {

gwMenu* gPopup = nullptr;
int popUp(gWgt* w, void*) { return gwMenuPopup(gPopup, w->window, 10, 10, 0); }

}  // namespace

// A press that opens a popup menu leaves the pointer to the menu: the window it landed in takes
// no capture, so the moves go to the menu; a press that opens nothing captures as before.
TEST_F(InputGl, APressThatOpensAMenuLeavesThePointerToIt) {
  gPopup = gwMenuCreate(nullptr, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(gPopup, nullptr);
  const gwMenuEntry entries[] = {{"Processing", 0}, {"Screen", 0}};
  ASSERT_GT(gwMenuAddItems(gPopup, entries, 2, 0), 0);
  struct Case {
    const char* text;
    bool opens;
  };
  for (const Case& c : {Case{"plain", false}, Case{"menu", true}}) {
    gWgtDesc d = gwtest::desc(kGwKindTextButtonWide, 60, -1, c.text);
    d.style |= kGwStyleCommandOnPress;
    gWgt* w = gWgtAdd(win_, nullptr, &d, 0);
    ASSERT_NE(w, nullptr);
    gWgtSetCallback(w, c.opens ? popUp : counted, nullptr);
    const int x = static_cast<int>(w->x) + 5, y = static_cast<int>(w->y) + 5;
    gwInput().buttons = kGwButtonLeft;
    ASSERT_EQ(gwMouseButtonDown(win_, plat::makeLParam(x, y)), 0);
    EXPECT_EQ(gwMenuActive() != 0, c.opens) << c.text;
    EXPECT_EQ(plat::captureGet(), c.opens ? nullptr : win_->hwnd) << c.text;
    gwInput().buttons = kGwButtonNone;
    gwMouseButtonUp(win_, plat::makeLParam(x, y));
    if (gwMenuActive()) gwMenuEnd(0, nullptr);
    gWgtDestroy(w);
  }
  gwMenuFree(gPopup);
  gPopup = nullptr;
}
