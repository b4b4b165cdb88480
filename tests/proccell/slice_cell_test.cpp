// The slice cell: accepted input, creation for a stream, its tasks with their objects and
// references, the choice of the worker, and the two workers pulled through the cell from a
// test source: profiles along line objects and averages over area objects with statistics.
#include "proc/cell/slice_cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/proc_cells.h"
#include "sobj/host.h"
#include "sobj/object.h"
#include "support_proccell.h"

namespace {

using proctest::Serve;
using proctest::SourceCell;

// Fills a block of an object with floats (x, y pairs).
template <class B>
void putFloats(B* b, const std::vector<float>& v) {
  ASSERT_EQ(__BlockAlloc(b, v.size() * sizeof(float)), 1);
  std::memcpy(b->base, v.data(), v.size() * sizeof(float));
  b->data = b->base;
  b->count = uint32_t(v.size() / 2);
}

// An object as the creation from input leaves it: one holder (its widget).
SobjRecord* object(int32_t kind, int32_t cls) {
  SobjRecord* o = __sobj_create(kind);
  EXPECT_NE(o, nullptr);
  __sobj_addref(o);
  o->cls = cls;
  return o;
}

// A PolyLine from (x0, y0) along (dx, dy) per point: its unit-step trace relative to the first
// vertex, and its box. With a band: direction, inner and outer parts, and the band box.
SobjRecord* polyline(float x0, float y0, int n, float dx, float dy, uint32_t inner = 1, uint32_t outer = 0,
                     float dirX = 0.0f, float dirY = -1.0f) {
  SobjRecord* o = object(kSobjPolyLine, kSobjClassProfile);
  const float x1 = x0 + (n - 1) * dx, y1 = y0 + (n - 1) * dy;
  putFloats(&o->vertices, {x0, y0, x1, y1});
  std::vector<float> trace;
  for (int i = 0; i < n; ++i) trace.push_back(i * dx), trace.push_back(i * dy);
  putFloats(&o->points, trace);
  o->box[0] = std::min(x0, x1), o->box[1] = std::min(y0, y1);
  o->box[2] = std::fabs(x1 - x0), o->box[3] = std::fabs(y1 - y0);
  std::memcpy(o->bandBox, o->box, sizeof o->box);
  o->bandStyle.inner = inner;
  o->bandStyle.outer = outer;
  o->bandStyle.widthLess1 = inner + outer - 1;
  if (o->bandStyle.widthLess1) {
    o->image.direction[0] = dirX, o->image.direction[1] = dirY;
    const double reach = std::max(inner, outer) + 0.5;
    o->bandBox[0] -= reach, o->bandBox[1] -= reach;
    o->bandBox[2] += 2 * reach, o->bandBox[3] += 2 * reach;
  }
  return o;
}

// A Rect over the pixels [x, x + w) x [y, y + h), with a background ring of the given width.
SobjRecord* rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t ring = 0) {
  SobjRecord* o = object(kSobjRect, kSobjClassAverage);
  putFloats(&o->vertices, {float(x), float(y), float(x + w), float(y + h)});
  o->box[0] = x, o->box[1] = y, o->box[2] = w, o->box[3] = h;
  std::memcpy(o->bandBox, o->box, sizeof o->box);
  EXPECT_EQ(RegionAddRect(&o->image.fillRegion, IRect{0, 0, w, h}), 1);
  o->image.fillRegion.originX = x, o->image.fillRegion.originY = y;
  if (ring) {
    o->bandStyle.inner = uint32_t(ring), o->bandStyle.widthLess1 = uint32_t(ring - 1);
    Region& b = o->image.bandRegion;
    EXPECT_EQ(RegionAddRect(&b, IRect{-ring, -ring, w + ring, h + ring}), 1);
    Region hole;
    EXPECT_EQ(RegionAddRect(&hole, IRect{0, 0, w, h}), 1);
    EXPECT_EQ(RegionSubtract(&b, &b, &hole), 1);
    RegionFree(&hole);
    b.originX = x, b.originY = y;
    o->bandBox[0] -= ring, o->bandBox[1] -= ring, o->bandBox[2] += 2 * ring, o->bandBox[3] += 2 * ring;
  }
  return o;
}

// A record left in the consumer-event word: the source must write the word, never keep this.
const CellHandover kStale{};

