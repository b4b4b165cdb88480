// Objects made from input into a set, their bands and measures, the kind switch, deletion and
// removal in the run, lookup, and the redraw notifiers, all without a display.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <algorithm>

#include "sobj/geometry.h"
#include "sobj/region/path_blocks.h"
#include "support_log.h"
#include "support_sobj.h"

using sobjtest::Scene;

namespace {

const float* V(const SobjRecord* o, uint32_t i) { return static_cast<const float*>(o->vertices.data) + 2 * i; }

// A click that continues from (fx, fy), as the draw cell sends it from the last vertex.
SobjInput click(int32_t kind, float x, float y, int32_t segments = 0, float fx = -1, float fy = -1) {
  SobjInput in;
  in.kind = kind;
  in.x0 = fx;
  in.y0 = fy;
  in.x1 = x;
  in.y1 = y;
  in.segments = segments;
  in.components = 2;
  return in;
}

SobjRecord* extend(Scene& sc, const SobjInput& in) {
  gWgt* w = __sobj_create_from_input(&sc.drawCell, &in, nullptr, nullptr);
  return w ? sobjtest::F(w)->object : nullptr;
}

TEST(SobjCreate, ClicksAndDrags) {
  Scene sc;
  EXPECT_EQ(sc.input(kSobjRect, 5, 5, 5, 5), nullptr) << "a Rect click without a drag makes nothing";
  SobjRecord* pt = sc.input(kSobjPoint, 3, 4, 3, 4);
  ASSERT_NE(pt, nullptr);
  EXPECT_EQ(pt->vertices.count, 1u);
  EXPECT_STREQ(pt->name.c_str(), "Point 1");
  EXPECT_EQ(pt->refs, 1);

  SobjRecord* line = sc.input(kSobjPolyLine, 0, 0, 10, 0, 0, 0, 1);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->vertices.count, 2u);
  EXPECT_EQ(V(line, 0)[0], 0.0f);
  EXPECT_EQ(V(line, 1)[0], 10.0f);
  EXPECT_EQ(sc.set.lastLine, line);
  EXPECT_EQ(sc.set.current, line);
  // Further clicks of the same tool append to the last line object.
  EXPECT_EQ(extend(sc, click(kSobjPolyLine, 10, 10)), line);
  EXPECT_EQ(extend(sc, click(kSobjPolyLine, 0, 10)), line);
  EXPECT_EQ(line->vertices.count, 4u);
  // A click on an existing vertex other than the first is refused...
  EXPECT_EQ(extend(sc, click(kSobjPolyLine, 10, 10)), nullptr);
  EXPECT_EQ(line->vertices.count, 4u);
  // ... one on the first vertex of a line of more than 3 closes it.
  EXPECT_EQ(extend(sc, click(kSobjPolyLine, 0, 0)), line);
  ASSERT_EQ(line->vertices.count, 5u);
  EXPECT_EQ(V(line, 4)[0], 0.0f);
  EXPECT_EQ(V(line, 4)[1], 0.0f);
  EXPECT_EQ(sc.set.first, pt->widget);
  EXPECT_EQ(sc.set.last, line->widget);
}

TEST(SobjCreate, PolygonSegmentsAreBounded) {
  Scene sc;
  for (int32_t seg : {2, 2000}) {
    SobjRecord* p = sc.input(kSobjPolygon, 0, 0, 8, 8, 0, seg, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->vertices.count, 4u) << seg;
    // The run closes at the drag's end point.
    EXPECT_EQ(V(p, 3)[0], 8.0f);
    EXPECT_EQ(V(p, 3)[1], 8.0f);
  }
  SobjRecord* p = sc.set.current;
  ASSERT_EQ(extend(sc, click(kSobjPolygon, 50, 60, 2000)), p);
  EXPECT_EQ(p->vertices.count, 4u + 1024u);
  EXPECT_EQ(V(p, 4 + 1023)[0], 50.0f);
}

