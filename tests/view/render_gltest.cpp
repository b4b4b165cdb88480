// Image rendering on SDL's offscreen driver: what the gliph shows, pixel by pixel, for a
// picture at zoom 1, mirrored, cut into several texture tiles, and shown smaller than its
// pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "sobj/object.h"
#include "support_appwindow.h"
#include "support_log.h"
#include "support_view.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"
#include "view/imageview.h"
#include "view/texlimits.h"

namespace {

class ViewRender : public zolktest::AppWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AppWindowTest::SetUp());
    __drawTexLimitsReset();
  }
  void TearDown() override {
    AppWindowTest::TearDown();
    __drawTexLimitsReset();
  }
  void release() override { rig_.reset(); }
  static gwWindow* open(int w, int h) { return openShown(w, h, "view"); }
  // A draw cell whose gliph fills the window, showing the source.
  CellDraw* show(gwWindow* win, viewtest::BitmapSource* src, bool flipX = false) {
    CellDraw* cell = __cell_draw_create(&rig_->board);
    const float rect[4] = {0.0f, 0.0f, float(win->width), float(win->height)};
    if (!cell || !__drawGliphCreate(win, cell, rect)) return nullptr;
    Port* port = rig_->port(cell, src);
    if (!port) return nullptr;
    if (flipX) __geom_flip_set(__drawImageOf(&port->pins->data)->head.geometry, 1, 0);
    return __port_connect(port, cell) == 1 ? cell : nullptr;
  }
  static std::vector<uint8_t> picture(gwWindow* win) { return painted(win); }
  // Every pixel of the picture at (ox, oy) against the bitmap (its columns mirrored when asked).
  static int mismatches(const std::vector<uint8_t>& shot, int winW, const viewtest::BitmapSource* s, int ox, int oy,
                        bool mirror = false) {
    return mismatchesOf(shot, winW, s->pixels, s->w, s->h, ox, oy, mirror);
  }
  static int mismatchesOf(const std::vector<uint8_t>& shot, int winW, const std::vector<uint8_t>& pixels, int w, int h,
                          int ox, int oy, bool mirror = false) {
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sx = mirror ? w - 1 - x : x;
        const uint8_t* want = &pixels[(size_t(y) * w + sx) * 3];
        const uint8_t* got = &shot[(size_t(oy + y) * winW + ox + x) * 4];
        if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++bad;
      }
    return bad;
  }
  // Where the picture's first corner lies in the window.
  static int cornerX(CellDraw* c) { return int(c->gliph->x) + c->saved.scrollX + __drawImageCurrent(c)->originX; }
  static int cornerY(CellDraw* c) { return int(c->gliph->y) + c->saved.scrollY + __drawImageCurrent(c)->originY; }
  // The source's pixels changed in every byte, as a new frame, palette or range would change them.
  static void repaint(viewtest::BitmapSource* s, uint8_t by) {
    for (uint8_t& v : s->pixels) v = static_cast<uint8_t>(v ^ by);
  }
  std::unique_ptr<viewtest::ViewRig> rig_ = std::make_unique<viewtest::ViewRig>();
};

TEST_F(ViewRender, AGradientAtZoomOneIsTheBitmap) {
  gwWindow* win = open(128, 96);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(64, 64), 64, 64);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  ImageGeometry* g = __drawImageCurrent(cell);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->tex.count, 1);
  EXPECT_EQ(g->originX, 32);
  EXPECT_EQ(g->originY, 16);
  const auto shot = picture(win);
  EXPECT_EQ(mismatches(shot, win->width, src, 32, 16), 0);
  // Outside the picture the window keeps its background.
  const uint8_t* corner = &shot[(size_t(5) * win->width + 5) * 4];
  const uint8_t* inside = &shot[(size_t(16) * win->width + 32) * 4];
  EXPECT_NE(std::vector<uint8_t>(corner, corner + 3), std::vector<uint8_t>(inside, inside + 3));
}

TEST_F(ViewRender, FlipXShowsTheMirror) {
  gwWindow* win = open(128, 96);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(64, 64), 64, 64);
  ASSERT_NE(show(win, src, true), nullptr);
  EXPECT_EQ(mismatches(picture(win), win->width, src, 32, 16, true), 0);
}

