// Panels on the platform's null back-end: slots and gui groups of the panel framework, the
// control cell with its options window, the tab strip, the multi-line list and the position
// bar. Widget texts measure 0 here (no fonts), so every tab is 8.0 + 2 x 3.0 wide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "graph/board.h"
#include "graph/cell.h"
#include "app/panel/ctrl.h"
#include "app/panel/gui.h"
#include "app/panel/wgtput.h"
#include "app/wgt/mlist.h"
#include "app/wgt/ruler.h"
#include "app/wgt/tab.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/null/null.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "support_log.h"

namespace {

int gBuilds = 0;  // builder calls

class Panels : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plat::init(plat::kBackendNull), 1);
    ASSERT_NE(gwInit(nullptr), nullptr);
    GUIBoardServicesInstall();  // the board frees its slots through them
    win_ = gwWindowCreate(10, 10, 400, 300, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    gwWindowOpen(win_, "w", kGwStyleCaption | kGwStyleShown);
    gBuilds = 0;
  }
  void TearDown() override {
    __board_free(&board_);
    gwExit();
    plat::shutdown();
  }
  zolktest::LogCapture log_;
  Board board_;
  gwWindow* win_ = nullptr;
};

// ---------------------------------------------------------------- panel framework

gWgtDesc labelDesc() {
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = 3;
  d.style = kGwStyleInGroup;
  d.width = d.height = -1.0f;
  d.text = "label";
  d.color = kGwColorClassDefault;
  return d;
}
void oneLabel(gwWindow* win, gui*, gWgt** widgets) {
  gWgtDesc d = labelDesc();
  widgets[0] = gWgtAdd(win, nullptr, &d, 0);
}
void noWidget(gwWindow*, gui*, gWgt**) {}

// Two groups (slot indexes 0 and 1) built for message 0, or the group of the message.
void twoGroups(guiCtrl* slot, gwWindow* win, int32_t message) {
  if (!__gui_owner_test(slot, twoGroups)) return;
  ++gBuilds;
  if (!slot->head.window) slot->head.window = win;
  for (int32_t i = 0; i < 2; ++i)
    if (message <= 0 || message == i + 1)
      __gui_group_create(win, slot, kGwSelectorPlain, __gui_key(twoGroups), 1, i, 2, message, oneLabel, nullptr);
}
void otherBuilder(guiCtrl* slot, gwWindow*, int32_t) {
  if (!__gui_owner_test(slot, otherBuilder)) return;
  ++gBuilds;
}

int groupsOf(const guiCtrl* slot) {
  int n = 0;
  for (const ListNode* l = slot->groups; l; l = l->next) n += static_cast<const gui*>(l->data)->key != 0;
  return n;
}

TEST_F(Panels, AttachNeedsABuilderAndAWindowAndBuildsOnce) {
  Cell bare;
  EXPECT_EQ(__guiCtrl_attach_new(&board_, &bare, win_, 0x1000), nullptr);
  EXPECT_EQ(__guiCtrl_attach(&board_, &bare, win_, 0x1000), nullptr);
  Cell cell;
  cell.panel = twoGroups;
  EXPECT_EQ(__guiCtrl_attach_new(&board_, &cell, nullptr, 0x1000), nullptr);
  EXPECT_EQ(board_.guiCtrls, nullptr);
  EXPECT_EQ(cell.gui, nullptr);

  guiCtrl* slot = __guiCtrl_attach_new(&board_, &cell, win_, 0x1000);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(gBuilds, 1);
  EXPECT_EQ(cell.gui, slot);
  EXPECT_EQ(slot->flags & (kGuiCtrlInUse | kGuiCtrlRebuild), kGuiCtrlInUse);
  EXPECT_EQ(groupsOf(slot), 2);
  // The same cell, window and flags again: the slot is reused and not built again.
  EXPECT_EQ(__guiCtrl_attach(&board_, &cell, win_, 0x1000), slot);
  EXPECT_EQ(gBuilds, 1);
  // A builder that is not the bound cell's leaves the slot alone.
  EXPECT_EQ(__gui_owner_test(slot, otherBuilder), 0);
  otherBuilder(slot, win_, 0);
  EXPECT_EQ(gBuilds, 1);
}

