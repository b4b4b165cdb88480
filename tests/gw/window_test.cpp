// Toolkit windows on the null back-end: start, the loop, closing and destruction, the window
// timers, the title of a parent with a maximised child, user messages and the exception guard.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gw/gw.h"
#include "gw/state.h"
#include "gw/window.h"
#include "plat/loop.h"
#include "plat/null/null.h"
#include "support_gw.h"
#include "support_log.h"

namespace {

using gwtest::drain;

// Each test's callbacks record their calls here; the fixture clears it before every test. refuse
// records "asked" and returns 0, which the close-query test shows keeps the window open.
std::vector<std::string> gEvents;
int refuse(gwWindow*, void*) {
  gEvents.push_back("asked");
  return 0;
}

// Runs the null toolkit's setup first, then empties gEvents so no test sees another test's
// records.
class GwWindow : public gwtest::NullToolkit {
 protected:
  void SetUp() override {
    NullToolkit::SetUp();
    gEvents.clear();
  }
};

TEST_F(GwWindow, StartTwiceGivesTheSameTableAndAnEmptyLoopReturnsAtOnce) {
  // A second gwInit returns the table the fixture already holds rather than a new one.
  EXPECT_EQ(gwInit(nullptr), gw_);
  EXPECT_EQ(gw_->windowCreate, &gwWindowCreate);
  EXPECT_EQ(gw_->empty[0], nullptr);
  gw_->mainLoop(0);  // no window: returns without touching the queue
  // Both loop modes come back at once when no window exists.
  gw_->mainLoop(1);
  EXPECT_EQ(gw_->windowClose(nullptr), 0);
}

TEST_F(GwWindow, ClosingTheOnlyTopLevelWindowEndsTheLoop) {
  // Each mode gets a fresh toolkit: gwExit and gwInit at the end of the pass mean the second mode
  // starts with no windows, and gw_ is valid again afterwards.
  for (int mode : {0, 1}) {
    gwWindow* w = openWindow(nullptr, "main");
    ASSERT_NE(w, nullptr);
    gwWindow* c = openWindow(w, "child");
    ASSERT_NE(c, nullptr);
    int destroyed = 0;
    w->user = &destroyed;
    c->user = &destroyed;
    // Both callbacks increment the same counter through their user pointer, so 2 means the parent
    // and its child were each destroyed once.
    w->onDestroy = c->onDestroy = [](gwWindow*, void* u) { ++*static_cast<int*>(u); };
    // The null back-end queues the close; the loop then processes it and returns once no top-level
    // window is left.
    plat::null::close(w->hwnd);
    gw_->mainLoop(mode);
    EXPECT_EQ(gwWindowFirst(), nullptr) << mode;
    EXPECT_EQ(destroyed, 2) << mode;
    // The next program run starts afresh.
    gwExit();
    gw_ = gwInit(nullptr);
    ASSERT_NE(gw_, nullptr);
  }
}

TEST_F(GwWindow, ACloseQueryOfZeroKeepsTheWindowAndExitDoesNotAskIt) {
  gwWindow* main = openWindow(nullptr, "main", kGwStyleCaption | kGwStyleEndsProgram);
  gwWindow* tool = openWindow(nullptr, "tool");
  ASSERT_TRUE(main && tool);
  tool->onCloseQuery = refuse;
  plat::null::close(tool->hwnd);
  drain();
  // While the window is alive, gwWindowFromHandle returns the window itself. After destruction it
  // returns null.
  EXPECT_EQ(gwWindowFromHandle(tool), tool);
  EXPECT_TRUE(plat::windowIsVisible(tool->hwnd));
  EXPECT_FALSE(tool->state & kGwStateDestroying);
  // Closing the main window ends the program; the refusing window goes without being asked.
  plat::null::close(main->hwnd);
  gw_->mainLoop(0);
  EXPECT_EQ(gwWindowFirst(), nullptr);
  // Exactly one "asked": the one from the explicit close. Ending the program destroys the tool
  // window without calling its close query again.
  EXPECT_EQ(gEvents, std::vector<std::string>{"asked"});
}

TEST_F(GwWindow, AWindowThatEndsTheProgramEndsTheLoopWhenClosed) {
  gwWindow* first = openWindow(nullptr, "first");
  gwWindow* ender = openWindow(nullptr, "ender", kGwStyleCaption | kGwStyleEndsProgram);
  ASSERT_TRUE(first && ender);
  // The window with kGwStyleEndsProgram ends the loop, even though "first" is still open.
  EXPECT_EQ(gw_->windowClose(ender), 1);
  gw_->mainLoop(0);
  EXPECT_EQ(gwWindowFirst(), nullptr);
}

TEST_F(GwWindow, ClosingTheWindowThatHoldsTheTimersMovesThemOn) {
  gwWindow* a = openWindow(nullptr, "a");
  gwWindow* b = openWindow(nullptr, "b");
  gwWindow* c = openWindow(nullptr, "c");
  ASSERT_TRUE(a && b && c);
  // The first window activated holds timer 1; others activated later leave it there. The caret
  // timer dies with each deactivation and starts again on the window activated next.
  EXPECT_EQ(gwS().timer1, a);
  EXPECT_EQ(gwS().timer3, c);
  // Focusing b moves only timer 3; timer 1 stays on a.
  plat::null::focus(b->hwnd, true);
  drain();
  EXPECT_EQ(gwS().timer1, a);
  EXPECT_EQ(gwS().timer3, b);
  // Closing a, which holds timer 1, hands that timer to b, the window still open.
  plat::null::close(a->hwnd);
  drain();
  EXPECT_EQ(gwWindowFromHandle(a), nullptr);
  EXPECT_EQ(gwS().timer1, b);
  // Timer 1 ticks on its new window.
  plat::null::clockAdvance(kGwTimerInputMs + 1);
  plat::Msg m;
  bool ticked = false;
  while (plat::peekMessage(&m)) {
    if (m.message == plat::kMsgTimer && m.win == b->hwnd && m.w == kGwTimerInput) ticked = true;
    plat::dispatchMessage(m);
  }
  EXPECT_TRUE(ticked);
  plat::null::close(c->hwnd);
  plat::null::close(b->hwnd);
  gw_->mainLoop(0);
  // Once every window is gone, timer 1 refers to no window.
  EXPECT_EQ(gwS().timer1, nullptr);
}

TEST_F(GwWindow, AMaximisedChildNamesItselfInItsParentsTitle) {
  gwWindow* p = openWindow(nullptr, "P");
  gwWindow* c = openWindow(p, "C");
  gwWindow* untitled = openWindow(p, "");
  gwWindow* longer = openWindow(p, "a child title of more than twenty-nine letters");
  ASSERT_TRUE(p && c && untitled && longer);
  struct Case {
    gwWindow* child;
    const char* title;
  };
  // A maximised child's title appears in brackets after the parent's title. The long title is cut
  // to its first 29 characters: "a child title of more than tw".
  const Case cases[] = {
      {c, "P - [C]"}, {untitled, "P - [2]"}, {longer, "P - [a child title of more than tw]"}};
  for (const Case& k : cases) {
    // The first toggle maximises the child to the parent's width. The second restores it, and the
    // parent's title goes back to plain "P".
    gwWindowMaximizeToggle(k.child, nullptr);
    EXPECT_EQ(plat::windowTitle(p->hwnd), k.title);
    EXPECT_TRUE(k.child->state & kGwStateMaximized);
    EXPECT_EQ(k.child->width, p->width);
    gwWindowMaximizeToggle(k.child, nullptr);
    EXPECT_EQ(plat::windowTitle(p->hwnd), "P");
    EXPECT_FALSE(k.child->state & kGwStateMaximized);
  }
}

TEST_F(GwWindow, UserMessagesRunTheirHandlersAndTheOneShotRunsOnce) {
  gwWindow* w = openWindow();
  ASSERT_NE(w, nullptr);
  // These are static so the capture-less lambdas can reach them as plain function pointers. They
  // are reset because statics persist across tests.
  static int ones = 0, twos = 0;
  static uintptr_t got = 0;
  ones = twos = 0;
  EXPECT_EQ(plat::send(w->hwnd, plat::kMsgUserCallOnce, 1, 0), 0);  // no handler: nothing
  // A handler setter returns the previous handler; nullptr here means none was set before.
  EXPECT_EQ(gwUserMsg1HandlerSet([] { ++ones; }), nullptr);
  EXPECT_EQ(gwUserMsg2HandlerSet([](uintptr_t v) {
              ++twos;
              got = v;
            }),
            nullptr);
  EXPECT_EQ(plat::send(w->hwnd, plat::kMsgUserCall, 0, 0), 0);
  EXPECT_EQ(plat::send(w->hwnd, plat::kMsgUserCall, 0, 0), 0);
  // The one-shot handler runs for 42 and is then cleared. So 43 finds no handler, twos stays 1 and
  // got stays 42.
  EXPECT_EQ(plat::send(w->hwnd, plat::kMsgUserCallOnce, 42, 0), 0);
  EXPECT_EQ(plat::send(w->hwnd, plat::kMsgUserCallOnce, 43, 0), 0);
  EXPECT_EQ(ones, 2);
  EXPECT_EQ(twos, 1);
  EXPECT_EQ(got, 42u);
  // The repeating handler is still installed, so replacing it returns it. The one-shot setter
  // returns null because that handler already removed itself.
  EXPECT_NE(gwUserMsg1HandlerSet(nullptr), nullptr);
  EXPECT_EQ(gwUserMsg2HandlerSet(nullptr), nullptr);
}

TEST_F(GwWindow, AnExceptionInAMessageIsReportedAndTheMessageGivesOne) {
  zolktest::LogCapture log;
  gwWindow* w = openWindow();
  ASSERT_NE(w, nullptr);
  // The throwing handler is caught inside the window procedure. The message returns 1, the window
  // survives, and the log line is matched verbatim.
  w->onKeyDown = [](gwWindow*, const gwInputEvent*) -> int { throw std::runtime_error("key"); };
  const plat::LParam l = plat::makeKeyLParam(1, 0x1E, false, false, false, false);
  EXPECT_EQ(plat::send(w->hwnd, plat::kMsgKeyDown, 'A', l), 1);
  EXPECT_EQ(gwWindowFromHandle(w), w);
  const auto lines = log.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "@ gwWndProc(): expection"), lines.end());
}