// The block pair a 1-D consumer hands over, freed at the end.
struct Target {
  CellBlockPair pair{};
  CellTarget t{};
  SliceCurveView view{};
  Target() { t.block = &pair.block; }
  ~Target() {
    __BlockFree(&pair.block);
    __BlockFree(&pair.second);
  }
  int pull(Cell* c) {
    t.block = &pair.block;
    t.event = &kStale;
    return c->process(c, &t, &view);
  }
  std::vector<double> values() const {
    const auto* d = static_cast<const double*>(pair.block.data);
    return d ? std::vector<double>(d, d + pair.block.count) : std::vector<double>{};
  }
  std::vector<float> xy() const {
    const auto* d = static_cast<const float*>(pair.second.data);
    return std::vector<float>(d, d + 2 * size_t(pair.second.count));
  }
};

class Slice : public proctest::ProcTest {
 protected:
  Cell2Dto1D* make() {
    Cell* c = __cell_2Dto1D_create(&board_, &stream_);
    EXPECT_NE(c, nullptr);
    return __cell_2Dto1D_of(c);
  }
  // A slice cell fed by a source over the image.
  Cell2Dto1D* fed(const std::vector<double>& img, int32_t w, int32_t h, Serve mode = Serve::Fill) {
    src_ = proctest::makeSource(&board_, img, w, h, mode);
    Cell2Dto1D* c = make();
    c->source = src_;
    return c;
  }
  void TearDown() override {
    ProcTest::TearDown();
    for (SobjRecord* o : held_) __sobj_release(o);
  }
  // The test's own reference, dropped after the cells are gone.
  SobjRecord* keep(SobjRecord* o) {
    held_.push_back(o);
    return o;
  }
  SourceCell* src_ = nullptr;
  std::vector<SobjRecord*> held_;
};

TEST_F(Slice, AcceptsOnlyPlainDoubles) {
  Cell2Dto1D* c = make();
  struct Case {
    uint32_t offer, want;
  };
  const Case cases[] = {{0x100000, 0x100000}, {0x40000, 0}, {0x100800, 0}, {0x101000, 0}, {0x900000, 0x900000}};
  for (const Case& k : cases) {
    c->acceptType = 0xdead;
    EXPECT_EQ(c->accept(c, k.offer), k.want) << std::hex << k.offer;
    EXPECT_EQ(c->acceptType, k.want ? k.offer : 0xdeadu);
  }
}

TEST_F(Slice, CreationForAStream) {
  EXPECT_EQ(__graphServices().proc.sliceCreate, __cell_2Dto1D_create);
  Cell2Dto1D* c = make();
  EXPECT_EQ(stream_.slice, c);
  EXPECT_EQ(c->type, kCellSlice);
  EXPECT_STREQ(c->title, "Slice");
  EXPECT_EQ(c->process, __cell_2Dto1D_ProcessNone);
  EXPECT_EQ(c->query, __cell_conv_query);
  EXPECT_EQ(c->statEvent.code, CellEventCode::Statistics);
  EXPECT_EQ(c->statEvent.stat, __cell_2Dto1D_stat(c));
  ASSERT_NE(__cell_2Dto1D_stat(c), nullptr);
  EXPECT_EQ(__cell_2Dto1D_stat(c)->desc, &kSliceStatDesc);
  // A second slice cell for the same stream leaves the first in place.
  Cell2Dto1D* d = make();
  EXPECT_NE(d, c);
  EXPECT_EQ(stream_.slice, c);
  // Nothing to do without a task.
  Target t;
  EXPECT_EQ(t.pull(c), kProcFailed);
  const SliceTaskPage page = __cell_2Dto1D_TaskPageTexts(c);
  EXPECT_EQ(page.count, 0u);
  EXPECT_EQ(page.index, 0u);
  EXPECT_STREQ(page.gui, " ");
  EXPECT_STREQ(page.parent, "[paret none]");
  EXPECT_STREQ(page.name, " ");
}

