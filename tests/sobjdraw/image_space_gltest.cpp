// Objects drawn over a zoomed or turned picture measure and sample the image, not the screen:
// the real chain (a source of f64 samples, the convertor with its geometry, the bitmap convertor
// feeding a draw cell, the slice cell behind the convertor) with the geometry drawn by GL
// (processing off) and resampled by the convertor (processing on). A line and a rectangle are
// drawn over given image pixels where the picture shows them; their labels must read the
// image's length and area, and the slice cell must sample the pixels under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "app/app.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"
#include "proc/cell/bitmap_cell.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/proc_cells.h"
#include "proc/cell/slice_cell.h"
#include "proc/geom/geom_params.h"
#include "sobj/draw/draw.h"
#include "sobj/draw/follow.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "sobj/label.h"
#include "sobj/object.h"
#include "sobj/set.h"
#include "sobj/twin.h"
#include "support_appwindow.h"
#include "tests/proccell/support_proccell.h"
#include "tests/view/support_view.h"
#include "view/drawarea.h"
#include "view/drawcell.h"
#include "view/imagegeom.h"
#include "view/sobj_slots.h"

namespace {

constexpr int32_t kImageW = 32, kImageH = 24;

// Every pixel its own value: 100 per row, 1 per column.
std::vector<double> numbered() {
  std::vector<double> v(size_t(kImageW) * kImageH);
  for (int32_t y = 0; y < kImageH; ++y)
    for (int32_t x = 0; x < kImageW; ++x) v[size_t(y) * kImageW + x] = 100.0 * y + x + 1;
  return v;
}

// The block pair a curve view hands the slice cell.
struct Target {
  CellBlockPair pair{};
  CellTarget t{};
  SliceCurveView view{};
  ~Target() {
    __BlockFree(&pair.block);
    __BlockFree(&pair.second);
  }
  int pull(Cell* c) {
    t.block = &pair.block;
    return c->process(c, &t, &view);
  }
  std::vector<double> values() const {
    const auto* d = static_cast<const double*>(pair.block.data);
    return d ? std::vector<double>(d, d + pair.block.count) : std::vector<double>{};
  }
};

struct Point {
  double x, y;
};

class ImageSpaceGl : public zolktest::AppWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AppWindowTest::SetUp());
    ProcCellsRegister();
    saved_ = __sobj_host();
    __sobj_draw_register();
  }
  void release() override {
    drop();
    __sobjHostSet(saved_);
  }
  // The objects leave while every cell they repaint through is alive, then the graph goes.
  void drop() {
    if (cell_) __drawSobj().detachAll(&cell_->saved.objects, 0);
    cell_ = nullptr;
    rig_.reset();
  }
  // Source, convertor, bitmap convertor, slice cell and the draw cell that shows the bitmap.
  void build() {
    Board* board = &rig_->board;
    Stream* stream = &rig_->stream;
    src_ = proctest::makeSource(board, img_, kImageW, kImageH);
    src_->stream = stream;
    stream->input = src_;
    conv_ = __cell_conv_create(board, stream);
    bitmap_ = __cell_conv_bitmap_create(board, stream);
    slice_ = __cell_2Dto1D_create(board, stream);
    ASSERT_TRUE(conv_ && bitmap_ && slice_);
    conv_->source = src_;
    bitmap_->source = conv_;
    slice_->source = conv_;
    ASSERT_NE(win_ = openShown(300, 240, "image space"), nullptr);
    cell_ = __cell_draw_create(board);
    const float rect[4] = {4.0f, 4.0f, 290.0f, 230.0f};
    ASSERT_NE(cell_, nullptr);
    ASSERT_TRUE(__drawGliphCreate(win_, cell_, rect));
    Port* port = rig_->port(cell_, bitmap_);
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(__port_connect(port, cell_), 1);
    layer_ = __drawActive(cell_);
    ImageGeometry* g = __drawImageOf(layer_);
    ASSERT_TRUE(g && g->head.geometry);
    // The view draws with the convertor's own geometry.
    ASSERT_EQ(g->head.geometry, &__cell_conv_of(conv_)->geom);
    paint();
  }
  void paint() {
    ASSERT_TRUE(gwWindowMakeCurrent(win_));
    gwWindowPaint(win_);
  }
  // The geometry changed as the convertor tells its views.
  void change(void (*apply)(GeomParams*)) {
    apply(&__cell_conv_of(conv_)->geom);
    CellEvent ev{};
    ev.code = rig_->stream.filter >= 1 ? CellEventCode::Geometry : CellEventCode::GeomIdle;
    __cell_draw_command(cell_, layer_, &ev, 3);
    paint();
  }
  // A fresh graph (the rig gives the services back as it found them) with processing on or
  // off, the picture shown as it is.
  void rebuild(int32_t processing = 0) {
    drop();
    rig_ = std::make_unique<viewtest::ViewRig>();
    ProcCellsRegister();
    rig_->stream.filter = processing;
    build();
  }
  // The same, shown with the view's geometry.
  void fresh(void (*apply)(GeomParams*), int32_t processing) {
    rebuild(processing);
    if (HasFatalFailure()) return;
    change(apply);
  }
  // The displayed pixel (objects' coordinates) that shows the image pixel.
  Point shown(Point image) const {
    double m[6];
    EXPECT_EQ(__sobj_follow_map(layer_, m), 1);
    const double x = image.x + 0.5, y = image.y + 0.5;
    return {std::floor(m[0] * x + m[2] * y + m[4]), std::floor(m[1] * x + m[3] * y + m[5])};
  }
  // The image pixel a displayed pixel shows.
  Point under(Point shownPixel) const {
    double m[6];
    EXPECT_EQ(__sobj_follow_map(layer_, m), 1);
    const double det = m[0] * m[3] - m[1] * m[2];
    const double x = shownPixel.x + 0.5 - m[4], y = shownPixel.y + 0.5 - m[5];
    return {std::floor((m[3] * x - m[2] * y) / det), std::floor((m[0] * y - m[1] * x) / det)};
  }
  // The displayed point where an image pixel corner lies.
  Point corner(Point image) const {
    double m[6];
    EXPECT_EQ(__sobj_follow_map(layer_, m), 1);
    return {m[0] * image.x + m[2] * image.y + m[4], m[1] * image.x + m[3] * image.y + m[5]};
  }
  // An object drawn from a to b in displayed pixels, as the views' tools make it.
  SobjRecord* draw(int32_t kind, Point a, Point b) {
    ImageGeometry* g = __drawImageOf(layer_);
    const int32_t origin[2] = {g->originX, g->originY};
    SobjInput in;
    in.kind = kind;
    in.forceNew = 1;
    in.x0 = float(a.x + origin[0]);
    in.y0 = float(a.y + origin[1]);
    in.x1 = float(b.x + origin[0]);
    in.y1 = float(b.y + origin[1]);
    gWgt* w = __drawSobj().createFromInput(cell_, &in, origin);
    EXPECT_NE(w, nullptr);
    SobjRecord* o = w ? static_cast<SobjRecord*>(w->user) : nullptr;
    if (o && !o->owner) {
      o->cls = __sobj_is_area_kind(kind) ? kSobjClassAverage : kSobjClassProfile;
      __cell_2Dto1D_OnSobj(&rig_->stream, o);
    }
    return o;
  }
  static std::string label(const SobjRecord* o) {
    char buf[kSobjLabelBuffer] = {};
    __sobj_label_line1(o, buf);
    return buf;
  }
  // The checks below name the line of the test that called them in a failure's trace.
  using Caller = std::source_location;
  // The line drawn from image pixel (3, 5) to (12, 5) still lies over those pixels.
  void expectLineOnItsImagePixels(const SobjRecord* line, Caller at = Caller::current()) const {
    const testing::ScopedTrace trace(at.file_name(), int(at.line()), "checked here");
    const float* lv = static_cast<const float*>(line->vertices.data);
    const Point a = under({lv[0], lv[1]}), b = under({lv[2], lv[3]});
    EXPECT_EQ(a.x, 3.0);
    EXPECT_EQ(a.y, 5.0);
    EXPECT_EQ(b.x, 12.0);
    EXPECT_EQ(b.y, 5.0);
    EXPECT_DOUBLE_EQ(line->measure, 9.0);
  }
  // The rectangle's corners are where the corners of image pixels [4, 12) x [6, 11) now show.
  void expectBoxOnItsImageCorners(const SobjRecord* box, Caller at = Caller::current()) const {
    const testing::ScopedTrace trace(at.file_name(), int(at.line()), "checked here");
    const Point c0 = corner({4, 6}), c1 = corner({12, 11});
    const float* bv = static_cast<const float*>(box->vertices.data);
    constexpr double kNear = 1e-3;
    EXPECT_NEAR(std::min(bv[0], bv[2]), std::min(c0.x, c1.x), kNear);
    EXPECT_NEAR(std::max(bv[0], bv[2]), std::max(c0.x, c1.x), kNear);
    EXPECT_NEAR(std::min(bv[1], bv[3]), std::min(c0.y, c1.y), kNear);
    EXPECT_NEAR(std::max(bv[1], bv[3]), std::max(c0.y, c1.y), kNear);
  }
  // The slice cell averages exactly the image pixels [4, 12) x [6, 11), each taken `area` times
  // (the picture pixels that show it); `counted` false leaves the pixel count unchecked.
  void expectBoxAveraged(double area = 1.0, bool counted = true, Caller at = Caller::current()) {
    const testing::ScopedTrace trace(at.file_name(), int(at.line()), "checked here");
    Target t;
    ASSERT_EQ(t.pull(slice_), kProcDelivered);
    const SliceStat* s = __cell_2Dto1D_stat(slice_);
    ASSERT_TRUE(s && s->values);
    double sum = 0;
    for (int y = 6; y < 11; ++y)
      for (int x = 4; x < 12; ++x) sum += img_[size_t(y) * kImageW + x];
    if (counted) {
      EXPECT_EQ(s->values->count, uint32_t(40 * area));
    }
    EXPECT_DOUBLE_EQ(s->values->flux, sum * area);
  }

  std::unique_ptr<viewtest::ViewRig> rig_ = std::make_unique<viewtest::ViewRig>();
  std::vector<double> img_ = numbered();
  SobjHost saved_;  // the table in place before
  proctest::SourceCell* src_ = nullptr;
  Cell* conv_ = nullptr;
  Cell* bitmap_ = nullptr;
  Cell* slice_ = nullptr;
  CellDraw* cell_ = nullptr;
  DrawLayer* layer_ = nullptr;
};

