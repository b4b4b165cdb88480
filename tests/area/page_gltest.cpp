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

#include "graph/board.h"
#include "app/panel/gui.h"
#include "area/page.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"

namespace {

constexpr uint32_t kGround = 0x04564C4C;
constexpr uint32_t kMainSlotFlags = 0x82000 | 0x800;  // framed, on the main board window's strip

struct Placed {
  const gWgt* w;
  std::string name;
  int32_t page;
};

class PagesGl : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(plat::init(plat::kBackendSdl), 1);
    ASSERT_STREQ(plat::videoDriver(), "offscreen") << "SDL fell back to another driver";
    ASSERT_NE(gwInit(nullptr), nullptr);
    DrawAreaRegister();
    board_win_ = open(260, 760, "board");
    area_win_ = open(640, 400, "area");
    area_ = __cell_draw_area_create(&board_, nullptr);
    ASSERT_NE(area_, nullptr);
  }
  void TearDown() override {
    __guiCtrl_list_free(&board_);
    __board_free(&board_);
    gwExit();
    plat::shutdown();
    unsetenv("SDL_VIDEODRIVER");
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

  const std::vector<uint8_t> area = paint(area_win_);
  save(area_win_, area, "area_pages_area.ppm");
  expectLaidOut(area_win_, area, {kPageCoord, kPageMode, kPageTab},
                {{kPageCoord, kCoordZ}, {kPageMode, kModeValue2}, {kPageMode, kModeValue3}}, true);
}

}  // namespace