TEST_F(GwWindow, OnlyLiveWindowsAreWindows) {
  // A zero-filled record that carries the tag but was never created is rejected by every entry
  // point: it is not found, it cannot be opened or closed, and it cannot be a parent.
  gwWindow fake{};
  fake.tag = kGwWindowTag;
  EXPECT_EQ(gwWindowFromHandle(&fake), nullptr);
  EXPECT_EQ(gwWindowOpen(&fake, "x", 0), 0);
  EXPECT_EQ(gwWindowClose(&fake), 0);
  EXPECT_EQ(gwWindowCreate(0, 0, 10, 10, &fake, nullptr, kGwStyleChild), nullptr);
  gwWindow* w = openWindow();
  ASSERT_NE(w, nullptr);
  // A real window closes with 1. After the queued messages are drained, it is no longer found.
  EXPECT_EQ(gwWindowClose(w), 1);
  drain();
  EXPECT_EQ(gwWindowFromHandle(w), nullptr);
}

TEST_F(GwWindow, ADoubleClickOutsideWidgetsTogglesAWindowThatAsksForIt) {
  gwWindow* first = openWindow(nullptr, "first");
  gwWindow* w = openWindow(nullptr, "w", kGwStyleCaption | kGwStyleSizing | kGwStyleDblClickMax);
  ASSERT_TRUE(first && w);
  // A double-click at client (5, 5) maximises a window with kGwStyleDblClickMax; a second one
  // restores it.
  plat::send(w->hwnd, plat::kMsgLButtonDblClk, plat::kMkLButton, plat::makeLParam(5, 5));
  EXPECT_TRUE(plat::windowIsMaximized(w->hwnd));
  EXPECT_TRUE(w->state & kGwStateMaximized);
  plat::send(w->hwnd, plat::kMsgLButtonDblClk, plat::kMkLButton, plat::makeLParam(5, 5));
  EXPECT_FALSE(plat::windowIsMaximized(w->hwnd));
  // Without the style bit nothing happens.
  plat::send(first->hwnd, plat::kMsgLButtonDblClk, plat::kMkLButton, plat::makeLParam(5, 5));
  EXPECT_FALSE(plat::windowIsMaximized(first->hwnd));
}