struct View {
  const char* what;
  void (*apply)(GeomParams*);
  // Displayed pixels per image pixel along a line and per image pixel of area.
  double along, area;
};

const View kViews[] = {
    {"as drawn", [](GeomParams*) {}, 1.0, 1.0},
    {"zoomed 2x",
     [](GeomParams* p) {
       __geom_scale_set(p, 0, 2.0);
       __geom_scale_set(p, 1, 2.0);
     },
     2.0, 4.0},
    {"turned 90 degrees", [](GeomParams* p) { __geom_angle_set(p, 90.0); }, 1.0, 1.0},
    {"zoomed 3x across, turned 90 degrees",
     [](GeomParams* p) {
       __geom_scale_set(p, 0, 3.0);
       __geom_angle_set(p, 90.0);
     },
     3.0, 3.0},
};

// Changes of the geometry after the objects were drawn: a flip, and the turn above.
const View kFlippedAcross = {"flipped across", [](GeomParams* p) { __geom_flip_set(p, 1, 0); }, 1.0, 1.0};
const View kFlipAndTurn[] = {kFlippedAcross, kViews[2]};

// A line along image row 5 from column 3 to 12, and a rectangle over the image pixels
// [4, 12) x [6, 11), drawn where the picture shows them. With the geometry drawn by GL the
// convertor passes the image's own pixels: the line measures 9, the rectangle 40, and the
// slice cell reads exactly the pixels under them, as on a picture shown as it is.
TEST_F(ImageSpaceGl, GlGeometryMeasuresAndSamplesImagePixels) {
  for (const View& v : kViews) {
    SCOPED_TRACE(v.what);
    fresh(v.apply, 0);
    if (HasFatalFailure()) return;

    SobjRecord* line = draw(kSobjPolyLine, shown({3, 5}), shown({12, 5}));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->owner, slice_);
    EXPECT_DOUBLE_EQ(line->measure, 9.0);
    EXPECT_NE(label(line).find("L=9.0,"), std::string::npos) << label(line);
    Target t;
    ASSERT_EQ(t.pull(slice_), kProcDelivered);
    // A line's trace leaves its end vertex to a following segment: columns 3 to 11.
    std::vector<double> row;
    for (int x = 3; x < 12; ++x) row.push_back(img_[size_t(5) * kImageW + x]);
    EXPECT_EQ(t.values(), row);

    SobjRecord* box = draw(kSobjRect, corner({4, 6}), corner({12, 11}));
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->owner, slice_);
    EXPECT_DOUBLE_EQ(box->measure, 40.0);
    EXPECT_NE(label(box).find("S=40.0,"), std::string::npos) << label(box);
    ASSERT_NO_FATAL_FAILURE(expectBoxAveraged());
  }
}

