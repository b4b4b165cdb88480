// The graph control panel built through the panel framework in a window of the null back-end:
// its texts for a new curve, and the corrections its fields make as the user types into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/panel/gui.h"
#include "view/drawarea.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "graph_support.h"
#include "support_slots.h"

namespace {

// Slots of the panel's widget array.
enum { kWidth = 6, kSize = 7, kOrder = 14, kThresh = 16, kName = 18, kKind = 25, kRangeY = 26, kMax = 27, kMin = 28 };
constexpr int kX = 33, kVisible = 34, kRatio = 36;

std::string textOf(const gWgt* w) { return w && w->text.str ? std::string(w->text.str.c_str()) : std::string(); }

class GraphPanel : public viewtest::NullWindowTest {
 protected:
  void SetUp() override {
    NullWindowTest::SetUp();
    cell_ = __cell_draw_create(&rig_->board);
    ASSERT_NE(cell_, nullptr);
    slot_ = __guiCtrl_attach_new(&rig_->board, cell_, win_, 0);
    ASSERT_NE(slot_, nullptr);
    cell_->panel(slot_, win_, 1);  // the graph page
    ASSERT_NE(cell_->graph.panel, nullptr);
    ASSERT_NE(page()->widgets, nullptr);
  }
  void TearDown() override {
    __guiCtrl_list_free(&rig_->board);
    NullWindowTest::TearDown();
  }
  void show(std::vector<double> values) {
    cell_->gliphW = 400;
    cell_->gliphH = 208;
    Port* port = rig_->port(cell_, graphtest::makeCurve(&rig_->board, std::move(values)));
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(__port_connect(port, cell_), 1);
    graphtest::load(cell_);
    __drawGraphPanelUpdate(win_, slot_, page(), 0);
  }
  gui* page() { return cell_->graph.panel; }
  gWgt* w(int i) { return page()->widgets[i]; }
  std::string type(int i, const char* text) {
    gWgtSetText(w(i), text);
    EXPECT_NE(w(i)->enter, nullptr) << i;
    if (w(i)->enter) w(i)->enter(w(i), w(i)->user);
    return textOf(w(i));
  }

