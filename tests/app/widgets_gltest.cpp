// The custom widgets painted on SDL's offscreen driver (asserted): the tab strip's background
// and the current tab, the list's header and rows, and the position bar's fill, read back as
// pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/board/board_gui.h"
#include "app/panel/gui.h"
#include "app/wgt/mlist.h"
#include "app/wgt/ruler.h"
#include "app/wgt/tab.h"
#include "gw/color.h"
#include "gw/gw.h"
#include "gw/layout.h"
#include "gw/menu.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"
#include "support_glwindow.h"
#include "support_log.h"

namespace {

struct Rgb {
  int r, g, b;
};

// Within one step of 8-bit rounding.
::testing::AssertionResult near(const Rgb& got, double r, double g, double b) {
  const int want[3] = {static_cast<int>(r * 255.0 + 0.5), static_cast<int>(g * 255.0 + 0.5),
                       static_cast<int>(b * 255.0 + 0.5)};
  const int have[3] = {got.r, got.g, got.b};
  for (int i = 0; i < 3; ++i)
    if (std::abs(want[i] - have[i]) > 1)
      return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                           << want[0] << ", " << want[1] << ", " << want[2] << ")";
  return ::testing::AssertionSuccess();
}

constexpr auto kLabel = xstrStatic("tab");
XStr label(void*, int32_t, XStr*) { return XStr(kLabel); }

class WidgetsGl : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startToolkit());
    win_ = gwWindowCreate(0, 0, 320, 240, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    ASSERT_NE(win_, nullptr);
    ASSERT_EQ(gwWindowOpen(win_, "w", kGwStyleCaption | kGwStyleShown), 1);
    // A dark ground that none of the widgets' colours is near.
    gwWindowPainterSet(win_, [](gwWindow* w) { gwWindowClearPaint(w); }, 0x04102030);
  }
  // The pixel at window coordinates (top-left origin) after painting the window.
  Rgb pixel(float x, float y) {
    EXPECT_EQ(gwWindowMakeCurrent(win_), 1);
    gwWindowPaint(win_);
    glFinish();
    unsigned char px[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(static_cast<int>(x), win_->height - 1 - static_cast<int>(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2]};
  }
  // The colour a colour word selects in this window, as the 8-bit components read back.
  Rgb colourOf(uint32_t word) {
    EXPECT_EQ(gwWindowMakeCurrent(win_), 1);
    gwColorSelect(win_, word);
    float c[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_COLOR, c);
    return {static_cast<int>(c[0] * 255.0f + 0.5f), static_cast<int>(c[1] * 255.0f + 0.5f),
            static_cast<int>(c[2] * 255.0f + 0.5f)};
  }
  static bool same(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
  }
  zolktest::LogCapture log_;
};

TEST_F(WidgetsGl, TheTabStripPaintsItsBackgroundAndTabs) {
  gWgt* tab = wgtTabCreate(win_, 0x44083, 13.0f, 20.0f, nullptr);
  ASSERT_NE(tab, nullptr);
  wgtTabPosSet(tab, 150.0f);
  for (uintptr_t u = 1; u <= 2; ++u) {
    wgtTabDesc d;
    d.user = reinterpret_cast<void*>(u);
    d.label = label;
    ASSERT_EQ(wgtTabObjAlloc(tab, &d, 0), 1);
  }
  const float tabsEnd = wgtTabCtrlOf(tab)->gap * 2 + wgtTabCurrent(tab)->width * 2 + 6.0f;
  // Past the tabs, inside the strip: the background; past the strip and its arrows' room: the window.
  EXPECT_TRUE(near(pixel(tab->x + tabsEnd + 20.0f, tab->y + 6.0f), 0.598, 0.598, 0.677));
  EXPECT_FALSE(near(pixel(tab->x + 150.0f + 20.0f, tab->y + 6.0f), 0.598, 0.598, 0.677));
  // On the current tab: not the background.
  const Rgb on = pixel(tab->x + 4.0f, tab->y + 6.0f);
  EXPECT_FALSE(near(on, 0.598, 0.598, 0.677));
}

