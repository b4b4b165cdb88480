// A line that a slice cell samples, moved through the editing path while it is dragged: the
// curve view that shows the slice cell's output for the same data-list entry pulls it again at
// every step, before any commit, and the image view repaints itself at each step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gw/window.h"
#include "sobj/draw/draw.h"
#include "sobj/edit/edit.h"
#include "sobj/host.h"
#include "sobj/object.h"
#include "tests/view/graph_support.h"
#include "view/drawcell.h"

namespace {

class ProfileFollow : public viewtest::NullWindowTest {
 protected:
  void SetUp() override {
    NullWindowTest::SetUp();
    if (HasFatalFailure()) return;
    saved_ = __sobj_host();
    __sobj_draw_register();
    build();
  }
  void TearDown() override {
    if (line_) {
      line_->set = nullptr;
      __sobj_release(line_);
    }
    __sobjHostSet(saved_);
    if (other_) __connection_add(&rig_->board.connections, other_, "other");
    NullWindowTest::TearDown();
  }
  void build() {
    viewtest::ViewRig& rig = *rig_;
    image_ = __cell_draw_create(&rig.board);
    ASSERT_NE(image_, nullptr);
    Port* p = rig.port(image_, viewtest::makeSource(&rig.board, viewtest::gradient(100, 60), 100, 60));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(__port_connect(p, image_), 1);
    // The slice cell's stand-in and the curve view of the same entry.
    slice_ = graphtest::makeCurve(&rig.board, graphtest::ramp(40));
    graph_ = curveView(rig.conn);
    // Another entry's curve view on the same slice cell.
    other_ = static_cast<Connection*>(std::calloc(1, sizeof(Connection)));
    elsewhere_ = curveView(other_);
  }
  CellDraw* curveView(Connection* conn) {
    CellDraw* c = __cell_draw_create(&rig_->board);
    EXPECT_NE(c, nullptr);
    c->gliphW = 400;
    c->gliphH = 200;
    Port* p = __port_createAndPinAdd(conn, nullptr, slice_, c, 0);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(__port_connect(p, c), 1);
    graphtest::load(c);
    return c;
  }
  // A profile line over the image, held by the slice cell, current in the image view's set.
  SobjRecord* line() {
    line_ = __sobj_create(kSobjPolyLine);
    std::vector<float> pts = {10, 20, 60, 20};
    DataBlockE data;
    data.count = 2;
    data.data = pts.data();
    data.elemSize = 2;
    SobjInput in;
    in.kind = kSobjPolyLine;
    in.data = &data;
    in.components = 2;
    in.x0 = 10;
    in.y0 = 20;
    in.x1 = 61;
    in.y1 = 20;
    EXPECT_EQ(__sobj_rebuild(line_, &in, nullptr), 1);
    SobjSet* s = &image_->saved.objects;
    s->owner = image_;
    s->current = line_;
    line_->set = s;
    line_->cls = kSobjClassProfile;
    line_->owner = slice_;
    line_->layer = __drawActive(image_);
    return line_;
  }

  SobjHost saved_;
  CellDraw* image_ = nullptr;
  CellDraw* graph_ = nullptr;
  CellDraw* elsewhere_ = nullptr;
  graphtest::CurveSource* slice_ = nullptr;
  Connection* other_ = nullptr;
  SobjRecord* line_ = nullptr;
};

TEST_F(ProfileFollow, EveryDragStepPullsTheSliceCellForTheCurveViewOfTheSameEntry) {
  SobjRecord* o = line();
  ASSERT_NE(o->project, nullptr);
  ASSERT_NE(o->layer, nullptr);
  const SobjHost& h = __sobj_host();
  EXPECT_EQ(h.viewLink(image_), h.viewLink(graph_));
  EXPECT_NE(h.viewLink(image_), h.viewLink(elsewhere_));

  for (int step = 1; step <= 3; ++step) {
    const int pulls = slice_->pulls;
    const double x = o->box[0];
    __sobj_edit_drag(o->set, o, 5, 0);
    EXPECT_DOUBLE_EQ(o->box[0], x + 5) << step;
    EXPECT_GT(slice_->pulls, pulls) << "drag step " << step;
  }
  // The image view's own window is repainted at each step unless a repaint waits for it: a
  // child window's state word is never 0, so that is not what tells.
  image_->panelWindow = win_;
  win_->state |= kGwStateChildNoCaption;
  win_->repaint = 0;
  EXPECT_EQ(h.windowPending(image_), 0);
  win_->repaint = kGwRedrawWhole;
  EXPECT_NE(h.windowPending(image_), 0);
  win_->repaint = 0;
  image_->panelWindow = nullptr;

  // The line's end picked and moved on its own: the same.
  const int pulls = slice_->pulls;
  const float* v = static_cast<const float*>(o->vertices.data);
  __sobj_vertex_pick(o, v[2] + 0.5f, v[3] + 0.5f, 0);
  __sobj_points_move(o, 0, 4);
  EXPECT_FLOAT_EQ(v[3], 24.0f);
  EXPECT_FLOAT_EQ(v[1], 20.0f);
  __sobj_redraw_drag(o->set);
  EXPECT_GT(slice_->pulls, pulls);
}

}  // namespace