  CellDraw* cell_ = nullptr;
  guiCtrl* slot_ = nullptr;
};

TEST_F(GraphPanel, ANewCurveAsThePanelShowsIt) {
  show(graphtest::ramp(400));
  const struct {
    int slot;
    const char* text;
  } cases[] = {{kWidth, "1"},   {kSize, "3"},  {kOrder, "0"},        {kThresh, "40"},  {kName, "Not interpolate [box]"},
               {kKind, "Range local"}, {kRangeY, "1"}, {kMax, "1"}, {kMin, "0"}, {kX, "0"},
               {kVisible, "400"}, {kRatio, "1 : 1"}};
  for (const auto& k : cases) EXPECT_EQ(textOf(w(k.slot)), k.text) << k.slot;
}

TEST_F(GraphPanel, FieldsCorrectWhatIsTyped) {
  show(graphtest::ramp(10));
  const struct {
    int slot;
    const char* typed;
    const char* shown;
  } cases[] = {{kWidth, "2", "2"}, {kWidth, "0", "1"}, {kWidth, "7", "3"},
               {kSize, "4", "5"},  {kSize, "12", "11"}, {kSize, "7", "7"}};
  for (const auto& k : cases) EXPECT_EQ(type(k.slot, k.typed), k.shown) << k.slot << " " << k.typed;
  EXPECT_FLOAT_EQ(__drawGraphCursorCurve(cell_)->pointSize, 7.0f);
  // "Range Y:" -4 on the range [0, 10] gives [3, 7].
  EXPECT_EQ(type(kMax, "10"), "10");
  EXPECT_EQ(type(kMin, "0"), "0");
  type(kRangeY, "-4");
  EXPECT_DOUBLE_EQ(cell_->saved.yMin, 3.0);
  EXPECT_DOUBLE_EQ(cell_->saved.yMax, 7.0);
  EXPECT_EQ(textOf(w(kRangeY)), "4");
  EXPECT_EQ(textOf(w(kMax)), "7");
  EXPECT_EQ(textOf(w(kMin)), "3");
  // A minimum typed above the maximum moves below it; an expression is evaluated.
  EXPECT_EQ(type(kMin, "2*5"), "6");
  // A threshold below 1 is stored as 1 and turns the adaptive drawing on.
  EXPECT_EQ(type(kThresh, "-0.3"), "1");
  EXPECT_TRUE(__drawGraphCursorCurve(cell_)->interp.flags & kFilter1DAdaptive);
}

// Each widget of the panel runs its own callback: buttons on a click, fields on Enter.
TEST_F(GraphPanel, EveryWidgetRunsItsOwnCallback) {
  const struct {
    int slot;
    gWgtCallback command, enter;
  } cases[] = {
      {0, __cb_graph_bind_src, nullptr},        {1, __cb_graph_reset, nullptr},
      {2, __cb_graph_curve, nullptr},           {3, __cb_graph_line_smooth, nullptr},
      {4, __cb_graph_points, nullptr},          {5, __cb_graph_point_smooth, nullptr},
      {kWidth, nullptr, __cb_graph_width},      {kSize, nullptr, __cb_graph_size},
      {8, __cb_graph_method, nullptr},          {11, __cb_graph_method, nullptr},
      {12, __cb_graph_speed, nullptr},          {13, __cb_graph_speed, nullptr},
      {kOrder, nullptr, __cb_graph_order},      {kThresh, nullptr, __cb_graph_thresh},
      {17, __cb_graph_e, nullptr},              {19, __cb_graph_prev_next, nullptr},
      {20, __cb_graph_prev_next, nullptr},      {21, __cb_graph_get, nullptr},
      {22, __cb_graph_in_out_auto, nullptr},    {23, __cb_graph_in_out_auto, nullptr},
      {24, __cb_graph_in_out_auto, nullptr},    {kRangeY, nullptr, __cb_graph_range_y},
      {kMax, nullptr, __cb_graph_maximum},      {kMin, nullptr, __cb_graph_minimum},
      {29, __cb_graph_marker_range, nullptr},   {32, __cb_graph_marker_range, nullptr},
      {kX, nullptr, __cb_graph_x},              {kVisible, nullptr, __cb_graph_visible_points},
      {35, __cb_graph_full, nullptr},
  };
  for (const auto& k : cases) {
    if (k.command) {
      EXPECT_EQ(w(k.slot)->command, k.command) << k.slot;
    } else {
      EXPECT_EQ(w(k.slot)->enter, k.enter) << k.slot;
    }
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(__drawGraphPanelMarkerIndex(w(29 + i), page()), i);
  EXPECT_EQ(__drawGraphPanelMarkerIndex(w(35), page()), 0);
}

// "M2" with Shift stores the shown range, a plain press brings it back, a right press (or Ctrl)
// empties the slot; each change shows in the button's colour.
TEST_F(GraphPanel, StoredRangesComeBackUntilEmptied) {
  show(graphtest::ramp(10));
  type(kMax, "10");
  type(kMin, "0");
  gWgt* m2 = w(30);
  auto press = [&](uint32_t keys, uint32_t buttons) {
    gwKeyDown().key = keys;
    gwInput().buttons = buttons;
    ASSERT_NE(m2->command, nullptr);
    m2->command(m2, m2->user);
    gwKeyDown().key = 0;
    gwInput().buttons = 0;
  };
  press(kGwKeyLShift, 0);
  EXPECT_EQ(m2->color, 0x439407du);
  type(kMax, "20");
  ASSERT_DOUBLE_EQ(cell_->saved.yMax, 20.0);
  press(0, 0);
  EXPECT_DOUBLE_EQ(cell_->saved.yMin, 0.0);
  EXPECT_DOUBLE_EQ(cell_->saved.yMax, 10.0);
  EXPECT_EQ(textOf(w(kMax)), "10");
  press(0, 5);
  EXPECT_EQ(m2->color, 0x4625a5au);
  type(kMax, "30");
  press(0, 0);
  EXPECT_DOUBLE_EQ(cell_->saved.yMax, 30.0) << "an empty slot changes nothing";
}

// With auto on, "In" follows the whole data set and says so; "Out" goes back to the curve.
TEST_F(GraphPanel, InAndOutWithAutoOn) {
  show(graphtest::ramp(10));
  gWgt* autoOn = w(24);
  autoOn->pressed = 1;
  autoOn->command(autoOn, autoOn->user);
  ASSERT_TRUE(__graphRangeFlags(cell_) & kGraphRangeAuto);
  w(22)->command(w(22), w(22)->user);
  EXPECT_TRUE(__graphRangeFlags(cell_) & kGraphRangeGlobal);
  EXPECT_EQ(textOf(w(kKind)), "Range global");
  w(23)->command(w(23), w(23)->user);
  EXPECT_FALSE(__graphRangeFlags(cell_) & kGraphRangeGlobal);
  EXPECT_EQ(textOf(w(kKind)), "Range local");
}

TEST_F(GraphPanel, WithoutACurveTheFieldsGoBack) {
  __drawGraphPanelUpdate(win_, slot_, page(), 0);
  EXPECT_EQ(w(kWidth)->hidden, 1u);
  EXPECT_EQ(type(kWidth, "3"), "1");
  EXPECT_EQ(type(kX, "12"), "0");
}

// A save of the shown source refreshes the area's pages and the graph panel of its current view.
TEST_F(GraphPanel, ASaveOfTheSourceRefreshesThePanel) {
  show(graphtest::ramp(400));
  static std::vector<int32_t> asked;
  asked.clear();
  zolktest::SlotEdit<DrawAreaOps, __drawAreaOps, __drawAreaOpsSet> areaOps;
  areaOps([](DrawAreaOps& ops) { ops.pages = [](CellDrawArea*, CellDraw*, int32_t what) { asked.push_back(what); }; });
  CellDrawArea area;
  area.current = cell_;
  cell_->area = &area;
  cell_->panelWindow = win_;
  AppGuiRunning = 1;
  gWgtSetText(w(kVisible), "7");
  CellEvent saved{CellEventCode::Saved};
  __cell_draw_command(cell_, __drawActive(cell_), &saved, kLevelMark);
  EXPECT_EQ(asked, std::vector<int32_t>{cellEventWord(CellEventCode::Saved)});
  EXPECT_EQ(textOf(w(kVisible)), "400");
  // Below level 3 nothing is refreshed.
  gWgtSetText(w(kVisible), "7");
  __cell_draw_command(cell_, __drawActive(cell_), &saved, 2);
  EXPECT_EQ(textOf(w(kVisible)), "7");
  EXPECT_EQ(asked.size(), 1u);
  AppGuiRunning = 0;
  cell_->area = nullptr;
  cell_->panelWindow = nullptr;
}

// Colour words by kind (toggles, push buttons, fields and texts), one row high, and the field
// lengths the panel allows.
TEST_F(GraphPanel, ColoursAndFieldLengths) {
  const struct {
    int slot;
    uint32_t color;
  } looks[] = {{0, 0x4625a5a}, {2, 0x4625a5a}, {1, 0x4625a5a}, {21, 0x4625a5a},
               {kWidth, 0x47f7c7e}, {kName, 0x47f7c7e}, {kRatio, 0x47f7c7e}};
  for (const auto& k : looks) EXPECT_EQ(w(k.slot)->color, k.color) << k.slot;
  for (int i = 0; i < kGraphPanelWidgets; ++i) EXPECT_FLOAT_EQ(w(i)->h, 13.0f) << i;
  const struct {
    int slot, maxLen;
  } lengths[] = {{kWidth, 9}, {kSize, 9}, {kThresh, 15}, {kRangeY, 19}, {kMax, 19}, {kMin, 19}, {kX, 9}, {kVisible, 9}};
  for (const auto& k : lengths) EXPECT_EQ(w(k.slot)->text.maxLen, k.maxLen) << k.slot;
}

}  // namespace

namespace {

// The panel as the running program opens it: a page "C" on the strip of the board window that
// holds the view's draw area, made when the view takes its first curve. A later view of that
// window takes the page over; a view that goes leaves it hidden.
class GraphPanelPage : public viewtest::NullWindowTest {
 protected:
  void SetUp() override {
    NullWindowTest::SetUp();
    if (HasFatalFailure()) return;
    running_ = AppGuiRunning.exchange(1);
    area_.type = kCellDrawArea;
    area_.panelWindow = win_;
    rig_->board.windows[1].window = win_;
    rig_->board.windows[1].areaWindow = win_;
  }
  void TearDown() override {
    __guiCtrl_list_free(&rig_->board);
    AppGuiRunning.store(running_);
    NullWindowTest::TearDown();
  }
  CellDraw* view(size_t samples) {
    CellDraw* c = __cell_draw_create(&rig_->board);
    EXPECT_NE(c, nullptr);
    c->area = &area_;
    c->gliphW = 400;
    c->gliphH = 208;
    Port* port = rig_->port(c, graphtest::makeCurve(&rig_->board, graphtest::ramp(samples)));
    EXPECT_NE(port, nullptr);
    EXPECT_EQ(__port_connect(port, c), 1);
    graphtest::load(c);
    return c;
  }
  static std::string shown(CellDraw* c, int i) { return textOf(c->graph.panel->widgets[i]); }