TEST(SobjCreate, RebuildAndStepped) {
  Scene sc;
  SobjRecord* o = __sobj_create(kSobjPolyLine);
  SobjInput in = click(kSobjPolyLine, 7, 0, 0, 0, 0);
  in.mode = 1;
  in.spacing = 2;
  ASSERT_EQ(__sobj_rebuild(o, &in, nullptr), 1);
  // Points every 2 along 7: 0, 2, 4, 6; the count is what was written.
  ASSERT_EQ(o->vertices.count, 4u);
  EXPECT_EQ(V(o, 3)[0], 6.0f);
  in.x1 = 0;
  EXPECT_EQ(__sobj_rebuild(o, &in, nullptr), 0) << "equal start and end";
  // A click whose start and end are equal makes nothing for kinds above Point.
  const SobjInput same = click(kSobjPolyLine, 3, 3, 0, 3, 3);
  EXPECT_EQ(__sobj_create_from_input(&sc.drawCell, &same, nullptr, nullptr), nullptr);
  __sobj_release(o);
}

TEST(SobjBand, DefaultsDirectionQuadsAndMeasures) {
  Scene sc;
  SobjRecord* line = sc.input(kSobjPolyLine, 0, 0, 10, 0, 0, 0, 1);
  SobjRecord* rect = sc.input(kSobjRect, 0, 0, 4, 3);
  SobjRecord* pt = sc.input(kSobjPoint, 1, 1, 1, 1);
  SobjRecord* curve = sc.input(kSobjCurve, 0, 0, 5, 5, 0, 0, 1);
  ASSERT_TRUE(line && rect && pt && curve);
  EXPECT_EQ(line->bandStyle.inner, 5u);
  EXPECT_EQ(line->bandStyle.outer, 4u);
  EXPECT_EQ(rect->bandStyle.inner, 3u);
  EXPECT_EQ(rect->bandStyle.outer, 2u);
  EXPECT_EQ(pt->bandStyle.inner, 1u);
  EXPECT_EQ(pt->bandStyle.outer, 0u);
  EXPECT_EQ(pt->bandStyle.widthLess1, 0u);
  EXPECT_EQ(curve->bandStyle.editMode, 3);

  // Horizontal line in edit mode 0: direction (0, -1), quads relative to the first vertex.
  EXPECT_EQ(line->image.direction[0], 0.0f);
  EXPECT_EQ(line->image.direction[1], -1.0f);
  ASSERT_EQ(line->image.band.count, 4u);
  const float want[8] = {0, 4.5f, 0, -4.5f, 10, -4.5f, 10, 4.5f};
  const auto* q = static_cast<const float*>(line->image.band.data);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], want[i]) << i;
  EXPECT_DOUBLE_EQ(line->measure, 10.0);

  // Edit mode 1 on a vertical line: (-1, 0).
  SobjRecord* vert = sc.input(kSobjPolyLine, 0, 0, 0, 10, 0, 0, 1);
  ASSERT_EQ(__sobj_edit_mode_apply(vert, 1), 1);
  __sobj_update_recentre(vert, kSobjUpdateFull);
  EXPECT_EQ(vert->image.direction[0], -1.0f);
  EXPECT_EQ(vert->image.direction[1], 0.0f);

  // A 3 x 3 diagonal adds 3 * sqrt(2).
  SobjRecord* diag = sc.input(kSobjPolyLine, 0, 0, 10, 0, 0, 0, 1);
  ASSERT_EQ(extend(sc, click(kSobjPolyLine, 13, 3)), diag);
  EXPECT_DOUBLE_EQ(diag->measure, 10.0 + 3 * 1.4142135623730951);

  SobjRecord* el = sc.input(kSobjEllipse, 0, 0, 4, 2);
  ASSERT_NE(el, nullptr);
  EXPECT_DOUBLE_EQ(el->measure, 6.283185307179586);
  SobjRecord* flat = sc.input(kSobjEllipse, 0, 0, 4, 0);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->measure, 0.0);
  // The Rect measure is |dx dy| of its first two vertices.
  EXPECT_DOUBLE_EQ(rect->measure, 12.0);
  // The centre follows the box; a zero extent keeps the minimum.
  EXPECT_DOUBLE_EQ(rect->centre[0], 2.0);
  EXPECT_DOUBLE_EQ(flat->centre[1], 0.0);
}