// The band drawn is the band the slice cell averages over: its widths count the image's pixels,
// so a zoomed view shows it as much wider as the picture.
TEST_F(ImageSpaceGl, TheBandShownIsTheBandAveraged) {
  struct Case {
    View view;
    double across;  // displayed pixels per image pixel across the line (image rows)
    bool turned;    // image columns run down the display
  };
  const Case cases[] = {
      {kViews[0], 1.0, false},
      {kViews[1], 2.0, false},
      {kViews[2], 1.0, true},
      {kViews[3], 1.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view.what);
    fresh(c.view.apply, 0);
    if (HasFatalFailure()) return;

    const Point a = shown({3, 5}), b = shown({12, 5});
    SobjRecord* line = draw(kSobjPolyLine, a, b);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->bandStyle.widthLess1, 8u);
    double box[4];
    const auto bandBox = [&box](const DataBlockE& band) {
      box[0] = box[1] = HUGE_VAL;
      box[2] = box[3] = -HUGE_VAL;
      for (uint32_t i = 0; i < band.count; ++i) {
        const float* p = static_cast<const float*>(band.data) + 2 * size_t{i};
        box[0] = std::min(box[0], double(p[0])), box[1] = std::min(box[1], double(p[1]));
        box[2] = std::max(box[2], double(p[0])), box[3] = std::max(box[3], double(p[1]));
      }
    };
    ASSERT_GE(line->image.band.count, 4u);
    bandBox(line->image.band);
    // Inner 5 and outer 4 image pixels: 9 rows of the image across the line.
    const bool flat = std::fabs(b.x - a.x) > std::fabs(b.y - a.y);
    EXPECT_NEAR(flat ? box[3] - box[1] : box[2] - box[0], 9.0 * c.across, 1e-3);

    // A rectangle over [4, 12) x [6, 11) with its ring 4 image pixels wide all round.
    const Point c0 = corner({4, 6}), c1 = corner({12, 11});
    SobjRecord* rect = draw(kSobjRect, c0, c1);
    ASSERT_NE(rect, nullptr);
    ASSERT_EQ(rect->bandStyle.widthLess1, 4u);
    const Region& ring = rect->image.bandRegion;
    ASSERT_GT(ring.count, 0u);
    // 8 image columns and 5 rows, grown by 4 on every side: 16 by 13 (a turned view swaps
    // the displayed axes).
    const double w = std::fabs(c1.x - c0.x), h = std::fabs(c1.y - c0.y);
    EXPECT_NEAR(ring.extents.right - ring.extents.left, c.turned ? w * 13.0 / 5.0 : w * 16.0 / 8.0, 1.0);
    EXPECT_NEAR(ring.extents.bottom - ring.extents.top, c.turned ? h * 16.0 / 8.0 : h * 13.0 / 5.0, 1.0);
    // What the slice cell reads: the ring in image pixels, 16 x 13 less the 8 x 5 inside.
    const Region& data = __sobj_data_of(rect)->image.bandRegion;
    int64_t pixels = 0;
    for (uint32_t i = 0; i < data.count; ++i)
      pixels += int64_t{data.rects[i].right - data.rects[i].left} * (data.rects[i].bottom - data.rects[i].top);
    EXPECT_EQ(pixels, 16 * 13 - 8 * 5);
  }
}

