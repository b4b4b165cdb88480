// The undo/redo ring: steps of creation, edits and destruction undone and redone, the ring's
// depth, overwrites that end removed objects, objects freed behind the ring's back, and the
// out-of-memory path. Run under the sanitizers: no record may reach a freed object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "edit_support.h"
#include "support_log.h"
#include "util/block.h"

using edittest::EditScene;
using edittest::V;

namespace {

// Selects only vertex i (a partial selection: keyboard moves of it are undo steps).
void selectOnly(SobjRecord* o, uint32_t i) {
  std::memset(o->vertices.mask, 0, o->vertices.count);
  o->vertices.mask[i] = 1;
  o->selected = 1;
  o->currentVertex = static_cast<int32_t>(i);
}

// One undoable edit: vertex 1 moves by (dx, dy).
void edit(EditScene& e, SobjRecord* o, int dx, int dy) {
  selectOnly(o, 1);
  __sobj_move(&e.set(), dx, dy);
}

// Two PolyLines, the first removed by deleting all its vertices: the ring keeps it for undo.
struct RemovedFirst {
  SobjRecord* a = nullptr;
  SobjRecord* b = nullptr;
  gWgt* aw = nullptr;
};
RemovedFirst removeFirstOfTwo(EditScene& e, float by) {
  RemovedFirst r;
  r.a = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  r.b = e.sc.input(kSobjPolyLine, 20, by, 30, by, 0, 0, 1);
  if (!r.a || !r.b) return r;
  r.aw = r.a->widget;
  __sobj_set_current(r.aw);
  r.a->selected = -1;
  __sobj_points_delete(&e.set());
  return r;
}

TEST(SobjUndo, CreateEditUndoRedo) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  edit(e, o, 0, 5);
  EXPECT_EQ(V(o, 1)[1], 5.0f);

  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(V(o, 1)[1], 0.0f) << "the state right after creation";
  EXPECT_EQ(__sobj_in_set(&e.set(), o), 1);

  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(__sobj_in_set(&e.set(), o), 0) << "a second undo removes the object";
  EXPECT_EQ(e.set().current, nullptr);

  __sobj_undo_redo(&e.set(), 0);
  ASSERT_EQ(__sobj_in_set(&e.set(), o), 1) << "redo brings it back";
  EXPECT_EQ(e.set().current, o);
  EXPECT_EQ(V(o, 1)[1], 0.0f);

  __sobj_undo_redo(&e.set(), 0);
  EXPECT_EQ(V(o, 1)[1], 5.0f) << "a second redo re-applies the edit";
  __sobj_undo_redo(&e.set(), 0);
  EXPECT_EQ(V(o, 1)[1], 5.0f) << "nothing left to redo";
}

TEST(SobjUndo, EmptyRingAndNoPositionsDoNothing) {
  EditScene e;
  __sobj_undo_redo(&e.set(), 1);
  __sobj_undo_redo(&e.set(), 0);
  SobjSet bare;
  __sobj_undo_redo(&bare, 1);
  EXPECT_EQ(__sobj_undo_push(&bare, nullptr, kSobjUndoChanged), 0);
}

TEST(SobjUndo, TwentyFurtherStepsOverwriteTheFirst) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  edit(e, o, 0, 1);  // the first edit: y = 1
  for (int i = 0; i < 20; ++i) edit(e, o, 0, 1);
  EXPECT_EQ(V(o, 1)[1], 21.0f);
  for (int i = 0; i < 40; ++i) __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(__sobj_in_set(&e.set(), o), 1) << "the creation step is gone";
  EXPECT_EQ(V(o, 1)[1], 2.0f) << "the oldest state left is that after the second edit";
}

TEST(SobjUndo, EditAfterUndoClearsRedo) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  edit(e, o, 0, 1);
  edit(e, o, 0, 1);
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(V(o, 1)[1], 1.0f);
  edit(e, o, 3, 0);
  EXPECT_EQ(__sobj_edit_state(&e.set())->redo, nullptr);
  __sobj_undo_redo(&e.set(), 0);
  EXPECT_EQ(V(o, 1)[0], 13.0f);
  EXPECT_EQ(V(o, 1)[1], 1.0f) << "the discarded step is not redone";
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(V(o, 1)[0], 10.0f);
  EXPECT_EQ(V(o, 1)[1], 1.0f);
}