// A line's length does not depend on the way it was drawn: along each axis, each diagonal and
// a slope, forwards and backwards.
TEST(SobjBand, ALinesLengthIsTheSameInEveryDirection) {
  constexpr double kDiagonal = 4 * 1.4142135623730951;
  struct Case {
    float dx, dy;
    double length;
  };
  const Case cases[] = {{6, 0, 6},         {-6, 0, 6},         {0, 6, 6},          {0, -6, 6},
                        {4, 4, kDiagonal}, {-4, 4, kDiagonal}, {4, -4, kDiagonal}, {-4, -4, kDiagonal},
                        {3, 4, 5},         {-3, 4, 5},         {3, -4, 5},         {-4, -3, 5}};
  for (const Case& c : cases) {
    Scene sc;
    SobjRecord* line = sc.input(kSobjPolyLine, 20, 20, 20 + c.dx, 20 + c.dy, 0, 0, 1);
    ASSERT_NE(line, nullptr) << c.dx << "," << c.dy;
    EXPECT_DOUBLE_EQ(line->measure, c.length) << c.dx << "," << c.dy;
  }
}

TEST(SobjBand, EditModeSwitchOfAreaKinds) {
  Scene sc;
  SobjRecord* circle = sc.input(kSobjCircle, 0, 0, 6, 6);
  SobjRecord* el = sc.input(kSobjEllipse, 0, 0, 6, 4);
  SobjRecord* poly = sc.input(kSobjPolygon, 0, 0, 6, 4);
  ASSERT_TRUE(circle && el && poly);
  const SobjUpdateFn cu = circle->update, eu = el->update, pu = poly->update;
  EXPECT_EQ(__sobj_edit_mode_apply(circle, 1), 1);
  EXPECT_EQ(circle->update, cu);
  EXPECT_EQ(__sobj_edit_mode_apply(el, 1), 1);
  EXPECT_NE(el->update, eu);
  __sobj_edit_mode_apply(poly, 1);
  EXPECT_EQ(poly->update, pu);
}

TEST(SobjKindSwitch, RolesMoveKindsAndVertices) {
  Scene sc;
  SobjRecord* line = sc.input(kSobjPolyLine, 0, 0, 10, 0, kSobjClassProfile, 0, 1);
  ASSERT_NE(line, nullptr);
  sc.set.current = line;
  ASSERT_EQ(__sobj_class_switch(&sc.set), 1);
  EXPECT_EQ(line->kind, kSobjCurve);
  EXPECT_STREQ(line->name.c_str(), "Curve");
  EXPECT_EQ(line->selected, -1);
  ASSERT_EQ(__sobj_class_switch(&sc.set), 1);
  EXPECT_EQ(line->kind, kSobjPolyLine);
  EXPECT_STREQ(line->name.c_str(), "PolyLine");

  struct Case {
    int32_t from, to;
  } cases[] = {{kSobjRect, kSobjEllipse}, {kSobjEllipse, kSobjRect}, {kSobjCircle, kSobjRect}, {kSobjPolygon, kSobjRect}};
  for (const Case& c : cases) {
    SobjRecord* o = sc.input(c.from, 2, 3, 12, 9, kSobjClassAverage, 5, 1);
    ASSERT_NE(o, nullptr);
    sc.set.current = o;
    ASSERT_EQ(__sobj_class_switch(&sc.set), 1) << c.from;
    EXPECT_EQ(o->kind, c.to);
  }
  // A 5-vertex Polygon becomes a Rect over its box's corners.
  SobjRecord* poly = sc.input(kSobjPolygon, 0, 0, 10, 10, kSobjClassAverage, 5, 1);
  ASSERT_EQ(poly->vertices.count, 5u);
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (uint32_t i = 0; i < 5; ++i) {
    minX = std::fmin(minX, V(poly, i)[0]);
    minY = std::fmin(minY, V(poly, i)[1]);
    maxX = std::fmax(maxX, V(poly, i)[0]);
    maxY = std::fmax(maxY, V(poly, i)[1]);
  }
  ASSERT_EQ(__sobj_class_set(poly, __sobj_class_of(poly), -1), 1);
  ASSERT_EQ(poly->vertices.count, 2u);
  EXPECT_EQ(V(poly, 0)[0], minX);
  EXPECT_EQ(V(poly, 0)[1], minY);
  EXPECT_EQ(V(poly, 1)[0], maxX);
  EXPECT_EQ(V(poly, 1)[1], maxY);

  // Class 0 and class 1 objects stay.
  SobjRecord* plain = sc.input(kSobjRect, 0, 0, 5, 5);
  sc.set.current = plain;
  EXPECT_EQ(__sobj_class_switch(&sc.set), 0);
  SobjRecord* pts = sc.input(kSobjPoint, 1, 1, 1, 1, kSobjClassPoints);
  sc.set.current = pts;
  EXPECT_EQ(__sobj_class_switch(&sc.set), 0);
  EXPECT_EQ(pts->kind, kSobjPoint);
}