// Objects drawn over the picture as it is follow a later change of its geometry: a line's
// vertices (pixels) go to the pixels that now show theirs, a rectangle's (corners between
// pixels) to the corners that now bound its image pixels, so both still measure and sample
// the same image pixels. Flips and turns are where a corner taken for a pixel lands one off.
TEST_F(ImageSpaceGl, ObjectsFollowAChangedGeometryOntoTheSameImagePixels) {
  const View changes[] = {
      kFlippedAcross,
      {"flipped both ways", [](GeomParams* p) { __geom_flip_set(p, 1, 1); }, 1.0, 1.0},
      kViews[2],
      {"zoomed 2x, flipped down",
       [](GeomParams* p) {
         __geom_scale_set(p, 0, 2.0);
         __geom_scale_set(p, 1, 2.0);
         __geom_flip_set(p, 0, 1);
       },
       2.0, 4.0},
  };
  for (const View& v : changes) {
    SCOPED_TRACE(v.what);
    rebuild();
    if (HasFatalFailure()) return;
    SobjRecord* line = draw(kSobjPolyLine, shown({3, 5}), shown({12, 5}));
    SobjRecord* box = draw(kSobjRect, corner({4, 6}), corner({12, 11}));
    ASSERT_TRUE(line && box);
    change(v.apply);

    // Each line vertex lies over the image pixel it was drawn on.
    expectLineOnItsImagePixels(line);

    // The rectangle's corners are where the image corners now show.
    expectBoxOnItsImageCorners(box);
    EXPECT_DOUBLE_EQ(box->measure, 40.0);
    EXPECT_NE(label(box).find("[W=8.0, H=5.0, S=40.0,"), std::string::npos) << label(box);

    // The average still takes exactly the rectangle's image pixels.
    ASSERT_NO_FATAL_FAILURE(expectBoxAveraged());
  }
}