// At shutdown the cells go before the slots: a slot still linked to a freed cell is cleared and
// freed without reaching through that link.
TEST_F(Panels, SlotsFreedAfterTheCellsDoNotTouchTheirOldCells) {
  auto* gone = new Cell;
  gone->panel = twoGroups;
  guiCtrl* slot = __guiCtrl_attach_new(&board_, gone, win_, 0x1000);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(board_.cells, nullptr);
  const Cell before = *gone;
  __guiCtrl_list_free(&board_);
  EXPECT_EQ(board_.guiCtrls, nullptr);
  // The stand-in for the freed cell is left exactly as it was.
  EXPECT_EQ(gone->gui, before.gui);
  delete gone;
}

TEST_F(Panels, LookUpFindsOnlyWhatWasBuilt) {
  Cell cell;
  cell.panel = twoGroups;
  guiCtrl* slot = __guiCtrl_attach_new(&board_, &cell, win_, 0x1000);
  ASSERT_NE(slot, nullptr);
  const int before = groupsOf(slot);
  EXPECT_NE(__gui_group_create(win_, slot, kGwSelectorPlain, __gui_key(twoGroups), 1, 0, 2, kPanelLookUp, nullptr, nullptr),
            nullptr);
  // Slot index 5 was never built: nothing is made.
  EXPECT_EQ(__gui_group_create(win_, slot, kGwSelectorPlain, __gui_key(twoGroups), 1, 5, 8, kPanelLookUp, oneLabel, nullptr),
            nullptr);
  EXPECT_EQ(groupsOf(slot), before);
  // A group whose widget was not made is given up.
  EXPECT_EQ(__gui_group_create(win_, slot, kGwSelectorPlain, 77, 1, 0, 1, 0, noWidget, nullptr), nullptr);
}

TEST_F(Panels, RebuildAndRefreshCallTheBuilderAsTheMessagesSay) {
  Cell cell;
  cell.panel = twoGroups;
  guiCtrl* slot = __guiCtrl_attach_new(&board_, &cell, win_, 0x1000);
  ASSERT_NE(slot, nullptr);
  gBuilds = 0;
  // The first group's message is 0: one call rebuilds everything.
  __cell_panel_rebuild(&cell, 0);
  EXPECT_EQ(gBuilds, 1);
  gBuilds = 0;
  __cell_panel_refresh(&cell);
  EXPECT_EQ(gBuilds, 1);
  gBuilds = 0;
  cell.panelCount = 2;
  __cell_panel_build_all(&cell, win_, slot);
  EXPECT_EQ(gBuilds, 2);
}

TEST_F(Panels, RemovingOneWindowsGroupsKeepsTheOthers) {
  gwWindow* other = gwWindowCreate(420, 10, 200, 200, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  ASSERT_NE(other, nullptr);
  gwWindowOpen(other, "o", kGwStyleCaption | kGwStyleShown);
  Cell cell;
  cell.panel = twoGroups;
  guiCtrl* slot = __guiCtrl_attach_new(&board_, &cell, win_, 0x1000);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->groupArray, nullptr);
  // Group 2 moves to the other window.
  gui* second = slot->groupArray[1];
  ASSERT_NE(second, nullptr);
  __gui_data_destroy(second);
  EXPECT_EQ(second->key, 0u);
  slot->groupArray[1] = nullptr;
  ASSERT_NE(__gui_group_create(other, slot, kGwSelectorPlain, __gui_key(twoGroups), 1, 1, 2, 2, oneLabel, nullptr), nullptr);
  __guiCtrl_wgt_remove(slot, other);
  EXPECT_NE(slot->groupArray, nullptr);
  EXPECT_NE(slot->groupArray[0], nullptr);
  EXPECT_EQ(slot->groupArray[1], nullptr);
  EXPECT_FALSE(slot->flags & kGuiCtrlRebuild);
  __guiCtrl_wgt_remove(slot, win_);
  EXPECT_EQ(slot->groupArray, nullptr);
  EXPECT_TRUE(slot->flags & kGuiCtrlRebuild);
}

TEST_F(Panels, FrameMarginsFollowTheSideWord) {
  gwGrp* g = gwGrpGetDefault(win_, kGwSelectorPlain);
  ASSERT_NE(g, nullptr);
  const struct {
    uint32_t sides;
    float l, t, r;
  } cases[] = {{0, 1, 1, 1}, {1, 1, 5, 1}, {4, 5, 1, 1}, {8, 1, 1, 5}, {0xD, 1, 5, 1}};
  for (const auto& c : cases) {
    __gui_frame_margins_set(g, c.sides);
    EXPECT_EQ(g->p.marginL, c.l) << c.sides;
    EXPECT_EQ(g->p.marginT, c.t) << c.sides;
    EXPECT_EQ(g->p.marginR, c.r) << c.sides;
    EXPECT_EQ(g->p.marginB, 1.0f) << c.sides;
  }
}