TEST(SobjKindSwitch, GrowthWritesEveryNewVertexAndEmptyIsRefused) {
  SobjRecord* o = __sobj_create(kSobjRect);
  EXPECT_EQ(__sobj_class_set(o, kSobjPolygon, -1), 0) << "no vertices to switch";
  SobjInput in = click(kSobjPoint, 4, 6, 0, 4, 6);
  ASSERT_EQ(__sobj_rebuild(o, &in, nullptr), 1);
  ASSERT_EQ(__sobj_class_set(o, kSobjPolygon, -1), 1);
  ASSERT_EQ(o->vertices.count, 3u);
  EXPECT_EQ(V(o, 1)[0], 24.0f);
  EXPECT_EQ(V(o, 1)[1], 6.0f);
  EXPECT_EQ(V(o, 2)[0], 34.0f);
  EXPECT_EQ(V(o, 2)[1], 16.0f);
  // Two vertices to a 4-vertex kind: the midpoint, then one more written.
  SobjRecord* r = __sobj_create(kSobjPolyLine);
  SobjInput drag = click(kSobjPolyLine, 10, 0, 0, 0, 0);
  ASSERT_EQ(__sobj_rebuild(r, &drag, nullptr), 1);
  ASSERT_EQ(__sobj_class_set(r, kSobjQuads, -1), 1);
  ASSERT_EQ(r->vertices.count, 4u);
  EXPECT_EQ(V(r, 2)[0], 5.0f);
  EXPECT_EQ(V(r, 3)[0], 15.0f);
  __sobj_release(o);
  __sobj_release(r);
}

TEST(SobjSetOps, DeleteVerticesOrTheObject) {
  Scene sc;
  SobjRecord* line = sc.input(kSobjPolyLine, 0, 0, 10, 0, 0, 0, 1);
  extend(sc, click(kSobjPolyLine, 10, 10));
  ASSERT_EQ(line->vertices.count, 3u);
  line->vertices.mask[0] = 0;
  line->vertices.mask[1] = 1;
  line->vertices.mask[2] = 0;
  line->selected = 1;
  __sobj_points_delete(&sc.set);
  ASSERT_EQ(line->vertices.count, 2u);
  EXPECT_EQ(V(line, 1)[1], 10.0f);

  SobjRecord* other = sc.input(kSobjPolyLine, 0, 0, 5, 5, 0, 0, 1);
  extend(sc, click(kSobjPolyLine, 9, 1));
  other->vertices.mask[0] = 1;
  other->vertices.mask[1] = 1;
  other->vertices.mask[2] = 0;
  other->selected = 2;
  __sobj_points_delete(&sc.set);
  // Destroyed (no undo ring here): the previous object is current again.
  EXPECT_EQ(sc.set.current, line);
  EXPECT_EQ(sc.set.last, line->widget);
  EXPECT_EQ(__sobj_set_find_id(&sc.set, nullptr, 2), nullptr);
}

