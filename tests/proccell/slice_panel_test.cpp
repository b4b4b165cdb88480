// The slice panel built through the panel framework in a window of the null back-end: the task
// page's rows and first texts, the two task arrows pressed as the toolkit calls them, and the
// page refreshed as the object code refreshes it, checked on the texts and the cell's tasks.
#include "proc/cell/slice_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "graph/drawlayer.h"
#include "gw/edit.h"
#include "io/cell/panel_pages.h"
#include "proc/cell/slice_cell.h"
#include "sobj/object.h"
#include "support_panel.h"
#include "util/name_marks.h"

namespace {

using proctest::textOf;

bool acts(const gWgt* w) { return w->command && w->command != kGwCallbackNever; }

class SlicePanel : public proctest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    GraphShellServices shell = __graphServices().shell;
    shell.panelRefresh = __cell_panel_refresh;
    ASSERT_EQ(__graphServicesSet(shell), 1);
    cell_ = __cell_2Dto1D_create(&board_, &stream_);
    ASSERT_NE(cell_, nullptr);
    EXPECT_EQ(cell_->panel, __cell_2Dto1D_PanelCreate);
    slot_ = __guiCtrl_attach_new(&board_, cell_, win_, 0);
    ASSERT_NE(slot_, nullptr);
    ASSERT_NE(slot_->groupArray, nullptr);
    ASSERT_NE(page(), nullptr);
  }
  void TearDown() override {
    AppGuiRunning = 0;
    PanelTest::TearDown();
    for (SobjRecord* o : held_) __sobj_release(o);
  }
  gui* page() { return slot_->groupArray[0]; }
  gWgt* w(int index) { return page()->widgets[index]; }
  Cell2Dto1D* c() { return __cell_2Dto1D_of(cell_); }
  // A named object handed to the cell as a new task; the test keeps its own reference.
  SobjRecord* task() {
    SobjRecord* o = __sobj_create(kSobjPolyLine);
    EXPECT_NE(o, nullptr);
    __sobj_addref(o);
    o->cls = kSobjClassProfile;
    EXPECT_EQ(__sobj_set_name(o, 1), 1);
    held_.push_back(o);
    EXPECT_EQ(__cell_2Dto1D_TaskAdd(cell_, o), 1);
    return o;
  }
  void press(int index) {
    ASSERT_TRUE(acts(w(index))) << index;
    proctest::click(w(index));
  }
  // The texts of slots 0, 1, 2, 5 and 7.
  std::vector<std::string> texts() {
    return {textOf(w(kSpCount)), textOf(w(kSpIndex)), textOf(w(kSpGui)), textOf(w(kSpParent)), textOf(w(kSpName))};
  }

  Cell* cell_ = nullptr;
  guiCtrl* slot_ = nullptr;
  std::vector<SobjRecord*> held_;
};

