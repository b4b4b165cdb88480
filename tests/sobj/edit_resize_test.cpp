// Resizing through the eight handles, rotating about the pivot, and moving objects and vertices
// with the mouse and the keys.
#include <gtest/gtest.h>

#include <cmath>

#include "edit_support.h"

using edittest::EditScene;
using edittest::V;

namespace {

// The newest undo record. Comparing it before and after an action shows whether the action
// recorded a step.
SobjUndoRecord* head(EditScene& e) { return __sobj_edit_state(&e.set())->head; }

struct ResizeCase {
  uint32_t id;
  uint32_t mods;
  int dx, dy;
  double box[4];
};

// Ids 529 to 532 move the top, bottom, left and right edges, and 533 to 536 the top-left,
// top-right, bottom-left and bottom-right corners. Example: 533 with (2, 3) gives x 12 and width
// 38, y 13 and height 17. 529 with Shift and dy 2 makes the height 18, and the width follows the
// aspect: 18 × 2 = 36.
TEST(SobjResize, HandleTable) {
  constexpr uint32_t P = kSobjModShift, PC = kSobjModShift | kSobjModCtrl;
  // Start box (10, 10, 40, 20): aspect w / h = 2.
  const ResizeCase cases[] = {
      {529, 0, 0, 3, {10, 13, 40, 17}},
      {530, 0, 0, 3, {10, 10, 40, 23}},
      {531, 0, 3, 0, {13, 10, 37, 20}},
      {532, 0, 3, 0, {10, 10, 43, 20}},
      {533, 0, 2, 3, {12, 13, 38, 17}},
      {534, 0, 2, 3, {10, 13, 42, 17}},
      {535, 0, 2, 3, {12, 10, 38, 23}},
      {536, 0, 2, 3, {10, 10, 42, 23}},
      {529, P, 0, 2, {10, 12, 36, 18}},
      {530, P, 0, 2, {6, 10, 44, 22}},
      {531, P, 4, 0, {14, 10, 36, 18}},
      {532, P, 4, 0, {10, 8, 44, 22}},
      {529, PC, 0, 2, {10, 12, 40, 16}},
      {532, PC, 2, 0, {8, 10, 44, 20}},
      {533, P, 4, 0, {14, 12, 36, 18}},
      {534, P, 4, 0, {10, 8, 44, 22}},
      {535, P, 4, 0, {14, 10, 36, 18}},
      {536, P, 4, 0, {10, 10, 44, 22}},
      // Ctrl: twice the lead side, the other by the aspect, recentred on the start box.
      {536, PC, 5, 0, {5, 7, 50, 25}},
      {533, PC, 5, 0, {15, 13, 30, 15}},
  };
  for (const ResizeCase& k : cases) {
    EditScene e;
    e.withSelBox();
    SobjRecord* o = e.sc.input(kSobjRect, 10, 10, 50, 30);
    ASSERT_NE(o, nullptr);
    // The press on the handle comes first, and the resize is then measured from it. Each case uses
    // a new scene, so the boxes start equal.
    __sobj_handle_input(&e.set(), __sobj_handle(&e.set(), k.id), 1);
    __sobj_resize(&e.set(), k.id, k.dx, k.dy, k.mods);
    const double* w = __sobj_edit_boxes().work;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w[i], k.box[i]) << "handle " << k.id << " mods " << k.mods << " word " << i;
    EXPECT_EQ(o->box[0], k.box[0]) << "the object takes the normalised box, handle " << k.id;
    EXPECT_EQ(o->box[2], k.box[2]) << "handle " << k.id;
  }
}

TEST(SobjResize, FlatBoxEdgeKeepsZeroHeightAndMoves) {
  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 10, 40, 10);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->box[3], 0.0);
  __sobj_handle_input(&e.set(), __sobj_handle(&e.set(), 529), 1);
  // The zero height stays zero and the top edge moves down by 5, taking both vertices from y 10 to
  // 15.
  __sobj_resize(&e.set(), 529, 0, 5, kSobjModShift);
  EXPECT_EQ(__sobj_edit_boxes().work[3], 0.0);
  EXPECT_EQ(o->box[3], 0.0);
  EXPECT_EQ(o->box[1], 15.0);
  EXPECT_EQ(V(o, 0)[1], 15.0f);
  EXPECT_EQ(V(o, 1)[1], 15.0f);
  // The proportional switch inverts Shift: the same drag without Shift is proportional too.
  e.proportional = 1;
  // The bottom edge is dragged by 2 without Shift, and the flat box moves from 15 to 17.
  __sobj_resize(&e.set(), 530, 0, 2, 0);
  EXPECT_EQ(o->box[3], 0.0);
  EXPECT_EQ(o->box[1], 17.0);
}

