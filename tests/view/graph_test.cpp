// The graph layer without a screen: zoom codes and wheel steps, the marker's sample, the Y
// range rules, the curve's local range and copy, the style corrections, the statistics event
// that a slice cell hands over with its data, and the pull that finds nothing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graph_support.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "io/desc.h"
#include "proc/slice/slice_stat.h"
#include "view/drawarea.h"
#include "view/imagegeom.h"

namespace {

using graphtest::CurveSource;

class Graph : public ::testing::Test {
 protected:
  // A draw cell showing n samples in a plot of w x h pixels.
  CellDraw* show(std::vector<double> values, int32_t w = 400, int32_t h = 208) {
    cell_ = __cell_draw_create(&rig_.board);
    EXPECT_NE(cell_, nullptr);
    cell_->gliphW = w;
    cell_->gliphH = h;
    src_ = graphtest::makeCurve(&rig_.board, std::move(values));
    Port* port = rig_.port(cell_, src_);
    EXPECT_NE(port, nullptr);
    EXPECT_EQ(__port_connect(port, cell_), 1);
    EXPECT_NE(__drawGraphCursorCurve(cell_), nullptr);
    graphtest::load(cell_);
    return cell_;
  }
  DrawCurve* curve() { return __drawGraphCursorCurve(cell_); }
  std::string ratio() {
    char t[24];
    __drawGraphRatioText(__graphPps(cell_), __graphSpp(cell_), t, sizeof t);
    return t;
  }

  viewtest::ViewRig rig_;
  CellDraw* cell_ = nullptr;
  CurveSource* src_ = nullptr;
};

TEST_F(Graph, ANewCurveShowsAllItsSamplesWithTheBoxLine) {
  CellDraw* c = show(graphtest::ramp(100));
  DrawCurve* k = curve();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(c->sampleCount, 100u);
  EXPECT_EQ(k->samples.count, 100u);
  EXPECT_EQ(__graphFirst(c), 0u);
  EXPECT_DOUBLE_EQ(__graphPps(c), 4.0);
  EXPECT_FLOAT_EQ(c->graph.rightEdge, 400.0f);
  EXPECT_STREQ(k->interp.current.desc->longName, "Not interpolate [box]");
  EXPECT_EQ(k->interp.flags & kFilter1DDrawLine, kFilter1DDrawLine);
  EXPECT_FLOAT_EQ(k->interp.xOffset, 0.5f);
  EXPECT_FLOAT_EQ(k->interp.threshold, 40.0f);
  // The copy is normalised to the curve's own range [0, 99].
  const auto* v = static_cast<const double*>(k->samples.data);
  EXPECT_DOUBLE_EQ(v[0], 0.0);
  EXPECT_DOUBLE_EQ(v[99], 1.0);
  EXPECT_DOUBLE_EQ(k->localOrigin, 0.0);
  EXPECT_DOUBLE_EQ(k->localSpan, 99.0);
  // Auto range by default: the view follows the curve.
  EXPECT_DOUBLE_EQ(c->yOrigin, 0.0);
  EXPECT_DOUBLE_EQ(c->graph.ySpan, 99.0);
  EXPECT_EQ(c->graph.plotBottom, 200);
}

// A curve fed by no convertor keeps a geometry of its own, owned by its view, and belongs to
// the view's curve group.
TEST_F(Graph, ANewCurveHasItsOwnGeometryAndJoinsTheCurveGroup) {
  CellDraw* c = show(graphtest::ramp(10));
  DrawCurve* k = curve();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->head.group, &c->curve);
  EXPECT_EQ(k->head.geometry, &k->defaults.geom);
  EXPECT_EQ(k->head.rgba, &k->defaults.rgba);
  EXPECT_EQ(k->defaults.words.owner, static_cast<void*>(c));
  EXPECT_EQ(k->defaults.words.link, 1u);
}

TEST_F(Graph, ZoomCodesAndTheirRatios) {
  CellDraw* c = show(graphtest::ramp(5000));
  for (int32_t k : {0, -1, -2}) {
    ASSERT_EQ(__drawGraphZoomSet(c, k), 1);
    EXPECT_DOUBLE_EQ(c->graph.ratio.samplesPerPx, 2.0) << k;
    EXPECT_DOUBLE_EQ(c->graph.ratio.pxPerSample, 0.5) << k;
    EXPECT_EQ(__graphZoomCode(c), -2) << k;
  }
  __drawGraphZoomSet(c, 1);
  EXPECT_DOUBLE_EQ(c->graph.ratio.pxPerSample, 1.0);
  EXPECT_EQ(c->graph.ratio.visible, 400u);
  __drawGraphZoomSet(c, -8);
  EXPECT_DOUBLE_EQ(c->graph.ratio.samplesPerPx, 8.0);
  EXPECT_EQ(c->graph.ratio.visible, 3200u);
  // A code wider than the window is cut to the window, with two samples shown.
  __drawGraphZoomSet(c, 1000);
  EXPECT_EQ(__graphZoomCode(c), 400);
  EXPECT_EQ(c->graph.ratio.visible, 2u);
}

