// The select box: its frame and handles around small, flat and inverted boxes, corner cursors,
// what each mode shows, the mode steps, the pivot, and the band width typed into the label.
#include <gtest/gtest.h>

#include "edit_support.h"

using edittest::EditScene;

namespace {

TEST(SobjSelBox, FramePlacement) {
  const int32_t origin[2] = {0, 0};
  SobjSelBoxPlace p;
  const double narrow[4] = {10, 10, 6, 30};
  // A box narrower than 18 gets a 25-wide frame centred on it. Its height here becomes 50.
  __sobj_selbox_geometry(narrow, origin, &p);
  EXPECT_EQ(p.w, 25.0f) << "narrower than 18: a 25-wide frame";
  EXPECT_EQ(p.x, 0.0f) << "centred on the box: floor(10 + (6 - 25) / 2)";
  EXPECT_EQ(p.h, 50.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.handle[0][0], 9.5f) << "edge handle in the middle of the frame";
  EXPECT_EQ(p.handle[0][1], -4.0f);
  EXPECT_EQ(p.handle[7][0], 22.0f);
  EXPECT_EQ(p.handle[7][1], 46.0f);

  const double inverted[4] = {10, 10, -17, 40};
  // A negative width keeps its sign in the frame: the width is -25 and x is 14.
  __sobj_selbox_geometry(inverted, origin, &p);
  EXPECT_EQ(p.w, -25.0f);
  EXPECT_EQ(p.x, 14.0f);
  const double wide[4] = {10, 10, 100, -40};
  const int32_t shifted[2] = {5, 7};
  // The centre is the box centre plus the origin: 10 + 100/2 + 5 = 65 and 10 - 40/2 + 7 = -3.
  __sobj_selbox_geometry(wide, shifted, &p);
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(p.w, 121.0f);
  EXPECT_EQ(p.y, 27.0f);
  EXPECT_EQ(p.h, -61.0f);
  EXPECT_EQ(p.centre[0], 65.0f);
  EXPECT_EQ(p.centre[1], -3.0f);
}

// A negative width swaps the two diagonal cursors, and when both signs are negative they swap
// back. The edge handles 529 and 532 keep their cursors whatever the sign.
TEST(SobjSelBox, CornerCursorsSwapWithTheSign) {
  EXPECT_EQ(__sobj_handle_cursor(533, 25, 30), kSobjCursorDiagTL);
  EXPECT_EQ(__sobj_handle_cursor(534, 25, 30), kSobjCursorDiagTR);
  EXPECT_EQ(__sobj_handle_cursor(533, -25, 30), kSobjCursorDiagTR);
  EXPECT_EQ(__sobj_handle_cursor(536, -25, 30), kSobjCursorDiagTR);
  EXPECT_EQ(__sobj_handle_cursor(535, -25, 30), kSobjCursorDiagTL);
  EXPECT_EQ(__sobj_handle_cursor(533, -25, -30), kSobjCursorDiagTL);
  EXPECT_EQ(__sobj_handle_cursor(529, -25, 30), kSobjCursorVert);
  EXPECT_EQ(__sobj_handle_cursor(532, -25, 30), kSobjCursorHorz);
}

TEST(SobjSelBox, ModesShowWhatTheyShould) {
  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 40, 20);
  ASSERT_NE(o, nullptr);
  SobjSet& s = e.set();
  s.mode = 6;
  __sobj_selbox_show(&s);
  EXPECT_TRUE(e.shown(kSobjSelBoxFrame));
  EXPECT_TRUE(e.shown(kSobjSelBoxCentre));
  EXPECT_EQ(e.of(s.selBox[kSobjSelBoxCentre]).drag, kSobjCentreDrag);
  EXPECT_FALSE(e.shown(kSobjSelBoxPivot));
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(e.shown(i));
  EXPECT_EQ(e.handlesRotate, 0);
  EXPECT_EQ(e.handle(533).cursor, kSobjCursorDiagTL);
  // A 40-wide box gives a 61-wide frame.
  EXPECT_EQ(e.of(s.selBox[kSobjSelBoxFrame]).w, 61.0f);

  s.mode = 7;
  __sobj_selbox_show(&s);
  EXPECT_TRUE(e.shown(kSobjSelBoxPivot));
  EXPECT_EQ(e.of(s.selBox[kSobjSelBoxPivot]).drag, kSobjPivotDrag);
  EXPECT_FALSE(e.shown(kSobjSelBoxCentre));
  EXPECT_EQ(e.handlesRotate, 1);
  const int calls = e.handlesDragCalls;
  // Showing again in the same mode must not set the handle drags again.
  __sobj_selbox_show(&s);
  EXPECT_EQ(e.handlesDragCalls, calls) << "the drags change only when the mode does";

  s.mode = 1;
  __sobj_selbox_show(&s);
  for (int i = 0; i <= kSobjSelBoxPivot; ++i) EXPECT_FALSE(e.shown(i)) << i;

  // A Point never shows the centre handle or the label.
  SobjRecord* p = e.sc.input(kSobjPoint, 5, 5, 5, 5, 0, 0, 1);
  ASSERT_NE(p, nullptr);
  s.mode = 6;
  __sobj_selbox_show(&s);
  EXPECT_TRUE(e.shown(kSobjSelBoxFrame));
  EXPECT_FALSE(e.shown(kSobjSelBoxCentre));
  EXPECT_EQ(e.of(s.selBox[kSobjSelBoxCentre]).drag, 0u);
  __sobj_centre_input(&s, 0, 0, 0);
  EXPECT_FALSE(e.shown(kSobjSelBoxCentre));
  EXPECT_FALSE(e.shown(kSobjSelBoxLabel));

