// The draw area's pages painted on SDL's offscreen driver (asserted), built as the program
// builds them: the lens, information and grid pages in a board-like window (request 0), the
// coordinate, mode and tab pages with the area's canvas in the area window (request -1).
// Every stored widget lies in its window, paints inside its box and overlaps no other widget
// of its window; the hidden read-outs paint nothing. Pictures are left in the build
// (area_pages_board.ppm, area_pages_area.ppm) for the eye.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "graph/board.h"
#include "app/panel/gui.h"
#include "app/wgt/tab.h"
#include "area/page.h"
#include "gw/font.h"
#include "gw/text.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"
#include "support_glwindow.h"

namespace {

constexpr uint32_t kGround = 0x04564C4C;
constexpr uint32_t kMainSlotFlags = 0x82000 | 0x800;  // framed, on the main board window's strip

struct Placed {
  const gWgt* w;
  std::string name;
  int32_t page;
};

class PagesGl : public zolktest::OffscreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startToolkit());
    DrawAreaRegister();
    board_win_ = open(260, 760, "board");
    area_win_ = open(640, 400, "area");
    area_ = __cell_draw_area_create(&board_, nullptr);
    ASSERT_NE(area_, nullptr);
  }
  void TearDown() override {
    __guiCtrl_list_free(&board_);
    __board_free(&board_);
    OffscreenWindowTest::TearDown();
  }
  gwWindow* open(int w, int h, const char* title) {
    gwWindow* win = gwWindowCreate(0, 0, w, h, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    EXPECT_NE(win, nullptr);
    if (!win) return nullptr;
    EXPECT_EQ(gwWindowOpen(win, title, kGwStyleCaption | kGwStyleShown), 1);
    gwWindowPainterSet(win, [](gwWindow* w) { gwWindowClearPaint(w); }, kGround);
    return win;
  }
  std::vector<uint8_t> paint(gwWindow* win) {
    EXPECT_EQ(gwWindowMakeCurrent(win), 1);
    gwWindowPaint(win);
    glFinish();
    std::vector<uint8_t> px(size_t(win->width) * win->height * 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, win->width, win->height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  void save(gwWindow* win, const std::vector<uint8_t>& px, const char* name) {
    const std::string path = std::string(ZOLK_BINARY_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6 %d %d 255\n", win->width, win->height);
    for (int y = win->height - 1; y >= 0; --y)
      for (int x = 0; x < win->width; ++x) std::fwrite(&px[(size_t(y) * win->width + x) * 4], 1, 3, f);
    std::fclose(f);
  }
  // A widget's box in rows from the window's top: widgets of a bottom-anchored group count
  // their y from the bottom edge.
  static float top(const gWgt* w) {
    return (w->style & kGwSelectorBottom) ? float(w->window->height) - w->y - w->h : w->y;
  }
  // Pixels inside the box (one pixel in from its edge) that differ from the ground colour of
  // the window (its bottom-right corner, which no page reaches).
  static int inked(const std::vector<uint8_t>& px, const gWgt* w) {
    const gwWindow* win = w->window;
    const uint8_t* ground = &px[size_t(win->width - 1) * 4];
    int differ = 0;
    const int y0 = int(top(w));
    for (int y = y0 + 1; y < y0 + int(w->h) - 1; ++y)
      for (int x = int(w->x) + 1; x < int(w->x + w->w) - 1; ++x) {
        if (x < 0 || y < 0 || x >= win->width || y >= win->height) continue;
        const uint8_t* p = &px[(size_t(win->height - 1 - y) * win->width + x) * 4];
        differ += p[0] != ground[0] || p[1] != ground[1] || p[2] != ground[2];
      }
    return differ;
  }
  // Every stored widget of the pages in the window: inside it, painted (blank ones not), and
  // clear of every other of its page, or of every page when the pages show together.
  void expectLaidOut(gwWindow* win, const std::vector<uint8_t>& px, std::initializer_list<int32_t> slots,
                     const std::vector<std::pair<int32_t, int>>& blank, bool together) {
    std::vector<Placed> all;
    for (int32_t slot : slots) {
      gui* g = __drawAreaPage(area_, slot);
      ASSERT_NE(g, nullptr) << "page " << slot;
      EXPECT_EQ(g->window, win) << "page " << slot;
      const int count = __drawAreaPageWidgets(slot);
      ASSERT_GT(count, 0);
      for (int i = 0; i < count; ++i) {
        const gWgt* w = g->widgets[i];
        ASSERT_NE(w, nullptr);
        const std::string name = "page " + std::to_string(slot) + " widget " + std::to_string(i);
        EXPECT_GE(w->x, 0.0f) << name;
        EXPECT_GE(top(w), 0.0f) << name;
        EXPECT_LE(w->x + w->w, float(win->width)) << name;
        EXPECT_LE(top(w) + w->h, float(win->height)) << name;
        bool isBlank = false;
        for (const auto& b : blank) isBlank = isBlank || (b.first == slot && b.second == i);
        if (isBlank) {
          EXPECT_EQ(inked(px, w), 0) << name;
          continue;
        }
        // The tab strip is empty without sources: it only has to keep its row.
        if (slot != kPageTab) {
          EXPECT_GT(inked(px, w), 0) << name;
        }
        all.push_back({w, name, slot});
      }
    }
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j) {
        if (!together && all[i].page != all[j].page) continue;
        const gWgt *a = all[i].w, *b = all[j].w;
        const bool apart = a->x + a->w <= b->x || b->x + b->w <= a->x || top(a) + a->h <= top(b) ||
                           top(b) + b->h <= top(a);
        EXPECT_TRUE(apart) << all[i].name << " overlaps " << all[j].name;
      }
  }

  Board board_{};
  gwWindow* board_win_ = nullptr;
  gwWindow* area_win_ = nullptr;
  CellDrawArea* area_ = nullptr;
};

TEST_F(PagesGl, EveryWidgetPaintsInsideItsBox) {
  ASSERT_NE(board_win_, nullptr);
  ASSERT_NE(area_win_, nullptr);
  guiCtrl* ctrl = __guiCtrl_attach_new(&board_, area_, board_win_, kMainSlotFlags);
  ASSERT_NE(ctrl, nullptr);
  ctrl->head.window = area_win_;
  __cell_draw_area_gliph(ctrl, area_win_, kPanelHosted);
  ASSERT_NE(area_->canvas, nullptr);

  const std::vector<uint8_t> board = paint(board_win_);
  save(board_win_, board, "area_pages_board.ppm");
  // Without a stream the information page hides its stream block.
  std::vector<std::pair<int32_t, int>> blank;
  for (int i = kInfoHdrLine; i <= kInfoSizes; ++i) blank.push_back({kPageInfo, i});
  // On the board's tab strip one page shows at a time.
  expectLaidOut(board_win_, board, {kPageLens, kPageInfo, kPageGrid}, blank, false);

  // The information page is one column as wide as its full-width read-outs (the name's): no
  // row reaches past it, under the draw area beside the column.
  const gui* info = __drawAreaPage(area_, kPageInfo);
  const gWgt* name = info->widgets[kInfoName];
  for (int i = 0; i < kInfoWidgets; ++i)
    EXPECT_LE(info->widgets[i]->x + info->widgets[i]->outerW, name->x + name->outerW) << "information widget " << i;

  const std::vector<uint8_t> area = paint(area_win_);
  save(area_win_, area, "area_pages_area.ppm");
  expectLaidOut(area_win_, area, {kPageCoord, kPageMode, kPageTab},
                {{kPageCoord, kCoordZ}, {kPageMode, kModeValue2}, {kPageMode, kModeValue3}}, true);
}

// A source comes up: the information page's read-outs that change are redrawn alone, each
// painting one pixel past its box, over the left line of the page's frame; the frame is drawn
// again after them, so that the column reads as after a whole repaint.
TEST_F(PagesGl, ARefreshOfTheInformationPageKeepsItsFrameWhole) {
  guiCtrl* ctrl = __guiCtrl_attach_new(&board_, area_, board_win_, kMainSlotFlags);
  ASSERT_NE(ctrl, nullptr);
  ctrl->head.window = area_win_;
  __cell_draw_area_gliph(ctrl, area_win_, kPanelHosted);
  gui* info = __drawAreaPage(area_, kPageInfo);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->frame, nullptr);
  paint(board_win_);
  ListBeginFreeNodes(&board_win_->redrawList);

  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&board_, bank), 1);
  ASSERT_NE(__bank_cltAddUrl(bank, "/data/a rather long name.fits"), nullptr);
  __drawInfoPageRefresh(area_);
  ASSERT_EQ(board_win_->repaint, uint32_t(kGwRedrawListed));
  ASSERT_NE(board_win_->redrawList.first, nullptr);
  // The listed widgets drawn as the toolkit's listed redraw draws them, in their order.
  ASSERT_EQ(gwWindowMakeCurrent(board_win_), 1);
  for (ListNode* n = board_win_->redrawList.first; n; n = n->next)
    if (auto* w = static_cast<gWgt*>(n->data)) gWgtChainDraw(w);
  glFinish();
  std::vector<uint8_t> listed(size_t(board_win_->width) * board_win_->height * 4);
  glReadPixels(0, 0, board_win_->width, board_win_->height, GL_RGBA, GL_UNSIGNED_BYTE, listed.data());
  ListBeginFreeNodes(&board_win_->redrawList);
  const std::vector<uint8_t> whole = paint(board_win_);

  const gWgt* f = info->frame;
  const int x = int(f->x);
  int differ = 0;
  for (int y = int(top(f)); y < int(top(f) + f->h); ++y) {
    const size_t at = (size_t(board_win_->height - 1 - y) * board_win_->width + x) * 4;
    differ += listed[at] != whole[at] || listed[at + 1] != whole[at + 1] || listed[at + 2] != whole[at + 2];
  }
  EXPECT_EQ(differ, 0);
  // Texts written again before the listed redraw ran: the frame waits ahead of them in the
  // list, so the whole window is repainted instead.
  Clt* first = bank->clt;
  bank->clt = __bank_cltAddUrl(bank, "/data/b.fits");
  __drawInfoPageRefresh(area_);
  EXPECT_EQ(board_win_->repaint, uint32_t(kGwRedrawListed));
  bank->clt = first;
  __drawInfoPageRefresh(area_);
  EXPECT_EQ(board_win_->repaint, uint32_t(kGwRedrawWhole));
}