TEST_F(ViewRender, AWidePictureInThreeTilesHasNoSeam) {
  __drawTexLimitsSet(1024, 1024);
  gwWindow* win = open(3080, 24);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(3072, 16), 3072, 16);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  ImageGeometry* g = __drawImageCurrent(cell);
  EXPECT_EQ(g->tex.count, 3);
  EXPECT_EQ(src->last.width, 3072);
  EXPECT_EQ(mismatches(picture(win), win->width, src, 4, 4), 0);
}

TEST_F(ViewRender, SixteenTilesBuildNineAndSayItEachBuild) {
  zolktest::LogCapture log;
  __drawTexLimitsSet(64, 64);
  gwWindow* win = open(300, 300);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(256, 256), 256, 256);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(__drawImageCurrent(cell)->tex.count, 9);
  auto said = [&log] {
    int n = 0;
    for (const std::string& l : log.lines()) n += l == "$ Can`t create textures, big size";
    return n;
  };
  EXPECT_EQ(said(), 1);
  CellEvent changed{CellEventCode::DataChanged};
  __cell_draw_command(cell, __drawActive(cell), &changed, kLevelMark);
  EXPECT_EQ(said(), 2);
}

TEST_F(ViewRender, SixteenBitBitmapsUseSixteenBitStorage) {
  gwWindow* win = open(64, 64);
  ASSERT_NE(win, nullptr);
  std::vector<uint8_t> px(32 * 32 * 6);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);
  auto* src = viewtest::makeSource(&rig_->board, px, 32, 32, 1);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  ImageGeometry* g = __drawImageCurrent(cell);
  ASSERT_EQ(g->tex.count, 1);
  EXPECT_EQ(g->tex.wide, 1u);
  ASSERT_TRUE(gwWindowMakeCurrent(win));
  glBindTexture(GL_TEXTURE_2D, g->tex.tiles[0].texture);
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGB16);
}

// Zoomed out, the view asks for a reduced picture (every cell of step x step pixels as its
// middle pixel) and draws it at the picture's place: each shown pixel is the middle pixel of
// the cell it covers, for the whole picture and for a part of it. A view whose factor is no
// power of two takes the largest power within it.
TEST_F(ViewRender, AZoomedOutViewShowsAReducedPicture) {
  struct Case {
    double scale;
    int32_t step;       // the reduction the view asks for
    int32_t scroll;     // moves the picture left and up, out of the gliph
  };
  const Case cases[] = {{0.25, 4, 0}, {0.5, 2, 0}, {0.3, 2, 0}, {0.25, 4, 40}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.scale);
    rig_.reset();  // the rig of the case before gives the services back first
    rig_ = std::make_unique<viewtest::ViewRig>();
    gwWindow* win = open(128, 96);
    ASSERT_NE(win, nullptr);
    auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(256, 256), 256, 256);
    CellDraw* cell = show(win, src);
    ASSERT_NE(cell, nullptr);
    ImageGeometry* g = __drawImageCurrent(cell);
    __drawImageScaleSet(g->head.geometry, 0, k.scale);
    __drawImageScaleSet(g->head.geometry, 1, k.scale);
    __drawImageZoomXY(cell, k.scale);  // about the cross-hair in the middle, as the keys zoom
    cell->saved.scrollX = cell->saved.scrollY = -k.scroll;
    CellEvent changed{CellEventCode::Geometry};
    __cell_draw_command(cell, __drawActive(cell), &changed, kLevelMark);
    EXPECT_EQ(src->last.stepX, k.step);
    EXPECT_EQ(src->last.stepY, k.step);
    // The whole reduced picture is small: it is asked for whole.
    EXPECT_EQ(src->last.x, 0);
    EXPECT_EQ(src->last.width, 256 / k.step);
    EXPECT_EQ(g->tex.stepX, k.step);
    const auto shot = picture(win);
    const int ox = g->originX - k.scroll, oy = g->originY - k.scroll;
    int bad = 0, seen = 0;
    for (int y = 0; y < g->shownH; ++y)
      for (int x = 0; x < g->shownW; ++x) {
        if (ox + x < 0 || oy + y < 0 || ox + x >= win->width || oy + y >= win->height) continue;
        // The shown pixel's middle in source pixels, the cell it falls in, that cell's middle.
        const int sx = int((x + 0.5) / k.scale) / k.step * k.step + k.step / 2;
        const int sy = int((y + 0.5) / k.scale) / k.step * k.step + k.step / 2;
        const uint8_t* want = &src->pixels[(size_t(sy) * 256 + sx) * 3];
        const uint8_t* got = &shot[(size_t(oy + y) * win->width + ox + x) * 4];
        ++seen;
        bad += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
      }
    EXPECT_GT(seen, 1000);
    EXPECT_EQ(bad, 0);
  }
}

