// Popup menus on SDL's offscreen driver (the popups need their windows' fonts): a rebuild in
// place takes the old records again and shows nothing stale, sub-items are chosen through both
// popups, disabling every sub-item disables its item, near the screen's edges the menu flips,
// and a click on a disabled entry keeps the menu open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gw/gw.h"
#include "gw/menu.h"
#include "gw/window.h"
#include "plat/msg.h"
#include "plat/platform.h"
#include "support_glwindow.h"

namespace {

std::vector<gwMenuItem*> itemsOf(const gwIList& list) {
  std::vector<gwMenuItem*> out;
  for (gwIListElem* e = list.first; e; e = e->next) out.push_back(reinterpret_cast<gwMenuItem*>(e));
  return out;
}

struct Chosen {
  int calls = 0;
  gwMenuSelection sel{};
};

void choose(const gwMenuSelection* sel, void* user) {
  auto* c = static_cast<Chosen*>(user);
  ++c->calls;
  c->sel = *sel;
}

class MenuGl : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openWindow(200, 100, "menus"));
    menu_ = gwMenuCreate(nullptr, choose, &chosen_, nullptr, 0);
    ASSERT_NE(menu_, nullptr);
  }
  void TearDown() override {
    gwMenuFree(menu_);
    OffscreenWindowTest::TearDown();
  }
  // Items, and one item with its sub-items, as the board's processing menu adds them.
  void build(std::vector<const char*> items, std::vector<const char*> withSubs = {}) {
    for (const char* t : items) {
      const gwMenuEntry e{t, 0};
      ASSERT_EQ(gwMenuAddItems(menu_, &e, 1, 0), 1);
    }
    if (!withSubs.empty()) {
      std::vector<gwMenuEntry> es;
      for (const char* t : withSubs) es.push_back({t, 0});
      ASSERT_EQ(gwMenuAddItems(menu_, es.data(), int(es.size()), 1), 1);
    }
  }
  gwMenuCtx* ctx() { return gwMenuContext(); }
  int rowH() const { return int(menu_->rowH); }
  // The middle of row k (from 0) of a popup, in its client coordinates.
  void track(gwWindow* popup, int k) { gwMenuTrack(popup, 10, 1 + k * rowH() + rowH() / 2); }
  gwMenu* menu_ = nullptr;
  Chosen chosen_;
};

TEST_F(MenuGl, RebuildingInPlaceTakesTheOldRecordsAndLeavesNoneToPick) {
  build({"Processing", "Screen", "Repers"});
  const std::vector<gwMenuItem*> first = itemsOf(menu_->items);
  ASSERT_EQ(first.size(), 3u);

  // Rebuilt smaller, to one item with sub-items: one record, the first of the old ones.
  ASSERT_EQ(gwMenuCreate(menu_, choose, &chosen_, nullptr, 0), menu_);
  build({}, {"Slice...", "Current", "All"});
  const std::vector<gwMenuItem*> second = itemsOf(menu_->items);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], first[0]);
  EXPECT_EQ(__xstrLen(second[0]->text), 8u);
  EXPECT_EQ(itemsOf(second[0]->subs).size(), 2u);
  EXPECT_FLOAT_EQ(menu_->h, menu_->rowH);

  // The pointer below the only row highlights nothing.
  ASSERT_EQ(gwMenuPopup(menu_, win_, 10, 10, 0), 1);
  gwMenuTrack(ctx()->main, 10, 1 + 2 * rowH() + rowH() / 2);
  EXPECT_EQ(menu_->hi, nullptr);
  gwMenuEnd(0, win_);

  // Rebuilt larger again: the two spare records come back before new ones are made.
  ASSERT_EQ(gwMenuCreate(menu_, choose, &chosen_, nullptr, 0), menu_);
  build({"A", "B", "C", "D"});
  const std::vector<gwMenuItem*> third = itemsOf(menu_->items);
  ASSERT_EQ(third.size(), 4u);
  EXPECT_EQ(third[0], first[0]);
  EXPECT_EQ(third[1], first[1]);
  EXPECT_EQ(third[2], first[2]);
  EXPECT_EQ(itemsOf(third[0]->subs).size(), 0u);
  EXPECT_EQ(third[0]->hasSubs, 0);
  EXPECT_FLOAT_EQ(menu_->h, 4 * menu_->rowH);
}