TEST_F(SlicePanel, RowsAndFirstTexts) {
  EXPECT_EQ(texts(), (std::vector<std::string>{"0", "0", " ", "[paret none]", " "}));
  EXPECT_STREQ(slot_->head.title.c_str(), "T");
  EXPECT_STREQ(page()->title.c_str(), "T");
  struct Case {
    int slot;
    uint32_t kind;
    float width;
    const char* text;
    uint32_t valueType;
  };
  const Case cases[] = {
      {kSpCount, 6, 48, "0", kGwEditUInt},      {kSpIndex, 6, 48, "0", kGwEditUInt},
      {kSpGui, 4, 22, " ", 0},                  {kSpPrev, 38, 10, "\x03", 0},
      {kSpNext, 38, 10, "\x04", 0},             {kSpParentI, 37, 21, "I", 0},
      {kSpName, 6, 73, " ", 0},                 {kSpNameE, 45, 21, "E", 0},
      {kSpCreate, 37, 46, "Create", 0},         {kSpDelete, 37, 46, "Delite", 0},
      {kSpKnots, 6, 62, "0", kGwEditUInt},      {kSpKnot, 6, 62, "0", kGwEditUInt},
      {kSpKnotPrev, 38, 10, "\x03", 0},         {kSpKnotNext, 38, 10, "\x04", 0},
      {kSpSet, 37, 22, "Set", 0},               {kSpReset, 37, 11, "R", 0},
      {kSpAdd, 37, 28, "Add", 0},               {kSpRem, 37, 28, "Rem", 0},
      {kSpKnotX, 6, 80, "0", kGwEditDouble},    {kSpVecD, 6, 80, "0", kGwEditDouble},
      {kSpVecA, 6, 56, "0", kGwEditAngle},      {kSpVecTn, 45, 20, "Tn", 0},
      {kSpNr, 45, 20, "Nr", 0},                 {kSpNrL, 45, 24, "NrL", 0},
      {kSpXY, 45, 22, "XY", 0},                 {kSpF, 45, 20, "F", 0},
      {kSpAvW, 6, 80, "0", kGwEditDouble},      {kSpPix, 6, 62, "0", kGwEditUInt},
  };
  for (const Case& k : cases) {
    const gWgt* x = w(k.slot);
    ASSERT_NE(x, nullptr) << k.slot;
    EXPECT_EQ(x->kind, k.kind) << k.slot;
    EXPECT_EQ(x->w, k.width) << k.slot;
    EXPECT_EQ(x->h, 13.0f) << k.slot;
    EXPECT_EQ(textOf(x), k.text) << k.slot;
    EXPECT_EQ(x->valueType, k.valueType) << k.slot;
  }
  // Only the task arrows act; the knot arrows and the buttons are laid out without an action.
  for (int i = 0; i < kSpWidgets; ++i) EXPECT_EQ(acts(w(i)), i == kSpPrev || i == kSpNext) << i;
  // The rows stack downwards: the task count above the index, the pixel field lowest.
  EXPECT_LT(w(kSpCount)->y, w(kSpIndex)->y);
  EXPECT_LT(w(kSpCreate)->y, w(kSpKnots)->y);
  EXPECT_LT(w(kSpAvW)->y, w(kSpPix)->y);
  EXPECT_EQ(w(kSpPrev)->y, w(kSpIndex)->y);
}

TEST_F(SlicePanel, ArrowsStepThroughTheTasks) {
  // No task: either arrow leaves the cell empty.
  press(kSpNext);
  press(kSpPrev);
  EXPECT_EQ(c()->index, 0u);
  EXPECT_EQ(c()->current, nullptr);

  AppGuiRunning = 1;
  SobjRecord* a = task();
  // One task: nothing to step to.
  press(kSpNext);
  press(kSpPrev);
  EXPECT_EQ(c()->index, 1u);
  EXPECT_EQ(c()->current->object, a);
  SobjRecord* b = task();
  SobjRecord* d = task();
  __cell_2Dto1D_PanelRefresh(cell_);
  EXPECT_EQ(texts(), (std::vector<std::string>{"3", "3", " ", "[paret none]", d->name.c_str()}));

  struct Step {
    int arrow;
    uint32_t index;
    SobjRecord* current;
  };
  const Step steps[] = {
      {kSpNext, 3, d},  // no wrap-around past the last
      {kSpPrev, 2, b}, {kSpPrev, 1, a},
      {kSpPrev, 1, a},  // nor before the first
      {kSpNext, 2, b},
  };
  for (const Step& s : steps) {
    press(s.arrow);
    EXPECT_EQ(c()->index, s.index);
    EXPECT_EQ(c()->current->object, s.current);
  }
  // The page follows at its next refresh.
  EXPECT_EQ(textOf(w(kSpIndex)), "3");
  __cell_2Dto1D_PanelRefresh(cell_);
  EXPECT_EQ(texts(), (std::vector<std::string>{"3", "2", " ", "[paret none]", b->name.c_str()}));
  // A factor set to 0 is back at 1.0 once its task is current again.
  c()->current->factor = 0.0;
  press(kSpPrev);
  press(kSpNext);
  EXPECT_EQ(c()->current->factor, 1.0);
}