TEST_F(Graph, WheelStepsInAndOut) {
  CellDraw* c = show(graphtest::ramp(5000));
  __drawGraphZoomSet(c, -2);
  ASSERT_EQ(__drawGraphZoomApply(c, &c->graph.ratio), 1);
  c->graph.zoomCodeSet = 1;
  EXPECT_EQ(ratio(), "1 : 2");
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    __drawGraphZoomStep(c, 1);
    seen.push_back(ratio());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1 : 1", "2 : 1", "4 : 1", "6 : 1"}));
  __drawGraphZoomSet(c, 3);
  __drawGraphZoomApply(c, &c->graph.ratio);
  EXPECT_EQ(ratio(), "3 : 1");
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    __drawGraphZoomStep(c, 0);
    seen.push_back(ratio());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"2 : 1", "1 : 1", "1 : 2"}));
  // Out stops once every sample is shown.
  __drawGraphFit(c);
  const double pps = __graphPps(c);
  __drawGraphZoomStep(c, 0);
  EXPECT_DOUBLE_EQ(__graphPps(c), pps);
}

TEST_F(Graph, AWheelStepWithoutACodeDerivesOneFromTheScale) {
  CellDraw* c = show(graphtest::ramp(5000));
  ASSERT_EQ(c->graph.zoomCodeSet, 0u);  // show-all: 12.5 samples per pixel
  __drawGraphZoomStep(c, 1);
  EXPECT_EQ(c->graph.zoomCodeSet, 1u);
  EXPECT_EQ(__graphZoomCode(c), -8);  // 1 : 13 steps in to 1 : 8
  EXPECT_EQ(ratio(), "1 : 8");
  EXPECT_TRUE(c->axes.x.flags & kAxisBind);
}

TEST_F(Graph, TheMarkerPicksItsSample) {
  const struct {
    double position;
    uint32_t index;
  } cases[] = {{3.0, 2}, {3.2, 3}, {1.0, 0}, {0.5, 0}, {0.0, 0}, {1.01, 1}, {99.5, 99}};
  for (const auto& k : cases) EXPECT_EQ(__drawGraphMarkerIndex(k.position), k.index) << k.position;
  CellDraw* c = show(graphtest::ramp(100));
  __drawGraphMarkerSet(c, 0, 3.2);
  EXPECT_EQ(c->graph.markerIndex, 3u);
  // Column of the marker: (position - first) x pixels per sample + 1.
  EXPECT_FLOAT_EQ(c->cursor.px, float(3.2 * 4.0 + 1.0));
  EXPECT_FLOAT_EQ(curve()->markerColumn, c->cursor.px);
}

// A curve whose input is hidden, or that draws neither line nor points, adds no samples to the
// view; a marker beyond the new count comes back to it.
TEST_F(Graph, HiddenCurvesDoNotCountTowardsTheSampleCount) {
  CellDraw* c = show(graphtest::ramp(100));
  ASSERT_EQ(c->sampleCount, 100u);
  __graphMarker(c) = 60.0;
  c->graph.markerIndex = 59;
  curve()->head.hidden = 1;
  __drawGraphReset(c);
  EXPECT_EQ(c->sampleCount, 0u);
  EXPECT_EQ(__graphMarker(c), 0.0);
  EXPECT_EQ(c->graph.markerIndex, 0u);
  curve()->head.hidden = 0;
  __drawGraphReset(c);
  EXPECT_EQ(c->sampleCount, 100u);
  curve()->hidden = 1;
  __drawGraphReset(c);
  EXPECT_EQ(c->sampleCount, 0u);
  curve()->hidden = 0;
}

// The read-out of a marker past the input's last sample holds the lowest double, once.
TEST_F(Graph, AMarkerPastTheLastSampleReadsNoValue) {
  CellDraw* c = show(graphtest::ramp(10));
  __graphMarker(c) = 10.5;
  c->graph.markerIndex = 10;
  EXPECT_EQ(__drawGraphUpdate(c, nullptr), 1);
  EXPECT_EQ(c->cursor.value, -DBL_MAX);
  // Nor a place: the read-outs go blank.
  EXPECT_EQ(c->cursor.x, -DBL_MAX);
  EXPECT_EQ(c->cursor.y, -DBL_MAX);
  EXPECT_EQ(__drawGraphUpdate(c, nullptr), 0);
  __graphMarker(c) = 3.5;
  c->graph.markerIndex = 3;
  EXPECT_EQ(__drawGraphUpdate(c, nullptr), 1);
  EXPECT_NE(c->cursor.value, -DBL_MAX);
}