TEST_F(GwWindow, ResizingKeepsToTheScreenAndShowingTellsTheWindow) {
  plat::null::setScreenSize(800, 600);
  gwWindow* w = openWindow();
  ASSERT_NE(w, nullptr);
  // A negative size or a negative position is refused with 0, and the window is left unchanged.
  EXPECT_EQ(gwWindowResize(w, -1, 10, nullptr), 0);
  const int32_t negative[2] = {-5, 0};
  EXPECT_EQ(gwWindowResize(w, 10, 10, negative), 0);
  struct Case {
    int32_t w, h;
    bool withPos;
    int32_t x, y;
    int32_t wantW, wantH, wantX, wantY;
  };
  // On the 800 x 600 screen: 5000 x 5000 shrinks to 800 x 600. A size without a position keeps the
  // current (10, 10). (700, 550) with 200 x 100 moves back to (600, 500), which is 800 - 200 and
  // 600 - 100. A 0 x 0 size keeps 200 x 100, and (900, 900) stops at (790, 590).
  const Case cases[] = {
      {300, 120, false, 0, 0, 300, 120, 10, 10},
      {5000, 5000, false, 0, 0, 800, 600, 10, 10},
      {200, 100, true, 700, 550, 200, 100, 600, 500},  // kept on the screen
      {0, 0, true, 900, 900, 200, 100, 790, 590},      // a move alone stops 10 pixels short
  };
  for (const Case& c : cases) {
    const int32_t pos[2] = {c.x, c.y};
    EXPECT_EQ(gwWindowResize(w, c.w, c.h, c.withPos ? pos : nullptr), 1);
    EXPECT_EQ(w->width, c.wantW);
    EXPECT_EQ(w->height, c.wantH);
    EXPECT_EQ(w->x, c.wantX);
    EXPECT_EQ(w->y, c.wantY);
  }
  static std::vector<int> shows;
  shows.clear();
  // onShow is called only when visibility changes. Hide then show gives {0, 1}; the repeated hide
  // adds nothing. A hidden window carries kGwStateNew until it is shown again.
  w->onShow = [](gwWindow*, int shown) { shows.push_back(shown); };
  gwWindowShow(w, 0);
  EXPECT_TRUE(w->state & kGwStateNew);
  EXPECT_FALSE(w->style & kGwStyleShown);
  EXPECT_FALSE(plat::windowIsVisible(w->hwnd));
  gwWindowShow(w, 0);  // no change: nothing told
  gwWindowShow(w, 1);
  EXPECT_FALSE(w->state & kGwStateNew);
  EXPECT_TRUE(plat::windowIsVisible(w->hwnd));
  EXPECT_EQ(shows, (std::vector<int>{0, 1}));
}