// Zooming in, the view draws from what it pulled while the part it shows lies within it: the
// picture is still the source's, pixel for pixel, at the new scale.
TEST_F(ViewRender, ZoomingInWithinWhatWasPulledDrawsFromIt) {
  gwWindow* win = open(128, 96);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(512, 512), 512, 512);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  ImageGeometry* g = __drawImageCurrent(cell);
  double was = 1.0;
  int pulls = 0;
  // Scales at which no shown pixel's middle falls on a source pixel's edge.
  for (double scale : {0.6, 0.8}) {
    __drawImageScaleSet(g->head.geometry, 0, scale);
    __drawImageScaleSet(g->head.geometry, 1, scale);
    __drawImageZoomXY(cell, scale / was);
    was = scale;
    CellEvent changed{CellEventCode::Geometry};
    __cell_draw_command(cell, __drawActive(cell), &changed, kLevelMark);
    if (scale == 0.6) {
      pulls = src->pulls;
      EXPECT_LT(src->last.width, 512);  // a part of the picture
    }
    EXPECT_EQ(src->pulls, pulls) << scale;
    const auto shot = picture(win);
    int bad = 0, seen = 0;
    for (int y = 0; y < g->shownH; ++y)
      for (int x = 0; x < g->shownW; ++x) {
        const int px = g->originX + x, py = g->originY + y;
        if (px < 0 || py < 0 || px >= win->width || py >= win->height) continue;
        const int sx = int((x + 0.5) / scale), sy = int((y + 0.5) / scale);
        const uint8_t* want = &src->pixels[(size_t(sy) * 512 + sx) * 3];
        const uint8_t* got = &shot[(size_t(py) * win->width + px) * 4];
        ++seen;
        bad += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
      }
    EXPECT_EQ(seen, win->width * win->height) << scale;
    EXPECT_EQ(bad, 0) << scale;
  }
}

// A redraw that pulls nothing draws from the tiles as they were filled, even when the bitmap's
// memory has changed since; pixels pulled again into the same bitmap (same place, same size)
// are shown.
TEST_F(ViewRender, TheTilesShowWhatWasPulledLast) {
  gwWindow* win = open(128, 96);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(64, 64), 64, 64);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  DrawLayer* layer = __drawActive(cell);
  ASSERT_TRUE(layer && layer->data && layer->data->data);
  const void* bitmap = layer->data->data;
  const int pulls = src->pulls;
  const std::vector<uint8_t> first = src->pixels;
  // Nothing is pulled: what lies in the bitmap's memory now is not what is shown.
  std::fill_n(static_cast<uint8_t*>(layer->data->data), size_t(64) * 64 * 3, uint8_t{0x5a});
  CellEvent same{CellEventCode::Geometry};
  __cell_draw_command(cell, layer, &same, kLevelMark);
  EXPECT_EQ(src->pulls, pulls);
  EXPECT_EQ(mismatches(picture(win), win->width, src, 32, 16), 0);
  // New pixels pulled into the same bitmap are shown.
  for (uint8_t& v : src->pixels) v = static_cast<uint8_t>(255 - v);
  CellEvent reload{CellEventCode::DataChanged};
  __cell_draw_command(cell, layer, &reload, kLevelMark);
  EXPECT_EQ(src->pulls, pulls + 1);
  EXPECT_EQ(layer->data->data, bitmap);
  ASSERT_NE(src->pixels, first);
  EXPECT_EQ(mismatches(picture(win), win->width, src, 32, 16), 0);
}