// An object pasted over a picture lies where the picture shows it at the paste, as one drawn
// there would: also as the first object over that picture, it follows a later change of the
// geometry onto the same image pixels.
TEST_F(ImageSpaceGl, APastedObjectFollowsAChangedGeometryOntoTheSameImagePixels) {
  build();
  if (HasFatalFailure()) return;
  SobjRecord* drawn = draw(kSobjPolyLine, shown({3, 5}), shown({12, 5}));
  ASSERT_NE(drawn, nullptr);
  __sobj_copy(&cell_->saved.objects);
  for (const View& v : kFlipAndTurn) {
    SCOPED_TRACE(v.what);
    rebuild();
    if (HasFatalFailure()) break;
    gWgt* w = __sobj_paste(&cell_->saved.objects, 0);
    ASSERT_NE(w, nullptr);
    auto* line = static_cast<SobjRecord*>(w->user);
    ASSERT_EQ(line->layer, layer_);
    change(v.apply);
    expectLineOnItsImagePixels(line);
  }
  __sobj_clipboard_free();
}

// A rectangle pressed on any displayed pixel of one image pixel and released on the first
// displayed pixel of another covers, as at 1:1, the image pixels shown from the press's to the
// one before the release's, however large the view shows them and whichever way it runs.
TEST_F(ImageSpaceGl, ARectanglePressedAnywhereOnAnImagePixelStartsAtIt) {
  const View views[] = {
      kViews[0],
      kViews[1],
      {"zoomed 3x",
       [](GeomParams* p) {
         __geom_scale_set(p, 0, 3.0);
         __geom_scale_set(p, 1, 3.0);
       },
       3.0, 9.0},
      {"zoomed 3x, flipped across",
       [](GeomParams* p) {
         __geom_scale_set(p, 0, 3.0);
         __geom_scale_set(p, 1, 3.0);
         __geom_flip_set(p, 1, 0);
       },
       3.0, 9.0},
      kViews[3],
  };
  for (const View& v : views) {
    SCOPED_TRACE(v.what);
    fresh(v.apply, 0);
    if (HasFatalFailure()) return;
    // The displayed blocks of image pixels (4, 6) and (12, 11): their first corners and sizes.
    const Point p0 = corner({4, 6}), p1 = corner({5, 7}), q0 = corner({12, 11}), q1 = corner({13, 12});
    const Point kBlock = {std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)};
    const Point first = {std::min(std::min(p0.x, p1.x), std::min(q0.x, q1.x)),
                         std::min(std::min(p0.y, p1.y), std::min(q0.y, q1.y))};
    const Point last = {std::max(std::min(p0.x, p1.x), std::min(q0.x, q1.x)),
                        std::max(std::min(p0.y, p1.y), std::min(q0.y, q1.y))};
    // Pressed on the last displayed pixel of the first block, released on the first of the last.
    SobjRecord* box = draw(kSobjRect, {first.x + kBlock.x - 1, first.y + kBlock.y - 1}, last);
    ASSERT_NE(box, nullptr);
    // The image pixels the displayed pixels from the first block to the last one's show.
    std::vector<bool> seen(img_.size());
    uint32_t count = 0;
    double sum = 0;
    for (double y = first.y; y < last.y; ++y)
      for (double x = first.x; x < last.x; ++x) {
        const Point u = under({x, y});
        const size_t at = size_t(u.y) * kImageW + size_t(u.x);
        if (!seen[at]) {
          seen[at] = true;
          ++count;
          sum += img_[at];
        }
      }
    ASSERT_EQ(count, 40u);
    Target t;
    ASSERT_EQ(t.pull(slice_), kProcDelivered);
    const SliceStat* s = __cell_2Dto1D_stat(slice_);
    ASSERT_TRUE(s && s->values);
    EXPECT_EQ(s->values->count, count);
    EXPECT_DOUBLE_EQ(s->values->flux, sum);
  }
}