  CellDrawArea area_;
  int running_ = 0;
};

TEST_F(GraphPanelPage, TheFirstCurveOpensThePageOnTheStripOfItsBoardWindow) {
  CellDraw* a = view(50);
  guiCtrl* slot = a->gui;
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->cell, a);
  EXPECT_EQ(slot->flags & 0x102800u, 0x102800u);  // the "Tools" window's strip
  EXPECT_EQ(slot->head.message, kPanelHosted);
  ASSERT_NE(slot->head.title, nullptr);
  EXPECT_STREQ(slot->head.title.c_str(), "C");
  ASSERT_NE(a->graph.panel, nullptr);
  EXPECT_EQ(a->graph.panel->window, win_);
  EXPECT_EQ(a->graph.panel->flags & 0x102800u, 0x102800u);
  __cell_panel_refresh(a);  // the standing message brings the page up to date
  EXPECT_EQ(shown(a, kVisible), "50");
  EXPECT_EQ(a->graph.panel->widgets[kWidth]->hidden, 0u);

  // A second view of the window takes the same page over.
  CellDraw* b = view(80);
  EXPECT_EQ(b->gui, slot);
  EXPECT_EQ(slot->cell, b);
  EXPECT_EQ(a->graph.panel, nullptr);
  ASSERT_NE(b->graph.panel, nullptr);
  __drawGraphPanelRefresh(b);
  EXPECT_EQ(shown(b, kVisible), "80");

  // The view goes (its destroy step, then the slot lets it go): its page stays, hidden with its
  // captions, for the next one.
  gui* page = b->graph.panel;
  __drawGraphPanelDetach(b);
  EXPECT_EQ(b->graph.panel, nullptr);
  EXPECT_EQ(page->widgets[kWidth]->hidden, 1u);
  int left = 0;
  gwGrpForEachWidget(page->group, [](gWgt* w, void* n) { *static_cast<int*>(n) += w->hidden ? 0 : 1; }, &left);
  EXPECT_EQ(left, 0);
  slot->cell = nullptr;  // as freeing the cell does
  CellDraw* c = view(30);
  EXPECT_EQ(c->gui, slot);
  __drawGraphPanelRefresh(c);
  EXPECT_EQ(page->widgets[kWidth]->hidden, 0u);
  EXPECT_EQ(shown(c, kVisible), "30");
}

TEST_F(GraphPanelPage, AViewWithoutABoardWindowGetsNoPage) {
  rig_->board.windows[1] = BoardWindow{};
  CellDraw* a = view(10);
  EXPECT_EQ(a->gui, nullptr);
  EXPECT_EQ(a->graph.panel, nullptr);
}

}  // namespace
