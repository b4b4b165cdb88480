// Presses, releases, moves and shortcut keys on SDL's offscreen driver, where windows draw and
// the hit test renders: releases over another widget, a press that puts out the widget lit
// before, toggles through release and cancel, a press beside an inactive widget, a drag-only
// widget's mouse callback, a drag that applies some axes only, a caption-less window moved by
// its background, a callback that hides its window, the hover highlight that some windows
// refuse, the shortcut entries that keys reach, and Tab from field to field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "gw/edit.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/slider.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/input.h"
#include "plat/msg.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "support_glwindow.h"
#include "support_gw.h"

namespace {

int gCommands = 0;
int counted(gWgt*, void*) { return ++gCommands; }

class RoutingGl : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startToolkit());
    win_ = open(kGwStyleCaption);
    ASSERT_NE(win_, nullptr);
    gCommands = 0;
  }
  gwWindow* open(uint32_t style, int x = 0, int y = 0) {
    gwWindow* w = gwWindowCreate(x, y, 200, 100, nullptr, nullptr, style | kGwStyleShown);
    if (!w || gwWindowOpen(w, "pointer", style | kGwStyleShown) != 1) return nullptr;
    gwGrpFlagsSet(w, 0);  // widgets stand where their descriptors put them
    return w;
  }
  // A text button at (x, y), 60 x 20, whose command runs on the release.
  gWgt* button(float x, float y, uint32_t addStyle = 0, gwWindow* in = nullptr) {
    gWgtDesc d = gwtest::desc(kGwKindTextButtonWide, 60, 20, "b");
    d.x = x;
    d.y = y;
    gWgt* w = gWgtAdd(in ? in : win_, nullptr, &d, 0);
    if (!w) return nullptr;
    w->style = (w->style & ~(kGwStyleCommandOnPress | kGwStyleMomentary)) | kGwStyleCommandOnRelease | addStyle;
    gWgtSetCallback(w, counted, nullptr);
    return w;
  }
  static plat::LParam at(const gWgt* w) { return plat::makeLParam(int(w->x) + 5, int(w->y) + 5); }
  int press(gwWindow* win, plat::LParam l) {
    gwInput().buttons = kGwButtonLeft;
    return gwMouseButtonDown(win, l);
  }
  int release(gwWindow* win, plat::LParam l) {
    gwInput().buttons = kGwButtonNone;
    return gwMouseButtonUp(win, l);
  }
};

TEST_F(RoutingGl, AReleaseOverAnotherWidgetRunsNoCommandAndLightsThatOne) {
  gWgt* p = button(10, 10);
  gWgt* h = button(100, 10);
  ASSERT_TRUE(p && h);
  ASSERT_EQ(press(win_, at(p)), 0);
  EXPECT_EQ(gwInput().press, p);
  EXPECT_EQ(p->pressed, 1);
  EXPECT_EQ(plat::captureGet(), win_->hwnd);
  EXPECT_EQ(gCommands, 0) << "the command waits for the release";
  ASSERT_EQ(release(win_, at(h)), 0);
  EXPECT_EQ(gCommands, 0);
  EXPECT_EQ(p->pressed, 0);
  EXPECT_EQ(p->hover, 0);
  EXPECT_EQ(h->hover, 1);
  EXPECT_EQ(gwInput().hover, h);
  EXPECT_EQ(gwInput().press, p) << "kept after the release";
  EXPECT_EQ(plat::captureGet(), nullptr);
  // Over itself the command runs; so it does elsewhere for a widget that drags.
  press(win_, at(p));
  release(win_, at(p));
  EXPECT_EQ(gCommands, 1);
  EXPECT_EQ(p->hover, 1);
  p->flags = kGwDragKeepX | kGwDragKeepY;
  press(win_, at(p));
  release(win_, at(h));
  EXPECT_EQ(gCommands, 2);
}