// Three sources opened in turn: the strip along the top of the area window holds a tab for
// each, as wide as its name in the strip's font, and nothing else paints over the strip (the
// horizontal ruler below it once painted its labels' row over it, leaving only the start of
// the first tab in view).
TEST_F(PagesGl, TheTabStripShowsEverySourceWholeWithNothingOverIt) {
  guiCtrl* ctrl = __guiCtrl_attach_new(&board_, area_, board_win_, kMainSlotFlags);
  ASSERT_NE(ctrl, nullptr);
  ctrl->head.window = area_win_;
  __cell_draw_area_gliph(ctrl, area_win_, kPanelHosted);
  gui* page = __drawAreaPage(area_, kPageTab);
  ASSERT_NE(page, nullptr);
  gWgt* tab = page->widgets[0];
  Bank* bank = __bank_create();
  ASSERT_EQ(__board_bankAdd(&board_, bank), 1);
  AppGuiRunning.store(1);
  for (const char* name : {"/d/squares.fits", "/d/second_file.fits", "/d/alpha.fits"}) {
    Clt* c = __bank_cltAddUrl(bank, name);
    ASSERT_NE(c, nullptr);
    bank->clt = c;
    __drawTabRefill(area_);
  }
  AppGuiRunning.store(0);
  const wgtTabCtrl* c = wgtTabCtrlOf(tab);
  ASSERT_TRUE(c && c->current);
  ASSERT_EQ(c->current->count, 3u);
  ASSERT_TRUE(tab->font && tab->font->built);
  float run = 0.0f;
  for (const ListNode* n = c->current->tabs.first; n; n = n->next) {
    const wgtTabObj* t = wgtTabOf(n);
    EXPECT_EQ(t->width, 2.0f * t->inset + gwTextWidth(tab->font, t->label.c_str())) << t->label.c_str();
    run += c->gap + t->width;
  }
  EXPECT_EQ(c->current->firstHidden, nullptr);  // all fit

  const std::vector<uint8_t> whole = paint(area_win_);
  save(area_win_, whole, "area_pages_tabs.ppm");
  // The strip painted alone over the window's ground: its rectangle must read the same.
  ASSERT_EQ(gwWindowMakeCurrent(area_win_), 1);
  glClear(GL_COLOR_BUFFER_BIT);
  gWgtChainDraw(tab);
  glFinish();
  std::vector<uint8_t> alone(whole.size());
  glReadPixels(0, 0, area_win_->width, area_win_->height, GL_RGBA, GL_UNSIGNED_BYTE, alone.data());
  int differ = 0;
  const int x0 = int(tab->x), x1 = int(tab->x + run) + 5, y0 = int(top(tab)), y1 = int(top(tab) + tab->h);
  ASSERT_LT(x1, area_win_->width);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const size_t at = (size_t(area_win_->height - 1 - y) * area_win_->width + x) * 4;
      differ += whole[at] != alone[at] || whole[at + 1] != alone[at + 1] || whole[at + 2] != alone[at + 2];
    }
  EXPECT_EQ(differ, 0);
}

}  // namespace