TEST_F(Slice, PlacedObjectsBecomeTheTask) {
  EXPECT_EQ(__cell_2Dto1D_OnSobj(nullptr, nullptr), 0);
  SobjRecord* a = keep(polyline(0, 0, 5, 1, 0));
  EXPECT_EQ(__cell_2Dto1D_OnSobj(&stream_, a), 0);  // no slice cell yet
  Cell2Dto1D* c = make();
  a->cls = kSobjClassNone;
  EXPECT_EQ(__cell_2Dto1D_OnSobj(&stream_, a), 1);
  EXPECT_EQ(c->taskCount, 1u);
  EXPECT_EQ(c->index, 1u);
  EXPECT_EQ(a->owner, c);
  EXPECT_EQ(a->refs, 2);
  EXPECT_EQ(a->cls, kSobjClassProfile);  // class 0 becomes a profile
  EXPECT_EQ(c->process, __cell_2Dto1D_Process);
  EXPECT_EQ(c->current->factor, 1.0);
  EXPECT_EQ(c->current->rule, 2u);
  EXPECT_EQ(c->current->histogram, 1u);
  EXPECT_STREQ(__cell_2Dto1D_TaskPageTexts(c).name, "PolyLine 1");

  // A second object replaces the first in the same task; the first loses the task's reference.
  SobjRecord* b = keep(rect(1, 1, 3, 3));
  EXPECT_EQ(__cell_2Dto1D_OnSobj(&stream_, b), 2);
  EXPECT_EQ(c->taskCount, 1u);
  EXPECT_EQ(c->index, 1u);
  EXPECT_EQ(c->current->object, b);
  EXPECT_EQ(a->refs, 1);
  EXPECT_EQ(a->owner, nullptr);  // no task holds it: its owner word would outlive the cell
  EXPECT_EQ(b->refs, 2);
  EXPECT_EQ(b->owner, c);
  EXPECT_EQ(c->process, __cell_2Dto1D_ProcessAverage);
  // Offered again, the task's own object keeps its reference.
  EXPECT_EQ(__cell_2Dto1D_OnSobj(&stream_, b), 2);
  EXPECT_EQ(b->refs, 2);
  // A box drawn without a class is averaged: the object model allows only lines as profiles.
  b->cls = kSobjClassNone;
  __cell_2Dto1D_SelectProcess(c);
  EXPECT_EQ(b->cls, kSobjClassAverage);
  EXPECT_EQ(c->process, __cell_2Dto1D_ProcessAverage);
  // Any class but 2 and 3 delivers nothing.
  b->cls = kSobjClassPoints;
  __cell_2Dto1D_SelectProcess(c);
  EXPECT_EQ(c->process, __cell_2Dto1D_ProcessNone);

  // Unlinking the only object empties the cell.
  __cell_2Dto1D_ObjectUnlink(b);
  EXPECT_EQ(c->taskCount, 0u);
  EXPECT_EQ(c->index, 0u);
  EXPECT_EQ(c->current, nullptr);
  EXPECT_EQ(c->tasks.first, nullptr);
  EXPECT_EQ(b->refs, 1);
  EXPECT_EQ(b->owner, nullptr);
}