TEST(SobjSetOps, RemoveMovesCurrentAndFindById) {
  Scene sc;
  SobjRecord* a = sc.input(kSobjRect, 0, 0, 5, 5);
  SobjRecord* b = sc.input(kSobjRect, 1, 1, 6, 6);
  SobjRecord* c = sc.input(kSobjRect, 2, 2, 7, 7);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(__sobj_set_find_id(&sc.set, nullptr, b->serial), b);
  EXPECT_EQ(__sobj_set_find_id(&sc.set, b, b->serial), b);
  EXPECT_EQ(__sobj_set_find_id(&sc.set, a, b->serial), nullptr);
  EXPECT_EQ(__sobj_set_find_id(&sc.set, nullptr, 7), nullptr);

  ASSERT_EQ(__sobj_remove(&sc.set, a, nullptr), 1);  // the first: its next is current and first
  EXPECT_EQ(sc.set.first, b->widget);
  EXPECT_EQ(sc.set.current, b);
  ASSERT_EQ(__sobj_remove(&sc.set, c, nullptr), 1);  // the last: its previous
  EXPECT_EQ(sc.set.last, b->widget);
  EXPECT_EQ(sc.set.current, b);
  EXPECT_EQ(__sobj_remove(&sc.set, c, nullptr), 0) << "no longer in the set";
  ASSERT_EQ(__sobj_remove(&sc.set, b, nullptr), 1);
  EXPECT_EQ(sc.set.current, nullptr);
  EXPECT_EQ(sc.set.first, nullptr);
  EXPECT_EQ(sc.set.editing, 0u);
  // Undo links a removed object back.
  ASSERT_EQ(__sobj_link_widget(&sc.set, b), 1);
  EXPECT_EQ(sc.set.first, b->widget);
  EXPECT_EQ(__sobj_in_set(&sc.set, b), 1);
}

TEST(SobjSetOps, CurrentSelectionFollowsTheMode) {
  Scene sc;
  SobjRecord* a = sc.input(kSobjPolyLine, 0, 0, 5, 5, 0, 0, 1);
  SobjRecord* b = sc.input(kSobjPolyLine, 0, 9, 5, 9, 0, 0, 1);
  a->inherited = 0;
  b->inherited = 3;
  sc.set.mode = kSobjModeBoxShown;
  __sobj_set_current(a->widget);
  EXPECT_EQ(a->selected, -1);
  EXPECT_EQ(a->inherited, 3u) << "the label mode passes to the new current object";
  EXPECT_EQ(b->inherited, 0u);
  sc.set.mode = 0;
  __sobj_set_current(b->widget);
  EXPECT_EQ(b->selected, 0);
}

// A delayed action that cannot be started leaves the new object and the others shown, and
// says so in the log.
TEST(SobjCreate, FailedDelayedActionHidesNothing) {
  zolktest::LogCapture log;
  Scene sc;
  SobjRecord* a = sc.input(kSobjRect, 0, 0, 5, 5);
  sc.delayResult = -1;
  SobjRecord* b = sc.input(kSobjRect, 1, 1, 8, 8);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(sobjtest::F(a->widget)->hidden, 0);
  EXPECT_EQ(sobjtest::F(b->widget)->hidden, 0);
  EXPECT_NE(log.text().find(kSobjDelayFailed), std::string::npos);
  EXPECT_EQ(sc.paints, 2) << "the window is painted at once for objects without a role";
}

// Notifiers: prepare answers 0, 1, 2 and 3 on four pins of the owner.
int gBuilt;
int prepare0(Cell*, DrawLayer*, DrawViewState*) { return 0; }
int prepare1(Cell*, DrawLayer*, DrawViewState*) { return 1; }
int prepare2(Cell*, DrawLayer*, DrawViewState*) { return 2; }
int prepare3(Cell*, DrawLayer*, DrawViewState*) { return 3; }
int build(Cell*, DrawLayer*) { return ++gBuilt; }

TEST(SobjNotify, PrepareDecidesBuildAndFlag) {
  Scene sc;
  SobjRecord* o = sc.input(kSobjRect, 0, 0, 5, 5, kSobjClassAverage);
  ASSERT_NE(o, nullptr);
  Cell owner, consumer;
  Pin pins[4];
  DrawPrepareFn fns[4] = {prepare0, prepare1, prepare2, prepare3};
  for (int i = 0; i < 4; ++i) {
    pins[i].consumer = &consumer;
    pins[i].data.prepare = fns[i];
    pins[i].data.build = build;
    pins[i].next = i < 3 ? &pins[i + 1] : nullptr;
  }
  owner.pins = &pins[0];
  o->owner = &owner;
  gBuilt = 0;
  sc.flagged = sc.locks = sc.unlocks = sc.windowRedraws = 0;
  __sobj_redraw(&sc.set);
  EXPECT_EQ(gBuilt, 1);
  EXPECT_EQ(sc.flagged, 3);
  EXPECT_EQ(sc.locks, 4);
  EXPECT_EQ(sc.unlocks, 4);
  EXPECT_EQ(sc.windowRedraws, 1) << "the set's own window, not a consumer of the owner";

  // An owner without pins: only the draw cell's window.
  owner.pins = nullptr;
  sc.windowRedraws = 0;
  __sobj_redraw(&sc.set);
  EXPECT_EQ(sc.windowRedraws, 1);
  EXPECT_EQ(sc.locks, 4);
  // No owner: nothing at all.
  o->owner = nullptr;
  __sobj_redraw(&sc.set);
  EXPECT_EQ(sc.windowRedraws, 1);
}

}  // namespace