TEST_F(MenuGl, ASubItemIsChosenThroughBothPopups) {
  build({"Processing"}, {"Slice...", "Current", "All", "Geometry"});
  ASSERT_EQ(gwMenuPopup(menu_, win_, 10, 10, 0), 1);
  gwMenuCtx* c = ctx();

  // Over the item with sub-items: it is highlighted and the sub popup opens; a click before a
  // sub-item is highlighted is ignored.
  track(c->main, 1);
  ASSERT_NE(menu_->hi, nullptr);
  EXPECT_EQ(menu_->selItem, 2);
  EXPECT_TRUE(plat::windowIsVisible(c->sub->hwnd));
  gwMenuEnd(1, c->main);
  EXPECT_EQ(c->active, 1);
  EXPECT_EQ(chosen_.calls, 0);

  track(c->sub, 2);
  EXPECT_EQ(menu_->selSub, 3);
  gwMenuEnd(1, c->sub);
  EXPECT_EQ(c->active, 0);
  ASSERT_EQ(chosen_.calls, 1);
  EXPECT_EQ(chosen_.sel.item, 2);
  EXPECT_EQ(chosen_.sel.sub, 3);

  // Ended without a choice: shown again with nothing highlighted.
  gwMenuTrack(c->main, 10, 1 + rowH() / 2);
  ASSERT_EQ(gwMenuPopup(menu_, win_, 10, 10, 0), 1);
  track(c->main, 0);
  gwMenuEnd(0, win_);
  EXPECT_EQ(menu_->hi, nullptr);
  EXPECT_EQ(menu_->selItem, 0);
  EXPECT_EQ(menu_->selSub, 0);
}

TEST_F(MenuGl, DisabledEntriesKeepTheMenuOpenAndAllSubItemsDisableTheirItem) {
  build({"Processing"}, {"Slice...", "Current", "All"});
  gwMenuItem* item = itemsOf(menu_->items)[1];
  gwMenuItemStateSet(menu_, 2, 1, 1);
  EXPECT_EQ(item->state, 0);
  gwMenuItemStateSet(menu_, 2, 2, 1);
  EXPECT_NE(item->state, 0);
  gwMenuItemStateSet(menu_, 2, 1, 0);
  EXPECT_EQ(item->state, 0);

  gwMenuItemStateSet(menu_, 1, 0, 1);
  ASSERT_EQ(gwMenuPopup(menu_, win_, 10, 10, 0), 1);
  track(ctx()->main, 0);
  gwMenuEnd(1, ctx()->main);
  EXPECT_EQ(ctx()->active, 1);
  track(ctx()->main, 1);
  track(ctx()->sub, 1);  // "All": disabled
  gwMenuEnd(1, ctx()->sub);
  EXPECT_EQ(ctx()->active, 1);
  EXPECT_EQ(chosen_.calls, 0);
  track(ctx()->sub, 0);
  gwMenuEnd(1, ctx()->sub);
  EXPECT_EQ(ctx()->active, 0);
  EXPECT_EQ(chosen_.calls, 1);
  EXPECT_EQ(chosen_.sel.sub, 1);
}

TEST_F(MenuGl, NearTheScreensEdgesTheMenuOpensLeftAndUpwards) {
  build({"Processing", "Screen"}, {"Slice...", "Current", "All"});
  gwMenuCtx* c = ctx();
  ASSERT_EQ(gwMenuPopup(menu_, nullptr, 10, 10, 0), 1);
  EXPECT_EQ(c->flipLeft, 0);
  EXPECT_EQ(c->flipUp, 0);
  gwMenuEnd(0, win_);

  int sw = 0, sh = 0;
  plat::screenSize(&sw, &sh);
  ASSERT_GT(sw, 0);
  ASSERT_EQ(gwMenuPopup(menu_, nullptr, sw - 5, sh - 5, 0), 1);
  EXPECT_EQ(c->flipLeft, 1);
  EXPECT_EQ(c->flipUp, 1);
  int mx = 0, my = 0, sx = 0, sy = 0;
  plat::windowPos(c->main->hwnd, &mx, &my);
  EXPECT_LT(mx + c->main->width, sw);
  EXPECT_LT(my, sh - 5);
  // The sub popup opens on the left of the main one.
  track(c->main, 2);
  ASSERT_TRUE(plat::windowIsVisible(c->sub->hwnd));
  plat::windowPos(c->sub->hwnd, &sx, &sy);
  EXPECT_LT(sx, mx);
  gwMenuEnd(0, win_);
}

// A release over the popup chooses the entry under it, also when no move over the popup came
// first: the entry lit when the menu was last used is not chosen again.
TEST_F(MenuGl, AReleaseChoosesTheEntryUnderItNotTheOneLitBefore) {
  build({"Processing", "Screen", "Repers"});
  gwMenuCtx* c = ctx();
  ASSERT_EQ(gwMenuPopup(menu_, win_, 10, 10, 0), 1);
  track(c->main, 1);
  gwMenuEnd(1, c->main);
  ASSERT_EQ(chosen_.calls, 1);
  EXPECT_EQ(chosen_.sel.item, 2);

  ASSERT_EQ(gwMenuPopup(menu_, win_, 10, 10, 0), 1);
  gwWndProc(c->main->hwnd, plat::kMsgLButtonUp, 0, plat::makeLParam(10, 1 + rowH() / 2));
  ASSERT_EQ(chosen_.calls, 2);
  EXPECT_EQ(chosen_.sel.item, 1) << "the entry lit before was chosen";
  EXPECT_EQ(c->active, 0);
}

}  // namespace
