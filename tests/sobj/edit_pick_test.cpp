// Picking vertices: the tolerance border, close vertices, and the selection rules of a plain,
// a Shift and a Ctrl+Shift pick for every kind of previous selection.
#include <gtest/gtest.h>

#include "edit_support.h"

using edittest::EditScene;

namespace {

// Builds the line (0, 0), (x1, y1) and then a second input from (x1, y1) to (40, 0). The second
// input extends the same record, giving three vertices.
SobjRecord* line3(EditScene& e, float x1, float y1) {
  SobjRecord* o = e.sc.input(kSobjPolyLine, 0, 0, x1, y1);
  SobjInput in;
  in.kind = kSobjPolyLine;
  in.x0 = x1;
  in.y0 = y1;
  in.x1 = 40;
  in.y1 = 0;
  in.components = 2;
  __sobj_create_from_input(&e.sc.drawCell, &in, nullptr, nullptr);
  return o;
}

// The character '1' selects a vertex and any other character deselects it. m needs one character
// per vertex. s and c are set as given, with no consistency check.
void setMask(SobjRecord* o, const char* m, int32_t s, int32_t c) {
  for (uint32_t i = 0; i < o->vertices.count; ++i) o->vertices.mask[i] = m[i] == '1';
  o->selected = s;
  o->currentVertex = c;
}

std::string mask(const SobjRecord* o) {
  std::string r;
  for (uint32_t i = 0; i < o->vertices.count; ++i) r += o->vertices.mask[i] ? '1' : '0';
  return r;
}

TEST(SobjPick, ToleranceBorderAndCloseVertices) {
  {
    EditScene e;
    SobjRecord* o = line3(e, 20, 0);
    ASSERT_EQ(o->vertices.count, 3u);
    // (20, 0) with tolerance 5: the pick point is x + 0.5.
    EXPECT_EQ(__sobj_vertex_pick(o, 24.5f, -0.5f, 0), -1) << "exactly on the border misses";
    EXPECT_EQ(__sobj_vertex_pick(o, 24.4f, -0.5f, 0), 1);
    EXPECT_EQ(__sobj_vertex_pick(o, 15.6f, 4.4f, 0), 1);
    EXPECT_EQ(__sobj_vertex_pick(o, 14.5f, -0.5f, 0), -1);
  }
  EditScene e2;
  SobjRecord* c = line3(e2, 5, 5);  // vertex 0 lies closer than 8 to vertex 1 in both axes
  // Vertex 0 at (0, 0) has tolerance 1. 0.4 + 0.5 = 0.9 hits, 1.0 misses, and 3.5 misses even
  // though it lies within 5.
  EXPECT_EQ(__sobj_vertex_pick(c, 0.4f, -0.5f, 0), 0) << "tolerance 1";
  EXPECT_EQ(__sobj_vertex_pick(c, 0.5f, -0.5f, 0), -1);
  EXPECT_EQ(__sobj_vertex_pick(c, 3.0f, -0.5f, 0), -1);
  // The last vertex always uses 5, even beside a close one.
  EXPECT_EQ(__sobj_vertex_pick(c, 44.4f, -0.5f, 0), 2);
}

TEST(SobjPick, MissClearsTheSelection) {
  EditScene e;
  SobjRecord* o = line3(e, 20, 0);
  setMask(o, "101", 2, 2);
  EXPECT_EQ(__sobj_vertex_pick(o, 100, 100, 0), -1);
  EXPECT_EQ(mask(o), "000");
  EXPECT_EQ(o->selected, 0);
}

// before, s and c are the mask, the selected count (-1 when every vertex is selected) and the
// current vertex before the pick. after, s2 and c2 are the same after the pick.
struct PickCase {
  const char* name;
  uint32_t mods;
  const char* before;
  int32_t s, c;
  int pick;
  const char* after;
  int32_t s2, c2;
};

TEST(SobjPick, SelectionRules) {
  constexpr uint32_t Sh = kSobjModShift, CS = kSobjModShift | kSobjModCtrl;
  // Example row "shift, two: remove one": mask 101 with current 2, and a Shift pick on 2 deselects
  // it. That leaves 100 with one selected, and the current vertex moves to the remaining vertex 0.
  const PickCase cases[] = {
      {"plain, all", 0, "111", -1, 2, 1, "010", 1, 1},
      {"plain, none", 0, "000", 0, 2, 1, "010", 1, 1},
      {"plain, one", 0, "100", 1, 0, 1, "010", 1, 1},
      {"plain, two", 0, "101", 2, 2, 1, "010", 1, 1},
      {"plain, same", 0, "010", 1, 1, 1, "010", 1, 1},
      {"shift, invalid current is plain", Sh, "101", 2, -1, 1, "010", 1, 1},
      {"shift, all: deselect", Sh, "111", -1, 2, 1, "101", 2, 2},
      {"shift, all: deselect the last", Sh, "111", -1, 0, 2, "110", 2, 1},
      {"shift, none: select", Sh, "000", 0, 2, 1, "010", 1, 1},
      {"shift, one: add", Sh, "100", 1, 0, 1, "110", 2, 1},
      {"shift, one: remove it", Sh, "010", 1, 1, 1, "000", 0, 1},
      {"shift, two: the third makes all", Sh, "110", 2, 1, 2, "111", -1, 2},
      {"shift, two: remove one", Sh, "101", 2, 2, 2, "100", 1, 0},
      {"ctrl+shift, all: clear", CS, "111", -1, 2, 1, "000", 0, 1},
      {"ctrl+shift, none: all", CS, "000", 0, 2, 1, "111", -1, 1},
      {"ctrl+shift, one: invert", CS, "100", 1, 0, 1, "011", 2, 2},
      {"ctrl+shift, two: invert", CS, "110", 2, 1, 0, "001", 1, 2},
  };
  for (const PickCase& k : cases) {
    EditScene e;
    SobjRecord* o = line3(e, 20, 0);
    setMask(o, k.before, k.s, k.c);
    // Vertices sit at x = 0, 20 and 40. Subtracting 0.5 puts the pick point exactly on the chosen
    // vertex at y = 0.
    const float x = static_cast<float>(k.pick * 20) - 0.5f;
    EXPECT_EQ(__sobj_vertex_pick(o, x, -0.5f, k.mods), k.pick) << k.name;
    EXPECT_EQ(mask(o), k.after) << k.name;
    EXPECT_EQ(o->selected, k.s2) << k.name;
    EXPECT_EQ(o->currentVertex, k.c2) << k.name;
  }
}

// On a one-vertex Point, Ctrl+Shift flips between all selected (-1) and none (0).
TEST(SobjPick, CtrlShiftOnOneVertexToggles) {
  EditScene e;
  SobjRecord* p = e.sc.input(kSobjPoint, 3, 3, 3, 3);
  ASSERT_NE(p, nullptr);
  constexpr uint32_t CS = kSobjModShift | kSobjModCtrl;
  setMask(p, "0", 0, 0);
  __sobj_vertex_pick(p, 2.5f, 2.5f, CS);
  EXPECT_EQ(p->selected, -1);
  EXPECT_EQ(mask(p), "1");
  __sobj_vertex_pick(p, 2.5f, 2.5f, CS);
  EXPECT_EQ(p->selected, 0);
  EXPECT_EQ(mask(p), "0");
}

}  // namespace