TEST_F(GwWindow, AModalLoopServesItsWindowOnly) {
  gwWindow* main = openWindow(nullptr, "main");
  gwWindow* dialog = openWindow(nullptr, "dialog");
  ASSERT_TRUE(main && dialog);
  static int others = 0;
  others = 0;
  gwUserMsg1HandlerSet([] { ++others; });
  // The dialog's modal loop does not dispatch this message to main, so the counter stays 0.
  plat::post(main->hwnd, plat::kMsgUserCall, 0, 0);  // another window's message: dropped
  plat::null::close(dialog->hwnd);
  // Closing the dialog before its modal loop makes the loop return 0, and the dialog is destroyed.
  EXPECT_EQ(gwModalLoop(dialog, nullptr), 0);  // the window went away
  EXPECT_EQ(gwWindowFromHandle(dialog), nullptr);
  EXPECT_EQ(others, 0);
  gwUserMsg1HandlerSet(nullptr);
  const int32_t answer = 6;
  // With a nonzero answer the loop returns it as given. With an answer of 0, the result equals the
  // value of kGwStateNew.
  EXPECT_EQ(gwModalLoop(main, &answer), 6);
  const int32_t none = 0;
  EXPECT_EQ(gwModalLoop(main, &none), static_cast<int>(kGwStateNew));
}