// A page's buttons name their text's place, which their class leaves to them: one that names
// none is centred and fitted as every panel caption; labels and fields take their class's place.
TEST_F(Panels, PageButtonsThatNameNoPlaceCentreTheirText) {
  const struct {
    uint32_t kind, align, want;
  } cases[] = {
      {kGwKindTextButton, 0, kGwAlignCaption},
      {kGwKindFlatToggle, 0, kGwAlignCaption},
      {kGwKindTextButtonRepeat, 0, kGwAlignCaption},
      {kGwKindTextButton, kGwAlignTextRight | kGwAlignTextTop,
       kGwAlignTextRight | kGwAlignTextTop | kGwAlignSpan | kGwAlignFit | kGwAlignEllipsis},
      {kGwKindLabel, 0, kGwAlignTextLeft | kGwAlignTextMiddle | kGwAlignTextWidth},
      {kGwKindEdit, 0, kGwAlignTextLeft | kGwAlignTextMiddle | kGwAlignEdit | kGwAlignFit},
  };
  for (const auto& c : cases) {
    gWgt* w = __gui_wgt_put(win_, {.kind = c.kind, .width = 30.0f, .text = "ab", .align = c.align});
    ASSERT_NE(w, nullptr) << c.kind;
    EXPECT_EQ(w->text.align, c.want) << std::hex << "kind " << c.kind << " align " << c.align;
  }
}

// ---------------------------------------------------------------- control cell

void emptyPanel(guiCtrl* slot, gwWindow* win, int32_t) {
  if (!__gui_owner_test(slot, emptyPanel)) return;
  if (!slot->head.window) slot->head.window = win;
}

TEST_F(Panels, OptionsCellsStepTheirPlaceAndTitleThemselves) {
  __cell_ctrl_pos_set(0, -180);
  Cell* a = __cell_ctrl_create(&board_, nullptr, kCtrlOptions);
  Cell* b = __cell_ctrl_create(&board_, nullptr, kCtrlOptions);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(__cell_ctrl(a)->x, -80);
  EXPECT_EQ(__cell_ctrl(a)->y, 40);
  EXPECT_EQ(__cell_ctrl(b)->x, -34);
  EXPECT_EQ(__cell_ctrl(b)->y, 70);
  EXPECT_EQ(a->type, kCellControl);
  EXPECT_EQ(__cell_ctrl(a)->host->flags & (kGuiCtrlInUse | kGuiCtrlRebuild), kGuiCtrlInUse | kGuiCtrlRebuild);
  EXPECT_EQ(__cell_ctrl(a)->host->head.message, kPanelOptions);
  // Titles: its own alone, or the hosted cell's first.
  EXPECT_STREQ(__cell_ctrl_title(a), "Options");
  Cell hosted;
  hosted.panel = emptyPanel;
  hosted.title = "";
  ASSERT_EQ(__guiCtrl_bind(__cell_ctrl(a)->host, &hosted), 1);
  EXPECT_STREQ(__cell_ctrl_title(a), "Options");
  hosted.title = "Input";
  EXPECT_STREQ(__cell_ctrl_title(a), "Input Options");
}

TEST_F(Panels, TheOptionsButtonShowsAndHidesItsWindowAndClosingOnlyHides) {
  __cell_ctrl_pos_set(0, -180);
  Cell* ctrl = __cell_ctrl_create(&board_, nullptr, kCtrlOptions);
  ASSERT_NE(ctrl, nullptr);
  Cell hosted;
  hosted.panel = emptyPanel;
  hosted.title = "Input";
  ASSERT_EQ(__guiCtrl_bind(__cell_ctrl(ctrl)->host, &hosted), 1);
  ASSERT_NE(__guiCtrl_attach_new(&board_, ctrl, win_, GUIBoardPanelFlag(0) | kGuiButtonForm | kGuiNoHostedBuild),
            nullptr);
  gWgt* button = ctrl->gui && ctrl->gui->head.widgets ? ctrl->gui->head.widgets[0] : nullptr;
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->active);
  EXPECT_STREQ(button->text.str.c_str(), "Input Options");

  __cell_ctrl_button_cb(button, ctrl->gui);
  gwWindow* options = __cell_ctrl_window(ctrl);
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(plat::windowIsVisible(options->hwnd));
  EXPECT_EQ(plat::windowTitle(options->hwnd), "Input Options");
  EXPECT_GT(plat::null::windowIcon(options->hwnd), 0);  // the program's icon, as the board's
  int32_t at[2] = {0, 0}, parent[2] = {0, 0};
  gwWindowPosGet(options, at);
  gwWindowPosGet(win_, parent);
  EXPECT_EQ(at[0] - parent[0], -80);
  EXPECT_EQ(at[1] - parent[1], 40);
  __cell_ctrl_button_cb(button, ctrl->gui);
  EXPECT_FALSE(plat::windowIsVisible(options->hwnd));
  __cell_ctrl_button_cb(button, ctrl->gui);
  EXPECT_TRUE(plat::windowIsVisible(options->hwnd));
  // The close box hides it; the window stays for the next press.
  EXPECT_EQ(__cell_ctrl_close_query(options, ctrl), 0);
  EXPECT_FALSE(plat::windowIsVisible(options->hwnd));
  EXPECT_EQ(gwWindowFromHandle(options), options);
}