void nothingPainted(gWgt*) {}

// The first object of a view in a draw area goes before the area's first ruler: after every
// picture of the area (here a widget stands between the gliph and the ruler), under the rulers.
TEST_F(ImageSpaceGl, AFirstObjectIsLinkedBeforeTheAreasFirstRuler) {
  build();
  if (HasFatalFailure()) return;
  gWgt* made[2] = {};
  for (gWgt*& w : made) {
    gWgtItem it{};
    it.d.version = kGwDescVersion;
    it.d.kind = kGwKindCustom;
    it.d.style = kGwStyleFree;
    it.d.width = it.d.height = 10.0f;
    it.d.paint = nothingPainted;
    it.drawable = it.active = it.visible = 1;
    w = gWgtCreate(win_, nullptr, &it, kGwAddNotPlaced);
    ASSERT_NE(w, nullptr);
  }
  CellDrawArea area;
  area.rulers[kRulerH] = made[1];
  cell_->area = &area;
  SobjRecord* o = draw(kSobjPolyLine, {10, 10}, {30, 20});
  cell_->area = nullptr;
  ASSERT_TRUE(o && o->widget);
  // Right after the widget that stood before the ruler; the ruler still to come (the select box
  // made with the first object goes in between).
  EXPECT_EQ(o->widget->link.prev, &made[0]->link);
  bool ahead = false;
  for (gwIListElem* e = o->widget->link.next; e && !ahead; e = e->next) ahead = e == &made[1]->link;
  EXPECT_TRUE(ahead);
}

// Widgets of the window, chain members included.
size_t widgetsIn(const gwWindow* win) {
  size_t n = 0;
  for (const gwIListElem* e = win->widgets.first; e; e = e->next)
    for (const gWgt* w = reinterpret_cast<const gWgt*>(e); w; w = w->chainNext) ++n;
  return n;
}

// A set that ends (its source closed, or every object removed) leaves nothing in the window:
// the objects' widgets go, and the select box the first object made goes with them.
TEST_F(ImageSpaceGl, ASetThatEndsLeavesNoWidgetBehind) {
  build();
  if (HasFatalFailure()) return;
  const size_t before = widgetsIn(win_);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SobjRecord* o = draw(kSobjRect, {10, 10}, {30, 20});
    ASSERT_TRUE(o && o->widget);
    SobjSet* s = &cell_->saved.objects;
    ASSERT_NE(s->selBox[kSobjSelBoxFrame], nullptr) << "the first object makes the select box";
    EXPECT_GT(widgetsIn(win_), before + kSobjSelBoxWidgets);
    __drawSobj().detachAll(s, 1);
    EXPECT_EQ(widgetsIn(win_), before);
    for (gWgt* w : s->selBox) EXPECT_EQ(w, nullptr);
    paint();
  }
}

// A pivot the user put down (the object's centre kept absolute) stays over the same image point
// when the picture's geometry changes, as the object's vertices do.
TEST_F(ImageSpaceGl, APlacedPivotFollowsTheGeometryWithItsObject) {
  for (const View& v : kFlipAndTurn) {
    SCOPED_TRACE(v.what);
    rebuild();
    if (HasFatalFailure()) return;
    SobjRecord* box = draw(kSobjRect, corner({4, 6}), corner({12, 11}));
    ASSERT_NE(box, nullptr);
    const Point pivot = corner({6, 7});
    box->centre[0] = pivot.x;
    box->centre[1] = pivot.y;
    box->absolute = 1;
    change(v.apply);
    const Point now = corner({6, 7});
    EXPECT_NEAR(box->centre[0], now.x, 1e-3);
    EXPECT_NEAR(box->centre[1], now.y, 1e-3);
  }
}