// Several tasks, as the panel's task page and step buttons see them.
TEST_F(Slice, TaskListStepsAndRemovals) {
  Cell2Dto1D* c = make();
  SobjRecord* o[4];
  for (int i = 0; i < 4; ++i) {
    o[i] = keep(polyline(0, float(i), 3, 1, 0));
    ASSERT_EQ(__cell_2Dto1D_TaskAdd(c, o[i]), 1);
  }
  EXPECT_EQ(c->taskCount, 4u);
  EXPECT_EQ(c->index, 4u);
  EXPECT_EQ(c->current->object, o[3]);
  EXPECT_EQ(__cell_2Dto1D_TaskStep(c, 1), 0);  // no wrap past the last
  ASSERT_EQ(__cell_2Dto1D_TaskStep(c, 0), 1);
  EXPECT_EQ(c->index, 3u);
  EXPECT_EQ(c->current->object, o[2]);
  // A factor of 0 or below is 1.0 again once its task becomes current.
  c->current->factor = 7.0;
  static_cast<SliceTask*>(c->tasks.first->next->data)->factor = 0.0;
  ASSERT_EQ(__cell_2Dto1D_TaskStep(c, 0), 1);
  EXPECT_EQ(c->current->factor, 1.0);
  ASSERT_EQ(__cell_2Dto1D_TaskStep(c, 0), 1);
  EXPECT_EQ(c->index, 1u);
  EXPECT_EQ(__cell_2Dto1D_TaskStep(c, 0), 0);  // nor before the first
  ASSERT_EQ(__cell_2Dto1D_TaskStep(c, 1), 1);
  ASSERT_EQ(__cell_2Dto1D_TaskStep(c, 1), 1);
  EXPECT_EQ(c->current->object, o[2]);
  EXPECT_EQ(c->index, 3u);

  // Removing a task before the current one: the index still names the current task.
  __cell_2Dto1D_ObjectUnlink(o[0]);
  EXPECT_EQ(c->taskCount, 3u);
  EXPECT_EQ(c->current->object, o[2]);
  EXPECT_EQ(c->index, 2u);
  EXPECT_EQ(o[0]->refs, 1);
  EXPECT_EQ(o[0]->owner, nullptr);
  EXPECT_EQ(o[1]->owner, c);
  // Removing one after it: nothing moves.
  __cell_2Dto1D_ObjectUnlink(o[3]);
  EXPECT_EQ(c->taskCount, 2u);
  EXPECT_EQ(c->index, 2u);
  // Removing the current one: the first task with another object becomes current.
  static_cast<SliceTask*>(c->tasks.first->data)->factor = -3.0;
  __cell_2Dto1D_ObjectUnlink(o[2]);
  EXPECT_EQ(c->taskCount, 1u);
  EXPECT_EQ(c->index, 1u);
  EXPECT_EQ(c->current->object, o[1]);
  EXPECT_EQ(c->current->factor, 1.0);
  EXPECT_EQ(__cell_2Dto1D_TaskStep(c, 1), 0);  // one task: no step
  EXPECT_EQ(__cell_2Dto1D_TaskStep(c, 0), 0);
}

TEST_F(Slice, DestroyingTheCellLeavesTheObjects) {
  Cell2Dto1D* c = make();
  SobjRecord* a = keep(polyline(0, 0, 3, 1, 0));
  SobjRecord* b = keep(polyline(0, 1, 3, 1, 0));
  ASSERT_EQ(__cell_2Dto1D_TaskAdd(c, a), 1);
  ASSERT_EQ(__cell_2Dto1D_TaskAdd(c, b), 1);
  EXPECT_EQ(a->refs, 2);
  __cell_2Dto1D_destroy(c);
  EXPECT_EQ(stream_.slice, nullptr);
  EXPECT_EQ(a->owner, nullptr);
  EXPECT_EQ(b->owner, nullptr);
  EXPECT_EQ(a->refs, 1);
  EXPECT_EQ(b->refs, 1);
  EXPECT_EQ(c->taskCount, 0u);
  EXPECT_EQ(c->current, nullptr);
}

std::vector<double> rampImage(int32_t w, int32_t h, double fx, double fy) {
  std::vector<double> v(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) v[size_t(y) * w + x] = fx * x + fy * y;
  return v;
}

TEST_F(Slice, ProfileAlongAHorizontalLine) {
  const std::vector<double> img = rampImage(40, 20, 1.0, 100.0);
  Cell2Dto1D* c = fed(img, 40, 20);
  SobjRecord* o = keep(polyline(5, 7, 10, 1, 0));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, o), 1);
  Target t;
  t.view.length = 3;
  t.view.state = 2;
  t.view.change = 0x1;
  ASSERT_EQ(t.pull(c), kProcDelivered) << log_.text();
  EXPECT_EQ(t.t.event, nullptr);
  std::vector<double> want;
  std::vector<float> xy;
  for (int i = 0; i < 10; ++i) want.push_back(705.0 + i), xy.push_back(5.0f + i), xy.push_back(7.0f);
  EXPECT_EQ(t.values(), want);
  EXPECT_EQ(t.xy(), xy);
  EXPECT_EQ(t.pair.block.type, kDtCurveF64);
  EXPECT_EQ(t.pair.block.channels, 1u);
  EXPECT_EQ(t.pair.block.fullW, 10);
  EXPECT_EQ(t.pair.block.fullH, 1);
  EXPECT_EQ(t.pair.second.channels, 2u);
  EXPECT_EQ(__slice_curve_flags(&t.pair.block), 0u);
  EXPECT_EQ(t.view.length, 10u);
  EXPECT_EQ(t.view.state, 1u);
  EXPECT_EQ(t.view.change, kSliceViewLength | kSliceViewState | kSliceViewDelivered);
  // The request: the corners widened by 3.
  EXPECT_EQ(src_->last.x, 2);
  EXPECT_EQ(src_->last.y, 4);
  EXPECT_EQ(src_->last.width, 15);
  EXPECT_EQ(src_->last.height, 6);
}