// A press that reaches another widget before the timer's hover update saw the pointer leave
// (a quick move and click) puts out the widget lit before, in this window or in another one.
TEST_F(RoutingGl, APressOnAnotherWidgetPutsOutTheOneLitBefore) {
  gwWindow* other = open(kGwStyleCaption, 300, 0);
  ASSERT_NE(other, nullptr);
  gWgt* lit = button(10, 10);
  ASSERT_NE(lit, nullptr);
  for (gwWindow* where : {win_, other}) {
    SCOPED_TRACE(where == win_ ? "same window" : "other window");
    gWgt* next = button(where == win_ ? 100 : 10, 40, 0, where);
    ASSERT_NE(next, nullptr);
    press(win_, at(lit));
    release(win_, at(lit));
    ASSERT_EQ(lit->hover, 1);
    ASSERT_EQ(gwInput().hover, lit);
    press(where, at(next));
    EXPECT_EQ(lit->hover, 0) << "lit while another widget is the hover widget";
    EXPECT_EQ(gwInput().hover, next);
    release(where, at(next));
    EXPECT_EQ(lit->hover, 0);
    EXPECT_EQ(next->hover, 1);
    gWgtDestroy(next);
  }
}

TEST_F(RoutingGl, AToggleKeepsItsStateThroughReleaseAndCancelButNotOverAnotherWidget) {
  gWgt* t = button(10, 10, kGwStyleToggle);
  gWgt* held = button(10, 40, kGwStyleToggle | kGwStyleCommandOnPress);
  gWgt* other = button(100, 10);
  ASSERT_TRUE(t && held && other);
  press(win_, at(t));
  EXPECT_EQ(t->pressed, 1);
  release(win_, at(t));
  EXPECT_EQ(t->pressed, 1);
  press(win_, at(t));
  EXPECT_EQ(t->pressed, 0) << "each press flips it";
  release(win_, at(t));
  press(win_, at(t));
  gwInput().buttons = kGwButtonNone;
  gwMouseCancel(win_);
  EXPECT_EQ(t->pressed, 1) << "a cancel leaves it";
  press(win_, at(t));
  press(win_, at(t));
  ASSERT_EQ(t->pressed, 1);
  release(win_, at(other));
  EXPECT_EQ(t->pressed, 0) << "released over another widget";
  press(win_, at(held));
  ASSERT_EQ(held->pressed, 1);
  release(win_, at(other));
  EXPECT_EQ(held->pressed, 1) << "a toggle whose command runs on the press keeps it";
}

TEST_F(RoutingGl, APressOnAnInactiveWidgetPressesNothingAndTakesNoCapture) {
  gWgt* w = button(10, 10);
  ASSERT_NE(w, nullptr);
  w->active = 0;
  press(win_, at(w));  // the hit test passes over it: a press on the background
  EXPECT_EQ(gwInput().press, nullptr);
  EXPECT_EQ(w->pressed, 0);
  EXPECT_EQ(plat::captureGet(), nullptr);
  release(win_, at(w));
  EXPECT_EQ(gCommands, 0);
}

std::vector<std::pair<int, int>> gCalls;

// A widget that takes no command gets its mouse callback twice at a press: once as the drag
// starts and once more, with the same point, on the path without an edit state.
TEST_F(RoutingGl, ADragOnlyWidgetHearsThePressTwiceAtTheSamePoint) {
  gWgtDesc d = gwtest::desc(kGwKindTextButtonWide, 60, 20, "drag");
  d.x = 20;
  d.y = 30;
  gWgt* w = gWgtAdd(win_, nullptr, &d, 0);
  ASSERT_NE(w, nullptr);
  w->style |= kGwStyleNoCommand;
  gWgtMouseCallbackSet(w, [](gWgt*, const int32_t* p) { gCalls.emplace_back(p[0], p[1]); });
  gCalls.clear();
  EXPECT_EQ(press(win_, plat::makeLParam(27, 33)), 0);
  const std::vector<std::pair<int, int>> want{{27, 33}, {27, 33}};
  EXPECT_EQ(gCalls, want);
  release(win_, plat::makeLParam(27, 33));
}