// The mouse left of the plot pulls the view towards the start, unless the bounds are locked.
TEST_F(Graph, TheMouseLeftOfThePlotScrollsUnlessTheBoundsAreLocked) {
  for (uint32_t lock : {0u, 1u}) {
    CellDraw* c = show(graphtest::ramp(1000));
    __drawGraphVisibleSet(c, 100);  // 4 pixels a sample
    __drawGraphScrollTo(c, 500);
    ASSERT_EQ(__graphFirst(c), 500u);
    __drawGraphMarkerSet(c, 0, 520.0);
    ASSERT_EQ(__graphFirst(c), 500u);
    c->graph.boundsLock = lock;
    gWgt gliph{};
    gliph.user = c;
    gliph.h = 208.0f;
    const int32_t at[2] = {-40, 50};
    __cb_graph_mouse(&gliph, at);
    if (lock) {
      EXPECT_EQ(__graphFirst(c), 500u);
      EXPECT_DOUBLE_EQ(__graphMarker(c), 520.0);
    } else {
      EXPECT_LT(__graphFirst(c), 500u);
      EXPECT_LT(__graphMarker(c), 500.0);
    }
  }
}

TEST_F(Graph, YRangeRules) {
  CellDraw* c = show(graphtest::ramp(10));
  const double pair[2] = {0.0, 10.0};
  __drawGraphRangeYSet(c, pair);
  // A minimum at or above the maximum moves to maximum - 1; the other way round likewise.
  __drawGraphMinSet(c, 12.0);
  EXPECT_DOUBLE_EQ(c->saved.yMin, 9.0);
  EXPECT_DOUBLE_EQ(c->saved.yMax, 10.0);
  __drawGraphMaxSet(c, 3.0);
  EXPECT_DOUBLE_EQ(c->saved.yMin, 9.0);
  EXPECT_DOUBLE_EQ(c->saved.yMax, 10.0);
  EXPECT_DOUBLE_EQ(c->yOrigin, 9.0);
  const double back[2] = {5.0, 2.0};
  __drawGraphRangeYSet(c, back);
  EXPECT_DOUBLE_EQ(c->saved.yMin, 5.0);
  EXPECT_DOUBLE_EQ(c->saved.yMax, 6.0);
  // Setting a range switches auto off and says so once.
  __graphRangeFlags(c) |= kGraphRangeAuto;
  EXPECT_EQ(__drawGraphRangeYSet(c, pair), 1);
  EXPECT_EQ(__drawGraphRangeYSet(c, pair), 0);
  // Span rule: 1.0 and 1.0 + 1e-17 both give scale 1.
  double span = 0, scale = 0;
  for (double d : {1.0, 1.0 + 1e-17, 0.0, 1e-308}) {
    __drawGraphSpan(d, &span, &scale);
    EXPECT_DOUBLE_EQ(span, 1.0) << d;
    EXPECT_DOUBLE_EQ(scale, 1.0) << d;
  }
  __drawGraphSpan(4.0, &span, &scale);
  EXPECT_DOUBLE_EQ(scale, 0.25);
}

// Auto with the global bit follows the data set's range from the stream's input, except for a
// curve whose data says never to use it.
TEST_F(Graph, TheGlobalRangeUnlessTheCurveRefusesIt) {
  CellDraw* c = show({0.0, 1.0, 2.0, 3.0, 4.0});
  FrmDataDesc desc{};
  desc.stat.min = -10.0;
  desc.stat.max = 30.0;
  desc.stat.valid = 1;
  Cell input{};
  input.desc = &desc;
  rig_.stream.input = &input;
  c->stream = &rig_.stream;
  __graphRangeFlags(c) = kGraphRangeAuto | kGraphRangeGlobal;
  __drawGraphRangeFollow(c);
  EXPECT_DOUBLE_EQ(c->yOrigin, -10.0);
  EXPECT_DOUBLE_EQ(c->graph.ySpan, 40.0);
  curve()->head.layer->data->changed |= kGraphDataNoGlobal;
  __drawGraphRangeFollow(c);
  EXPECT_DOUBLE_EQ(c->yOrigin, 0.0);
  EXPECT_DOUBLE_EQ(c->graph.ySpan, 4.0);
  // Local mode takes the curve's own range whatever the data set's.
  curve()->head.layer->data->changed &= ~kGraphDataNoGlobal;
  __graphRangeFlags(c) = kGraphRangeAuto;
  __drawGraphRangeFollow(c);
  EXPECT_DOUBLE_EQ(c->graph.ySpan, 4.0);
  c->stream = nullptr;
  rig_.stream.input = nullptr;
}