// The lens page's "V" switch, when on, shows its three bars; the marks over them show only while
// a button holds it, not while the pointer merely passes over it.
TEST_F(PagesGl, TheValuesSwitchMarksItsPressNotThePointerOverIt) {
  ASSERT_NE(board_win_, nullptr);
  guiCtrl* ctrl = __guiCtrl_attach_new(&board_, area_, board_win_, kMainSlotFlags);
  ASSERT_NE(ctrl, nullptr);
  ctrl->head.window = area_win_;
  __cell_draw_area_gliph(ctrl, area_win_, kPanelHosted);
  gWgt* v = __drawAreaPage(area_, kPageLens)->widgets[kLensValues];
  ASSERT_NE(v, nullptr);
  gwInputState& in = gwInput();
  auto face = [&](int hover, bool held) {
    v->pressed = 1;
    v->hover = hover;
    in.press = held ? v : nullptr;
    in.buttons = held ? kGwButtonLeft : kGwButtonNone;
    const std::vector<uint8_t> px = paint(board_win_);
    std::vector<uint8_t> box;
    const int y0 = int(top(v));
    for (int y = y0; y < y0 + int(v->h); ++y)
      for (int x = int(v->x); x < int(v->x + v->w); ++x) {
        const uint8_t* p = &px[(size_t(board_win_->height - 1 - y) * board_win_->width + x) * 4];
        box.insert(box.end(), p, p + 3);
      }
    return box;
  };
  const std::vector<uint8_t> on = face(0, false);
  struct Case {
    int hover;
    bool held, marked;
  };
  const Case cases[] = {{1, false, false}, {1, true, true}, {0, true, true}};
  for (const Case& c : cases) EXPECT_EQ(face(c.hover, c.held) != on, c.marked) << c.hover << " " << c.held;
  in.press = nullptr;
  in.buttons = kGwButtonNone;
}