TEST_F(SlicePanel, OtherWidgetsLeaveTheCellAlone) {
  task();
  task();
  const SliceTask* current = c()->current;
  // The widgets without an action: as the toolkit presses them (a two-state one flips).
  for (int i = 0; i < kSpWidgets; ++i) {
    if (i == kSpPrev || i == kSpNext) continue;
    gWgt* x = w(i);
    if (x->style & kGwStyleToggle) x->pressed = !x->pressed;
    if (acts(x)) x->command(x, x->user);
  }
  EXPECT_EQ(c()->current, current);
  EXPECT_EQ(c()->index, 2u);
  EXPECT_EQ(c()->taskCount, 2u);
  // Pressed with a foreign widget, the step goes back.
  EXPECT_EQ(__cell_2Dto1D_cb_TaskStep(w(kSpCreate), page()), 1);
  EXPECT_EQ(c()->index, 1u);
  // Without a page nothing happens.
  EXPECT_EQ(__cell_2Dto1D_cb_TaskStep(w(kSpNext), nullptr), 1);
  EXPECT_EQ(c()->index, 1u);
}

// The current object shown in a view: "Gui" and the file name from the client's path.
TEST_F(SlicePanel, ShownObjectAndItsFile) {
  AppGuiRunning = 1;
  SobjRecord* o = task();
  proctest::SourceCell* src = proctest::makeSource(&board_, std::vector<double>(4, 1.0), 2, 2);
  src->stream = &stream_;
  DrawLayer layer;
  layer.source = src;
  Clt clt;
  clt.url.text = __xstrDup("/data/sky/m31.fits");
  clt.url.nameOffset = 10;
  stream_.clt = &clt;
  o->layer = &layer;
  gWgt* shown = iopanel::add(win_, kGwKindLabel, 20.0f, "o");
  ASSERT_NE(shown, nullptr);
  o->widget = shown;
  __cell_2Dto1D_PanelRefresh(cell_);
  // The file's name is shown decoded as UTF-8.
  EXPECT_EQ(texts(), (std::vector<std::string>{"1", "1", "Gui", __nameMarked("m31.fits"), o->name.c_str()}));
  // Off the view again.
  o->widget = nullptr;
  o->layer = nullptr;
  __cell_2Dto1D_PanelRefresh(cell_);
  EXPECT_EQ(texts(), (std::vector<std::string>{"1", "1", " ", "[paret none]", o->name.c_str()}));
  // While the GUI loop does not run the page is left as it is.
  AppGuiRunning = 0;
  __cell_2Dto1D_ObjectUnlink(o);
  __cell_2Dto1D_PanelRefresh(cell_);
  EXPECT_EQ(textOf(w(kSpCount)), "1");
  AppGuiRunning = 1;
  __cell_2Dto1D_PanelRefresh(cell_);
  EXPECT_EQ(texts(), (std::vector<std::string>{"0", "0", " ", "[paret none]", " "}));
  stream_.clt = nullptr;
  __xstrClear(&clt.url.text);
}

// The builder answers only its own cell, the build messages and the options window's.
TEST_F(SlicePanel, BuilderMessages) {
  gWgt* count = w(kSpCount);
  // Building again finds the page: the same widgets.
  __cell_2Dto1D_PanelCreate(slot_, win_, 0);
  EXPECT_EQ(w(kSpCount), count);
  task();
  for (const int32_t message : {-1, kPanelLookUp, 2}) {
    __cell_2Dto1D_PanelCreate(slot_, win_, message);
    EXPECT_EQ(textOf(w(kSpCount)), "0") << message;
  }
  // The control cell hosting the panel in a window of its own builds it with its message.
  __cell_2Dto1D_PanelCreate(slot_, win_, kPanelOptions);
  EXPECT_EQ(w(kSpCount), count);
  EXPECT_EQ(textOf(w(kSpCount)), "1");
  __cell_2Dto1D_PanelCreate(slot_, win_, 0);
  EXPECT_EQ(textOf(w(kSpCount)), "1");
  __cell_2Dto1D_PanelCreate(nullptr, win_, 0);
  // A slot bound to another kind of cell is not claimed.
  proctest::SourceCell* other = proctest::makeSource(&board_, std::vector<double>(4, 1.0), 2, 2);
  other->panel = __cell_2Dto1D_PanelCreate;
  guiCtrl* foreign = __guiCtrl_attach_new(&board_, other, win_, 0);
  if (foreign) {
    EXPECT_EQ(foreign->groupArray, nullptr);
  }
}

}  // namespace