// A window without a caption is moved by a press on its background, as its caption would be:
// the press ends the active field and forgets the press widget; the window then follows the
// pointer until the release. A window with a caption leaves such a press to the default.
TEST_F(RoutingGl, ABackgroundPressMovesACaptionLessWindowUntilTheRelease) {
  gwWindow* bare = open(0, 300, 200);
  ASSERT_NE(bare, nullptr);
  ASSERT_TRUE(bare->state & kGwStateNoCaption);
  gWgt* b = button(10, 10, 0, bare);
  gWgtDesc fd = gwtest::desc(kGwKindEdit, 80, -1, "12");
  fd.x = 10;
  fd.y = 50;
  gWgt* f = gWgtAdd(bare, nullptr, &fd, 0);
  ASSERT_TRUE(b && f);
  press(bare, at(b));
  release(bare, at(b));
  ASSERT_EQ(gWgtEditPress(bare, f, 0), 1);
  ASSERT_EQ(gwInput().activeEdit, f);
  int x0 = 0, y0 = 0;
  plat::windowPos(bare->hwnd, &x0, &y0);
  const int32_t outerX0 = bare->x;

  gwInput().dblSeconds = 1;  // a double click before: this press consumes it
  EXPECT_EQ(press(bare, plat::makeLParam(150, 80)), 0);
  EXPECT_EQ(gwInput().dblSeconds, 0);
  EXPECT_EQ(gwInput().activeEdit, nullptr);
  EXPECT_EQ(f->edit->editing, 0);
  EXPECT_EQ(gwInput().press, nullptr);
  EXPECT_EQ(gwInput().buttons, kGwButtonNone);
  EXPECT_EQ(gwMouseMove(bare, plat::makeLParam(180, 70)), 0);
  int x = 0, y = 0;
  plat::windowPos(bare->hwnd, &x, &y);
  EXPECT_EQ(x, x0 + 30);
  EXPECT_EQ(y, y0 - 10);
  EXPECT_EQ(bare->x, outerX0 + 30) << "the cached position follows";
  // The pointer now stands where it was pressed in the window again; it goes on from there.
  gwMouseMove(bare, plat::makeLParam(160, 90));
  plat::windowPos(bare->hwnd, &x, &y);
  EXPECT_EQ(x, x0 + 40);
  EXPECT_EQ(y, y0);
  release(bare, plat::makeLParam(160, 90));
  gwMouseMove(bare, plat::makeLParam(190, 90));
  plat::windowPos(bare->hwnd, &x, &y);
  EXPECT_EQ(x, x0 + 40) << "the release ended the move";
  EXPECT_EQ(plat::captureGet(), nullptr);

  EXPECT_EQ(press(win_, plat::makeLParam(150, 80)), 1) << "a captioned window's background";
}

// A command that hides its window: the check after it stops the handling, the button state
// goes, a momentary button lets go and the window's cursor comes back over the callback's.
TEST_F(RoutingGl, ACommandThatHidesItsWindowLeavesNoButtonHeld) {
  gWgtDesc d = gwtest::desc(kGwKindTextButtonWide, 60, 20, "hide");
  d.x = 10;
  d.y = 10;
  gWgt* w = gWgtAdd(win_, nullptr, &d, 0);  // momentary, its command on the press
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->style & kGwStyleMomentary);
  static gwWindow* target = nullptr;
  target = win_;
  gWgtSetCallback(w, [](gWgt*, void*) {
    plat::cursorSet(plat::cursorSystem(plat::kCursorWait));
    gwWindowShow(target, 0);
    return 0;
  }, nullptr);
  gwWindowCursorSet(win_, gwCursorGet(kGwCursorArrow));
  EXPECT_EQ(press(win_, at(w)), 0);
  EXPECT_TRUE(win_->state & kGwStateHidden);
  EXPECT_EQ(gwInput().buttons, kGwButtonNone);
  EXPECT_EQ(w->pressed, 0);
  EXPECT_FALSE(win_->state & kGwStateDeferred);
  ASSERT_NE(win_->cursor, nullptr);
  EXPECT_EQ(plat::cursorCurrent(), win_->cursor);
  EXPECT_EQ(plat::captureGet(), nullptr) << "the press stopped before taking the capture";
}

TEST_F(RoutingGl, AWindowThatRefusesHoverLightsNothing) {
  gWgt* lit = button(10, 10);
  ASSERT_NE(lit, nullptr);
  int sx = 0, sy = 0;
  plat::windowPos(win_->hwnd, &sx, &sy);
  ASSERT_TRUE(plat::cursorWarp(sx + 20, sy + 20));
  gwTimerTick(win_, kGwTimerInput);
  EXPECT_EQ(gwInput().hover, lit);
  EXPECT_EQ(lit->hover, 1);
  ASSERT_TRUE(plat::cursorWarp(sx + 150, sy + 80));
  gwTimerTick(win_, kGwTimerInput);
  EXPECT_EQ(gwInput().hover, nullptr) << "left on the background";
  EXPECT_EQ(lit->hover, 0);

  win_->style |= kGwStyleNoHover;
  ASSERT_TRUE(plat::cursorWarp(sx + 20, sy + 20));
  gwTimerTick(win_, kGwTimerInput);
  EXPECT_EQ(gwInput().hover, nullptr);
  EXPECT_EQ(lit->hover, 0);
}

