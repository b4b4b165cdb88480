// Layout groups without a window: flag normalising and alignment merging, widgets placed into
// rows and columns, the alignment across a column, closing and aligning rows, computing a group
// once, boxes that hide what overflows them, groups below each other, and deletion with locks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gw/layout.h"
#include "gw/wgt.h"

namespace {

struct Records {
  std::vector<gWgt*> all;
  ~Records() {
    for (gWgt* w : all) std::free(w);
  }
  // A widget record of an outer size, shown, with the style's corner bits.
  gWgt* widget(float w, float h, uint32_t style = 0x24000) {
    auto* g = static_cast<gWgt*>(std::calloc(1, sizeof(gWgt)));
    g->outerW = g->w = w;
    g->outerH = g->h = h;
    g->visible = 1;
    g->style = style;
    all.push_back(g);
    return g;
  }
};

// A group of the top-left list with the given flags, at (x, y), spacing 2.
gwGrp* group(gwLayout* l, uint32_t flags, float x = 0, float y = 0) {
  gwGrp* g = gwGrpListCurrentOrCreate(l, 0x24000);
  g->p.flags = flags;
  g->x = x;
  g->y = y;
  return g;
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(__layoutCreate(&layout_, nullptr), 1); }
  void TearDown() override { gwLayoutFree(&layout_); }
  gwLayout* layout_ = nullptr;
  Records r_;
};

TEST(LayoutFlags, NormalisingKeepsOneDirectionAndItsStacking) {
  struct Case {
    uint32_t in, out;
  };
  const Case cases[] = {
      {3, 1}, {6, 2}, {0x24, 4},  {0x19, 17}, {0x3A, 10}, {0x2A, 10}, {0x1C, 12}, {0x34, 20},
      {0x38, 0}, {0, 0}, {0x41, 0x41}, {0x400011, 0x400011}, {0x40000001, 1}, {0xFF00C0, 0xFF00C0},
  };
  for (const Case& c : cases) EXPECT_EQ(gwGrpFlagsNormalize(c.in), c.out) << std::hex << c.in;
}

TEST(LayoutFlags, MergingReplacesOnlyTheAlignmentGroupsTheNewWordNames) {
  struct Case {
    uint32_t style, old, out;
  };
  const Case cases[] = {
      {0x300, 0x4100, 0x4200},      // 0x200 wins in its group; the cross group stays
      {0x2, 0x4100, 0x4100},        // no bit of 0xff00: the old flags come back
      {0x8000, 0x4100, 0x8100},     {0xC000, 0x100, 0x8100},   {0x500, 0x8000, 0x8400},
      {0x3800, 0, 0x1000},          {0x2800, 0x800, 0x2000},   {0x800, 0x801000, 0x800800},
  };
  for (const Case& c : cases) EXPECT_EQ(gwAlignFlagsMerge(c.style, c.old), c.out) << std::hex << c.style;
}

TEST_F(Layout, ColumnsCentreTheirWidgetsAcrossAndStandSideBySide) {
  gwGrp* g = group(layout_, 2 | 8, 10, 20);  // vertical, next column to the right
  gwGrpRow* row;
  gWgt* a = r_.widget(30, 10);
  EXPECT_EQ(__gwGrpAddGliph(g, a), 1);
  row = g->row;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->flags, 0x8000u);  // a new group's rows centre across
  EXPECT_EQ(a->x, 10);
  EXPECT_EQ(a->y, 20);
  EXPECT_EQ(g->contentW, 30);
  gWgt* b = r_.widget(50, 12);
  EXPECT_EQ(__gwGrpAddGliph(g, b), 1);
  // The wider newcomer moves the first right by half the difference; the column grows by it.
  EXPECT_EQ(a->x, 20);
  EXPECT_EQ(a->savedX, a->x);  // its saved place moves with it
  EXPECT_EQ(b->x, 10);
  EXPECT_EQ(b->y, 20 + 10 + 2);
  EXPECT_EQ(g->contentW, 50);
  EXPECT_EQ(g->contentH, 10 + 2 + 12);
  // A narrower one is centred itself.
  gWgt* c = r_.widget(20, 5);
  __gwGrpAddGliph(g, c);
  EXPECT_EQ(c->x, 25);
  EXPECT_EQ(a->rowFirst, a);
  EXPECT_EQ(c->row, row);
  EXPECT_EQ(row->last, c);
  // Closing the column; the next one stands to its right by its width and the spacing.
  __gwGrpRowClose(g);
  EXPECT_EQ(g->row, nullptr);
  EXPECT_EQ(row->finalW, 50);
  gWgt* d = r_.widget(8, 8);
  __gwGrpAddGliph(g, d);
  EXPECT_EQ(d->x, 10 + 50 + 2);
  EXPECT_EQ(d->y, 20);
  EXPECT_EQ(g->contentW, 50 + 8 + 2);
}