// The quit message ends a modal loop with 0; a loop that can take no message (here: run off
// the GUI thread) ends at once with its own code.
TEST_F(GwWindow, AModalLoopEndsAtTheQuitMessageAndWhenNoMessageCanBeTaken) {
  gwWindow* dialog = openWindow(nullptr, "dialog");
  ASSERT_NE(dialog, nullptr);
  // The quit message is queued before the loop starts, so the loop ends at once with 0.
  plat::postQuit(0);
  EXPECT_EQ(gwModalLoop(dialog, nullptr), 0);
  int result = 0;
  // Off the GUI thread no message can be taken, so the loop returns kGwModalNoMessage and leaves
  // the dialog open.
  std::thread([&] { result = gwModalLoop(dialog, nullptr); }).join();
  EXPECT_EQ(result, kGwModalNoMessage);
  EXPECT_EQ(gwWindowFromHandle(dialog), dialog);
}

TEST_F(GwWindow, TheDesktopsMaximiseAndRestoreShowInTheStateWord) {
  // The window has no caption style. kGwStateNoCaption shows while it is restored and is replaced
  // by kGwStateMaximized while it is maximised.
  gwWindow* w = openWindow(nullptr, "w", kGwStyleSizing);  // no caption
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->state & kGwStateNoCaption);
  plat::windowShow(w->hwnd, plat::kShowMaximized);
  EXPECT_EQ(w->state & (kGwStateMaximized | kGwStateNoCaption), kGwStateMaximized);
  plat::windowShow(w->hwnd, plat::kShowRestore);
  EXPECT_EQ(w->state & (kGwStateMaximized | kGwStateNoCaption), kGwStateNoCaption);
  plat::windowShow(w->hwnd, plat::kShowMinimize);
  EXPECT_TRUE(w->state & kGwStateMinimized);
}

TEST_F(GwWindow, TheColourSetsOfANewWindowComeFromTheScheme) {
  gwWindow* first = openWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->set2.base, 0x5A6262u);  // the first window's scheme
  EXPECT_EQ(first->set1.base, 0x564C4Cu);  // slot 15, the painter's colour
  EXPECT_EQ(gwColorResolve(first, 0x3A000000), 0x3A7F7C7Eu);
  EXPECT_EQ(gwColorSlotWord(first, 12), 0xCC007F00u);
  // The base rises by 0x10 per channel: 0x564C4C becomes 0x665C5C. Setting the class default
  // afterwards leaves that base as it is.
  gwWindowPainterSet(first, nullptr, 0x0F101010);  // a lighter shade of the current base
  EXPECT_EQ(first->set1.base, 0x665C5Cu);
  gwWindowPainterSet(first, nullptr, kGwColorClassDefault);
  EXPECT_EQ(first->set1.base, 0x665C5Cu);
}