TEST(SobjResize, ReleaseOnTheStartBoxRecordsNoStep) {
  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjRect, 10, 10, 50, 30);
  ASSERT_NE(o, nullptr);
  gWgt* h = __sobj_handle(&e.set(), 532);
  SobjUndoRecord* before = head(e);
  __sobj_handle_input(&e.set(), h, 1);
  // These two drags cancel out, so the release finds the box as it started: no undo step, and the
  // drag is cleared.
  __sobj_resize(&e.set(), 532, 5, 0, 0);
  __sobj_resize(&e.set(), 532, -5, 0, 0);
  __sobj_handle_input(&e.set(), h, 0);
  EXPECT_EQ(head(e), before);
  EXPECT_EQ(e.set().drag, 0u);

  __sobj_handle_input(&e.set(), h, 1);
  __sobj_resize(&e.set(), 532, 5, 0, 0);
  __sobj_handle_input(&e.set(), h, 0);
  EXPECT_NE(head(e), before);
  EXPECT_EQ(o->box[2], 45.0);
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(o->box[2], 40.0);
}

TEST(SobjResize, PartialSelectionMovesOnlyTheSelected) {
  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 20, 10);
  SobjInput in;
  in.kind = kSobjPolyLine;
  in.x0 = 20;
  in.y0 = 10;
  in.x1 = 40;
  in.y1 = 20;
  in.components = 2;
  ASSERT_NE(__sobj_create_from_input(&e.sc.drawCell, &in, nullptr, nullptr), nullptr);
  ASSERT_EQ(o->vertices.count, 3u);
  std::memset(o->vertices.mask, 0, 3);
  o->vertices.mask[1] = 1;
  o->selected = 1;
  o->currentVertex = 1;
  __sobj_handle_input(&e.set(), __sobj_handle(&e.set(), 532), 1);
  EXPECT_EQ(o->selected, 1) << "a partial selection of more than two vertices stays";
  // The box 0..40 doubles to 0..80, so the selected middle vertex scales from x 20 to 40. The
  // unselected end at 40 stays put.
  __sobj_resize(&e.set(), 532, 40, 0, 0);
  EXPECT_EQ(V(o, 0)[0], 0.0f);
  EXPECT_EQ(V(o, 1)[0], 40.0f);
  EXPECT_EQ(V(o, 1)[1], 10.0f);
  EXPECT_EQ(V(o, 2)[0], 40.0f);
}

TEST(SobjRotate, SteppedAndFree) {
  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjRect, 0, 0, 10, 4);
  ASSERT_NE(o, nullptr);
  e.set().mode = kSobjModePivotShown;
  gWgt* h = __sobj_handle(&e.set(), 532);
  __sobj_handle_input(&e.set(), h, 1);
  // start is 10 to the right of the centre (5, 2). quarter lies 10 below it, a turn of 90°. Vertex
  // (0, 0), offset (-5, -2), then turns to (2, -5) + (5, 2) = (7, -3).
  const float start[2] = {15, 2};
  // 20 degrees in stepped mode: below 22.5, nothing changes.
  const float small[2] = {15, static_cast<float>(2 + 10 * std::tan(20 * M_PI / 180))};
  __sobj_rotate(&e.set(), h, start, small, kSobjModShift);
  EXPECT_EQ(V(o, 0)[0], 0.0f);
  EXPECT_EQ(V(o, 1)[1], 4.0f);
  // A quarter turn about the centre (5, 2) is exact.
  const float quarter[2] = {5, 12};
  __sobj_rotate(&e.set(), h, start, quarter, kSobjModShift);
  EXPECT_EQ(V(o, 0)[0], 7.0f);
  EXPECT_EQ(V(o, 0)[1], -3.0f);
  EXPECT_EQ(V(o, 1)[0], 3.0f);
  EXPECT_EQ(V(o, 1)[1], 7.0f);
  // Free rotation always starts from the copy taken at the press.
  const float free[2] = {15, 12};
  __sobj_rotate(&e.set(), h, start, free, 0);
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  EXPECT_NEAR(V(o, 0)[0], 5 + (-5) * c - (-2) * s, 1e-5);
  EXPECT_NEAR(V(o, 0)[1], 2 + (-5) * s + (-2) * c, 1e-5);
  EXPECT_NE(e.handle(532).cursor, 0) << "the handle's rotate cursor follows it";
  SobjUndoRecord* before = head(e);
  __sobj_handle_input(&e.set(), h, 0);
  // The press left the handle, so this release records the free rotation.
  EXPECT_NE(head(e), before) << "a rotation's release always records a step";
}