TEST_F(Graph, LowestAndHighest) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    std::vector<double> v;
    double lo, hi;
  } cases[] = {
      {{}, 0.0, 0.0},
      {{7.0}, 7.0, 7.0},
      {{3.0, -2.0, 5.0, 1.0, 9.5, -4.0, 0.0}, -4.0, 9.5},
      {{1.0, nan, 3.0}, 0.0, 0.0},
      {{nan}, 0.0, 0.0},
      {{1.0, 2.0, inf}, 0.0, 0.0},
  };
  for (const auto& k : cases) {
    double out[2] = {-1, -1};
    __f64LowHigh(k.v.data(), static_cast<uint32_t>(k.v.size()), out);
    EXPECT_EQ(out[0], k.lo);
    EXPECT_EQ(out[1], k.hi);
  }
}

TEST_F(Graph, AConstantCurveLiesAlongTheTopOfItsRange) {
  CellDraw* c = show(std::vector<double>(20, 5.0));
  DrawCurve* k = curve();
  EXPECT_DOUBLE_EQ(k->localOrigin, 4.0);
  EXPECT_DOUBLE_EQ(k->high, 5.0);
  EXPECT_DOUBLE_EQ(k->localSpan, 1.0);
  EXPECT_DOUBLE_EQ(static_cast<const double*>(k->samples.data)[7], 1.0);
  EXPECT_DOUBLE_EQ(c->yOrigin, 4.0);
}

TEST_F(Graph, ANaNInTheInputLeavesTheRangeUnpoisoned) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  CellDraw* c = show({1.0, nan, 3.0});
  DrawCurve* k = curve();
  // The scan reports (0, 0): the range is [-1, 0]; the NaN is stored as 0.
  EXPECT_DOUBLE_EQ(k->localOrigin, -1.0);
  EXPECT_DOUBLE_EQ(k->localSpan, 1.0);
  const auto* v = static_cast<const double*>(k->samples.data);
  EXPECT_DOUBLE_EQ(v[1], 0.0);
  EXPECT_TRUE(std::isfinite(c->yOrigin));
}

TEST_F(Graph, StyleCorrections) {
  CellDraw* c = show(graphtest::ramp(10));
  const struct {
    uint32_t in, out;
  } widths[] = {{0, 1}, {2, 2}, {7, 3}, {3, 3}};
  for (const auto& k : widths) {
    uint32_t v = k.in;
    __drawGraphWidthSet(c, &v);
    EXPECT_EQ(v, k.out) << k.in;
    EXPECT_FLOAT_EQ(curve()->lineWidth, float(k.out));
  }
  const struct {
    uint32_t in, out;
    int corrected;
  } sizes[] = {{4, 5, 1}, {12, 11, 1}, {0, 1, 1}, {7, 7, 0}, {30, 11, 1}};
  for (const auto& k : sizes) {
    uint32_t v = k.in;
    EXPECT_EQ(__drawGraphPointSizeSet(c, &v), k.corrected) << k.in;
    EXPECT_EQ(v, k.out) << k.in;
  }
  // "Range Y:" -4 on [0, 10] gives [3, 7].
  const double pair[2] = {0.0, 10.0};
  __drawGraphRangeYSet(c, pair);
  __drawGraphRangeYSpan(c, -4.0);
  EXPECT_DOUBLE_EQ(c->saved.yMin, 3.0);
  EXPECT_DOUBLE_EQ(c->saved.yMax, 7.0);
  // The curve and points switches decide the hidden word.
  __drawGraphShowSet(c, kFilter1DDrawLine, 0);
  EXPECT_EQ(curve()->hidden, 1u);
  __drawGraphShowSet(c, kFilter1DDrawPoints, 1);
  EXPECT_EQ(curve()->hidden, 0u);
}

TEST_F(Graph, ThresholdText) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{40.0f, "40"}, {40.5f, "40.5"}, {100.0f, "100"}, {1.25f, "1.25"}, {0.1f, "0.1"}};
  for (const auto& k : cases) {
    char t[24];
    __drawGraphThreshText(k.v, t, sizeof t);
    EXPECT_STREQ(t, k.text);
  }
}