// Undo after the picture's geometry changed brings an object back over the image pixels it
// covered before the undone edit, not to where those pixels were shown then.
TEST_F(ImageSpaceGl, UndoAfterAGeometryChangeRestoresTheSameImagePixels) {
  for (const View& v : kFlipAndTurn) {
    SCOPED_TRACE(v.what);
    rebuild();
    if (HasFatalFailure()) return;
    SobjRecord* box = draw(kSobjRect, corner({4, 6}), corner({12, 11}));
    ASSERT_NE(box, nullptr);
    // An edit: the rectangle moved two image pixels to the right.
    auto* bv = static_cast<float*>(box->vertices.data);
    const Point a = corner({6, 6}), b = corner({14, 11});
    bv[0] = float(a.x), bv[1] = float(a.y), bv[2] = float(b.x), bv[3] = float(b.y);
    __sobj_edit_commit(box, 0);
    change(v.apply);

    __sobj_undo_redo(&cell_->saved.objects, 1);
    expectBoxOnItsImageCorners(box);
    ASSERT_NO_FATAL_FAILURE(expectBoxAveraged(1.0, false));

    // Deleted, the view zoomed, the deletion undone: back over the same image pixels.
    SobjSet* set = &cell_->saved.objects;
    ASSERT_EQ(set->current, box);
    box->selected = -1;
    __sobj_points_delete(set);
    ASSERT_EQ(set->current, nullptr);
    change([](GeomParams* p) {
      __geom_scale_set(p, 0, 2.0);
      __geom_scale_set(p, 1, 2.0);
    });
    __sobj_undo_redo(set, 1);
    ASSERT_EQ(set->current, box);
    expectBoxOnItsImageCorners(box);
    EXPECT_DOUBLE_EQ(box->measure, 40.0);
  }
}

// With processing on the convertor resamples: the layer's image is the picture as shown, and
// the objects measure its pixels. Switching processing off again (the convertor then passes
// the image's own pixels) makes the same objects measure the image's.
TEST_F(ImageSpaceGl, ResampledPictureIsTheImageUntilProcessingGoesOff) {
  for (const View& v : kViews) {
    SCOPED_TRACE(v.what);
    fresh(v.apply, 1);
    if (HasFatalFailure()) return;

    const Point a = shown({3, 5}), b = shown({12, 5});
    SobjRecord* line = draw(kSobjPolyLine, a, b);
    SobjRecord* box = draw(kSobjRect, corner({4, 6}), corner({12, 11}));
    ASSERT_TRUE(line && box);
    EXPECT_DOUBLE_EQ(line->measure, std::hypot(b.x - a.x, b.y - a.y));
    EXPECT_NEAR(line->measure, 9.0 * v.along, 1.0);
    EXPECT_DOUBLE_EQ(box->measure, 40.0 * v.area);

    rig_->stream.filter = 0;
    CellEvent ev{};
    ev.code = CellEventCode::DataChanged;
    __cell_draw_command(cell_, layer_, &ev, 3);
    EXPECT_DOUBLE_EQ(line->measure, 9.0);
    EXPECT_DOUBLE_EQ(box->measure, 40.0);
    EXPECT_NE(label(box).find("[W=8.0, H=5.0, S=40.0,"), std::string::npos) << label(box);
  }
}

// With processing on the objects lie on the resampled picture, which is larger or turned
// against the image: the slice cell must read that picture under them, wherever it extends
// past the image's own size. Nearest neighbour shows each picture pixel as the image pixel
// under it; the line's band is taken off so that each sample is the pixel itself.
TEST_F(ImageSpaceGl, ResampledPictureIsSampledUnderTheObjects) {
  for (const View& v : kViews) {
    SCOPED_TRACE(v.what);
    fresh(v.apply, 1);
    if (HasFatalFailure()) return;

    SobjRecord* line = draw(kSobjPolyLine, shown({3, 5}), shown({12, 5}));
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->owner, slice_);
    line->bandStyle.widthLess1 = 0;
    const uint32_t traced = line->points.count;
    ASSERT_GT(traced, 0u);
    Target t;
    ASSERT_EQ(t.pull(slice_), kProcDelivered);
    const std::vector<double> got = t.values();
    EXPECT_EQ(got.size(), size_t{traced});
    const auto* xy = static_cast<const float*>(t.pair.second.data);
    for (size_t i = 0; i < got.size(); ++i) {
      const Point u = under({std::floor(xy[2 * i]), std::floor(xy[2 * i + 1])});
      ASSERT_TRUE(u.x >= 0 && u.x < kImageW && u.y >= 0 && u.y < kImageH) << i;
      EXPECT_EQ(got[i], img_[size_t(u.y) * kImageW + size_t(u.x)]) << "sample " << i << " at " << xy[2 * i] << ", "
                                                                    << xy[2 * i + 1];
    }

    SobjRecord* box = draw(kSobjRect, corner({4, 6}), corner({12, 11}));
    ASSERT_NE(box, nullptr);
    // Every image pixel shows as `area` picture pixels.
    ASSERT_NO_FATAL_FAILURE(expectBoxAveraged(v.area));
  }
}