TEST(SobjUndo, HugeSnapshotIsNeverApplied) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  edit(e, o, 5000000, 0);  // box width above 4194304
  ASSERT_GT(o->box[2], kSobjUndoMaxSize);
  edit(e, o, -4999990, 0);
  const float x = V(o, 1)[0];
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(V(o, 1)[0], x) << "the step's earlier snapshot is too large to restore";
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(V(o, 1)[0], 10.0f) << "the undo position moved on: the creation state comes back";
}

TEST(SobjUndo, DestroyedObjectComesBackAndOverwriteEndsIt) {
  EditScene e;
  const auto [a, b, aw] = removeFirstOfTwo(e, 20);  // every vertex selected: the object goes
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(__sobj_in_set(&e.set(), a), 0);
  EXPECT_EQ(edittest::F(aw)->object, a) << "kept alive by the ring";

  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(__sobj_in_set(&e.set(), a), 1) << "undo of a destruction links it back";
  EXPECT_EQ(e.set().current, a);
  __sobj_undo_redo(&e.set(), 0);
  EXPECT_EQ(__sobj_in_set(&e.set(), a), 0) << "redo removes it again";

  // Twenty steps of another object overwrite every record of the removed one: it ends.
  __sobj_set_current(b->widget);
  for (int i = 0; i < 22; ++i) edit(e, b, 1, 0);
  EXPECT_EQ(edittest::F(aw)->object, nullptr) << "its widget chain was freed";
  for (const SobjUndoRecord& r : __sobj_edit_state(&e.set())->ring) EXPECT_NE(r.object, a);
  for (int i = 0; i < 30; ++i) __sobj_undo_redo(&e.set(), 1);
  for (int i = 0; i < 30; ++i) __sobj_undo_redo(&e.set(), 0);
  EXPECT_EQ(__sobj_in_set(&e.set(), b), 1);
}

// Objects drawn and deleted one after another, with or without an edit between: each deletion
// leaves the object to the ring, and once the ring has moved past its last record it ends,
// whichever record of a later step lands there (the state a creation writes after its own
// record included). At most the objects whose records the ring still has stay alive.
TEST(SobjUndo, DrawnAndDeletedObjectsEndAsTheRingMovesOn) {
  for (const bool edited : {false, true}) {
    EditScene e;
    const int steps = edited ? 4 : 3;  // creation and its state, the edit, the destruction
    std::vector<gWgt*> widgets;
    for (int i = 0; i < 60; ++i) {
      SobjRecord* o = e.sc.input(i % 2 ? kSobjRect : kSobjPolyLine, 0, 0, 10 + i % 3, 10, 0, 0, 1);
      ASSERT_NE(o, nullptr);
      widgets.push_back(o->widget);
      __sobj_set_current(o->widget);
      if (edited) edit(e, o, 1, 0);
      o->selected = -1;
      __sobj_points_delete(&e.set());
      ASSERT_EQ(__sobj_in_set(&e.set(), o), 0);
    }
    int alive = 0;
    for (gWgt* w : widgets) alive += edittest::F(w)->object != nullptr;
    EXPECT_LE(alive, kSobjUndoRing / steps + 1) << (edited ? "with an edit" : "without an edit");
    for (size_t i = 0; i + kSobjUndoRing < widgets.size(); ++i)
      EXPECT_EQ(edittest::F(widgets[i])->object, nullptr) << "object " << i << (edited ? " with an edit" : "");
  }
}