TEST_F(Panels, WithoutAHostedCellTheButtonIsInactiveAndOpeningOnlyHides) {
  Cell* ctrl = __cell_ctrl_create(&board_, nullptr, kCtrlOptions);
  ASSERT_NE(ctrl, nullptr);
  ASSERT_NE(__guiCtrl_attach_new(&board_, ctrl, win_, GUIBoardPanelFlag(0) | kGuiButtonForm | kGuiNoHostedBuild),
            nullptr);
  gWgt* button = ctrl->gui->head.widgets ? ctrl->gui->head.widgets[0] : nullptr;
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->active);
  EXPECT_EQ(__cell_ctrl_window_open(ctrl, win_), nullptr);
  EXPECT_EQ(__cell_ctrl_window(ctrl), nullptr);
}

// ---------------------------------------------------------------- tab strip

int gSelects = 0;
int countSelect(gWgt*, void*) { return ++gSelects; }
constexpr auto kTabLabel = xstrStatic("tab");
XStr tabLabel(void*, int32_t, XStr*) { return XStr(kTabLabel); }

class Tabs : public Panels {
 protected:
  void SetUp() override {
    Panels::SetUp();
    tab_ = wgtTabCreate(win_, 0x44083, 13.0f, 20.0f, &board_);
    ASSERT_NE(tab_, nullptr);
    gWgtSetCallback(tab_, countSelect, nullptr);
    wgtTabPosSet(tab_, 100.0f);
    gSelects = 0;
  }
  int add(uintptr_t user, int makeCurrent = 0, int32_t state = 0) {
    wgtTabDesc d;
    d.user = reinterpret_cast<void*>(user);
    d.state = state;
    d.label = tabLabel;
    return wgtTabObjAlloc(tab_, &d, makeCurrent);
  }
  uintptr_t current() const {
    const wgtTabObj* t = wgtTabCurrent(tab_);
    return t ? reinterpret_cast<uintptr_t>(t->user) : 0;
  }
  int hitAt(float x) {
    gwInput().x = static_cast<int32_t>(tab_->x + x);
    return wgtTabHit(tab_, nullptr);
  }
  wgtTabGroup* group() const { return wgtTabCtrlOf(tab_)->current; }
  gWgt* tab_ = nullptr;
};

TEST_F(Tabs, AddingFindsTabsByTheirUserData) {
  EXPECT_EQ(add(1), 1);
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(wgtTabCurrent(tab_)->width, 8.0f + 2 * 3.0f);  // a label that measures 0
  EXPECT_EQ(add(2), 1);
  EXPECT_EQ(current(), 1u);  // not asked to become current
  // Present: only the state word changes, or it becomes current when asked.
  EXPECT_EQ(add(2, 0, 7), 2);
  EXPECT_EQ(group()->count, 2u);
  EXPECT_EQ(current(), 1u);
  EXPECT_EQ(wgtTabOf(group()->tabs.first->next)->state, 7);
  EXPECT_EQ(add(2, 1), 2);
  EXPECT_EQ(current(), 2u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wgtTabPrevious(tab_)->user), 1u);
  // Removing the current tab leaves none current and runs no callback.
  EXPECT_EQ(wgtTabRemoveByData(tab_, 0, reinterpret_cast<void*>(2)), 1);
  EXPECT_EQ(wgtTabCurrent(tab_), nullptr);
  EXPECT_EQ(wgtTabPrevious(tab_) ? reinterpret_cast<uintptr_t>(wgtTabPrevious(tab_)->user) : 1u, 1u);
  EXPECT_EQ(group()->count, 1u);
  EXPECT_EQ(gSelects, 0);
  wgtTabRemove(tab_, nullptr);
  EXPECT_EQ(group()->count, 0u);
}