  __sobj_selbox_hide(&s);
  EXPECT_FALSE(e.shown(kSobjSelBoxFrame));
}

TEST(SobjSelBox, ModeSteps) {
  const struct {
    uint32_t before;
    int shift;
    uint32_t after;
  } cases[] = {{0, 0, 1}, {0, 1, 7}, {1, 0, 6}, {1, 1, 0}, {3, 0, 6}, {3, 1, 3},
               {6, 0, 7}, {6, 1, 1}, {7, 0, 0}, {7, 1, 6}, {9, 0, 0}, {9, 1, 6}};
  for (const auto& k : cases) EXPECT_EQ(__sobj_selbox_mode_next(k.before, k.shift), k.after) << k.before;

  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 40, 20);
  ASSERT_NE(o, nullptr);
  e.set().mode = 1;
  o->selected = 0;
  std::memset(o->vertices.mask, 0, 2);
  // Going from mode 1 to 6 selects all vertices (-1), and stepping back with Shift clears them
  // (0).
  __sobj_selbox_mode_switch(&e.set(), o, 0);
  EXPECT_EQ(e.set().mode, 6u);
  EXPECT_EQ(o->selected, -1) << "whole-object editing selects every vertex";
  __sobj_selbox_mode_switch(&e.set(), o, kSobjModShift);
  EXPECT_EQ(e.set().mode, 1u);
  EXPECT_EQ(o->selected, 0);
}

TEST(SobjSelBox, PivotDragFixesTheCentre) {
  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjRect, 0, 0, 10, 10);
  ASSERT_NE(o, nullptr);
  // A zero drag leaves the object relative. A real drag of (3, -2) fixes the pivot at the rect
  // centre (5, 5) plus the drag, which is (8, 3).
  __sobj_pivot_drag(&e.set(), 0, 0);
  EXPECT_EQ(o->absolute, 0u);
  __sobj_pivot_drag(&e.set(), 3, -2);
  EXPECT_EQ(o->absolute, 1u);
  EXPECT_EQ(o->centre[0], 8.0);
  EXPECT_EQ(o->centre[1], 3.0);
  __sobj_move(&e.set(), 4, 0);
  __sobj_edit_commit(o, 1);
  EXPECT_EQ(o->centre[0], 12.0) << "edits keep the pivot where it was put (moved along with the object)";
  EXPECT_EQ(o->centre[1], 3.0);
}

TEST(SobjSelBox, BandWidthTypedIntoTheLabel) {
  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 40, 20);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->bandStyle.widthLess1, 8u);
  __sobj_centre_input(&e.set(), 0, 0, 0);
  EXPECT_TRUE(e.shown(kSobjSelBoxLabel));
  EXPECT_EQ(e.of(e.set().selBox[kSobjSelBoxLabel]).text, "8");
  // Returns 1 when the width changes and 0 when it does not. The stored value is the width less
  // one.
  EXPECT_EQ(__sobj_band_width_edit(&e.set(), 0), 1);
  EXPECT_EQ(o->bandStyle.widthLess1, 0u) << "typed 0: width 1, shown as 0";
  EXPECT_EQ(__sobj_band_width_edit(&e.set(), 0), 0) << "no change";
  __sobj_band_width_edit(&e.set(), 5000);
  EXPECT_EQ(o->bandStyle.widthLess1, 1023u) << "cut to the limit of an object without owner";
  // The largest unsigned value is cut to the same limit of 1023, not wrapped.
  __sobj_band_width_edit(&e.set(), 0xFFFFFFFFu);
  EXPECT_EQ(o->bandStyle.widthLess1, 1023u);

  Cell owner{};
  o->owner = &owner;
  e.hasImage = 1;
  e.image[0] = 100;
  e.image[1] = 30;
  // Both limits shown here are 2.8 times the larger image side: 100 gives 280 and 500 gives 1400.
  EXPECT_EQ(__sobj_band_width_limit(o), 280u);
  // The owner's measure, when it gives one, comes before the layer's picture.
  e.ownerMeasured = 1;
  e.ownerImage[0] = 40;
  e.ownerImage[1] = 500;
  EXPECT_EQ(__sobj_band_width_limit(o), 1400u);
  o->owner = nullptr;
}

TEST(SobjSelBox, BandWidthDrag) {
  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjRect, 0, 0, 40, 20);
  ASSERT_NE(o, nullptr);
  const uint32_t before = o->bandStyle.widthLess1;
  e.set().mode = 6;
  __sobj_selbox_show(&e.set());
  // dy -3 widens the band by 3. The later drag of +100 stops at width-less-one 0 and does not
  // wrap.
  __sobj_bandwidth_drag(&e.set(), 0, -3, 0);
  EXPECT_EQ(o->bandStyle.widthLess1, before + 3) << "upwards widens";
  EXPECT_FALSE(e.shown(kSobjSelBoxFrame)) << "the frame hides while the band changes";
  __sobj_bandwidth_drag(&e.set(), 0, 100, 0);
  EXPECT_EQ(o->bandStyle.widthLess1, 0u);
}

}  // namespace