// X stretches a rectangle across the whole picture shown and Shift+C leaves one that lies
// inside that picture as it is, at any zoom or turn and with processing off or on: the objects
// lie in the displayed picture's pixels, not in the image's.
TEST_F(ImageSpaceGl, StretchAndClipKeepToThePictureShown) {
  for (const View& v : kViews) {
    for (const int32_t processing : {0, 1}) {
      SCOPED_TRACE(std::string(v.what) + (processing ? ", processing on" : ", processing off"));
      fresh(v.apply, processing);
      if (HasFatalFailure()) return;
      // The picture's displayed extent: the box around the image's corners.
      double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
      for (const Point p : {corner({0, 0}), corner({kImageW, 0}), corner({0, kImageH}), corner({kImageW, kImageH})}) {
        lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
      }
      // Image columns [12, 20): zoomed, shown past the image's own width.
      SobjRecord* box = draw(kSobjRect, corner({12, 6}), corner({20, 11}));
      ASSERT_NE(box, nullptr);
      SobjSet* set = &cell_->saved.objects;
      ASSERT_EQ(set->current, box);
      const auto extent = [box](int axis, double* a, double* b) {
        const auto* p = static_cast<const float*>(box->vertices.data);
        *a = HUGE_VAL, *b = -HUGE_VAL;
        for (uint32_t i = 0; i < box->vertices.count; ++i) {
          *a = std::min(*a, double(p[2 * i + axis]));
          *b = std::max(*b, double(p[2 * i + axis]));
        }
      };
      double x0, x1, y0, y1;
      extent(0, &x0, &x1);
      extent(1, &y0, &y1);
      const double measure = box->measure;

      ASSERT_EQ(__sobj_edit_key(set, 'C', kSobjModShift), 1);
      double cx0, cx1, cy0, cy1;
      extent(0, &cx0, &cx1);
      extent(1, &cy0, &cy1);
      EXPECT_NEAR(cx0, x0, 1e-3);
      EXPECT_NEAR(cx1, x1, 1e-3);
      EXPECT_NEAR(cy0, y0, 1e-3);
      EXPECT_NEAR(cy1, y1, 1e-3);
      EXPECT_DOUBLE_EQ(box->measure, measure);

      ASSERT_EQ(__sobj_edit_key(set, 'X', 0), 1);
      double sx0, sx1, sy0, sy1;
      extent(0, &sx0, &sx1);
      extent(1, &sy0, &sy1);
      EXPECT_NEAR(sx0, lo[0], 1.0);
      EXPECT_NEAR(sx1, hi[0], 1.0);
      EXPECT_NEAR(sy0, y0, 1e-3);
      EXPECT_NEAR(sy1, y1, 1e-3);
    }
  }
}

// A drag by a pixel or two is dropped along an axis where the object touches a border of the
// picture, and only there: on a zoomed picture an object that ends in its middle (where the
// image's own width would end) moves.
TEST_F(ImageSpaceGl, ASmallStepIsDroppedOnlyAtTheBordersOfThePictureShown) {
  fresh(kViews[1].apply, 0);  // zoomed 2x
  if (HasFatalFailure()) return;
  SobjSet* set = &cell_->saved.objects;
  const auto left = [](const SobjRecord* o) {
    const auto* p = static_cast<const float*>(o->vertices.data);
    double x = HUGE_VAL;
    for (uint32_t i = 0; i < o->vertices.count; ++i) x = std::min(x, double(p[2 * i]));
    return x;
  };
  struct Case {
    Point from, to;  // image corners
    double moved;    // displayed pixels the step moves it
  };
  const Case cases[] = {
      {{8, 6}, {16, 11}, 1.0},  // ends where the image's own width would: inside the picture
      {{0, 6}, {8, 11}, 0.0},   // at the picture's left border
  };
  for (const Case& c : cases) {
    SobjRecord* box = draw(kSobjRect, corner(c.from), corner(c.to));
    ASSERT_NE(box, nullptr);
    const double before = left(box);
    __sobj_edit_drag(set, box, 1, 0);
    EXPECT_NEAR(left(box) - before, c.moved, 1e-3) << c.from.x << " to " << c.to.x;
  }
}

}  // namespace