TEST_F(Graph, YZoomInMakesTheCurveTwoRowsTaller) {
  // A curve 10 rows high: 10 made odd is 11, plus 2 gives 13 rows.
  CellDraw* c = show(graphtest::ramp(10), 400, 18);
  ASSERT_EQ(c->graph.plotBottom, 10);
  ASSERT_DOUBLE_EQ(curve()->height, 10.0);
  c->cursor.y = 4.5;
  const gwInputEvent in{gwKeyWordOf(kGwKeyPadAdd), 0, 0};
  EXPECT_EQ(__drawGraphEvent(c, &in, 0), 1);
  __drawGraphMapY(c);
  EXPECT_NEAR(curve()->height, 13.0, 1e-9);
  // The cursor value keeps its height: the same share of the range lies below it.
  EXPECT_NEAR((4.5 - c->yOrigin) / c->graph.ySpan, 0.5, 1e-12);
  // Without a value under the marker the middle of the range stays in place.
  const double middle = c->yOrigin + 0.5 * c->graph.ySpan;
  c->cursor.y = -DBL_MAX;
  EXPECT_EQ(__drawGraphEvent(c, &in, 0), 1);
  __drawGraphMapY(c);
  EXPECT_NEAR(curve()->height, 15.0, 1e-9);
  EXPECT_NEAR(c->yOrigin + 0.5 * c->graph.ySpan, middle, 1e-12);
}

// Y zoom steps of a curve 10 rows high on a plot of 200: Ctrl adds or takes half the plot
// (made odd), plain steps two rows.
// In coordinate mode the cursor's Y holds the path point's Y; the cursor row (where the lens
// looks on a graph) is still the curve's value's row.
TEST_F(Graph, InCoordinateModeTheCursorRowIsTheValuesRow) {
  CellDraw* c = show(graphtest::ramp(100), 400, 208);
  c->graph.showCoords = 1;
  c->cursor.value = 2.0;
  c->cursor.y = 6.2;
  __drawGraphCursorRow(c);
  EXPECT_NEAR(c->cursor.py, c->graph.plotBottom + 4.0 - (2.0 - c->yOrigin) * c->graph.pxPerY, 1e-3);
  EXPECT_DOUBLE_EQ(c->cursor.y, 6.2);
  c->graph.showCoords = 0;
  c->cursor.y = 2.0;
  const float valueMode = c->cursor.py;
  __drawGraphCursorRow(c);
  EXPECT_FLOAT_EQ(c->cursor.py, valueMode);
}

TEST_F(Graph, YZoomStepsWithAndWithoutCtrl) {
  CellDraw* c = show(graphtest::ramp(10), 400, 208);
  ASSERT_EQ(c->graph.plotBottom, 200);
  const double pair[2] = {0.0, 180.0};
  __drawGraphRangeYSet(c, pair);
  __drawGraphMapY(c);
  ASSERT_NEAR(curve()->height, 10.0, 1e-9);
  c->cursor.y = 4.5;
  const struct {
    uint32_t key, mods;
    double rows;
  } steps[] = {{kGwKeyPadAdd, kGwKeyLCtrl, 111.0},
               {kGwKeyPadSubtract, kGwKeyLCtrl, 11.0},
               {kGwKeyPadSubtract, 0, 9.0},
               {kGwKeyPadAdd, 0, 11.0}};
  for (const auto& k : steps) {
    const gwInputEvent e{gwKeyWordOf(k.key) | k.mods, 0, 0};
    EXPECT_EQ(__drawGraphEvent(c, &e, 0), 1);
    EXPECT_NEAR(curve()->height, k.rows, 1e-6) << k.rows;
  }
}

// Keypad plus and minus with Alt and no Shift are no keys of the graph: without another view of
// the stream nobody takes them, and the range stays. With Shift they step the zoom.
TEST_F(Graph, KeypadPlusAndMinusWithAltAreNotTheGraphs) {
  CellDraw* c = show(graphtest::ramp(5000), 400, 208);
  c->cursor.y = 4.5;
  const double origin = c->yOrigin, span = c->graph.ySpan;
  const std::string shown = ratio();
  for (const uint32_t key : {kGwKeyPadAdd, kGwKeyPadSubtract})
    for (const uint32_t mods : {kGwKeyLAlt, kGwKeyRAlt, kGwKeyLAlt | kGwKeyLCtrl, kGwKeyRAlt | kGwKeyRCtrl}) {
      const gwInputEvent e{gwKeyWordOf(key) | mods, 0, 0};
      EXPECT_EQ(__drawGraphEvent(c, &e, 0), 0) << std::hex << e.key;
      EXPECT_EQ(c->yOrigin, origin) << std::hex << e.key;
      EXPECT_EQ(c->graph.ySpan, span) << std::hex << e.key;
      EXPECT_EQ(ratio(), shown) << std::hex << e.key;
    }
  const gwInputEvent step{gwKeyWordOf(kGwKeyPadAdd) | kGwKeyLShift | kGwKeyLAlt, 0, 0};
  EXPECT_EQ(__drawGraphEvent(c, &step, 0), 1);
  EXPECT_NE(ratio(), shown);
}

