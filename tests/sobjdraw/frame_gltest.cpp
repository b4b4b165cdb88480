// The objects' frame against the picture: a draw cell shows a bitmap with a few marked pixels,
// and the frame puts each marked image pixel on the window pixel where the picture shows it,
// also after the picture was scrolled in its gliph.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/app.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "proc/geom/geom_params.h"
#include "sobj/draw/draw.h"
#include "sobj/object.h"
#include "support_appwindow.h"
#include "tests/view/support_view.h"
#include "view/drawcell.h"
#include "view/imagegeom.h"
#include "view/sobj_slots.h"

namespace {

constexpr int kImageW = 64, kImageH = 48;

struct Mark {
  int x, y;
  uint8_t rgb[3];
};
constexpr Mark kMarks[] = {{10, 5, {255, 0, 0}}, {50, 40, {0, 255, 0}}, {3, 30, {0, 0, 255}}};

std::vector<uint8_t> marked() {
  std::vector<uint8_t> px(size_t(kImageW) * kImageH * 3, 40);
  for (const Mark& m : kMarks)
    for (int k = 0; k < 3; ++k) px[(size_t(m.y) * kImageW + m.x) * 3 + k] = m.rgb[k];
  return px;
}

class FrameGl : public zolktest::AppWindowTest {
 protected:
  void release() override { rig_.reset(); }
  // A window whose draw cell shows the marked bitmap in a gliph of the given rectangle.
  CellDraw* show(const char* title, int w, int h, const float rect[4]) {
    if (!(win_ = openShown(w, h, title))) return nullptr;
    auto* src = viewtest::makeSource(&rig_->board, marked(), kImageW, kImageH);
    CellDraw* cell = __cell_draw_create(&rig_->board);
    if (!cell || !__drawGliphCreate(win_, cell, rect)) return nullptr;
    Port* port = rig_->port(cell, src);
    return port && __port_connect(port, cell) == 1 ? cell : nullptr;
  }
  std::unique_ptr<viewtest::ViewRig> rig_ = std::make_unique<viewtest::ViewRig>();
};

TEST_F(FrameGl, MarkedPixelsLieWhereTheFramePutsThem) {
  const float rect[4] = {10.0f, 6.0f, 180.0f, 140.0f};
  CellDraw* cell = show("frame", 200, 160, rect);
  ASSERT_NE(cell, nullptr);
  gwWindow* win = win_;
  for (const auto& [sx, sy] : {std::pair{0, 0}, std::pair{7, -5}}) {
    cell->saved.scrollX = sx;
    cell->saved.scrollY = sy;
    const std::vector<uint8_t> shot = painted(win);
    SobjDrawFrame f{};
    ASSERT_EQ(__sobj_draw_cell_frame(cell, &f), 1);
    for (const Mark& m : kMarks) {
      const int wx = int(f.gliphX) + f.imageX + m.x, wy = int(f.gliphY) + f.imageY + m.y;
      ASSERT_TRUE(wx >= 0 && wy >= 0 && wx < win->width && wy < win->height);
      const uint8_t* got = &shot[(size_t(wy) * win->width + wx) * 4];
      EXPECT_TRUE(got[0] == m.rgb[0] && got[1] == m.rgb[1] && got[2] == m.rgb[2])
          << "scroll (" << sx << ", " << sy << "): mark (" << m.x << ", " << m.y << ") at (" << wx << ", " << wy
          << ") shows " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
    }
  }
  EXPECT_EQ(__sobj_draw_cell_frame(nullptr, nullptr), 0);
}

// Objects lie on image pixels and stay on them when the picture turns 90 degrees, is flipped and
// scaled by 2 in GL (each change told to the view as the convertor tells it). The views' tool
// mode does not make the objects step points along a line.
TEST_F(FrameGl, ObjectsStayOverTheirImagePixelsWhenThePictureChanges) {
  const float rect[4] = {10.0f, 6.0f, 240.0f, 200.0f};
  CellDraw* cell = show("follow", 260, 220, rect);
  ASSERT_NE(cell, nullptr);
  gwWindow* win = win_;
  __sobj_draw_register();
  DrawLayer* layer = __drawActive(cell);
  ImageGeometry* g = __drawImageOf(layer);
  ASSERT_TRUE(g && g->head.geometry);
  GeomParams* p = g->head.geometry;
  const int32_t origin[2] = {g->originX, g->originY};
  std::vector<SobjRecord*> points;
  for (const Mark& m : kMarks) {
    SobjInput in;
    in.kind = kSobjPoint;
    in.forceNew = 1;
    in.x0 = in.x1 = float(m.x + origin[0]);
    in.y0 = in.y1 = float(m.y + origin[1]);
    gWgt* w = __drawSobj().createFromInput(cell, &in, origin);
    ASSERT_NE(w, nullptr);
    points.push_back(static_cast<SobjRecord*>(w->user));
    ASSERT_EQ(points.back()->layer, layer);
  }
  SobjInput line;
  line.kind = kSobjPolyLine;
  line.mode = 1;  // the views' line tool
  line.spacing = 3;
  line.forceNew = 1;
  line.x0 = float(origin[0] + 2);
  line.y0 = float(origin[1] + 2);
  line.x1 = float(origin[0] + 30);
  line.y1 = float(origin[1] + 2);
  gWgt* lw = __drawSobj().createFromInput(cell, &line, origin);
  ASSERT_NE(lw, nullptr);
  EXPECT_EQ(static_cast<SobjRecord*>(lw->user)->vertices.count, 2u) << "start and end, no stepped points";

  struct Change {
    const char* what;
    CellEventCode code;
    void (*apply)(GeomParams*);
  } changes[] = {
      {"as drawn", CellEventCode::DataChanged, [](GeomParams*) {}},
      {"turned 90 degrees", CellEventCode::GeomIdle, [](GeomParams* q) { __geom_angle_set(q, 90.0); }},
      {"flipped", CellEventCode::Flip, [](GeomParams* q) { __geom_flip_set(q, 1, 0); }},
      {"scaled by 2", CellEventCode::Geometry,
       [](GeomParams* q) {
         __geom_scale_set(q, 0, 2.0);
         __geom_scale_set(q, 1, 2.0);
       }},
      {"turned back", CellEventCode::GeomIdle, [](GeomParams* q) { __geom_angle_set(q, 0.0); }},
  };
  for (const Change& ch : changes) {
    ch.apply(p);
    CellEvent ev{};
    ev.code = ch.code;
    __cell_draw_command(cell, layer, &ev, 3);
    // The picture alone: the objects would cover the marks.
    __drawSobj().widgetsShow(&cell->saved.objects, 0);
    const std::vector<uint8_t> shot = painted(win);
    __drawSobj().widgetsShow(&cell->saved.objects, 1);
    SobjDrawFrame f{};
    ASSERT_EQ(__sobj_draw_cell_frame(cell, &f), 1);
    for (size_t i = 0; i < points.size(); ++i) {
      const float* v = static_cast<const float*>(points[i]->vertices.data);
      const int wx = int(std::floor(f.gliphX + float(f.imageX) + v[0]));
      const int wy = int(std::floor(f.gliphY + float(f.imageY) + v[1]));
      ASSERT_TRUE(wx >= 0 && wy >= 0 && wx < win->width && wy < win->height) << ch.what;
      const uint8_t* got = &shot[(size_t(wy) * win->width + wx) * 4];
      const Mark& m = kMarks[i];
      EXPECT_TRUE(got[0] == m.rgb[0] && got[1] == m.rgb[1] && got[2] == m.rgb[2])
          << ch.what << ": mark (" << m.x << ", " << m.y << ") has its object at (" << v[0] << ", " << v[1]
          << "), window (" << wx << ", " << wy << "), which shows " << int(got[0]) << " " << int(got[1]) << " "
          << int(got[2]);
    }
  }
}

}  // namespace