int gMoved = 0;

// A drag that keeps an axis computes it without moving the widget; an axis that is applied tells
// the moved callback on every move, also when the edge holds the widget where it was.
TEST_F(RoutingGl, ADragAppliesOnlyTheAxesItDoesNotKeep) {
  gWgt* w = button(30, 20);
  ASSERT_NE(w, nullptr);
  gMoved = 0;
  w->moved = [](gWgt*) { ++gMoved; };
  w->x = 30;
  w->y = 20;
  w->flags = kGwDragX | kGwDragY | kGwDragKeepY;
  gwInput().x = 70;
  gwInput().y = 90;
  gwInput().grabX = gwInput().grabY = 0;
  gWgtDragMove(win_, w);
  EXPECT_EQ(w->x, 70);
  EXPECT_EQ(w->y, 20);
  EXPECT_EQ(gwInput().dragY, 90) << "computed for the application";
  EXPECT_EQ(gMoved, 1);
  w->flags = kGwDragX | kGwDragInWindow;
  w->outerW = 20;
  gwInput().x = 5000;
  gWgtDragMove(win_, w);
  EXPECT_EQ(w->x, float(win_->width) - 20);
  gwInput().x = 6000;
  gWgtDragMove(win_, w);
  EXPECT_EQ(w->x, float(win_->width) - 20);
  EXPECT_EQ(gMoved, 3);
  w->flags = kGwDragX | kGwDragKeepX;
  gwInput().x = 10;
  gWgtDragMove(win_, w);
  EXPECT_EQ(gMoved, 3) << "nothing applied, nothing told";
}

std::vector<uint32_t> gSeen;
int seen(gwWindow*, const gwInputEvent* k) {
  gSeen.push_back(k->key);
  return 1;
}

// A key pressed and released as the window procedure gets it, no modifier held.
void key(gwWindow* win, uint32_t vk) {
  gwKeyDownRoute(win, vk, plat::makeKeyLParam(1, 0, false, false, false, false));
  gwKeyUpRoute(win, vk, plat::makeKeyLParam(1, 0, false, false, true, true));
}

// Shortcut entries: key word 0 takes any key; the first entry that matches decides, even for a
// hidden widget (the key is then swallowed).
// A press on a slider's thumb off its middle leaves the thumb and the value where they are (the
// thumb runs no command, and its press no drag), and the moves that follow drag it; a press on
// the track moves the thumb under the pointer and the moves drag it on.
TEST_F(RoutingGl, APressOnASlidersThumbLeavesItAndMovesDragIt) {
  gWgtDesc d = gwtest::desc(kGwSliderH1, 106, -1);
  d.x = 20;
  d.y = 40;
  gWgt* s = gWgtAdd(win_, nullptr, &d, 0);
  ASSERT_NE(s, nullptr);
  gWgt* t = gwSliderThumb(s);
  ASSERT_NE(t, nullptr);
  t->outerW += 10.0f - t->w;  // a 10-pixel thumb: 90 pixels of travel for 0..100
  t->w = 10.0f;
  gwSliderValue v{};
  v.type = kGwSliderIntPair;
  v.ip[1] = 100;
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetRange, &v), 1);
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetup, nullptr), 1);
  gwSliderValue cb{};
  cb.type = kGwSliderRoutine;
  cb.fn = counted;
  ASSERT_EQ(gwSliderControl(s, kGwSliderCallback, &cb), 1);
  // The thumb's first row stands above the track, whose own press it would otherwise be.
  ASSERT_LT(t->y, s->y);
  const int y = int(t->y) + 1, x0 = int(s->x);
  auto thumbAt = [&] { return t->x - s->x; };
  ASSERT_EQ(thumbAt(), 3.0f);
  ASSERT_EQ(press(win_, plat::makeLParam(x0 + 3 + 9, y)), 0);  // the thumb's last column
  EXPECT_EQ(gwInput().press, t);
  EXPECT_EQ(thumbAt(), 3.0f);
  EXPECT_EQ(gwSliderValueGet(s), 0.0);
  EXPECT_EQ(gCommands, 0);
  // The pointer 45 pixels into the travel: the thumb centred on it, the value half way.
  gwMouseMove(win_, plat::makeLParam(x0 + 3 + 45 + 5, y));
  EXPECT_EQ(thumbAt(), 48.0f);
  EXPECT_EQ(gwSliderValueGet(s), 50.0);
  EXPECT_EQ(gCommands, 1);
  release(win_, plat::makeLParam(x0 + 3 + 45 + 5, y));
  const int onTrack = int(s->y + s->h / 2);
  ASSERT_EQ(press(win_, plat::makeLParam(x0 + 3 + 10 + 5, onTrack)), 0);
  EXPECT_EQ(gwInput().press, s);
  EXPECT_EQ(thumbAt(), 13.0f);
  gwMouseMove(win_, plat::makeLParam(x0 + 106, onTrack));
  EXPECT_EQ(thumbAt(), 93.0f);
  EXPECT_EQ(gwSliderValueGet(s), 100.0);
  release(win_, plat::makeLParam(x0 + 106, onTrack));
}