// Emptying the ring frees the records' vertex blocks only: the removed object it keeps stays
// alive and pointed at, for the ring's owner to end with the ring.
TEST(SobjUndo, FreeingTheRingLeavesPointersAndHeldObjects) {
  EditScene e;
  const auto [a, b, aw] = removeFirstOfTwo(e, 5);
  ASSERT_NE(b, nullptr);
  edit(e, b, 1, 0);
  SobjEditState* st = __sobj_edit_state(&e.set());
  ASSERT_NE(st, nullptr);
  __sobj_undo_ring_free(&e.set());
  int pointing = 0, held = 0;
  for (const SobjUndoRecord& r : st->ring) {
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.vertices.data, nullptr);
    EXPECT_EQ(r.vertices.count, 0u);
    pointing += r.object == a;
    held += r.object == a && r.held;
  }
  EXPECT_GT(pointing, 0) << "the records still point at the removed object";
  EXPECT_EQ(held, 1);
  EXPECT_EQ(edittest::F(aw)->object, a) << "the removed object is not ended by the free";
  __sobj_undo_ring_destroy(&e.set());
  EXPECT_EQ(edittest::F(aw)->object, nullptr) << "the ring's end ends it";
}

TEST(SobjUndo, ObjectsFreedOutsideTheRingEmptyTheirRecords) {
  EditScene e;
  SobjRecord* a = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  ASSERT_NE(a, nullptr);
  edit(e, a, 0, 4);
  // The set goes without the ring (as when the window's widgets are freed): the records keep
  // their reference, and undo finds the object without a widget.
  __sobj_detach_all(&e.set());
  __sobj_undo_redo(&e.set(), 1);
  __sobj_undo_redo(&e.set(), 1);
  __sobj_undo_redo(&e.set(), 0);
  SobjEditState* st = __sobj_edit_state(&e.set());
  int live = 0;
  for (const SobjUndoRecord& r : st->ring) live += r.type != 0 && r.object == a;
  EXPECT_LT(live, 3) << "records reached after the free are emptied";
}

TEST(SobjUndo, DetachAllEndsHeldObjectsAndTheRing) {
  EditScene e;
  SobjRecord* a = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  SobjRecord* b = e.sc.input(kSobjRect, 20, 20, 30, 30, 0, 0, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  gWgt* aw = a->widget;
  gWgt* bw = b->widget;
  __sobj_set_current(aw);
  a->selected = -1;
  __sobj_points_delete(&e.set());
  ASSERT_EQ(edittest::F(aw)->object, a);
  __sobj_edit_detach_all(&e.set());
  EXPECT_EQ(edittest::F(aw)->object, nullptr) << "the removed object held by the ring is freed";
  EXPECT_EQ(edittest::F(bw)->object, nullptr);
  EXPECT_EQ(e.set().undoRing, nullptr);
  // The set is used again: a new ring is made by the next step.
  SobjRecord* c = e.sc.input(kSobjPolyLine, 0, 0, 5, 5, 0, 0, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(e.set().undoRing, nullptr);
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(__sobj_in_set(&e.set(), c), 0);
}

TEST(SobjUndo, OutOfMemoryEmptiesTheRing) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  edit(e, o, 0, 1);
  SobjEditState* st = __sobj_edit_state(&e.set());
  {
    zolktest::LogCapture log;
    __sobj_edit_fail_reserves(1);
    EXPECT_EQ(__sobj_undo_push(&e.set(), o, kSobjUndoChanged), 1) << "written again from the first record";
    EXPECT_NE(log.text().find("undo"), std::string::npos);
  }
  EXPECT_EQ(st->head, &st->ring[0]);
  EXPECT_EQ(st->ring[0].type, kSobjUndoChanged);
  for (int i = 1; i < kSobjUndoRing; ++i) EXPECT_EQ(st->ring[i].type, 0);

  __sobj_edit_fail_reserves(2);
  EXPECT_EQ(__sobj_undo_push(&e.set(), o, kSobjUndoChanged), 0);
  EXPECT_EQ(st->undo, nullptr);
  EXPECT_EQ(st->redo, nullptr);
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(__sobj_in_set(&e.set(), o), 1);
}

TEST(SobjUndo, FailedRestoreKeepsTheObjectWhole) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, 10, 0);
  ASSERT_NE(o, nullptr);
  // A snapshot of more vertices than the object's block holds needs a new block.
  for (int i = 0; i < 100; ++i) {
    SobjInput in;
    in.kind = kSobjPolyLine;
    in.x0 = 0;
    in.y0 = 0;
    in.x1 = 20.0f + static_cast<float>(i);
    in.y1 = static_cast<float>(i % 7);
    in.components = 2;
    ASSERT_NE(__sobj_create_from_input(&e.sc.drawCell, &in, nullptr, nullptr), nullptr);
  }
  const uint32_t many = o->vertices.count;
  ASSERT_GT(many, 100u);
  // Back to a short object through the kind switch path's commit: a snapshot of 2 vertices.
  o->vertices.count = 2;
  __sobj_edit_commit(o, 1);
  zolktest::LogCapture log;
  __sobj_edit_fail_reserves(0);
  __sobj_undo_redo(&e.set(), 1);  // restores the long state: the block is large enough already
  EXPECT_EQ(o->vertices.count, many);
  __sobj_undo_redo(&e.set(), 0);
  EXPECT_EQ(o->vertices.count, 2u);
  // Now the object's block is replaced by a small one, so the long state needs a reserve.
  __BlockFreeZero24(&o->vertices);
  o->vertices.count = 0;
  ASSERT_TRUE(o->update != nullptr);
  __sobj_edit_fail_reserves(1);
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(o->vertices.count, 0u) << "the object keeps what it had";
  EXPECT_NE(log.text().find("undo/redo"), std::string::npos);
}

}  // namespace