// The labels are drawn on their tabs wherever the strip stands, never at the window's corner
// (where they once overdrew the board's first button).
TEST_F(WidgetsGl, TabLabelsAreDrawnOnTheirTabs) {
  gWgt* tab = wgtTabCreate(win_, 0x44083, 13.0f, 20.0f, nullptr);
  ASSERT_NE(tab, nullptr);
  gWgtMoveTo(tab, 120.0f, 150.0f);
  wgtTabPosSet(tab, 150.0f);
  wgtTabDesc d;
  d.user = reinterpret_cast<void*>(uintptr_t{1});
  d.label = label;
  ASSERT_EQ(wgtTabObjAlloc(tab, &d, 0), 1);
  const float width = wgtTabCurrent(tab)->width;
  ASSERT_EQ(gwWindowMakeCurrent(win_), 1);
  gwWindowPaint(win_);
  glFinish();
  glReadBuffer(GL_BACK);
  // Pixels of a box (top-left origin) unlike the first one of the box.
  auto inked = [&](int x0, int y0, int w, int h) {
    std::string px(static_cast<size_t>(w * h * 4), '\0');
    glReadPixels(x0, win_->height - y0 - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int n = 0;
    for (int i = 0; i < w * h; ++i) n += std::memcmp(&px[static_cast<size_t>(i) * 4], px.data(), 3) != 0;
    return n;
  };
  EXPECT_EQ(inked(0, 0, 100, 40), 0);
  // Inside the tab, clear of its edges: the label's ink.
  EXPECT_GT(inked(static_cast<int>(tab->x) + 3, static_cast<int>(tab->y) + 2, static_cast<int>(width) - 4, 10), 0);
}

// The popup context may go before the menus' owners (the toolkit's exit, a popup window
// destroyed): a menu stays its maker's, to show again and to free once.
TEST_F(WidgetsGl, MenusOutliveThePopupContext) {
  gwMenu* m = gwMenuCreate(nullptr, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(m, nullptr);
  const gwMenuEntry entry{"Processing", 0};
  ASSERT_EQ(gwMenuAddItems(m, &entry, 1, 0), 1);
  ASSERT_EQ(gwMenuPopup(m, win_, 10, 10, 98), 1);
  gwMenuEnd(0, win_);
  gwMenuCtxFree();
  ASSERT_EQ(gwMenuPopup(m, win_, 10, 10, 98), 1);
  gwMenuEnd(0, win_);
  gwMenuFree(m);
}

// The Save As menu is built once: its items and sub-items in order, with the saves that are not
// ready yet shown unavailable.
TEST_F(WidgetsGl, TheSaveAsMenuListsItsItemsAndKeepsTheUnreadyOnesUnavailable) {
  gwMenu* menu = GUIBoardSaveAsMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GUIBoardSaveAsMenu(), menu);
  using Subs = std::vector<std::pair<std::string, int32_t>>;
  const Subs slices = {{"Current", 0}, {"All", 0}, {"Geometry", 1}, {"All Geometry", 1}};
  const struct {
    const char* text;
    int32_t state;
    Subs subs;
  } want[] = {
      {"Processing", 0, {}}, {"Slice...", 0, slices}, {"Statistic...", 0, slices}, {"Screen", 0, {}},
      {"Repers", 1, {}},     {"Project file", 1, {}}, {"All...", 1, {}},
  };
  auto rows = [](const gwIList& list) {
    std::vector<gwMenuItem*> out;
    for (gwIListElem* e = list.first; e; e = e->next) out.push_back(reinterpret_cast<gwMenuItem*>(e));
    return out;
  };
  const std::vector<gwMenuItem*> items = rows(menu->items);
  ASSERT_EQ(items.size(), std::size(want));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(std::string(items[i]->text.c_str()), want[i].text);
    EXPECT_EQ(items[i]->state, want[i].state) << want[i].text;
    Subs got;
    for (gwMenuItem* sub : rows(items[i]->subs)) got.push_back({sub->text.c_str(), sub->state});
    EXPECT_EQ(got, want[i].subs) << want[i].text;
  }
  GUIBoardMenusFree();
}