// Whatever reaches the view, the picture is what the source delivered at the view's last pull,
// while the source's pixels change before every step (a new frame, palette or range): a step
// that pulls shows the new pixels, pulled into the same bitmap (same place, same size); a step
// that pulls nothing keeps showing the pixels of the pull before.
TEST_F(ViewRender, EveryStepShowsWhatTheLastPullDelivered) {
  gwWindow* win = open(128, 96);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(64, 64), 64, 64);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  DrawLayer* layer = __drawActive(cell);
  ASSERT_TRUE(layer && layer->data && layer->data->data);
  const void* bitmap = layer->data->data;
  using enum CellEventCode;
  constexpr CellEventCode kResize = None;  // not an event: the gliph is given the size instead
  const struct {
    const char* name;
    CellEventCode code;
    int32_t state;  // the stream's state: above 0 while it runs
    bool pulls;
    float size[2];
    int32_t filter = 0;  // the processing switch: on, the stream resamples the bitmap
  } steps[] = {
      {"reload, stream stopped", Reload, 0, false, {}},
      {"reload, stream running", Reload, 1, true, {}},
      {"stale block", Stale, 0, true, {}},
      {"geometry, same area", Geometry, 0, false, {}},
      {"geometry, stream running", Geometry, 1, true, {}},
      {"centre", Centre, 0, false, {}},
      {"relayout, stream running", Relayout, 1, true, {}},
      {"scale reset", ScaleReset, 0, true, {}},
      {"description changed", DescChanged, 0, true, {}},
      {"read again", Reread, 0, true, {}},
      {"data changed", DataChanged, 0, true, {}},
      {"flip", Flip, 0, true, {}},
      {"smoothing", Smoothing, 0, true, {}},
      {"processing switched on", Smoothing, 0, true, {}, 1},
      {"geometry, processing on", Geometry, 0, true, {}, 1},
      {"processing switched off", Smoothing, 0, true, {}, 0},
      {"render stale", Dirty, 0, true, {}},
      {"palette, range or transfer", Bitmap, 0, true, {}},
      {"refresh", Refresh, 0, false, {}},
      {"palette switch", PaletteSwitch, 0, false, {}},
      {"geometry while processing is off", GeomIdle, 0, false, {}},
      {"channel mask", ChannelMask, 0, false, {}},
      {"saved", Saved, 0, false, {}},
      {"smaller gliph", kResize, 0, false, {110.0f, 90.0f}},
      {"gliph back", kResize, 0, false, {133.0f, 100.0f}},
      {"palette after the resize", Bitmap, 0, true, {}},
  };
  std::vector<uint8_t> shown = src->pixels;
  uint8_t by = 0x11;
  for (const auto& k : steps) {
    SCOPED_TRACE(k.name);
    rig_->stream.state = k.state;
    rig_->stream.filter = k.filter;
    repaint(src, by);
    by = static_cast<uint8_t>(by + 0x22);
    const int pulls = src->pulls;
    if (k.code == kResize) {
      __drawGliphSizeSet(cell, k.size);
    } else {
      CellEvent ev{k.code};
      __cell_draw_command(cell, layer, &ev, kLevelMark);
    }
    EXPECT_EQ(src->pulls > pulls, k.pulls);
    if (src->pulls > pulls) shown = src->pixels;
    ASSERT_TRUE(layer->data && layer->data->data);
    EXPECT_EQ(layer->data->data, bitmap);
    EXPECT_EQ(mismatchesOf(picture(win), win->width, shown, 64, 64, cornerX(cell), cornerY(cell)), 0);
  }
  rig_->stream.state = 0;
  rig_->stream.filter = 0;
}