// Tab is always taken, whatever the modifiers.
TEST_F(Graph, TabIsAlwaysTaken) {
  CellDraw* c = show(graphtest::ramp(10));
  for (uint32_t mods : {0u, kGwKeyLShift, kGwKeyLCtrl, kGwKeyLAlt, kGwKeyLShift | kGwKeyLCtrl}) {
    const gwInputEvent e{gwKeyWordOf(kGwKeyTab) | mods, 0, 0};
    EXPECT_EQ(__drawGraphEvent(c, &e, 0), 1) << std::hex << mods;
  }
}

TEST_F(Graph, ArrowKeysMoveTheMarkerAndStopAtTheLastSample) {
  CellDraw* c = show(graphtest::ramp(100));
  const gwInputEvent right{gwKeyWordOf(kGwKeyRight), 0, 0};
  __drawGraphEvent(c, &right, 0);
  EXPECT_DOUBLE_EQ(__graphMarker(c), 0.5);
  const gwInputEvent far{gwKeyWordOf(kGwKeyRight), 0, 500};
  __drawGraphEvent(c, &far, 0);
  EXPECT_DOUBLE_EQ(__graphMarker(c), 99.5);  // count - x offset
  EXPECT_EQ(c->graph.markerIndex, 99u);
  const gwInputEvent left{gwKeyWordOf(kGwKeyLeft), 0, 0};
  __drawGraphEvent(c, &left, 0);
  EXPECT_DOUBLE_EQ(__graphMarker(c), 98.5);
  // The read-out: the box value of the sample under the marker.
  graphtest::load(c);
  EXPECT_DOUBLE_EQ(c->cursor.value, 98.0);
}

TEST_F(Graph, TheStatisticsEventSetsTheValueRangeAndTheList) {
  CellDraw* c = show(graphtest::ramp(6));
  SliceStatValues values{};
  values.count = 16;
  values.min = 2.5;
  values.interval = 3.0;
  values.mean = 7.5;
  SliceStat stat{};
  stat.count = 16;
  stat.values = &values;
  stat.desc = &kSliceStatDesc;
  const CellHandover event{CellEventCode::Statistics, &stat};
  src_->event = &event;
  graphtest::load(c);
  EXPECT_EQ(c->range->mode, kRangeScaled);
  EXPECT_DOUBLE_EQ(c->range->offset, 2.5);
  EXPECT_DOUBLE_EQ(c->range->scale, 3.0);
  EXPECT_EQ(c->range->scaleGiven, 1u);
  EXPECT_TRUE(c->axes.x.flags & kAxisRangeSet);
  // A factor of exactly 1 leaves the scale at 1 with no scale given.
  values.interval = 1.0;
  graphtest::load(c);
  EXPECT_DOUBLE_EQ(c->range->scale, 1.0);
  EXPECT_EQ(c->range->scaleGiven, 0u);
  // Nothing counted: the range goes back to values as they are, without the offset (which
  // would shift the next curve's X axis and read-out).
  stat.count = 0;
  graphtest::load(c);
  EXPECT_EQ(c->range->mode, kRangeAsIs);
  EXPECT_EQ(c->range->offset, 0.0);
  EXPECT_FALSE(c->axes.x.flags & kAxisRangeSet);
  src_->event = nullptr;
}

TEST_F(Graph, APullThatFindsNothingEmptiesTheCurve) {
  CellDraw* c = show(graphtest::ramp(50));
  ASSERT_EQ(c->sampleCount, 50u);
  src_->values.clear();
  EXPECT_EQ(graphtest::load(c), 1);
  EXPECT_EQ(curve()->samples.count, 0u);
  EXPECT_EQ(c->sampleCount, 0u);
}