TEST_F(GwWindow, EveryChildOfEveryTopLevelWindowIsFoundByItsNativeWindow) {
  // Two top-level windows with three children each give eight entries. Indexes 4 to 7 are tops[1]
  // and its children.
  gwWindow* tops[2] = {openWindow(nullptr, "a"), openWindow(nullptr, "b")};
  ASSERT_TRUE(tops[0] && tops[1]);
  std::vector<gwWindow*> all;
  for (gwWindow* t : tops) {
    all.push_back(t);
    for (int i = 0; i < 3; ++i) {
      gwWindow* c = openWindow(t, "child");
      ASSERT_NE(c, nullptr);
      all.push_back(c);
    }
  }
  // Twice: the second pass also goes through the one-entry cache of the last answer.
  for (int pass = 0; pass < 2; ++pass)
    for (gwWindow* w : all) EXPECT_EQ(gwWindowFromHwnd(w->hwnd), w) << pass;
  EXPECT_EQ(gwWindowFromHwnd(nullptr), nullptr);
  // A closed top-level window and its children are no longer found, even right after one of
  // them was the cached answer; the other family still is.
  std::vector<plat::Window*> gone;
  for (size_t i = 4; i < all.size(); ++i) gone.push_back(all[i]->hwnd);
  // Looking up the last child just before the close makes it the cached answer. The close must
  // invalidate that cache.
  ASSERT_EQ(gwWindowFromHwnd(gone.back()), all.back());
  gwWindowClose(tops[1]);
  gwtest::drain();
  for (plat::Window* h : gone) EXPECT_EQ(gwWindowFromHwnd(h), nullptr);
  // The first family, indexes 0 to 3, is still found after the second family is closed.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(gwWindowFromHwnd(all[i]->hwnd), all[i]) << i;
}

// The maximise toggle restores a minimised or maximised window (into the rectangle given) and
// maximises a restored one; a caption-less top-level window moves by its background again only
// while restored.
TEST_F(GwWindow, TheMaximiseToggleRestoresAMinimisedWindowAndMaximisesARestoredOne) {
  gwWindow* w = openWindow(nullptr, "w", kGwStyleSizing);  // no caption
  ASSERT_NE(w, nullptr);
  plat::windowShow(w->hwnd, plat::kShowMinimize);
  ASSERT_TRUE(plat::windowIsMinimized(w->hwnd));
  // The toggle restores a minimised window instead of maximising it.
  gwWindowMaximizeToggle(w, nullptr);
  EXPECT_FALSE(plat::windowIsMinimized(w->hwnd));
  EXPECT_FALSE(plat::windowIsMaximized(w->hwnd)) << "restored, not maximised";
  EXPECT_EQ(w->state & (kGwStateMinimized | kGwStateMaximized | kGwStateNoCaption), kGwStateNoCaption);
  gwWindowMaximizeToggle(w, nullptr);
  EXPECT_TRUE(plat::windowIsMaximized(w->hwnd));
  EXPECT_EQ(w->state & (kGwStateMaximized | kGwStateNoCaption), kGwStateMaximized);
  // The rectangle is given as left, top, right, bottom: (20, 30) to (220, 130) restores the window
  // at (20, 30), 200 wide and 100 high.
  const IRect restore{20, 30, 220, 130};
  gwWindowMaximizeToggle(w, &restore);
  EXPECT_FALSE(plat::windowIsMaximized(w->hwnd));
  int x = 0, y = 0;
  plat::windowPos(w->hwnd, &x, &y);
  EXPECT_EQ(x, 20);
  EXPECT_EQ(y, 30);
  EXPECT_EQ(w->width, 200);
  EXPECT_EQ(w->height, 100);
  EXPECT_EQ(w->state & (kGwStateMaximized | kGwStateNoCaption), kGwStateNoCaption);
}

// A child's position counts from its parent's client corner.
TEST_F(GwWindow, AChildsPositionCountsFromItsParentsClientCorner) {
  gwWindow* p = openWindow(nullptr, "p", kGwStyleCaption | kGwStyleSizing);
  ASSERT_NE(p, nullptr);
  gwWindow* c = gwWindowCreate(15, 25, 40, 30, p, nullptr, kGwStyleChild | kGwStyleShown);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(gwWindowOpen(c, "c", kGwStyleChild | kGwStyleShown), 1);
  int32_t at[2] = {};
  EXPECT_EQ(gwWindowPosGet(c, at), 1);
  EXPECT_EQ(at[0], 15);
  EXPECT_EQ(at[1], 25);
  // gwWindowPosGet reports the position relative to the parent's client area. The record's x holds
  // the screen position, so it differs from 15.
  EXPECT_NE(c->x, 15) << "the record keeps the screen position";
}

}  // namespace
