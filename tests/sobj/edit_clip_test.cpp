// The object clipboard and the transforms onto the image, through the draw cell's keys.
#include <gtest/gtest.h>

#include "edit_support.h"
#include "support_log.h"

using edittest::EditScene;
using edittest::V;

namespace {

// Frees the shared clipboard when the test ends, even after a failed ASSERT, so one test's copy
// cannot reach the next.
struct ClipGuard {
  ~ClipGuard() { __sobj_clipboard_free(); }
};

TEST(SobjClipboard, CopyAndPaste) {
  ClipGuard guard;
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 10, 10, 30, 20);
  ASSERT_NE(o, nullptr);
  o->bandStyle.widthLess1 = 2;
  // Ctrl+C reports the key as handled, and the clipboard takes both vertices of the line from (10,
  // 10) to (30, 20).
  EXPECT_EQ(__sobj_edit_key(&e.set(), 'C', kSobjModCtrl), 1);
  ASSERT_EQ(__sobj_clipboard().valid, 1u);
  EXPECT_EQ(__sobj_clipboard().vertices.count, 2u);

  // A Point is not copied: the clipboard keeps the line.
  SobjRecord* p = e.sc.input(kSobjPoint, 3, 3, 3, 3, 0, 0, 1);
  ASSERT_NE(p, nullptr);
  __sobj_copy(&e.set());
  EXPECT_EQ(__sobj_clipboard().kind, kSobjPolyLine);

  // Ctrl+V: a new object over the original.
  __sobj_edit_key(&e.set(), 'V', kSobjModCtrl);
  SobjRecord* c = e.set().current;
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, o);
  EXPECT_EQ(c->kind, kSobjPolyLine);
  EXPECT_EQ(V(c, 0)[0], 10.0f);
  EXPECT_EQ(V(c, 1)[1], 20.0f);
  EXPECT_EQ(c->bandStyle.widthLess1, 2u) << "the copied band comes along";

  // Alt+V: the first vertex under the cursor (no image: no offset).
  __sobj_edit_key(&e.set(), 'V', kSobjModAlt);
  EXPECT_EQ(V(e.set().current, 0)[0], 10.0f);
  e.pasteOk = 1;
  e.mouse[0] = 50.7f;
  e.mouse[1] = 60.2f;
  e.mouseOrigin[0] = 2;
  e.mouseOrigin[1] = 0;
  // The cursor minus the mouse origin is (48.7, 60.2), which truncates to (48, 60) for the first
  // vertex. The second vertex keeps its offset of +20: 48 + 20 = 68.
  __sobj_edit_key(&e.set(), 'V', kSobjModAlt);
  SobjRecord* a = e.set().current;
  EXPECT_EQ(V(a, 0)[0], 48.0f);
  EXPECT_EQ(V(a, 0)[1], 60.0f);
  EXPECT_EQ(V(a, 1)[0], 68.0f);
  // Ctrl+Shift+V: the box centre under the cursor.
  __sobj_edit_key(&e.set(), 'V', kSobjModCtrl | kSobjModShift);
  SobjRecord* m = e.set().current;
  EXPECT_EQ(V(m, 0)[0], 10.0f + 28.0f);  // (50.7 - 2) - 20 = 28.7, truncated
  EXPECT_EQ(V(m, 0)[1], 10.0f + 45.0f);  // 60.2 - 15 = 45.2

  // The paste is undone like any creation.
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(__sobj_in_set(&e.set(), m), 0);

  // A draw cell without its gliph takes nothing: no object is made, nothing is logged.
  zolktest::LogCapture log;
  e.gliph = 0;
  SobjRecord* before = e.set().current;
  EXPECT_EQ(__sobj_paste(&e.set(), 0), nullptr);
  EXPECT_EQ(e.set().current, before);
  EXPECT_EQ(log.text(), "");
}

TEST(SobjClipboard, FailedCopyLeavesAnInvalidClipboard) {
  ClipGuard guard;
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 10, 10, 30, 20);
  ASSERT_NE(o, nullptr);
  __sobj_copy(&e.set());
  ASSERT_EQ(__sobj_clipboard().valid, 1u);
  zolktest::LogCapture log;
  // After this call the next copy fails. The clipboard becomes invalid and empty, the log mentions
  // undo, and a paste then makes nothing and leaves current as it was.
  __sobj_edit_fail_reserves(1);
  __sobj_copy(&e.set());
  EXPECT_EQ(__sobj_clipboard().valid, 0u);
  EXPECT_EQ(__sobj_clipboard().vertices.count, 0u);
  EXPECT_NE(log.text().find("undo"), std::string::npos);
  EXPECT_EQ(__sobj_paste(&e.set(), 0), nullptr) << "paste refuses";
  EXPECT_EQ(e.set().current, o);
}