// Two views of one source, each in its own window: each keeps the tiles of its own last pull.
TEST_F(ViewRender, TwoViewsOfOneSourceKeepTheirOwnTiles) {
  gwWindow* one = open(128, 96);
  gwWindow* two = open(100, 80);
  ASSERT_TRUE(one && two);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(64, 64), 64, 64);
  CellDraw* a = show(one, src);
  CellDraw* b = show(two, src);
  ASSERT_TRUE(a && b);
  ASSERT_NE(__drawImageCurrent(a)->tex.tiles[0].texture, __drawImageCurrent(b)->tex.tiles[0].texture);
  const std::vector<uint8_t> first = src->pixels;
  repaint(src, 0x5a);
  CellEvent changed{CellEventCode::Bitmap};
  __cell_draw_command(a, __drawActive(a), &changed, kLevelMark);
  // The other view has not pulled: it shows what it had, also after a redraw that pulls nothing.
  CellEvent same{CellEventCode::Geometry};
  __cell_draw_command(b, __drawActive(b), &same, kLevelMark);
  EXPECT_EQ(mismatches(picture(one), one->width, src, cornerX(a), cornerY(a)), 0);
  EXPECT_EQ(mismatchesOf(picture(two), two->width, first, 64, 64, cornerX(b), cornerY(b)), 0);
  __cell_draw_command(b, __drawActive(b), &changed, kLevelMark);
  EXPECT_EQ(mismatches(picture(two), two->width, src, cornerX(b), cornerY(b)), 0);
  EXPECT_EQ(mismatches(picture(one), one->width, src, cornerX(a), cornerY(a)), 0);
}

// A view larger than its gliph pulls the part it shows: a pan to another part pulls an area of
// the same size into the same bitmap, at scale 1 and reduced, and the new part is shown.
TEST_F(ViewRender, APanPullsAnAreaOfTheSameSizeAndShowsIt) {
  const struct {
    double scale;
    int32_t w, h, step, pan;
  } cases[] = {{1.0, 512, 512, 1, 40}, {0.5, 8200, 1024, 2, 64}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.scale);
    rig_.reset();
    rig_ = std::make_unique<viewtest::ViewRig>();
    gwWindow* win = open(128, 96);
    ASSERT_NE(win, nullptr);
    auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(k.w, k.h), k.w, k.h);
    CellDraw* cell = show(win, src);
    ASSERT_NE(cell, nullptr);
    ImageGeometry* g = __drawImageCurrent(cell);
    DrawLayer* layer = __drawActive(cell);
    CellEvent changed{CellEventCode::Geometry};
    if (k.scale != 1.0) {
      __drawImageScaleSet(g->head.geometry, 0, k.scale);
      __drawImageScaleSet(g->head.geometry, 1, k.scale);
      __drawImageZoomXY(cell, k.scale);
      __cell_draw_command(cell, layer, &changed, kLevelMark);
    }
    ASSERT_EQ(src->last.stepX, k.step);
    ASSERT_LT(int64_t{src->last.width} * k.step, k.w);  // a part of the picture
    const CellAreaRequest before = src->last;
    const void* bitmap = layer->data->data;
    for (int i = 1; i <= 3; ++i) {
      SCOPED_TRACE(i);
      repaint(src, static_cast<uint8_t>(0x31 * i));
      const int pulls = src->pulls;
      cell->saved.scrollX -= k.pan;
      cell->saved.scrollY -= k.pan;
      __cell_draw_command(cell, layer, &changed, kLevelMark);
      ASSERT_EQ(src->pulls, pulls + 1);
      ASSERT_EQ(src->last.width, before.width);
      ASSERT_EQ(src->last.height, before.height);
      ASSERT_NE(src->last.x, before.x);
      ASSERT_EQ(layer->data->data, bitmap);
      // Each shown pixel is the source pixel under its middle (the middle of its cell when reduced).
      const auto shot = picture(win);
      const int ox = cornerX(cell), oy = cornerY(cell);
      int bad = 0, seen = 0;
      for (int y = 0; y < win->height; ++y)
        for (int x = 0; x < win->width; ++x) {
          const int sx = int((x - ox + 0.5) / k.scale) / k.step * k.step + k.step / 2;
          const int sy = int((y - oy + 0.5) / k.scale) / k.step * k.step + k.step / 2;
          if (x < ox || y < oy || sx >= k.w || sy >= k.h) continue;
          const uint8_t* want = &src->pixels[(size_t(sy) * k.w + sx) * 3];
          const uint8_t* got = &shot[(size_t(y) * win->width + x) * 4];
          ++seen;
          bad += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
        }
      EXPECT_EQ(seen, win->width * win->height);
      EXPECT_EQ(bad, 0);
    }
  }
}