// The grid page shows the graph's cursor options: "F" and the full refresh bring it up to date.
TEST_F(Graph, FreeYAndTheRefreshBringTheGridPageUpToDate) {
  static std::vector<CellDrawArea*> asked;
  asked.clear();
  DrawAreaOps ops = __drawAreaOpsStandIns();
  ops.gridPage = [](CellDrawArea* a) { asked.push_back(a); };
  const DrawAreaOps before = __drawAreaOps();
  ASSERT_EQ(__drawAreaOpsSet(ops), 1);
  CellDraw* c = show(graphtest::ramp(20));
  CellDrawArea area;
  c->area = &area;
  const gwInputEvent f{'F', 0, 0};
  EXPECT_EQ(__drawGraphEvent(c, &f, 0), 1);
  EXPECT_EQ(c->axes.cursorFollow, 1u);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], &area);
  __drawGraphRefresh(c);
  EXPECT_EQ(c->axes.cursorFollow, 0u);
  EXPECT_EQ(asked.size(), 2u);
  c->area = nullptr;
  __drawAreaOpsSet(before);
}

// In coordinate mode the read-out shows the profile's path point under the marker; the image
// view of the stream gets it too, and with "Bind src" its cross-hair goes to that pixel.
TEST_F(Graph, WithBindSrcTheImageCrossHairFollowsThePathPoint) {
  CellDraw* image = __cell_draw_create(&rig_.board);
  ASSERT_NE(image, nullptr);
  Port* p = rig_.port(image, viewtest::makeSource(&rig_.board, viewtest::gradient(100, 60), 100, 60));
  ASSERT_EQ(__port_connect(p, image), 1);
  ImageGeometry* g = __drawImageCurrent(image);
  ASSERT_NE(g, nullptr);
  g->originX = 30;
  g->originY = 20;
  rig_.stream.draw = image;

  CellDraw* c = show(graphtest::ramp(4));
  ASSERT_EQ(c->stream, &rig_.stream);
  // The path of the profile beside its values: one image point per sample.
  const float path[8] = {10.0f, 5.0f, 11.4f, 5.6f, 12.6f, 6.2f, 13.0f, 7.0f};
  CellDataBlock& xy = curve()->head.layer->buffer.second;
  ASSERT_TRUE(__BlockAlloc(&xy, sizeof path));
  xy.data = xy.base;
  std::memcpy(xy.data, path, sizeof path);
  xy.count = 4;
  xy.channels = 2;
  c->graph.showCoords = 1;
  const float before[2] = {g->crossX, g->crossY};
  const struct {
    double marker;  // the marker's position; the sample under it is ceil - 1
    double x, y;    // read-out: the path point
    float crossX, crossY;
  } cases[] = {{2.0, 11.4, 5.6, 30 + 11 + 0.5f, 20 + 6 + 0.5f}, {3.0, 12.6, 6.2, 30 + 13 + 0.5f, 20 + 6 + 0.5f}};
  for (int bind : {0, 1}) {
    c->axes.bindSrc = bind;
    for (const auto& k : cases) {
      __drawGraphMarkerSet(c, 0, k.marker);
      graphtest::load(c);
      EXPECT_FLOAT_EQ(float(c->cursor.x), float(k.x)) << k.marker;
      EXPECT_FLOAT_EQ(float(c->cursor.y), float(k.y)) << k.marker;
      EXPECT_FLOAT_EQ(g->crossX, bind ? k.crossX : before[0]) << bind << " " << k.marker;
      EXPECT_FLOAT_EQ(g->crossY, bind ? k.crossY : before[1]) << bind << " " << k.marker;
    }
  }
  rig_.stream.draw = nullptr;
}


// Scrolling before the last window keeps the scale; beyond it the first sample stays and the last
// samples stretch over the window.
TEST_F(Graph, ScrollingKeepsTheScaleUntilTheEndStretchesTheRest) {
  CellDraw* c = show(graphtest::ramp(1000));
  __drawGraphVisibleSet(c, 100);
  ASSERT_DOUBLE_EQ(__graphPps(c), 4.0);
  const struct {
    uint32_t to, first;
    double pps;
  } cases[] = {{200, 200, 4.0}, {899, 899, 4.0}, {950, 950, 8.0}, {5000, 999, 400.0}, {0, 0, 400.0}};
  for (const auto& k : cases) {
    __drawGraphScrollTo(c, k.to);
    EXPECT_EQ(__graphFirst(c), k.first) << k.to;
    EXPECT_DOUBLE_EQ(__graphPps(c), k.pps) << k.to;
  }
}