namespace {

std::vector<float> bandOf(const SobjView& v) {
  const auto* p = static_cast<const float*>(v.band.data);
  return p ? std::vector<float>(p, p + 2 * size_t{v.band.count}) : std::vector<float>{};
}

}  // namespace

// The axis-aligned direction (edit mode 1) takes the second style word across a steep segment
// and the third along a flat one, signed by the segment's direction; the vector then is scaled
// to the third word's length.
TEST(SobjBand, AxisAlignedDirectionBySegment) {
  Scene sc;
  struct Case {
    float x0, y0, x1, y1;
    float dx, dy;
  } cases[] = {
      {0, 0, 10, 0, 0, -3},   // flat, rightwards
      {10, 0, 0, 0, 0, 3},    // flat, leftwards
      {0, 0, 10, 10, 0, -3},  // |dy| = |dx| counts as flat
      {0, 0, 0, 10, -3, 0},   // steep, downwards
      {0, 10, 0, 0, 3, 0},    // steep, upwards
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    SobjRecord* o = sc.input(kSobjPolyLine, c.x0, c.y0, c.x1, c.y1, 0, 0, 1);
    ASSERT_NE(o, nullptr);
    o->style.spacing = 2.0f;
    o->style.dirLength = 3.0f;
    __sobj_edit_mode_apply(o, 1);
    ASSERT_EQ(__sobj_band_direction(&o->image, &o->bandStyle, o, &o->style), 1);
    EXPECT_FLOAT_EQ(o->image.direction[0], c.dx);
    EXPECT_FLOAT_EQ(o->image.direction[1], c.dy);
  }
}

// Setting a direction: zero clears the band, a unit vector is kept as it is, a vector too short
// to scale empties the band, any other is scaled to the third style word. The band handle
// takes its width from the drag's length times the fifth word, rounded up.
TEST(SobjBand, DirectionSetAndHandleDrag) {
  SobjStyle st;
  st.dirLength = 2.0f;
  st.bandFactor = 4;
  SobjView v;
  float ring[8] = {};
  v.band.data = ring;
  v.band.elemSize = 2;
  v.band.count = 4;
  const float zero[2] = {0, 0};
  EXPECT_EQ(__sobj_band_dir_set(&v, zero, &st), 0);
  EXPECT_EQ(v.band.count, 0u);

  const float unit[2] = {0.6f, 0.8f};
  EXPECT_EQ(__sobj_band_dir_set(&v, unit, &st), 1);
  EXPECT_FLOAT_EQ(v.direction[0], 0.6f);
  EXPECT_FLOAT_EQ(v.direction[1], 0.8f);
  const float long_[2] = {3.0f, 4.0f};
  EXPECT_EQ(__sobj_band_dir_set(&v, long_, &st), 1);
  EXPECT_FLOAT_EQ(v.direction[0], 1.2f);
  EXPECT_FLOAT_EQ(v.direction[1], 1.6f);
  v.band.count = 4;
  const float tiny[2] = {1e-20f, 0.0f};
  EXPECT_EQ(__sobj_band_dir_set(&v, tiny, &st), 0);
  EXPECT_EQ(v.band.count, 0u);
  EXPECT_FLOAT_EQ(v.direction[0], 1.2f) << "a direction too short is not stored";

  SobjBandStyle bs;
  bs.inner = 5;
  bs.outer = 4;
  bs.widthLess1 = 8;
  EXPECT_EQ(__sobj_band_dir_drag(&v, &bs, zero, &st), 0);
  const float right[2] = {1.0f, 0.0f};
  EXPECT_EQ(__sobj_band_dir_drag(&v, &bs, right, &st), 1);
  EXPECT_EQ(v.direction[0], 1.0f) << "a unit drag is the direction itself";
  EXPECT_EQ(bs.inner, 4u) << "width: the fifth word";
  const float down[2] = {0.0f, 2.5f};
  EXPECT_EQ(__sobj_band_dir_drag(&v, &bs, down, &st), 1);
  EXPECT_FLOAT_EQ(v.direction[1], 2.0f);
  EXPECT_EQ(bs.inner, 10u) << "ceil(2.5 x 4)";
  EXPECT_EQ(__sobj_band_dir_drag(&v, &bs, down, &st), 0) << "nothing changed";
  __BlockFreeZero20(&v.band);
}