TEST_F(Tabs, ClicksPickTabsAndTheArrowsScroll) {
  // Each tab spans 3.0 + 14.0: five fit in 100.0.
  for (uintptr_t u = 1; u <= 5; ++u) add(u);
  EXPECT_EQ(group()->overflow, 0u);
  const struct {
    float x;
    int changed;
    uintptr_t current;
  } clicks[] = {{1.0f, 0, 1}, {18.0f, 1, 2}, {20.0f, 0, 2}, {70.0f, 1, 5}, {99.0f, 0, 5}, {103.0f, 0, 5},
                {115.0f, 0, 5}};
  for (const auto& c : clicks) {
    EXPECT_EQ(hitAt(c.x), c.changed) << c.x;
    EXPECT_EQ(current(), c.current) << c.x;
  }
  // Three more do not fit: the arrows appear and scroll the run.
  for (uintptr_t u = 6; u <= 8; ++u) add(u);
  EXPECT_EQ(group()->overflow, 1u);
  ASSERT_NE(group()->firstHidden, nullptr);
  const uintptr_t hidden = reinterpret_cast<uintptr_t>(wgtTabOf(group()->firstHidden)->user);
  EXPECT_EQ(hidden, 6u);
  EXPECT_EQ(hitAt(115.0f), 0);  // past the first arrow: towards the end
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wgtTabOf(group()->firstVisible)->user), 6u);
  EXPECT_EQ(hitAt(104.0f), 0);  // the first arrow: back towards the start
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wgtTabOf(group()->firstVisible)->user), 1u);
  // Making a hidden tab current brings it into view.
  EXPECT_EQ(add(8, 1), 2);
  EXPECT_EQ(current(), 8u);
  bool seen = false;
  for (ListNode* n = group()->firstVisible; n && n != group()->firstHidden; n = n->next)
    seen |= reinterpret_cast<uintptr_t>(wgtTabOf(n)->user) == 8u;
  EXPECT_TRUE(seen);
}

TEST_F(Tabs, GroupsKeepTheirOwnTabs) {
  wgtTabDesc d;
  d.user = reinterpret_cast<void*>(1);
  d.group = 1;
  EXPECT_EQ(wgtTabObjAlloc(tab_, &d, 0), 1);
  d.group = 2;
  EXPECT_EQ(wgtTabObjAlloc(tab_, &d, 0), 1);  // the same user data in another group is another tab
  EXPECT_EQ(group()->id, 2u);
  EXPECT_EQ(group()->count, 1u);
  EXPECT_EQ(wgtTabClear(tab_), 1);
  EXPECT_EQ(wgtTabClear(tab_), 0);
}

// ---------------------------------------------------------------- list and position bar