TEST_F(Layout, RowsOfAHorizontalGroupAlignWhenComputedAndOnlyOnce) {
  gwGrp* g = group(layout_, 1 | 16, 0, 0);  // horizontal, next row below
  g->tmpl.align = 0x100;                    // rows against the far (right) end
  gWgt* a = r_.widget(40, 10);
  gWgt* b = r_.widget(40, 10);
  __gwGrpAddGliph(g, a);
  __gwGrpAddGliph(g, b);
  EXPECT_EQ(b->x, 42);
  __gwGrpRowClose(g);
  gWgt* c = r_.widget(30, 14);
  __gwGrpAddGliph(g, c);
  EXPECT_EQ(c->y, 12);  // below the first row and the spacing
  EXPECT_EQ(g->contentW, 82);
  gwLayoutCompute(g);
  EXPECT_EQ(c->x, 82 - 30);  // the short row moves to the right end
  EXPECT_EQ(a->x, 0);
  EXPECT_EQ(g->outerW, 82);
  EXPECT_EQ(g->outerH, 26);
  gwLayoutCompute(g);
  EXPECT_EQ(c->x, 52);
  // A centred row moves half the room.
  gwGrp* h = gwGrpOpenBelow(&layout_, 0x24000, nullptr, 0, 0);
  h->p.flags = 1 | 16;
  h->tmpl.align = 0x200;
  gWgt* e = r_.widget(40, 10);
  gWgt* f = r_.widget(20, 10);
  __gwGrpAddGliph(h, e);
  __gwGrpRowClose(h);
  __gwGrpAddGliph(h, f);
  __gwGrpRowAlign(h);
  EXPECT_EQ(f->x - h->x, 10);
}

TEST_F(Layout, AGroupWithoutDirectionPlacesNothing) {
  gwGrp* g = group(layout_, 0, 50, 50);
  gWgt* a = r_.widget(30, 10);
  a->x = 7;
  EXPECT_EQ(__gwGrpAddGliph(g, a), 1);
  EXPECT_EQ(a->x, 7);
  EXPECT_EQ(g->rows.first, nullptr);
}

TEST_F(Layout, AContainersBoxHidesTheWidgetsThatOverflowIt) {
  gwGrp* g = group(layout_, 1, 0, 0);  // horizontal, no stacking: only the width counts
  const float box[2] = {60, 10};
  g->box = box;
  EXPECT_EQ(__gwGrpAddGliph(g, r_.widget(30, 20)), 1);
  EXPECT_EQ(__gwGrpAddGliph(g, r_.widget(28, 5)), 1);  // 30 + 2 + 28 = 60 fits
  gWgt* over = r_.widget(5, 5);
  EXPECT_EQ(__gwGrpAddGliph(g, over), 0);
  EXPECT_EQ(g->contentW, 60);  // clamped to the box
  EXPECT_EQ(g->contentH, 10);
}

