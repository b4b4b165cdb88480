// The graph control panel built through the panel framework in a window of the null back-end:
// its texts for a new curve, and the corrections its fields make as the user types into them.
#include <gtest/gtest.h>

#include <string>

#include "app/panel/gui.h"
#include "gw/wgt.h"
#include "graph_support.h"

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

TEST_F(GraphPanel, WithoutACurveTheFieldsGoBack) {
  __drawGraphPanelUpdate(win_, slot_, page(), 0);
  EXPECT_EQ(w(kWidth)->hidden, 1u);
  EXPECT_EQ(type(kWidth, "3"), "1");
  EXPECT_EQ(type(kX, "12"), "0");
}

}  // namespace