// Gives the scene a 100 × 80 image, so the transform keys have an area to fit objects into.
SobjRecord* polyline(EditScene& e, float x0, float y0, float x1, float y1) {
  e.hasImage = 1;
  e.image[0] = 100;
  e.image[1] = 80;
  return e.sc.input(kSobjPolyLine, x0, y0, x1, y1);
}

// X spans the image width, 0.5 to 100.5, whatever the line's order. The y of both vertices is the
// middle of 20..30 with no modifier, 20 with Alt and 30 with Shift. The object then counts as
// absolute.
TEST(SobjTransform, HorizontalLines) {
  const struct {
    uint32_t mods;
    float y;
  } cases[] = {{0, 25.0f}, {kSobjModAlt, 20.0f}, {kSobjModShift, 30.0f}};
  for (const auto& k : cases) {
    EditScene e;
    SobjRecord* o = polyline(e, 30, 30, 10, 20);
    ASSERT_NE(o, nullptr);
    __sobj_edit_key(&e.set(), 'X', k.mods);
    EXPECT_EQ(V(o, 0)[0], 0.5f) << k.mods;
    EXPECT_EQ(V(o, 1)[0], 100.5f) << k.mods;
    EXPECT_EQ(V(o, 0)[1], k.y) << k.mods;
    EXPECT_EQ(V(o, 1)[1], k.y) << k.mods;
    EXPECT_EQ(o->absolute, 1u);
  }
}

// The box is x, y, width, height. X changes only x and width to 0.5 and 100, and Shift+Y changes
// only y and height to 0.5 and 80.
TEST(SobjTransform, RectKeepsItsVerticalExtent) {
  EditScene e;
  e.hasImage = 1;
  e.image[0] = 100;
  e.image[1] = 80;
  SobjRecord* o = e.sc.input(kSobjRect, 10, 20, 30, 50);
  ASSERT_NE(o, nullptr);
  __sobj_edit_key(&e.set(), 'X', 0);
  EXPECT_EQ(o->box[0], 0.5);
  EXPECT_EQ(o->box[2], 100.0);
  EXPECT_EQ(o->box[1], 20.0);
  EXPECT_EQ(o->box[3], 30.0);
  __sobj_edit_key(&e.set(), 'Y', kSobjModShift);
  EXPECT_EQ(o->box[1], 0.5);
  EXPECT_EQ(o->box[3], 80.0);
}

TEST(SobjTransform, DiagonalsAndThePivot) {
  EditScene e;
  SobjRecord* o = polyline(e, 10, 20, 30, 25);
  ASSERT_NE(o, nullptr);
  // Backslash lays the line from the top left to the bottom right corner of the image, and 0xBF
  // lays it from the bottom left to the top right.
  __sobj_edit_key(&e.set(), '\\', 0);
  EXPECT_EQ(V(o, 0)[0], 0.5f);
  EXPECT_EQ(V(o, 0)[1], 0.5f);
  EXPECT_EQ(V(o, 1)[0], 99.5f);
  EXPECT_EQ(V(o, 1)[1], 79.5f);
  __sobj_edit_key(&e.set(), 0xBF, 0);
  EXPECT_EQ(V(o, 0)[0], 0.5f);
  EXPECT_EQ(V(o, 0)[1], 79.5f);
  EXPECT_EQ(V(o, 1)[0], 99.5f);
  EXPECT_EQ(V(o, 1)[1], 0.5f);

  // The pivot stays where it was when the transform began.
  const double cx = o->centre[0], cy = o->centre[1];
  __sobj_edit_key(&e.set(), 'X', 0);
  EXPECT_EQ(o->centre[0], cx);
  EXPECT_EQ(o->centre[1], cy);
  EXPECT_EQ(V(o, 0)[1], static_cast<float>(cy));

  // Each transform is an undo step.
  __sobj_undo_redo(&e.set(), 1);
  EXPECT_EQ(V(o, 0)[1], 79.5f);
}

TEST(SobjTransform, NothingWithoutATargetArea) {
  EditScene e;
  SobjRecord* o = e.sc.input(kSobjPolyLine, 10, 20, 30, 25);
  ASSERT_NE(o, nullptr);
  __sobj_edit_key(&e.set(), 'X', 0);
  EXPECT_EQ(V(o, 0)[0], 10.0f) << "no image data, no rect: nothing happens";
  EXPECT_EQ(o->absolute, 0u);
  // A given rect clips the line.
  const double rect[4] = {0, 0, 20, 100};
  // With a given rect and no image, the first vertex stays at x = 10 and the end is clipped to the
  // rect's width of 20. A key with no binding, such as Q, returns 0.
  __sobj_transform(&e.set(), rect, nullptr, nullptr, 3, 0);
  EXPECT_EQ(V(o, 0)[0], 10.0f);
  EXPECT_LE(V(o, 1)[0], 20.0f);
  EXPECT_EQ(__sobj_edit_key(&e.set(), 'Q', 0), 0);
}

}  // namespace