TEST(SobjRotate, CursorSectorsAndThePivotItself) {
  const struct {
    double dx, dy;
    int cursor;
  } cases[] = {{0, -1, 170}, {-1, -1, 173}, {-1, 0, 171}, {-1, 1, 168},
               {0, 1, 174},  {1, 1, 169},   {1, 0, 172},  {1, -1, 167}};
  // The eight neighbouring directions each map to their own cursor. A zero or NaN direction gives
  // 0.
  for (const auto& k : cases) EXPECT_EQ(__sobj_rotate_cursor(k.dx, k.dy), k.cursor) << k.dx << "," << k.dy;
  EXPECT_EQ(__sobj_rotate_cursor(0, 0), 0) << "on the pivot: no direction, the cursor stays";
  EXPECT_EQ(__sobj_rotate_cursor(NAN, 0), 0);

  EditScene e;
  e.withSelBox();
  SobjRecord* o = e.sc.input(kSobjRect, 0, 0, 10, 4);
  ASSERT_NE(o, nullptr);
  for (uint32_t id = 529; id <= 536; ++id) {
    e.handle(id).cursor = 999;
    e.handle(id).x = 5;  // every handle on the pivot (5, 2)
    e.handle(id).y = 2;
  }
  // With every handle on the pivot, no handle has a direction, so each keeps its cursor of 999.
  __sobj_rotate_cursors(&e.set(), o);
  for (uint32_t id = 529; id <= 536; ++id) EXPECT_EQ(e.handle(id).cursor, 999);
}

TEST(SobjMove, KeyboardMovesAndUndo) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  o->selected = -1;
  SobjUndoRecord* before = head(e);
  // With every vertex selected, the vertices, the box and the pivot all shift by (3, 4).
  __sobj_move(&e.set(), 3, 4);
  EXPECT_EQ(V(o, 0)[0], 3.0f);
  EXPECT_EQ(o->box[0], 3.0);
  EXPECT_EQ(o->centre[1], 4.0);
  EXPECT_EQ(head(e), before) << "a move of the whole object is no undo step";

  std::memset(o->vertices.mask, 0, 2);
  o->vertices.mask[1] = 1;
  o->selected = 1;
  o->currentVertex = 1;
  // Vertex 1 goes from y 4 to 9 and this move records a step. The earlier whole-object move
  // recorded nothing, so undo goes back past it to y 0.
  __sobj_move(&e.set(), 0, 5);
  EXPECT_NE(head(e), before);
  EXPECT_EQ(V(o, 1)[1], 9.0f);
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(V(o, 1)[1], 0.0f) << "back to the last recorded state";
}

// Dragging some of the vertices refreshes the draw cell's read-out; the whole object does not.
TEST(SobjMove, DraggingSelectedVerticesRefreshesTheReadout) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  std::memset(o->vertices.mask, 0, 2);
  o->vertices.mask[1] = 1;
  o->selected = 1;
  __sobj_edit_drag(&e.set(), o, 3, 4);
  EXPECT_EQ(V(o, 1)[0], 13.0f);
  EXPECT_EQ(e.readouts, 1);
  o->selected = -1;
  __sobj_edit_drag(&e.set(), o, 1, 1);
  EXPECT_EQ(e.readouts, 1);
}

TEST(SobjMove, DragStickToBordersOfHeldObjects) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 5, 10, 5);
  ASSERT_NE(o, nullptr);
  Cell owner{};
  o->owner = &owner;
  e.hasImage = 1;
  e.image[0] = e.image[1] = 100;
  o->selected = -1;
  // The owner and the 100 × 100 image make the drag stick to the borders. The line starts at x =
  // 0, so a step of 2 is dropped while a step of 5 goes through. The y step of 1 still applies.
  __sobj_edit_drag(&e.set(), o, 2, 0);
  EXPECT_EQ(V(o, 0)[0], 0.0f) << "touching the left border: a small x step is dropped";
  __sobj_edit_drag(&e.set(), o, 2, 1);
  EXPECT_EQ(V(o, 0)[0], 0.0f);
  EXPECT_EQ(V(o, 0)[1], 6.0f);
  __sobj_edit_drag(&e.set(), o, 5, 0);
  EXPECT_EQ(V(o, 0)[0], 5.0f);
  EXPECT_EQ(e.set().moved, 1u);
  // Cleared before the local owner goes out of scope, since the record outlives it.
  o->owner = nullptr;
}