// A bitmap that the stream resampled belongs to the geometry it was made with: after a
// geometry change the view pulls again, also when it asks for the same area.
TEST_F(ViewRender, AResampledViewPullsAgainAfterAGeometryChange) {
  gwWindow* win = open(128, 96);
  ASSERT_NE(win, nullptr);
  rig_->stream.filter = 1;
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(64, 64), 64, 64);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  const int pulls = src->pulls;
  const CellAreaRequest asked = src->last;
  CellEvent changed{CellEventCode::Geometry};
  __cell_draw_command(cell, __drawActive(cell), &changed, kLevelMark);
  EXPECT_EQ(src->pulls, pulls + 1);
  EXPECT_EQ(src->last.x, asked.x);
  EXPECT_EQ(src->last.width, asked.width);
  // Without a change of geometry nothing is pulled.
  CellEvent repaint{CellEventCode::PaletteSwitch};
  __cell_draw_command(cell, __drawActive(cell), &repaint, kLevelMark);
  EXPECT_EQ(src->pulls, pulls + 1);
}

// While an object is being drawn, its rubber band is drawn over the picture at the gliph's
// points (whatever the scroll): a rectangle's outline, nothing for a rectangle without height,
// and an ellipse whose half-axes are the differences rounded away from zero and halved.
TEST_F(ViewRender, TheObjectBeingDrawnShowsItsRubberBand) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t scrollY;
    float x0, y0, x1, y1;
    int box[4];  // the changed pixels' box: left, top, right, bottom; none when left > right
    int slack;   // how far the box may lie from it (line rasterisation)
  };
  const Case cases[] = {
      {"rect", kSobjRect, 0, 3.0f, 20.0f, 25.0f, 50.0f, {3, 20, 25, 50}, 1},
      {"rect scrolled", kSobjRect, 30, 3.0f, 20.0f, 25.0f, 50.0f, {3, 20, 25, 50}, 1},
      {"rect without height", kSobjRect, 0, 3.0f, 20.0f, 25.0f, 20.0f, {1, 0, 0, 0}, 0},
      // 7.2 whole pixels away from zero is 8, halved 4: a circle of radius 4 about (9, 9).
      {"circle", kSobjCircle, 0, 5.0f, 5.0f, 12.2f, 12.2f, {5, 5, 13, 13}, 1},
      {"ellipse upwards", kSobjEllipse, 0, 20.0f, 60.0f, 8.0f, 50.0f, {8, 50, 20, 60}, 1},
  };
  gwWindow* win = open(128, 96);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(64, 64), 64, 64);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cell->saved.scrollY = k.scrollY;
    cell->input = DrawObjectInput{};
    const auto before = picture(win);
    cell->input.active = 1;
    cell->input.rubber = 1;
    cell->input.kind = static_cast<uint32_t>(k.kind);
    cell->input.startX = k.x0;
    cell->input.startY = k.y0;
    cell->input.cursorX = k.x1;
    cell->input.cursorY = k.y1;
    const auto after = picture(win);
    int box[4] = {win->width, win->height, -1, -1}, changed = 0;
    for (int y = 0; y < win->height; ++y)
      for (int x = 0; x < win->width; ++x) {
        const size_t at = (size_t(y) * win->width + x) * 4;
        if (before[at] == after[at] && before[at + 1] == after[at + 1] && before[at + 2] == after[at + 2]) continue;
        ++changed;
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
      }
    if (k.box[0] > k.box[2]) {
      EXPECT_EQ(changed, 0);
      continue;
    }
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i], k.box[i], k.slack) << i;
    if (k.kind == kSobjRect) {
      // An outline, not a filled box: the inside keeps the picture's pixels.
      EXPECT_LE(changed, 2 * (k.box[2] - k.box[0] + k.box[3] - k.box[1] + 4));
      EXPECT_GE(changed, 2 * (k.box[2] - k.box[0] + k.box[3] - k.box[1]) - 4);
    }
  }
  cell->input = DrawObjectInput{};
}

