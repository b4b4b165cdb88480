// Toolkit windows on SDL's offscreen driver: the painted base colour, the OpenGL reports of the
// log, picking and the texture limits of the real GL.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gw/font.h"
#include "gw/glsetup.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/backend.h"
#include "plat/dialog.h"
#include "plat/gl.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "support_log.h"

namespace {

// The running back-end with its GL set-up made to fail while a fault is armed: the window gets
// no format, a format short of what was asked, or a context that cannot be made current.
enum class GlFault { kNone, kNoFormat, kEightBitFormat, kSingleBuffered, kNoCurrent };
GlFault gFault = GlFault::kNone;
const plat::BackendOps* gRealOps = nullptr;

bool faultyFormat(plat::Window* w, plat::GLFormat* out) {
  if (gFault == GlFault::kNoFormat || !gRealOps->glFormat(w, out)) return false;
  if (gFault == GlFault::kEightBitFormat) out->colorBits = 8;
  if (gFault == GlFault::kSingleBuffered) out->doubleBuffer = false;
  return true;
}

bool faultyMakeCurrent(plat::Window* w) { return !(gFault == GlFault::kNoCurrent && w) && gRealOps->glMakeCurrent(w); }

class FaultyGl {
 public:
  FaultyGl() {
    table_ = plat::detail::ops();
    table_.glFormat = faultyFormat;
    table_.glMakeCurrent = faultyMakeCurrent;
    gRealOps = plat::detail::opsReplace(&table_);
  }
  ~FaultyGl() {
    gFault = GlFault::kNone;
    if (gRealOps) plat::detail::opsReplace(gRealOps);
  }

 private:
  plat::BackendOps table_{};
};

class GwRender : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    gw_ = gwInit(nullptr);
    ASSERT_NE(gw_, nullptr);
    ASSERT_TRUE(plat::isInitialized());
    ASSERT_STREQ(plat::videoDriver(), "offscreen");
  }
  void TearDown() override {
    gwExit();
  }
  gwWindow* open(int w, int h, uint32_t color = 0) {
    gwWindow* win = gwWindowCreate(0, 0, w, h, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    if (!win) return nullptr;
    if (color) gwWindowPainterSet(win, nullptr, color);
    return gwWindowOpen(win, "render", kGwStyleShown) == 1 ? win : nullptr;
  }
  std::vector<uint8_t> picture(gwWindow* win) {
    std::vector<uint8_t> px(static_cast<size_t>(win->width * win->height * 4));
    EXPECT_TRUE(gwWindowMakeCurrent(win));
    gwWindowPaint(win);
    EXPECT_TRUE(plat::glReadWindow(win->hwnd, px.data()));
    return px;
  }
  gWgt* widget(gwWindow* win, float x, float y, float w, float h, int interactive) {
    gWgt* g = record(win, x, y, w, h, interactive);
    gwIListAppend(&win->widgets, &g->link);
    return g;
  }
  // A chain member: after the head's last member, not in the window's list.
  gWgt* member(gWgt* head, float x, float y, float w, float h, int interactive) {
    gWgt* m = record(head->window, x, y, w, h, interactive);
    gWgt* tail = head->chainLink ? head->chainLink : head;
    tail->chainNext = m;
    m->chainPrev = tail;
    m->chainLink = head;
    head->chainLink = m;
    return m;
  }
  gWgt* record(gwWindow* win, float x, float y, float w, float h, int interactive) {
    auto* g = static_cast<gWgt*>(std::calloc(1, sizeof(gWgt)));
    g->link.tag = kGwWgtTag;
    g->x = x, g->y = y, g->w = g->outerW = w, g->h = g->outerH = h;
    g->drawable = g->active = g->visible = 1;
    g->interactive = interactive;
    g->id = ++win->widgetCounter;
    g->style = 0x20000 | kGwSelectorLeft;  // top-left origin, y downwards
    g->window = win;
    g->draw = [](gWgt* self) { glRectf(self->x, self->y, self->x + self->w, self->y + self->h); };
    return g;
  }
  gwObject* gw_ = nullptr;
};