TEST_F(WidgetsGl, TheListPaintsItsHeaderAndRows) {
  float size[2] = {0, 0};
  gWgt* list = wgtMListCreate(win_, nullptr, size, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  const char* names[] = {"a", "b", "c"};
  ASSERT_EQ(wgtMListSetRows(list, 0, names, 3), 1);
  wgtMListCtrl* c = wgtMListCtrlOf(list);
  gWgtMoveTo(list, 20.0f, 30.0f);
  const float mid = list->outerW / 2.0f;
  // The header strip between its lines, then the rows area.
  EXPECT_TRUE(near(pixel(list->x + mid, list->y + 1.0f), 0.95, 0.97, 1.0));
  EXPECT_TRUE(near(pixel(list->x + mid, list->y + c->header + 4.0f + c->top + 3.0f), 0.9, 0.92, 0.95));
  // Collapsed, only the header is painted.
  c->collapsed = 1;
  EXPECT_FALSE(near(pixel(list->x + mid, list->y + c->header + 4.0f + c->top + 3.0f), 0.9, 0.92, 0.95));
}

int32_t follows(void*) { return 0; }
void half(void*, double* f) { *f = 0.5; }

TEST_F(WidgetsGl, ThePositionBarFillsUpToItsPosition) {
  wgtRulerData r;
  r.state = follows;
  r.get = half;
  const float size[2] = {102.0f, 10.0f};
  gWgt* bar = wgtRulerCreate(win_, &r, size);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(wgtRulerExtentUpdate(bar), 1);
  EXPECT_EQ(wgtRulerDataOf(bar)->position, 50.0f);
  // An enabled bar has the lighter colours without the pointer over it; a disabled one the others.
  ASSERT_FALSE(bar->hover || bar->pressed);
  EXPECT_TRUE(near(pixel(bar->x + 20.0f, bar->y + 5.0f), 0.73, 0.78, 0.91));
  EXPECT_FALSE(near(pixel(bar->x + 80.0f, bar->y + 5.0f), 0.73, 0.78, 0.91));
  EXPECT_TRUE(near(pixel(bar->x + 0.0f, bar->y + 5.0f), 0.298, 0.298, 0.377));
  bar->active = 0;
  EXPECT_TRUE(near(pixel(bar->x + 20.0f, bar->y + 5.0f), 0.7, 0.75, 0.87));
  EXPECT_TRUE(near(pixel(bar->x + 0.0f, bar->y + 5.0f), 0.398, 0.398, 0.477));
  // From the position to the end in the other mode.
  ASSERT_EQ(wgtRulerStateSet(bar, 1), 1);
  EXPECT_TRUE(near(pixel(bar->x + 80.0f, bar->y + 5.0f), 0.65, 0.82, 0.7));
  bar->active = 1;
  EXPECT_TRUE(near(pixel(bar->x + 80.0f, bar->y + 5.0f), 0.7, 0.87, 0.75));
}

double gFraction = 0.0;
void fraction(void*, double* f) { *f = gFraction; }

// Drawn alone over its own last drawing, as the frame player draws it with each frame, a bar
// whose position moved back keeps nothing of its old length: beyond the position lies the
// window's ground, as after a whole repaint.
TEST_F(WidgetsGl, ThePositionBarDrawnAloneOverALongerOneShowsOnlyItsPosition) {
  wgtRulerData r;
  r.state = follows;
  r.get = fraction;
  const float size[2] = {102.0f, 10.0f};
  gWgt* bar = wgtRulerCreate(win_, &r, size);
  ASSERT_NE(bar, nullptr);
  gFraction = 0.9;
  ASSERT_EQ(wgtRulerExtentUpdate(bar), 1);
  const Rgb ground = pixel(bar->x + 50.0f, bar->y + 30.0f);
  ASSERT_TRUE(near(pixel(bar->x + 50.0f, bar->y + 5.0f), 0.73, 0.78, 0.91));
  gFraction = 0.1;
  ASSERT_EQ(wgtRulerExtentUpdate(bar), 1);
  ASSERT_EQ(gwWindowMakeCurrent(win_), 1);
  gWgtProjection(bar, win_->width, win_->height);
  bar->draw(bar);
  glLoadIdentity();
  glFinish();
  auto drawn = [&](float x) {
    unsigned char px[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(static_cast<int>(bar->x + x), win_->height - 1 - static_cast<int>(bar->y + 5.0f), 1, 1, GL_RGBA,
                 GL_UNSIGNED_BYTE, px);
    return Rgb{px[0], px[1], px[2]};
  };
  EXPECT_TRUE(near(drawn(5.0f), 0.73, 0.78, 0.91));
  const Rgb beyond = drawn(50.0f);
  EXPECT_TRUE(same(beyond, ground)) << "(" << beyond.r << ", " << beyond.g << ", " << beyond.b << ") beyond the position";
  // A whole repaint shows the same.
  EXPECT_TRUE(same(pixel(bar->x + 50.0f, bar->y + 5.0f), ground));
}

// The bar of a panel's frame: the lit colour while the frame is enabled, the plain one when it
// is not, whatever the pointer does.
TEST_F(WidgetsGl, ThePanelFrameIsLitWhileItIsEnabled) {
  gui g{};
  g.window = win_;
  g.flags = 0;
  g.width = 60.0f;
  g.height = 40.0f;
  gWgt* f = __gui_frame_wgt_create(&g);
  ASSERT_NE(f, nullptr);
  const Rgb lit = colourOf(kFrameColorLit), plain = colourOf(kFrameColor);
  ASSERT_FALSE(same(lit, plain));
  const struct {
    int32_t active, hover, pressed;
    bool lit;
  } cases[] = {{1, 0, 0, true}, {1, 1, 0, true}, {0, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, false}};
  for (const auto& c : cases) {
    f->active = c.active;
    f->hover = c.hover;
    f->pressed = c.pressed;
    const Rgb got = pixel(f->x + 0.0f, f->y + 10.0f);
    EXPECT_TRUE(same(got, c.lit ? lit : plain))
        << "active " << c.active << " hover " << c.hover << " pressed " << c.pressed << ": got (" << got.r << ", "
        << got.g << ", " << got.b << ")";
  }
  f->active = 1;
  f->hover = f->pressed = 0;
  gWgtUnlink(f, 1);
}

}  // namespace