// The same line drawn right to left asks for the same rectangle and samples it backwards.
TEST_F(Slice, ProfileRightToLeft) {
  const std::vector<double> img = rampImage(40, 20, 1.0, 100.0);
  Cell2Dto1D* c = fed(img, 40, 20);
  SobjRecord* o = keep(polyline(14, 7, 10, -1, 0));
  o->bandBox[0] = 14, o->bandBox[2] = -9;  // the end corner left of the start corner
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, o), 1);
  Target t;
  ASSERT_EQ(t.pull(c), kProcDelivered) << log_.text();
  EXPECT_EQ(src_->last.x, 2);
  EXPECT_EQ(src_->last.width, 15);
  EXPECT_GT(src_->last.height, 0);
  const std::vector<double> v = t.values();
  ASSERT_EQ(v.size(), 10u);
  EXPECT_EQ(v.front(), 714.0);
  EXPECT_EQ(v.back(), 705.0);
}

// A band of 9 (inner 5, outer 4) across a horizontal line on a vertical ramp: 9 rows.
TEST_F(Slice, ProfileBandOfNineRows) {
  std::vector<double> img(30 * 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) img[size_t(y) * 30 + x] = double(y) * y;
  Cell2Dto1D* c = fed(img, 30, 30);
  SobjRecord* o = keep(polyline(3, 12, 20, 1, 0, 5, 4));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, o), 1);
  Target t;
  ASSERT_EQ(t.pull(c), kProcDelivered) << log_.text();
  double want = 0;
  for (int y = 8; y <= 16; ++y) want += double(y) * y;
  want /= 9;
  const std::vector<double> v = t.values();
  ASSERT_EQ(v.size(), 20u);
  for (double x : v) EXPECT_DOUBLE_EQ(x, want);
}

TEST_F(Slice, ProfileEdgeCases) {
  const std::vector<double> img = rampImage(40, 20, 1.0, 100.0);
  Cell2Dto1D* c = fed(img, 40, 20);
  // Wholly outside: nothing, the target cleared.
  SobjRecord* out = keep(polyline(-30, 5, 10, 1, 0));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, out), 1);
  Target t;
  EXPECT_EQ(t.pull(c), kProcNothing);
  EXPECT_EQ(t.t.block, nullptr);
  EXPECT_EQ(t.pair.block.count, 0u);
  // A trace that the corners place inside but whose points all fall outside the block.
  SobjRecord* odd = keep(polyline(5, 5, 3, 1, 0));
  static_cast<float*>(odd->points.data)[0] = 500.0f;
  static_cast<float*>(odd->points.data)[2] = 500.0f;
  static_cast<float*>(odd->points.data)[4] = 500.0f;
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, odd), 2);
  EXPECT_EQ(t.pull(c), kProcNothing);
  EXPECT_EQ(t.pair.block.count, 0u);
  EXPECT_EQ(t.pair.block.data, nullptr);
  // The end corner at x = W: flags 2.
  SobjRecord* edge = keep(polyline(30, 3, 11, 1, 0));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, edge), 2);
  ASSERT_EQ(t.pull(c), kProcDelivered);
  EXPECT_EQ(t.values().size(), 10u);
  EXPECT_EQ(__slice_curve_flags(&t.pair.block), kSliceCurveEndOut);
  // One sample: flags 2.
  SobjRecord* one = keep(polyline(3, 3, 1, 1, 0));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, one), 2);
  ASSERT_EQ(t.pull(c), kProcDelivered);
  EXPECT_EQ(t.values(), std::vector<double>{303.0});
  EXPECT_EQ(__slice_curve_flags(&t.pair.block), kSliceCurveEndOut);
  // A source with nothing to deliver.
  src_->mode = Serve::Nothing;
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, edge), 2);
  EXPECT_EQ(t.pull(c), kProcFailed);
  // Without a source: nothing, and without a target block, 0.
  c->source = nullptr;
  EXPECT_EQ(t.pull(c), kProcNothing);
  CellTarget none{};
  EXPECT_EQ(c->process(c, &none, nullptr), kProcFailed);
}