TEST_F(GwRender, TheBaseColourWordPaintsItsSevenBitShade) {
  gwWindow* win = open(300, 200, 0x04564C4C);
  ASSERT_NE(win, nullptr);
  const auto px = picture(win);
  const size_t c = (static_cast<size_t>(100) * 300 + 150) * 4;
  EXPECT_EQ(px[c + 0], 153);
  EXPECT_EQ(px[c + 1], 153);
  EXPECT_EQ(px[c + 2], 173);
  // Every pixel is the same.
  for (size_t i = 0; i < px.size(); i += 4) ASSERT_EQ(px[i + 2], 173) << i / 4;
}

TEST_F(GwRender, ANewWindowGetsTheBuiltInBitmapFont) {
  gwWindow* win = open(100, 80);
  ASSERT_NE(win, nullptr);
  ASSERT_NE(win->font, nullptr);
  EXPECT_EQ(win->font->built, 1);
  EXPECT_EQ(win->font->kind, kGwFontBitmap);
  EXPECT_EQ(win->font->refs, 1);
  // Closing the window releases it (the sanitizer build checks nothing leaks).
  EXPECT_EQ(gwWindowClose(win), 1);
}

TEST_F(GwRender, TheLogReportsTheFormatAndTheStringsOnce) {
  zolktest::LogCapture log;
  gwExit();
  gw_ = gwInit(nullptr);
  ASSERT_NE(gw_, nullptr);
  ASSERT_NE(open(100, 80), nullptr);
  ASSERT_NE(open(120, 90), nullptr);
  const auto lines = log.lines();
  auto count = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count("OpenGL: "), 1);
  EXPECT_EQ(count("PixelFormat: AlphaBits="), 1);
  EXPECT_EQ(count("Video accelerated: [none] (Generic Video)"), 1);
  const auto fmt = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("PixelFormat", 0) == 0; });
  ASSERT_NE(fmt, lines.end());
  EXPECT_EQ(*fmt, "PixelFormat: AlphaBits=8, ColorBits=24, DepthBits=24, StencilBits=8, swap_copy flag set");
}

// A window whose pixel format fails is not made, and a message box says why; one whose context
// cannot be made current is not made either, without a box. The record stays without a native
// window, opening it fails, and it is made when asked again once GL works.
TEST_F(GwRender, AWindowWhoseGLSetUpFailsIsNotMade) {
  struct Case {
    GlFault fault;
    const char* box;  // null: none
  };
  const Case cases[] = {
      {GlFault::kNoFormat, "SetPixelFormat() failed:  Cannot set format specified."},
      {GlFault::kEightBitFormat, "ChoosePixelFormat() failed:  Cannot find a suitable pixel format."},
      {GlFault::kSingleBuffered, "ChoosePixelFormat() failed:  Cannot find a suitable pixel format."},
      {GlFault::kNoCurrent, nullptr},
  };
  plat::ScriptedDialogs dialogs;
  dialogs.install();
  FaultyGl faulty;
  ASSERT_NE(gRealOps, nullptr);
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.fault);
    auto expectBoxes = [&](size_t before, const char* when) {
      if (!c.box) {
        EXPECT_EQ(dialogs.calls().size(), before) << n << " " << when;
        return;
      }
      ASSERT_EQ(dialogs.calls().size(), before + 1) << n << " " << when;
      const plat::ScriptCall& box = dialogs.calls().back();
      EXPECT_TRUE(box.isBox);
      EXPECT_EQ(box.text, c.box) << n << " " << when;
      EXPECT_EQ(box.caption, "Error");
    };
    size_t before = dialogs.calls().size();
    gFault = c.fault;
    gwWindow* win = gwWindowCreate(0, 0, 100, 80, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win, nullptr) << n << ": the record stays";
    EXPECT_EQ(win->hwnd, nullptr) << n;
    EXPECT_EQ(win->hasGL, 0) << n;
    expectBoxes(before, "at creation");
    EXPECT_EQ(gwWindowOpen(win, "render", kGwStyleShown), 0) << n;
    before = dialogs.calls().size();
    EXPECT_EQ(gwWindowOpen(win, "render", kGwStyleMakeNative | kGwStyleShown), 0) << n;
    EXPECT_EQ(win->hwnd, nullptr) << n;
    expectBoxes(before, "made again");
    gFault = GlFault::kNone;
    before = dialogs.calls().size();
    ASSERT_EQ(gwWindowOpen(win, "render", kGwStyleMakeNative | kGwStyleShown), 1) << n;
    EXPECT_NE(win->hwnd, nullptr);
    EXPECT_EQ(win->hasGL, 1);
    EXPECT_EQ(dialogs.calls().size(), before);
  }
}

