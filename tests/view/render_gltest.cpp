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
#include "support_log.h"
#include "support_view.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"
#include "view/imageview.h"
#include "sobj/object.h"
#include "view/texlimits.h"

namespace {

class ViewRender : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_NE(gwInit(nullptr), nullptr);
    ASSERT_STREQ(plat::videoDriver(), "offscreen");
    AppGuiRunning = 1;
    __drawTexLimitsReset();
  }
  void TearDown() override {
    rig_.reset();
    AppGuiRunning = 0;
    gwExit();
    __drawTexLimitsReset();
  }
  gwWindow* open(int w, int h) {
    gwWindow* win = gwWindowCreate(0, 0, w, h, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    if (!win || gwWindowOpen(win, "view", kGwStyleShown) != 1) return nullptr;
    return win;
  }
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
  std::vector<uint8_t> picture(gwWindow* win) {
    std::vector<uint8_t> px(size_t(win->width) * win->height * 4);
    EXPECT_TRUE(gwWindowMakeCurrent(win));
    gwWindowPaint(win);
    EXPECT_TRUE(plat::glReadWindow(win->hwnd, px.data()));
    return px;
  }
  // Every pixel of the picture at (ox, oy) against the bitmap (its columns mirrored when asked).
  static int mismatches(const std::vector<uint8_t>& shot, int winW, const viewtest::BitmapSource* s, int ox, int oy,
                        bool mirror = false) {
    int bad = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const int sx = mirror ? s->w - 1 - x : x;
        const uint8_t* want = &s->pixels[(size_t(y) * s->w + sx) * 3];
        const uint8_t* got = &shot[(size_t(oy + y) * winW + ox + x) * 4];
        if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++bad;
      }
    return bad;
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