TEST_F(Layout, ANewGroupStandsBelowThePreviousOne) {
  gwGrp* first = group(layout_, 2, 4, 6);
  first->p.marginT = 1;
  first->p.marginB = 3;
  first->p.spacingY = 5;
  __gwGrpAddGliph(first, r_.widget(10, 20));
  gwGrp* next = __gwLayoutGrpCreate(layout_, first, 0x24000);
  EXPECT_EQ(next->x, 4);
  EXPECT_EQ(next->y, 6 + 20 + 1 + 3 + 5);
  EXPECT_EQ(next->p.marginB, 3);  // the parameter block comes along
  EXPECT_EQ(next->tag, kGwGrpTag);
  std::free(next);
}

TEST_F(Layout, DeletingAllKeepsTheLayoutWhileALockedGroupRemains) {
  gwGrp* a = group(layout_, 2);
  gwGrp* b = gwGrpOpenBelow(&layout_, 0x84000, nullptr, 0, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(gwLayoutListOf(layout_, 0x84000)->head, b);
  a->lock = 1;
  EXPECT_EQ(gwGrpDelete(gwLayoutListOf(layout_, 0x24000), a), 0);
  gwLayoutDeleteAll(&layout_);
  ASSERT_NE(layout_, nullptr);
  EXPECT_EQ(gwLayoutListOf(layout_, 0x24000)->head, a);
  EXPECT_EQ(gwLayoutListOf(layout_, 0x84000)->head, nullptr);
  a->lock = 0;
  gwLayoutDeleteAll(&layout_);
  EXPECT_EQ(layout_, nullptr);
  // Selectors name lists by their corners; others name none.
  EXPECT_EQ(gwLayoutListOf(nullptr, 0x24000), nullptr);
  gwLayout* l = nullptr;
  ASSERT_EQ(__layoutCreate(&l, nullptr), 1);
  EXPECT_EQ(gwLayoutListOf(l, 0x30000), &l->lists[1]);
  EXPECT_EQ(gwLayoutListOf(l, 0x90000), &l->lists[3]);
  EXPECT_EQ(gwLayoutListOf(l, 0x48000), nullptr);
  EXPECT_EQ(gwGrpListCurrentOrCreate(l, 0x1000), nullptr);
  gwLayoutFree(&l);
}

// A group fitted into a box: in a column, a widget anchored at the bottom takes the top of it
// and pushes the others down; rows anchored at the bottom are moved into the box and stacked up
// from its far edge, the first row lowest.
TEST_F(Layout, BoxFittedGroupsFillFromTheirFarSide) {
  const float box[2] = {100, 60};
  gwGrp* col = gwGrpListCurrentOrCreate(layout_, 0x84000);
  col->p.flags = 2 | 0x400000;
  col->box = box;
  gWgt* a = r_.widget(30, 10, 0x84000);
  gWgt* b = r_.widget(30, 12, 0x84000);
  __gwGrpAddGliph(col, a);
  __gwGrpAddGliph(col, b);
  EXPECT_EQ(b->y, 0);
  EXPECT_EQ(a->y, 12 + 2);
  EXPECT_EQ(col->contentH, 24);
  gwGrpDelete(gwLayoutListOf(layout_, 0x84000), col);

  gwGrp* g = gwGrpListCurrentOrCreate(layout_, 0x84000);
  g->p.flags = 1 | 16 | 0x400000;
  g->box = box;
  gWgt* c = r_.widget(30, 10, 0x84000);
  gWgt* d = r_.widget(20, 10, 0x84000);
  gWgt* e = r_.widget(40, 14, 0x84000);
  __gwGrpAddGliph(g, c);
  __gwGrpAddGliph(g, d);
  __gwGrpRowClose(g);
  __gwGrpAddGliph(g, e);
  EXPECT_EQ(e->y, 12);
  EXPECT_EQ(g->contentH, 10 + 2 + 14);
  gwLayoutCompute(g);
  EXPECT_EQ(g->y, 60 - 26) << "moved into the box by its free height";
  EXPECT_EQ(c->y, 50);
  EXPECT_EQ(d->y, 50);
  EXPECT_EQ(d->x, 32);
  EXPECT_EQ(e->y, 50 - 2 - 14);
  EXPECT_EQ(g->outerH, 26);
  EXPECT_EQ(g->row, nullptr) << "the open row is closed";
}

}  // namespace