TEST_F(GwRender, PickingFindsTheFrontMostInteractiveWidget) {
  gwWindow* win = open(200, 150);
  ASSERT_NE(win, nullptr);
  gWgt* back = widget(win, 10, 10, 100, 60, 1);
  gWgt* front = widget(win, 60, 30, 100, 60, 1);
  gWgt* label = widget(win, 0, 100, 200, 50, 0);  // not interactive: never picked
  EXPECT_EQ(gwPickHit(win, 80, 50), front);   // both: the one drawn last
  EXPECT_EQ(gwPickHit(win, 20, 20), back);
  EXPECT_EQ(gwPickHit(win, 150, 80), front);
  EXPECT_EQ(gwPickHit(win, 180, 10), nullptr);  // background
  EXPECT_EQ(gwPickHit(win, 50, 120), nullptr);  // the label
  front->hidden = 1;
  EXPECT_EQ(gwPickHit(win, 80, 50), back);
  front->hidden = 0;
  front->noPick = 1;
  EXPECT_EQ(gwPickHit(win, 80, 50), back);
  EXPECT_EQ(win->picking, 0);
  (void)label;
}

TEST_F(GwRender, AHeadThatIsNoTargetItselfLendsNoNameAndItsMembersArePicked) {
  gwWindow* win = open(200, 150);
  ASSERT_NE(win, nullptr);
  // A label heading two buttons, one beside it and one over it; another button drawn later (so
  // walked first) elsewhere.
  gWgt* head = widget(win, 10, 10, 100, 60, 0);
  gWgt* beside = member(head, 120, 10, 30, 30, 1);
  gWgt* inside = member(head, 20, 40, 20, 20, 1);
  gWgt* other = widget(win, 150, 100, 40, 40, 1);
  struct Case {
    int x, y;
    gWgt* want;
    const char* what;
  };
  const Case cases[] = {
      {30, 20, nullptr, "the label's own area: nothing"},
      {130, 20, beside, "the member beside it"},
      {25, 45, inside, "the member over it"},
      {160, 110, other, "the other button"},
  };
  for (const Case& c : cases) EXPECT_EQ(gwPickHit(win, c.x, c.y), c.want) << c.what;
}