// The view copies a set whole into its saved state and starts a fresh one for the next state;
// a set it drops without a detach leaves its ring to the program's end, which frees it with
// the removed objects it holds.
TEST(SobjUndo, RingsOfCopiedAndDroppedSetsEndWithTheProgram) {
  const size_t before = __sobj_undo_rings_alive();
  EditScene e;
  const auto [a, b, aw] = removeFirstOfTwo(e, 5);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(edittest::F(aw)->object, a);

  // Saved away, and a fresh set with its own ring for the next view state.
  const SobjSet saved = e.set();
  e.set() = SobjSet{};
  __sobj_undo_ring_init(&e.set());
  ASSERT_NE(e.set().undoRing, nullptr);
  EXPECT_NE(e.set().undoRing, saved.undoRing) << "each state has a ring of its own";
  EXPECT_EQ(__sobj_undo_rings_alive(), before + 2);

  // Back to the saved state: its ring still undoes its steps.
  __sobj_undo_ring_destroy(&e.set());
  e.set() = saved;
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(__sobj_in_set(&e.set(), a), 1) << "the removed object comes back";
  __sobj_undo_redo(&e.set(), 0);
  EXPECT_EQ(__sobj_in_set(&e.set(), a), 0);

  // Dropped without a detach: only the program's end frees the ring and what it holds.
  e.set().undoRing = nullptr;
  EXPECT_EQ(__sobj_undo_rings_alive(), before + 1);
  __sobj_undo_rings_end();
  EXPECT_EQ(__sobj_undo_rings_alive(), 0u);
  EXPECT_EQ(edittest::F(aw)->object, nullptr) << "the removed object is freed with the ring";
  EXPECT_EQ(__sobj_in_set(&e.set(), b), 1) << "objects of the set stay";
}