TEST_F(Panels, TheListSelectsRowsCollapsesAndReusesItsRows) {
  float size[2] = {0, 0};
  gWgt* list = wgtMListCreate(win_, nullptr, size, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  wgtMListCtrl* c = wgtMListCtrlOf(list);
  EXPECT_EQ(c->lineHeight, 14.0f);
  const char* names[] = {"a", "b", "c"};
  const char* values[] = {"1", "2", "3"};
  ASSERT_EQ(wgtMListSetRows(list, 0, names, 3), 1);
  ASSERT_EQ(wgtMListSetRows(list, 1, values, 3), 1);
  wgtMListRow* rows = c->rows;
  EXPECT_EQ(list->outerH, 3 * c->lineHeight + 2.0f * c->top + c->header);
  const char* again[] = {"x", "y", "z"};
  ASSERT_EQ(wgtMListSetRows(list, 0, again, 3), 1);
  EXPECT_EQ(c->rows, rows);  // the same count: the same rows, new texts
  EXPECT_STREQ(c->rows[0].cells[0].text.c_str(), "x");
  EXPECT_TRUE(c->rows[2].notSelectable);

  auto clickAt = [&](float x, float y, uint32_t buttons) {
    gwInput().x = static_cast<int32_t>(list->x + x);
    gwInput().y = static_cast<int32_t>(list->y + y);
    gwInput().buttons = buttons;
    return wgtMListClick(list, nullptr);
  };
  const float valueX = c->nameX + c->valueOffset + 1.0f;
  const float firstRow = c->header + 4.0f + c->top + 1.0f;
  clickAt(valueX, firstRow, 1);
  EXPECT_EQ(c->selected, &c->rows[0]);
  // Below the rows: the last row, which cannot be selected.
  clickAt(valueX, list->outerH - 1.0f, 1);
  EXPECT_EQ(c->selected, nullptr);
  // The header collapses and expands on double clicks only; a click there makes it the handle
  // that drags the list along both axes.
  EXPECT_EQ(list->flags, kGwDragMouse);
  clickAt(valueX, 1.0f, 1);
  EXPECT_EQ(c->collapsed, 0);
  EXPECT_EQ(list->flags, kGwDragX | kGwDragY | kGwDragMouse);
  clickAt(valueX, 1.0f, kGwButtonLeftDouble);
  EXPECT_EQ(c->collapsed, 1);
  clickAt(valueX, 1.0f, kGwButtonLeftDouble);
  EXPECT_EQ(c->collapsed, 0);
}

struct Owner {
  int32_t state = 0;
  double fraction = 0.0;
  int notified = 0;
};
int32_t ownerState(void* u) { return static_cast<Owner*>(u)->state; }
int ownerSet(void* u, double* f) {
  static_cast<Owner*>(u)->fraction = *f;
  return 1;
}
void ownerGet(void* u, double* f) { *f = static_cast<Owner*>(u)->fraction; }
void ownerNotify(void* u) { ++static_cast<Owner*>(u)->notified; }

TEST_F(Panels, ThePositionBarFollowsClicksAndItsOwner) {
  Owner owner;
  wgtRulerData r;
  r.state = ownerState;
  r.set = ownerSet;
  r.get = ownerGet;
  r.notify = ownerNotify;
  r.user = &owner;
  const float size[2] = {102.0f, 8.0f};
  gWgt* bar = wgtRulerCreate(win_, &r, size);
  ASSERT_NE(bar, nullptr);
  wgtRulerData* d = wgtRulerDataOf(bar);
  auto clickAt = [&](float x) {
    gwInput().x = static_cast<int32_t>(bar->x + x);
    gwInput().y = static_cast<int32_t>(bar->y + 2);
    return wgtRulerRelease(bar, nullptr);
  };
  const struct {
    float x;
    double fraction;
    float position;
  } clicks[] = {{-30.0f, 0.0, 0.0f}, {51.0f, 0.5, 50.0f}, {500.0f, 1.0, 100.0f}};
  for (const auto& c : clicks) {
    EXPECT_EQ(clickAt(c.x), 1);
    EXPECT_EQ(owner.fraction, c.fraction) << c.x;
    EXPECT_EQ(d->position, c.position) << c.x;
  }
  EXPECT_EQ(owner.notified, 3);
  owner.fraction = 0.254;
  EXPECT_EQ(wgtRulerExtentUpdate(bar), 1);
  EXPECT_EQ(d->position, 25.0f);
  EXPECT_EQ(wgtRulerExtentUpdate(bar), 0);
  // Full: clicks are ignored.
  owner.state = 2;
  EXPECT_EQ(wgtRulerExtentUpdate(bar), 1);
  EXPECT_EQ(d->position, 100.0f);
  EXPECT_EQ(clickAt(10.0f), 0);
  EXPECT_EQ(d->position, 100.0f);
  EXPECT_EQ(owner.notified, 3);
  EXPECT_EQ(wgtRulerStateSet(bar, 1), 1);
  EXPECT_EQ(wgtRulerStateSet(bar, 1), 0);
}

TEST_F(Panels, ADefaultPositionBarMovesButTellsNobody) {
  const float size[2] = {52.0f, 8.0f};
  wgtRulerData r;
  gWgt* bar = wgtRulerCreate(win_, &r, size);
  ASSERT_NE(bar, nullptr);
  // The default state is "empty": a click does nothing until the owner says it follows.
  gwInput().x = static_cast<int32_t>(bar->x + 26);
  EXPECT_EQ(wgtRulerRelease(bar, nullptr), 0);
  wgtRulerDataOf(bar)->state = [](void*) -> int32_t { return 0; };
  EXPECT_EQ(wgtRulerRelease(bar, nullptr), 1);
  EXPECT_EQ(wgtRulerDataOf(bar)->position, 25.0f);
}

}  // namespace