// The hit test draws the widgets as painting does, only into the platform's pick pass, never in
// GL selection mode (Mesa keeps every vertex buffer that mode draws from): a widget that
// scissors its drawing away, or draws a one-pixel outline, is hit where it draws, as selection
// mode would hit it; the window's picture and switches stay as they were.
TEST_F(GwRender, PickingDrawsAsPaintingWithoutSelectionMode) {
  gwWindow* win = open(200, 150, 0x04564C4C);
  ASSERT_NE(win, nullptr);
  static GLint mode = 0;
  gWgt* scissored = widget(win, 10, 10, 60, 60, 1);
  scissored->draw = [](gWgt* self) {
    glGetIntegerv(GL_RENDER_MODE, &mode);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glRectf(self->x, self->y, self->x + self->w, self->y + self->h);
  };
  gWgt* outline = widget(win, 100, 20, 80, 80, 1);
  outline->draw = [](gWgt* self) {
    glBegin(GL_LINE_LOOP);
    glVertex2f(self->x + 0.5f, self->y + 0.5f);
    glVertex2f(self->x + self->w - 0.5f, self->y + 0.5f);
    glVertex2f(self->x + self->w - 0.5f, self->y + self->h - 0.5f);
    glVertex2f(self->x + 0.5f, self->y + self->h - 0.5f);
    glEnd();
  };
  const std::vector<uint8_t> before = picture(win);
  glDisable(GL_SCISSOR_TEST);  // as the painting left it
  mode = 0;
  EXPECT_EQ(gwPickHit(win, 40, 40), scissored);
  EXPECT_EQ(mode, GL_RENDER);
  EXPECT_EQ(gwPickHit(win, 101, 60), outline) << "on its left edge";
  EXPECT_EQ(gwPickHit(win, 140, 99), outline) << "on its bottom edge";
  EXPECT_EQ(gwPickHit(win, 140, 60), nullptr) << "inside the outline";
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  std::vector<uint8_t> after(before.size());
  ASSERT_TRUE(plat::glReadWindow(win->hwnd, after.data()));
  EXPECT_EQ(after, before);
}

TEST_F(GwRender, TextureLimitsComeFromTheDriver) {
  gwWindow* win = open(64, 64);
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(gwWindowMakeCurrent(win));
  GLint max = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
  ASSERT_GT(max, 1);
  gwTextureLimits lim{-7, -7, -7, -7, -7};
  EXPECT_EQ(__gwTexture2DTypeProxySize(win, &lim), 0);
  EXPECT_EQ(lim.maxSize, max);
  for (int32_t side : {lim.rgb8, lim.rgba8, lim.rgb16, lim.rgba16}) {
    EXPECT_GE(side, 2);
    EXPECT_LE(side, max);
  }
  // A size the driver refuses halves until it is taken.
  int32_t w = max * 4, h = max * 4;
  EXPECT_EQ(gwTextureTypeProbe(win, kGwTexRGBA8, &w, &h), 1);
  EXPECT_LE(w, max);
  EXPECT_EQ(w, h);
  int32_t tiny = 1, t2 = 64;
  EXPECT_EQ(gwTextureTypeProbe(win, kGwTexRGB8, &tiny, &t2), 0);
  int32_t a = 64, b = 64;
  EXPECT_EQ(gwTextureTypeProbe(win, 4, &a, &b), 0);
}

// Redrawing what is pending: each top-level window and then its children, and only those with a
// repaint pending.
TEST_F(GwRender, RedrawingAllTouchesOnlyThePendingWindows) {
  static std::vector<gwWindow*> painted;
  painted.clear();
  gwWindow* a = open(40, 30);
  gwWindow* b = open(40, 30);
  ASSERT_TRUE(a && b);
  gwWindow* c = gwWindowCreate(0, 0, 20, 10, a, nullptr, kGwStyleChild | kGwStyleShown);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(gwWindowOpen(c, "child", kGwStyleChild | kGwStyleShown), 1);
  for (gwWindow* w : {a, b, c}) {
    w->background = [](gwWindow* self) { painted.push_back(self); };
    w->repaint = kGwRedrawNone;
  }
  a->repaint = c->repaint = kGwRedrawWhole;
  gwRedrawAll();
  EXPECT_EQ(painted, (std::vector<gwWindow*>{a, c}));
  EXPECT_EQ(a->repaint, kGwRedrawNone);
  EXPECT_EQ(c->repaint, kGwRedrawNone);
  painted.clear();
  gwRedrawAll();
  EXPECT_TRUE(painted.empty());
}