// The average over a 4 x 4 Rect on 4y + x with the histogram rule 2.
TEST_F(Slice, AverageOfAFourByFourRect) {
  std::vector<double> img(8 * 8, -5.0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) img[size_t(y) * 8 + x] = 4.0 * y + x;
  Cell2Dto1D* c = fed(img, 8, 8, Serve::Own);
  SobjRecord* o = keep(rect(0, 0, 4, 4));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, o), 1);
  Target t;
  t.view.state = 0;
  ASSERT_EQ(t.pull(c), kProcDelivered) << log_.text();
  EXPECT_EQ(t.values(), (std::vector<double>{3, 3, 3, 3, 3, 1}));
  EXPECT_EQ(__slice_curve_flags(&t.pair.block), kSliceCurveAverage);
  EXPECT_EQ(t.pair.second.count, 0u);
  EXPECT_EQ(t.view.change, kSliceViewLength | kSliceViewDelivered);
  ASSERT_EQ(t.t.event, &c->statEvent);
  EXPECT_EQ(t.t.event->code, CellEventCode::Statistics);
  const SliceStat* s = __cell_2Dto1D_stat(c);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(t.t.event->stat, s);
  EXPECT_EQ(s->count, 16u);
  EXPECT_EQ(s->marker, 1u);
  EXPECT_EQ(s->channels, 1u);
  EXPECT_EQ(s->histogram, 1u);
  struct Line {
    uint32_t line;
    const char* label;
    const char* text;
  };
  const Line lines[] = {{0, "Count:", "16"},   {1, "Interval:", "3"},       {2, "Flux:", "120"},
                        {6, "Median:", "7.5"}, {8, "Mean:", "7.5"},         {10, "RMS | \x88 :", "4.840888829"},
                        {13, "Kurt:", "-1.209411765"}, {14, "Xcen:", "1.74"}, {15, "Ycen:", "2.52"},
                        {21, "FWHM:", "2.99"}};
  for (const Line& l : lines) {
    char text[32];
    __stat_FormatLine(s->values, l.line, text, sizeof text);
    EXPECT_STREQ(kStatLabels[l.line], l.label);
    EXPECT_STREQ(text, l.text) << l.label;
  }
  // The centroid into the object's marker, with the FWHM.
  EXPECT_FLOAT_EQ(o->marker[0], float(s->values->xcen));
  EXPECT_FLOAT_EQ(o->marker[1], float(s->values->ycen));
  EXPECT_FLOAT_EQ(o->marker[2], float(s->values->fwhm));
  // The request: the object's corners.
  EXPECT_EQ(src_->last.x, 0);
  EXPECT_EQ(src_->last.y, 0);
  EXPECT_EQ(src_->last.width, 4);
  EXPECT_EQ(src_->last.height, 4);

  // Histogram off: the sorted samples, interval 1.
  c->current->histogram = 0;
  ASSERT_EQ(t.pull(c), kProcDelivered);
  std::vector<double> sorted;
  for (int i = 0; i < 16; ++i) sorted.push_back(i);
  EXPECT_EQ(t.values(), sorted);
  char text[32];
  __stat_FormatLine(s->values, 1, text, sizeof text);
  EXPECT_STREQ(text, "1");
  EXPECT_EQ(s->histogram, 0u);
}

// The task's precision switch (the R key of the graph) reaches the statistics: samples 1e8 + 1..4
// show their dispersion 5/3 only in extended precision.
TEST_F(Slice, ThePrecisionSwitchOfTheTaskChangesTheShownDigits) {
  std::vector<double> img(8 * 8, 0.0);
  for (int i = 0; i < 4; ++i) img[size_t(i / 2) * 8 + size_t(i % 2)] = 1e8 + 1 + i;
  Cell2Dto1D* c = fed(img, 8, 8, Serve::Own);
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, keep(rect(0, 0, 2, 2))), 1);
  ASSERT_EQ(c->current->precision, 0u);
  std::string dispersion[2];
  for (uint32_t precision : {0u, 1u}) {
    c->current->precision = precision;
    Target t;
    ASSERT_EQ(t.pull(c), kProcDelivered) << log_.text();
    const SliceStat* s = __cell_2Dto1D_stat(c);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 4u);
    char text[32];
    __stat_FormatLine(s->values, 11, text, sizeof text);
    dispersion[precision] = text;
  }
  EXPECT_EQ(dispersion[1], "1.666666667");
  EXPECT_NE(dispersion[0], dispersion[1]);
}