// Filling one record (object, record, type): a snapshot copies the whole state (vertices with
// their selection bytes, geometry, band style, kind); a creation or destruction keeps only who
// and what, a destruction also holding the object; a snapshot without memory fails and says so.
TEST(SobjUndo, TheRecordFillerFillsOneRecord) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolygon, 0, 0, 10, 10, kSobjClassAverage, 5, 1);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->vertices.count, 5u);
  selectOnly(o, 2);
  o->bandStyle.inner = 3;
  struct Case {
    const char* what;
    int type;
    int failReserves;
    int result;
    uint32_t count;  // vertices kept by the record
    uint32_t held;
  };
  const Case cases[] = {
      {"a snapshot", kSobjUndoChanged, 0, 1, 5, 0},
      {"a creation", kSobjUndoCreated, 0, 1, 0, 0},
      {"a destruction", kSobjUndoDestroyed, 0, 1, 0, 1},
      {"a snapshot without memory", kSobjUndoChanged, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SobjUndoRecord r{};
    r.vertices.count = 99;  // a record written before
    zolktest::LogCapture log;
    __sobj_edit_fail_reserves(c.failReserves);
    EXPECT_EQ(__sobj_undo_record(o, &r, c.type), c.result);
    __sobj_edit_fail_reserves(0);
    if (!c.result) {
      EXPECT_NE(log.text().find("undo"), std::string::npos) << log.text();
      EXPECT_EQ(r.object, nullptr);
      EXPECT_EQ(r.type, 0);
      continue;
    }
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.kind, o->kind);
    EXPECT_EQ(r.object, o);
    EXPECT_EQ(r.held, c.held);
    ASSERT_EQ(r.vertices.count, c.count);
    if (c.type == kSobjUndoChanged) {
      const uint32_t comps = o->components ? o->components : 2;
      EXPECT_EQ(r.vertices.elemSize, comps);
      EXPECT_EQ(std::memcmp(r.vertices.data, o->vertices.data, size_t{c.count} * comps * sizeof(float)), 0);
      ASSERT_NE(r.vertices.mask, nullptr);
      EXPECT_EQ(std::memcmp(r.vertices.mask, o->vertices.mask, c.count), 0);
      EXPECT_TRUE(__sobj_geom_same(r.geom, o));
      EXPECT_EQ(std::memcmp(&r.band, &o->bandStyle, sizeof r.band), 0);
    }
    __BlockFreeZero24(&r.vertices);
    __sobj_release(r.object);  // the record's reference
  }
}

// The object code's own steps (creation from input, a class change, deleting some vertices,
// deleting all of them) each leave their step in the ring.
TEST(SobjUndo, TheObjectCodesStepsLandInTheRing) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolygon, 0, 0, 10, 10, kSobjClassNone, 5, 1);
  ASSERT_NE(o, nullptr);
  SobjEditState* st = __sobj_edit_state(&e.set());
  ASSERT_NE(st, nullptr);
  auto head = [&](int back) {
    SobjUndoRecord* r = st->head;
    for (int i = 0; i < back; ++i) r = r->prev;
    return std::pair<int, SobjRecord*>{r->type, r->object};
  };
  EXPECT_EQ(head(0), (std::pair<int, SobjRecord*>{kSobjUndoChanged, o})) << "creation: its snapshot";
  EXPECT_EQ(head(1), (std::pair<int, SobjRecord*>{kSobjUndoCreated, o})) << "creation";
  EXPECT_EQ(st->undo, st->head);

  struct Step {
    const char* what;
    void (*run)(EditScene& e, SobjRecord* o);
    int type;
  };
  const Step steps[] = {
      {"a class change", [](EditScene&, SobjRecord* x) { ASSERT_EQ(__sobj_class_set(x, -1, kSobjClassAverage), 1); },
       kSobjUndoChanged},
      {"deleting one vertex",
       [](EditScene& s, SobjRecord* x) {
         __sobj_set_current(x->widget);
         selectOnly(x, 2);
         __sobj_points_delete(&s.set());
         EXPECT_EQ(x->vertices.count, 4u);
       },
       kSobjUndoChanged},
      {"deleting every vertex",
       [](EditScene& s, SobjRecord* x) {
         __sobj_set_current(x->widget);
         x->selected = -1;
         __sobj_points_delete(&s.set());
         EXPECT_EQ(__sobj_in_set(&s.set(), x), 0);
       },
       kSobjUndoDestroyed},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    SobjUndoRecord* before = st->head;
    s.run(e, o);
    EXPECT_EQ(st->head, before->next) << "one record further";
    EXPECT_EQ(head(0), (std::pair<int, SobjRecord*>{s.type, o}));
    EXPECT_EQ(st->undo, st->head);
  }
}