// A window opens in one frame: its first present already shows the children that were waiting
// for their first paint, as they stay once every paint message is handled.
TEST_F(GwRender, TheFirstPresentShowsTheChildrenPainted) {
  static std::vector<uint8_t> first;
  static gwWindow* top;
  first.clear();
  top = gwWindowCreate(0, 0, 120, 80, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  ASSERT_NE(top, nullptr);
  gwWindowPainterSet(top, nullptr, 0x04564C4C);
  gwWindow* c = gwWindowCreate(20, 10, 40, 30, top, nullptr, kGwStyleChild | kGwStyleShown);
  ASSERT_NE(c, nullptr);
  gwWindowPainterSet(c, nullptr, 0x047D7373);
  ASSERT_EQ(gwWindowOpen(c, "child", kGwStyleChild | kGwStyleShown), 1);
  plat::glPresentHookSet([](plat::Window* presented) {
    if (!first.empty() || presented != top->hwnd) return;
    first.resize(static_cast<size_t>(top->width * top->height * 4));
    if (!plat::glReadWindow(top->hwnd, first.data(), true)) first.assign(first.size(), 1);
  });
  const int opened = gwWindowOpen(top, "render", kGwStyleShown);
  plat::Msg m;
  while (plat::peekMessage(&m)) plat::dispatchMessage(m);
  plat::glPresentHookSet(plat::glPresentHookStandIn());
  ASSERT_EQ(opened, 1);
  ASSERT_FALSE(first.empty());
  std::vector<uint8_t> settled(first.size());
  ASSERT_TRUE(plat::glReadWindow(top->hwnd, settled.data(), true));
  // The child's middle in its own shade, not the black of a framebuffer never painted.
  const size_t mid = (static_cast<size_t>(25) * 120 + 40) * 4;
  EXPECT_EQ(first[mid + 2], settled[mid + 2]);
  EXPECT_NE(settled[mid + 2], settled[4 * 2 + 2]);
  EXPECT_TRUE(first == settled);
}

// A paint asked for through the loop runs the window's before-paint work first; when that work
// painted the window itself (and nothing was marked since), the loop's paint does not paint it again.
TEST_F(GwRender, ThePaintMessageRunsTheBeforePaintWorkFirstAndPaintsOnce) {
  static std::vector<std::string> seen;
  static bool paintsItself = false;
  gwWindow* a = open(40, 30);
  ASSERT_NE(a, nullptr);
  a->background = [](gwWindow*) { seen.push_back("paint"); };
  a->beforePaint = [](gwWindow* self) {
    seen.push_back("before");
    if (!paintsItself) return;
    self->repaint = kGwRedrawWhole;
    gwRedrawAll();
  };
  auto settle = [] {
    plat::Msg m;
    for (int i = 0; i < 1000 && plat::peekMessage(&m, plat::kPeekRemove); ++i) plat::dispatchMessage(m);
  };
  settle();
  for (bool itself : {false, true}) {
    paintsItself = itself;
    seen.clear();
    gwWindowInvalidate(a);
    gwWindowInvalidate(a);  // asked twice before the loop comes round: one paint
    settle();
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "paint"})) << itself;
  }
}

// Any whole paint of the window (not only the loop's) runs the before-paint work first; the
// paints that work makes itself do not start it again, and it stays on the window afterwards.
TEST_F(GwRender, AnyPaintOfTheWindowRunsTheBeforePaintWorkFirst) {
  static std::vector<std::string> seen;
  gwWindow* a = open(40, 30);
  ASSERT_NE(a, nullptr);
  a->background = [](gwWindow*) { seen.push_back("paint"); };
  a->beforePaint = [](gwWindow* self) {
    seen.push_back("before");
    self->repaint = kGwRedrawWhole;
    gwRedrawAll();
  };
  seen.clear();
  ASSERT_TRUE(gwWindowMakeCurrent(a));
  gwWindowPaint(a);
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "paint", "paint"}));
  EXPECT_NE(a->beforePaint, nullptr);
  seen.clear();
  gwWindowRedrawFront(a);
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "paint"}));
}

}  // namespace