// Each channel's statistics need room of their own: the area grows, and the record handed to the
// consumer points at the grown area.
TEST_F(Slice, AverageOfSeveralChannelsHandsOverTheGrownArea) {
  constexpr uint32_t kChannels = 3;
  std::vector<double> img(8 * 8 * kChannels, 0.0);
  for (size_t i = 0; i < img.size(); ++i) img[i] = double(i % kChannels) * 10.0 + 1.0;
  Cell2Dto1D* c = fed(img, 8, 8, Serve::Own);
  src_->channels = kChannels;
  SobjRecord* o = keep(rect(0, 0, 4, 4));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, o), 1);
  c->current->channel = 2;
  Target t;
  t.view.state = 0;
  ASSERT_EQ(t.pull(c), kProcDelivered) << log_.text();
  const SliceStat* s = __cell_2Dto1D_stat(c);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(t.t.event, &c->statEvent);
  EXPECT_EQ(t.t.event->code, CellEventCode::Statistics);
  EXPECT_EQ(t.t.event->stat, s);
  EXPECT_EQ(s->channels, kChannels);
  EXPECT_EQ(s->channel, 2u);
  EXPECT_EQ(s->values->count, 16u);
}

TEST_F(Slice, AverageEdgeCases) {
  std::vector<double> img(10 * 10, 5.0);
  Cell2Dto1D* c = fed(img, 10, 10);
  // A constant area: one sample holding the count, centroid at the box centre.
  SobjRecord* flat = keep(rect(2, 3, 4, 2));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, flat), 1);
  Target t;
  ASSERT_EQ(t.pull(c), kProcDelivered) << log_.text();
  EXPECT_EQ(t.values(), std::vector<double>{8});
  const SliceStat* s = __cell_2Dto1D_stat(c);
  EXPECT_EQ(s->values->interval, 1.0);
  EXPECT_FLOAT_EQ(flat->marker[0], 4.0f);
  EXPECT_FLOAT_EQ(flat->marker[1], 4.0f);
  // Wholly outside the image: nothing, no statistics, the marker cleared.
  SobjRecord* off = keep(rect(20, 20, 4, 4));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, off), 2);
  EXPECT_EQ(t.pull(c), kProcNothing);
  EXPECT_EQ(t.t.block, nullptr);
  EXPECT_EQ(t.t.event, &c->statEvent);
  EXPECT_EQ(s->count, 0u);
  EXPECT_EQ(off->marker[0], -1.0f);
  // Partly outside: clipped to the image.
  SobjRecord* part = keep(rect(8, 8, 4, 4));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, part), 2);
  ASSERT_EQ(t.pull(c), kProcDelivered);
  EXPECT_EQ(t.values(), std::vector<double>{4});
  // Without a task and a target block: 0 and no event.
  __cell_2Dto1D_ObjectUnlink(part);
  CellTarget none{};
  none.event = &kStale;
  EXPECT_EQ(__cell_2Dto1D_ProcessAverage(c, &none, nullptr), kProcFailed);
  EXPECT_EQ(none.event, nullptr);
  EXPECT_EQ(__cell_2Dto1D_ProcessAverage(c, &t.t, nullptr), kProcNothing);
  EXPECT_EQ(t.t.event, &c->statEvent);
}

// Background rectangles: the ring around the area sets the background and its threshold.
TEST_F(Slice, AverageWithABackgroundRing) {
  std::vector<double> img(12 * 12, 10.0);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) img[size_t(y) * 12 + x] = 10.0 + (x == 6 && y == 5 ? 50.0 : 1.0 * (x + y));
  Cell2Dto1D* c = fed(img, 12, 12);
  SobjRecord* o = keep(rect(4, 4, 4, 4, 2));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, o), 1);
  Target t;
  ASSERT_EQ(t.pull(c), kProcDelivered) << log_.text();
  const SliceStat* s = __cell_2Dto1D_stat(c);
  EXPECT_EQ(s->values->count, 16u);
  EXPECT_EQ(s->values->bgValid, 1u);
  EXPECT_EQ(s->values->background, 10.0);
  EXPECT_EQ(s->values->backgroundSigma, 0.0);
  // The request covers the ring.
  EXPECT_EQ(src_->last.x, 2);
  EXPECT_EQ(src_->last.width, 8);
}