// Whatever the view's own rotation and scale, the value under the cross-hair is the sample of
// the pixel the view shows there: every shown pixel's colour names its column and row, and
// the read-out with the cross-hair on that pixel must give that sample.
TEST_F(ViewRender, TheValueUnderTheCrossHairIsThePixelShownThere) {
  const struct {
    double angle, scale;
    uint32_t order;
  } cases[] = {{90.0, 1.0, 0}, {270.0, 1.0, 0}, {180.0, 1.0, 0}, {90.0, 2.0, 0}, {90.0, 2.0, 1}};
  gwWindow* win = open(96, 96);
  ASSERT_NE(win, nullptr);
  auto* src = viewtest::makeSource(&rig_->board, viewtest::gradient(16, 12), 16, 12);
  CellDraw* cell = show(win, src);
  ASSERT_NE(cell, nullptr);
  ImageGeometry* g = __drawImageCurrent(cell);
  GeomParams* p = g->head.geometry;
  ASSERT_NE(p, nullptr);
  std::vector<double> samples(16 * 12);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 16; ++c) samples[size_t(r) * 16 + c] = 100.0 * r + c;
  CellDataBlock block;
  block.data = samples.data();
  block.fullW = 16;
  block.fullH = 12;
  block.channels = 1;
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.angle << " x" << k.scale << " order " << k.order);
    p->order = k.order;
    __drawImageScaleSet(p, 0, k.scale);
    __drawImageScaleSet(p, 1, k.scale);
    __geom_angle_set(p, k.angle);
    CellEvent changed{CellEventCode::Geometry};
    __cell_draw_command(cell, __drawActive(cell), &changed, kLevelMark);
    src->fill.block = &block;
    const auto shot = picture(win);
    int seen = 0, bad = 0;
    for (int y = 0; y < win->height; ++y)
      for (int x = 0; x < win->width; ++x) {
        const uint8_t* px = &shot[(size_t(y) * win->width + x) * 4];
        const int row = px[2], red = px[0] - 3 * row;
        if (row >= 12 || red < 0 || red % 4 || red / 4 >= 16 || px[1] != 255 - px[0]) continue;
        ++seen;
        g->crossX = float(x) + 0.5f;
        g->crossY = float(y) + 0.5f;
        __drawImageUpdate(cell);
        bad += cell->cursor.value != 100.0 * row + red / 4;
      }
    src->fill.block = nullptr;
    EXPECT_GE(seen, int(16 * 12 * k.scale * k.scale));
    EXPECT_EQ(bad, 0);
  }
}

// Each widget of a whole-window redraw gets the projection its corner selector asks for: x from
// the left with 0x4000, y upwards with 0x80000, each mirrored without; no selector, no projection.
TEST_F(ViewRender, AWidgetsSelectorChoosesItsProjection) {
  gwWindow* win = open(200, 100);
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(gwWindowMakeCurrent(win));
  struct Case {
    uint32_t style;
    bool project;
    double left, right, bottom, top;
  };
  const Case cases[] = {
      {kGwSelectorLeft | kGwSelectorBottom, true, 0, 200, 0, 100},
      {kGwSelectorLeft | kGwSelectorTop, true, 0, 200, 100, 0},
      {kGwSelectorRight | kGwSelectorBottom, true, 200, 0, 0, 100},
      {kGwSelectorCentreX | kGwSelectorMiddle, true, 200, 0, 100, 0},  // neither: both backwards
      {0, false, 0, 0, 0, 0},
  };
  for (const Case& t : cases) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    gWgt w{};
    w.window = win;
    w.style = t.style;
    __drawWidgetProjection(&w);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW) << std::hex << t.style;
    double m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    if (!t.project) {
      EXPECT_EQ(m[0], 1.0);
      EXPECT_EQ(m[5], 1.0);
      EXPECT_EQ(m[12], 0.0);
      continue;
    }
    // glOrtho: 2 / (r - l) and -(r + l) / (r - l), the same for y; near -1 and far 1 keep z.
    EXPECT_NEAR(m[0], 2.0 / (t.right - t.left), 1e-9) << std::hex << t.style;
    EXPECT_NEAR(m[12], -(t.right + t.left) / (t.right - t.left), 1e-9) << std::hex << t.style;
    EXPECT_NEAR(m[5], 2.0 / (t.top - t.bottom), 1e-9) << std::hex << t.style;
    EXPECT_NEAR(m[13], -(t.top + t.bottom) / (t.top - t.bottom), 1e-9) << std::hex << t.style;
    EXPECT_NEAR(m[10], -1.0, 1e-9);
  }
}

}  // namespace