// The band outlines: the ring around an area's two corners grown outward whichever way they
// were drawn, the strip along a path and the quads along the vertices with per-segment
// normals (edit mode 3) scaled to the third style word.
TEST(SobjBand, RingStripAndNormals) {
  SobjBandStyle bs;
  bs.inner = 2;
  bs.outer = 1;
  bs.widthLess1 = 2;
  float pts[6] = {0, 0, 4, 3};
  DataBlockE two;
  two.data = pts;
  two.elemSize = 2;
  two.count = 2;
  SobjView v;
  ASSERT_EQ(__sobj_band_box(&v, &bs, &two), 1);
  EXPECT_EQ(bandOf(v), (std::vector<float>{-2, -2, 6, -2, 6, 5, -2, 5}));
  const float back[4] = {4, 3, 0, 0};
  std::copy(back, back + 4, pts);
  ASSERT_EQ(__sobj_band_box(&v, &bs, &two), 1);
  EXPECT_EQ(bandOf(v), (std::vector<float>{2, 2, -6, 2, -6, -5, 2, -5}));

  // A strip along (0,0) (2,0): i = 1.5, o = 1.5 with the direction (0, -1).
  const float line[4] = {0, 0, 2, 0};
  std::copy(line, line + 4, pts);
  v.direction[0] = 0.0f;
  v.direction[1] = -1.0f;
  ASSERT_EQ(__sobj_band_strip(&v, &bs, &two), 1);
  EXPECT_EQ(bandOf(v), (std::vector<float>{0, 1.5f, 0, -1.5f, 2, 1.5f, 2, -1.5f}));

  // Normals of the path (0,0) (2,0) (2,3): (dy, -dx) scaled to length 2.
  SobjStyle st;
  st.dirLength = 2.0f;
  const float path[6] = {0, 0, 2, 0, 2, 3};
  ASSERT_TRUE(__sobj_points_reserve(&v.path, 3));
  std::copy(path, path + 6, static_cast<float*>(v.path.data));
  v.path.count = 3;
  ASSERT_EQ(__sobj_band_normals(&v, &st), 1);
  const auto* n = static_cast<const float*>(v.path.area2);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ((std::vector<float>(n, n + 4)), (std::vector<float>{0, -2, 2, 0}));
  v.path.count = 1;
  EXPECT_EQ(__sobj_band_normals(&v, &st), 0);
  EXPECT_EQ(v.path.area2, nullptr);
  __BlockFreeZero28(&v.path);
  __BlockFreeZero20(&v.band);
}

// A PolyLine whose vertices all coincide has no length, no band and nothing to sample.
TEST(SobjBand, CoincidingVerticesMeasureNothing) {
  Scene sc;
  SobjRecord* o = sc.input(kSobjPolyLine, 2, 2, 9, 2, 0, 0, 1);
  ASSERT_NE(o, nullptr);
  ASSERT_GT(o->image.band.count, 0u);
  auto* v = static_cast<float*>(o->vertices.data);
  v[2] = v[0];
  v[3] = v[1];
  o->winPoints.count = 5;
  __sobj_update_recentre(o, kSobjUpdateFull);
  EXPECT_EQ(o->measure, 0.0);
  EXPECT_EQ(o->activeBand, nullptr);
  EXPECT_EQ(o->image.band.count, 0u);
  EXPECT_EQ(o->winPoints.count, 0u);
}