// The object code offers an object attached to a layer through its host table; the layer's
// image origin moves the object's coordinates to the cell's pixels.
TEST_F(Slice, OfferThroughTheObjectHost) {
  const std::vector<double> img = rampImage(40, 20, 1.0, 100.0);
  Cell2Dto1D* c = fed(img, 40, 20);
  src_->stream = &stream_;
  DrawLayer layer;
  layer.source = src_;
  Cell drawCell;
  SobjHost host;
  host.offer = __cell_2Dto1D_HostOffer;
  host.unlinkOwner = __cell_2Dto1D_ObjectUnlink;
  host.ownerRefresh = __cell_2Dto1D_PanelRefresh;
  host.layerOrigin = [](DrawLayer*, int32_t out[2]) {
    out[0] = 2, out[1] = 1;
    return 1;
  };
  ASSERT_EQ(__sobjHostSet(host), 1);
  SobjRecord* o = keep(polyline(3, 2, 4, 1, 0));
  o->layer = &layer;
  __sobj_host().offer(&drawCell, &layer, o);
  __sobj_host().ownerRefresh(c);  // no panel yet: nothing to refresh, nothing logged
  EXPECT_EQ(log_.text().find("service not available"), std::string::npos);
  EXPECT_EQ(stream_.draw, &drawCell);
  EXPECT_EQ(o->owner, c);
  // The task page: the file the object's view shows, and whether the object is shown.
  Clt clt;
  clt.url.text = __xstrDup("/data/sky/m31.fits");
  clt.url.nameOffset = 10;
  stream_.clt = &clt;
  o->widget = reinterpret_cast<gWgt*>(&clt);
  const SliceTaskPage page = __cell_2Dto1D_TaskPageTexts(c);
  EXPECT_EQ(page.count, 1u);
  EXPECT_EQ(page.index, 1u);
  EXPECT_STREQ(page.gui, "Gui");
  EXPECT_STREQ(page.parent, "m31.fits");
  EXPECT_EQ(std::string(page.name).rfind("PolyLine ", 0), 0u) << page.name;
  o->widget = nullptr;
  stream_.clt = nullptr;
  __xstrClear(&clt.url.text);
  EXPECT_EQ(__cell_2Dto1D_ParentName(c), nullptr);
  Target t;
  const int r = t.pull(c);
  __sobj_host().unlinkOwner(o);
  __sobjHostSet(SobjHost{});
  ASSERT_EQ(r, kProcDelivered) << log_.text();
  EXPECT_EQ(t.values(), (std::vector<double>{305, 306, 307, 308}));
  EXPECT_EQ(t.xy(), (std::vector<float>{5, 3, 6, 3, 7, 3, 8, 3}));
  EXPECT_EQ(c->taskCount, 0u);
  // A layer without a stream: nothing offered.
  layer.source = nullptr;
  __cell_2Dto1D_HostOffer(&drawCell, &layer, o);
  EXPECT_EQ(c->taskCount, 0u);
}

// The default chain now builds with the real slice cell behind the convertor.
TEST_F(Slice, DefaultChainMakesTheSliceCell) {
  const std::vector<double> img = rampImage(16, 8, 1.0, 16.0);
  SourceCell* input = proctest::makeSource(&board_, img, 16, 8);
  input->stream = &stream_;
  const CellChainRequest request{.name = "ramp", .board = &board_, .views = 0, .connect = 1};
  ASSERT_EQ(__cell_chainCreate(input, &request), 1) << log_.text();
  Cell2Dto1D* c = __cell_2Dto1D_of(stream_.slice);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->source, stream_.conv);
  SobjRecord* o = keep(polyline(2, 3, 6, 1, 0));
  ASSERT_EQ(__cell_2Dto1D_OnSobj(&stream_, o), 1);
  Target t;
  ASSERT_EQ(t.pull(c), kProcDelivered) << log_.text();
  EXPECT_EQ(t.values(), (std::vector<double>{50, 51, 52, 53, 54, 55}));
}

}  // namespace