TEST(SobjMove, LayerShiftMovesObjectsOfTheLayer) {
  EditScene e;
  SobjRecord* a = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  SobjRecord* b = e.sc.input(kSobjRect, 0, 0, 10, 10, 0, 0, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  DrawLayer other{};
  b->layer = &other;
  // Only objects on the given layer move. a's end goes 10 → 12 and its box y goes to -1, while b
  // on the other layer keeps x = 10.
  __sobj_set_shift(&e.set(), &e.sc.layer, 2, -1);
  EXPECT_EQ(V(a, 1)[0], 12.0f);
  EXPECT_EQ(a->box[1], -1.0);
  EXPECT_EQ(V(b, 1)[0], 10.0f);
  b->layer = &e.sc.layer;
}

}  // namespace

namespace {

TEST(SobjEditInput, PressPickDragReleaseAndUndo) {
  EditScene e;
  e.withSelBox();
  SobjRecord* a = e.sc.input(kSobjPolyLine, 0, 0, 40, 0);
  SobjRecord* b = e.sc.input(kSobjPolyLine, 0, 20, 40, 20, 0, 0, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  SobjSet& s = e.set();
  s.mode = 1;  // vertex editing: a press picks
  SobjPress p{};
  p.pressed = 1;
  p.mx = 39.5f;
  p.my = -0.5f;
  // The press lies on a's end vertex (40, 0), but a was not current yet. It becomes current and
  // the picked selection is dropped, so only a second press picks vertex 1.
  __sobj_edit_input(&s, a, p);
  EXPECT_EQ(s.current, a) << "the pressed object becomes current";
  EXPECT_EQ(a->selected, 0) << "becoming current in vertex editing clears what the press picked";
  p.pressed = 0;
  __sobj_edit_input(&s, a, p);
  p.pressed = 1;
  __sobj_edit_input(&s, a, p);  // the current object's vertex is picked
  EXPECT_EQ(a->currentVertex, 1);
  EXPECT_EQ(a->selected, 1);
  // A drag with one of two vertices selected moves that vertex only.
  __sobj_edit_drag(&s, a, 0, 3);
  EXPECT_EQ(V(a, 1)[1], 3.0f);
  EXPECT_EQ(V(a, 0)[1], 0.0f);
  EXPECT_EQ(s.moved, 1u);
  SobjUndoRecord* before = head(e);
  p.pressed = 0;
  __sobj_edit_input(&s, a, p);
  EXPECT_EQ(s.moved, 0u);
  EXPECT_EQ(head(e), before) << "the box's corner did not move: no step";

  // The whole object: nothing selected, the box moves and the release records it.
  p.pressed = 1;
  p.mx = 20.5f;
  p.my = 10.5f;  // no vertex there: the selection is cleared
  __sobj_edit_input(&s, a, p);
  EXPECT_EQ(a->selected, 0);
  __sobj_edit_drag(&s, a, 5, 0);
  // The net drag is (5, 0). The release records it because the box moved, and undo puts the first
  // vertex back at 0.
  __sobj_edit_drag(&s, a, 0, 0);
  p.pressed = 0;
  __sobj_edit_input(&s, a, p);
  EXPECT_EQ(V(a, 0)[0], 5.0f);
  EXPECT_NE(head(e), before);
  __sobj_undo_redo(&s, 1);
  EXPECT_EQ(V(a, 0)[0], 0.0f);

  // A double click on the current object steps the mode; the reset clears the selection.
  p.pressed = 1;
  p.dbl = 1;
  // A double click on the current object steps mode 1 to 6, which selects every vertex and shows
  // the frame.
  __sobj_edit_input(&s, a, p);
  EXPECT_EQ(s.mode, 6u);
  EXPECT_EQ(a->selected, -1);
  EXPECT_TRUE(e.shown(kSobjSelBoxFrame));
  EXPECT_EQ(__sobj_edit_reset(&s), 1);
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(s.editing, 0u);
  EXPECT_FALSE(e.shown(kSobjSelBoxFrame));
  EXPECT_EQ(__sobj_update_current(&s), 0) << "no role: no views of an owner to redraw";
}

}  // namespace