TEST_F(RoutingGl, TheFirstMatchingShortcutDecidesEvenForAHiddenWidget) {
  gWgtDesc d = gwtest::desc(kGwKindTextButtonWide, 40, 20, "P");
  gWgt* b = gWgtAdd(win_, nullptr, &d, 0);  // its command runs on the press
  ASSERT_NE(b, nullptr);
  gWgtSetCallback(b, counted, nullptr);
  ASSERT_EQ(gWgtKeyBind(b, 'P', kGwAccelPress), 1);
  ASSERT_EQ(gwAccelFunctionAdd(win_, 0, seen), 1);
  gSeen.clear();
  key(win_, 'P');
  EXPECT_EQ(gCommands, 1) << "the key pressed the button";
  EXPECT_TRUE(gSeen.empty());
  key(win_, 'Q');
  ASSERT_EQ(gSeen.size(), 1u) << "any other key reaches the entry of key word 0";
  EXPECT_EQ(gSeen[0], uint32_t('Q'));
  b->hidden = 1;
  key(win_, 'P');
  EXPECT_EQ(gCommands, 1);
  EXPECT_EQ(gSeen.size(), 1u) << "swallowed by the hidden button's entry";
}

// Escape ends an active field's editing and still goes on to the shortcuts; a character typed
// into the field goes nowhere else.
TEST_F(RoutingGl, EscapeInAFieldGoesOnToTheShortcuts) {
  win_->closeKey = 0;
  gWgtDesc fd = gwtest::desc(kGwKindEdit, 80, -1, "12");
  gWgt* f = gWgtAdd(win_, nullptr, &fd, 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(gwAccelFunctionAdd(win_, 0, seen), 1);
  gSeen.clear();
  ASSERT_EQ(gWgtEditPress(win_, f, 0), 1);
  key(win_, 'D');
  EXPECT_TRUE(gSeen.empty());
  EXPECT_EQ(gwInput().activeEdit, f);
  key(win_, plat::kVkEscape);
  EXPECT_EQ(gwInput().activeEdit, nullptr);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ((gSeen[0] & kGwKeyCodeMask) >> 8, uint32_t(kGwKeyEscape));
}

TEST_F(RoutingGl, TabCommitsAndWrapsFromTheLastFieldToTheFirst) {
  static int enters = 0;
  enters = 0;
  gWgt* f[3] = {};
  for (int i = 0; i < 3; ++i) {
    gWgtDesc d = gwtest::desc(kGwKindEdit, 50, -1, "1");
    d.x = 10;
    d.y = 10 + 20 * float(i);
    f[i] = gWgtAdd(win_, nullptr, &d, 0);
    ASSERT_NE(f[i], nullptr);
    gWgtSetCallback2(f[i], [](gWgt*, void*) { return ++enters; }, nullptr);
  }
  ASSERT_EQ(gWgtEditPress(win_, f[1], 0), 1);
  key(win_, plat::kVkTab);
  EXPECT_EQ(gwInput().activeEdit, f[2]);
  EXPECT_EQ(f[1]->edit->editing, 0);
  EXPECT_EQ(enters, 1) << "Tab runs the Enter callback of the field it leaves";
  key(win_, plat::kVkTab);
  EXPECT_EQ(gwInput().activeEdit, f[0]);
  EXPECT_EQ(f[2]->edit->editing, 0);
  EXPECT_EQ(f[0]->edit->editing, 1);
  EXPECT_EQ(enters, 2);
}

}  // namespace