// By pixels: mode 1 moves by samples per pixel; mode 0 steps to the next sample's point, at least
// one, and stays between the first and the last point.
TEST_F(Graph, TheMarkerMovesByPixels) {
  CellDraw* c = show(graphtest::ramp(100));  // 4 pixels per sample
  __drawGraphMarkerSet(c, 0, 10.0);
  const struct {
    int32_t delta;
    int mode;
    double want;
  } cases[] = {{8, 1, 12.0}, {2, 0, 12.5}, {-1, 0, 11.5}, {1, 0, 12.5}, {1000, 0, 99.5}, {-1000, 0, 0.5},
               {1000, 1, 100.0}, {-1000, 1, 0.0}, {0, 1, 0.0}};
  for (const auto& k : cases) {
    __drawGraphMarkerAt(c, k.delta, 0, k.mode);
    EXPECT_DOUBLE_EQ(__graphMarker(c), k.want) << k.delta << " mode " << k.mode;
  }
}

// When the data shrink under a zoom code, the window moves back inside them, or shows all once
// the code no longer fits.
TEST_F(Graph, TheWindowStaysInsideShrinkingData) {
  CellDraw* c = show(graphtest::ramp(1000));
  ASSERT_EQ(__drawGraphZoomSet(c, 1), 1);
  ASSERT_EQ(__drawGraphZoomApply(c, &c->graph.ratio), 1);
  c->graph.zoomCodeSet = 1;
  __drawGraphScrollTo(c, 500);
  ASSERT_EQ(__graphFirst(c), 500u);
  src_->values = graphtest::ramp(700);
  graphtest::load(c);
  EXPECT_EQ(c->sampleCount, 700u);
  EXPECT_EQ(__graphFirst(c), 300u);
  EXPECT_DOUBLE_EQ(__graphPps(c), 1.0);
  EXPECT_EQ(c->graph.zoomCodeSet, 1u);
  src_->values = graphtest::ramp(300);
  graphtest::load(c);
  EXPECT_EQ(__graphFirst(c), 0u);
  EXPECT_DOUBLE_EQ(__graphPps(c), 400.0 / 300.0);
  EXPECT_EQ(c->graph.zoomCodeSet, 0u);
}

// The X labels' step by the scale (no font: the axis' own minimum spacing of 60 pixels), and the
// value range's offset: the whole part on whole-number labels, the value on real ones.
TEST_F(Graph, XTickStepsAndTheValueOffset) {
  CellDraw* c = show(graphtest::ramp(5000));
  const struct {
    uint32_t visible;
    uint32_t mode;
    double step;  // label step
    double spacing;
  } cases[] = {{5000, kAxisPixelMode, 750, 60}, {100, kAxisPixelMode, 20, 80}, {50, kAxisPixelMode, 10, 80},
               {20, kAxisPixelMode, 4, 80},     {4, kAxisPixelMode, 1, 100},   {1, 0x100000, 0.2, 80}};
  for (const auto& k : cases) {
    __drawGraphVisibleSet(c, k.visible);
    AxisRecord ax;
    __drawGraphAxisX(c, &ax);
    EXPECT_EQ(ax.mode, k.mode) << k.visible;
    if (k.mode == kAxisPixelMode)
      EXPECT_EQ(ax.labelStep.pixels, int32_t(k.step)) << k.visible;
    else
      EXPECT_NEAR(ax.labelStep.value, k.step, 1e-12) << k.visible;
    EXPECT_NEAR(ax.step, k.spacing, 1e-9) << k.visible;
  }
  __drawGraphVisibleSet(c, 100);
  c->range = &c->ownRange[0];
  c->range->mode = kRangeAsIs;
  c->range->offset = 7.9;
  AxisRecord whole;
  __drawGraphAxisX(c, &whole);
  EXPECT_EQ(whole.mode, kAxisPixelMode);
  EXPECT_EQ(whole.labelStart.pixels, 7);
  c->range->mode = kRangeScaled;
  AxisRecord real;
  __drawGraphAxisX(c, &real);
  EXPECT_EQ(real.mode, 0x100000u);
  EXPECT_DOUBLE_EQ(real.labelStart.value, 7.9);
}

// The Y labels' value step: below one a decimal unit, above one a multiple of five.
TEST_F(Graph, YTickSteps) {
  const struct {
    double span;
    double step;
  } cases[] = {{99.0, 30.0}, {10.0, 5.0}, {1.0, 0.3}, {0.01, 0.003}};
  for (const auto& k : cases) {
    CellDraw* c = show({0.0, k.span});
    AxisRecord ax;
    __drawGraphAxisY(c, &ax);
    EXPECT_EQ(ax.mode, 0x100000u) << k.span;
    EXPECT_NEAR(ax.labelStep.value, k.step, 1e-12) << k.span;
    EXPECT_NEAR(ax.step, k.step * c->graph.plotBottom / k.span, 1e-9) << k.span;
  }
}

}  // namespace
