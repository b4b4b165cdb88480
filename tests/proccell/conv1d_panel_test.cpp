// The bitmap convertor's "CONVERTOR 1D" panel built by the convertor's panel builder on the
// options window's message in a window of the null back-end, driven through its widgets'
// callbacks as the toolkit calls them.
#include "proc/cell/conv1d_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel/gui.h"
#include "io/cell/cellio.h"
#include "proc/cell/bitmap_cell.h"
#include "proc/cell/bitmap_panel.h"
#include "proc/cell/cellcodes.h"
#include "support_panel.h"

namespace {

using proctest::click;
using proctest::codes;
using proctest::enter;
using proctest::gHeard;
using proctest::textOf;

constexpr int kFuncLog = 3;  // "s1 * Log( s2 * Range(val) )"

class Conv1dPanel : public proctest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    io_.type = kIoModeInput;
    io_.stream = &stream_;
    stream_.input = &io_;
    bitmap_ = __cell_conv_bitmap_create(&board_, &stream_);
    ASSERT_NE(bitmap_, nullptr);
    draw_ = proctest::makeConsumer(&board_, 0x403200);
    ASSERT_NE(__port_createAndPinAdd(connection(), nullptr, bitmap_, draw_, 0), nullptr);
    slot_ = __guiCtrl_attach_new(&board_, bitmap_, win_, 0);
    ASSERT_NE(slot_, nullptr);
    ASSERT_NE(slot_->groupArray, nullptr);
    // Message 0 builds RANGE and PALETTE alone; the options window's message adds this panel.
    ASSERT_EQ(slot_->groupArray[2], nullptr);
    __cell_conv_bitmap_panel(slot_, win_, kPanelOptions);
    ASSERT_EQ(slot_->groupCount, 3u);
    ASSERT_NE(slot_->groupArray[2], nullptr);
    gHeard.clear();
  }
  gWgt* w(int index) { return slot_->groupArray[2]->widgets[index]; }
  gWgt* row(int r, int item) { return w(conv1dRowBase(r) + item); }
  RangeState& range() { return __cell_conv_bitmap_of(bitmap_)->range; }
  // The function chosen with the panel's increase button from the first.
  void choose(int index) {
    click(w(kC1FuncDefault));
    for (int i = 0; i < index; ++i) click(w(kC1FuncUp));
    ASSERT_EQ(range().funcIndex, index);
  }
  // Enabled state of a parameter row (field and buttons agree) and whether its widgets show.
  bool rowOn(int r) {
    bool on = row(r, kC1Field)->active;
    for (int i = kC1Default; i < kC1RowWidgets; ++i) EXPECT_EQ(bool(row(r, i)->active), on) << r << " " << i;
    return on;
  }
  bool rowShown(int r) {
    bool on = !row(r, kC1Label)->hidden;
    for (int i = kC1Field; i < kC1RowWidgets; ++i) EXPECT_EQ(!row(r, i)->hidden, on) << r << " " << i;
    return on;
  }

  CellIO io_;
  Cell* bitmap_ = nullptr;
  proctest::ConsumerCell* draw_ = nullptr;
  guiCtrl* slot_ = nullptr;
};

TEST_F(Conv1dPanel, BuiltAgainItKeepsItsWidgets) {
  // The options window shown again runs the builder again: the same group and widgets.
  gWgt* name = w(kC1Name);
  choose(kFuncLog);
  __cell_conv_bitmap_panel(slot_, win_, kPanelOptions);
  EXPECT_EQ(w(kC1Name), name);
  EXPECT_EQ(slot_->head.message, kPanelOptions);
  EXPECT_EQ(textOf(w(kC1Name)), "s1 * Log( s2 * Range(val) )");
  EXPECT_EQ(textOf(row(kConv1dRowS2, kC1Field)), "24");
}

TEST_F(Conv1dPanel, ShowsTheFunctionAndItsParameters) {
  EXPECT_EQ(textOf(w(kC1Name)), "s1 * Range( val )");
  EXPECT_EQ(textOf(w(kC1FuncDefault)), "D");
  EXPECT_EQ(textOf(w(kC1FuncDown)), "\x03");
  EXPECT_EQ(textOf(w(kC1FuncUp)), "\x04");
  EXPECT_EQ(textOf(row(kConv1dRowS1, kC1Label)), "S1:");
  EXPECT_EQ(textOf(row(kConv1dRowS2, kC1Label)), "S2:");
  EXPECT_EQ(textOf(row(kConv1dRowShift, kC1Label)), "Shift:");
  EXPECT_EQ(textOf(row(kConv1dRowMask, kC1Label)), "Bite mask:");
  EXPECT_EQ(textOf(row(kConv1dRowS1, kC1Field)), "1");
  EXPECT_EQ(textOf(row(kConv1dRowS2, kC1Field)), "1");
  EXPECT_EQ(textOf(row(kConv1dRowShift, kC1Field)), "2");
  EXPECT_EQ(textOf(row(kConv1dRowMask, kC1Field)), "0xFF");
  EXPECT_EQ(row(kConv1dRowMask, kC1Field)->enter, nullptr);  // the mask and the name are not typed
  EXPECT_TRUE(row(kConv1dRowMask, kC1Field)->text.align & kGwAlignReadOnly);
  EXPECT_TRUE(w(kC1Name)->text.align & kGwAlignReadOnly);
  choose(2);  // s1 * (Exp( s2 * Range(val) ) - 1)
  EXPECT_EQ(textOf(row(kConv1dRowS1, kC1Field)), "0.02");
  EXPECT_EQ(textOf(row(kConv1dRowS2, kC1Field)), "9.14");
}

TEST_F(Conv1dPanel, RowsFollowTheFunction) {
  struct Case {
    int index;
    const char* name;
    bool s1, s2, shift, mask;
  };
  const Case cases[] = {
      {0, "s1 * Range( val )", true, false, false, false},
      {1, "s1 * BitsShift( s2 * Range(val) )", true, true, true, true},
      {2, "s1 * (Exp( s2 * Range(val) ) - 1)", true, true, false, false},
      {3, "s1 * Log( s2 * Range(val) )", true, true, false, false},
      {4, "s1 * ByteSwap( s2 * Range(val) )", true, true, false, false},
      {5, "Test Palette", false, false, false, false},
      {6, "Palette( gamma )", true, false, false, false},
      {7, "Test box", false, false, false, false},
  };
  // Up through the list, then down again: the rows follow each step.
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < 8; ++k) {
      const Case& c = cases[pass ? 7 - k : k];
      if (pass == 0 && k > 0) click(w(kC1FuncUp));
      if (pass == 1 && k > 0) click(w(kC1FuncDown));
      SCOPED_TRACE(c.name);
      ASSERT_EQ(range().funcIndex, c.index);
      EXPECT_EQ(textOf(w(kC1Name)), c.name);
      EXPECT_EQ(rowOn(kConv1dRowS1), c.s1);
      EXPECT_EQ(rowOn(kConv1dRowS2), c.s2);
      EXPECT_EQ(rowOn(kConv1dRowShift), c.shift);
      EXPECT_EQ(rowShown(kConv1dRowMask), c.mask);
    }
  }
  // Every step was a change: eight up and back, each heard as event 21.
  EXPECT_EQ(codes(), std::vector<CellEventCode>(14, CellEventCode::Bitmap));
  // Before the first and after the last nothing moves and nothing is heard.
  gHeard.clear();
  click(w(kC1FuncDown));
  EXPECT_EQ(range().funcIndex, 0);
  choose(7);
  gHeard.clear();
  click(w(kC1FuncUp));
  EXPECT_EQ(range().funcIndex, 7);
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(Conv1dPanel, SwitchingFunctionsKeepsEachOnesEditedValues) {
  choose(kFuncLog);
  enter(row(kConv1dRowS1, kC1Field), "1.5");
  EXPECT_EQ(range().s1, 1.5);
  EXPECT_EQ(textOf(row(kConv1dRowS1, kC1Field)), "1.5");
  click(w(kC1FuncDefault));
  EXPECT_EQ(range().funcIndex, 0);
  EXPECT_EQ(textOf(row(kConv1dRowS1, kC1Field)), "1");
  for (int i = 0; i < kFuncLog; ++i) click(w(kC1FuncUp));
  EXPECT_EQ(range().s1, 1.5);
  EXPECT_EQ(textOf(row(kConv1dRowS1, kC1Field)), "1.5");
  EXPECT_EQ(textOf(row(kConv1dRowS2, kC1Field)), "24");
  // "D" of the function row at the first function does nothing.
  click(w(kC1FuncDefault));
  gHeard.clear();
  click(w(kC1FuncDefault));
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(Conv1dPanel, StepsWithCtrlAndShift) {
  struct Case {
    int row;
    int item;
    uint32_t keys;
    double want;
  };
  const Case cases[] = {
      {kConv1dRowS1, kC1Up, 0, 1.1},  // from 1
      {kConv1dRowS1, kC1Up, kGwKeyCtrl, 1.101},
      {kConv1dRowS1, kC1Down, kGwKeyCtrl | kGwKeyShift, 1.091},
      {kConv1dRowS1, kC1Default, 0, 0.7},  // the Log function's own default
      {kConv1dRowS2, kC1Down, 0, 23.9},
      {kConv1dRowS2, kC1Up, kGwKeyLCtrl, 23.901},
      {kConv1dRowS2, kC1Default, kGwKeyCtrl, 24.0},
  };
  choose(kFuncLog);
  enter(row(kConv1dRowS1, kC1Field), "1");
  gHeard.clear();
  for (const Case& c : cases) {
    click(row(c.row, c.item), c.keys);
    const double got = c.row == kConv1dRowS1 ? range().s1 : range().s2;
    EXPECT_DOUBLE_EQ(got, c.want) << c.row << " " << c.item << " " << c.keys;
  }
  EXPECT_EQ(textOf(row(kConv1dRowS1, kC1Field)), "0.7");
  EXPECT_EQ(textOf(row(kConv1dRowS2, kC1Field)), "24");
  EXPECT_EQ(codes(), std::vector<CellEventCode>(7, CellEventCode::Bitmap));
}

TEST_F(Conv1dPanel, ShiftAndMaskStopAtTheirEnds) {
  choose(1);  // s1 * BitsShift( s2 * Range(val) )
  enter(row(kConv1dRowShift, kC1Field), "40");
  EXPECT_EQ(range().shift, 31u);
  EXPECT_EQ(textOf(row(kConv1dRowShift, kC1Field)), "31");
  gHeard.clear();
  click(row(kConv1dRowShift, kC1Up));  // at 31: nothing
  EXPECT_EQ(range().shift, 31u);
  EXPECT_TRUE(gHeard.empty());
  click(row(kConv1dRowShift, kC1Default));
  EXPECT_EQ(textOf(row(kConv1dRowShift, kC1Field)), "2");

  click(row(kConv1dRowMask, kC1Up));
  EXPECT_EQ(textOf(row(kConv1dRowMask, kC1Field)), "0x1FF");
  for (int i = 0; i < 9; ++i) click(row(kConv1dRowMask, kC1Down));
  EXPECT_EQ(range().mask, 0u);
  EXPECT_EQ(textOf(row(kConv1dRowMask, kC1Field)), "0x0");
  gHeard.clear();
  click(row(kConv1dRowMask, kC1Down));  // at 0: nothing
  EXPECT_EQ(range().mask, 0u);
  EXPECT_TRUE(gHeard.empty());
  click(row(kConv1dRowMask, kC1Default));
  EXPECT_EQ(textOf(row(kConv1dRowMask, kC1Field)), "0xFF");
}

TEST_F(Conv1dPanel, ChangesDropTheBlockAndAreHeardAsEvent21) {
  choose(kFuncLog);
  bitmap_->fill.block = &bitmap_->own.block;
  gHeard.clear();
  enter(row(kConv1dRowS2, kC1Field), "-3");
  EXPECT_EQ(range().s2, -3.0);
  EXPECT_EQ(bitmap_->fill.block, nullptr);
  ASSERT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::Bitmap});
  EXPECT_EQ(gHeard[0].cell, draw_);

  // What cannot be read, or changes nothing, shows the stored value again and is not heard.
  gHeard.clear();
  bitmap_->fill.block = &bitmap_->own.block;
  for (const char* typed : {"nonsense", "-3", "1e400"}) {
    enter(row(kConv1dRowS2, kC1Field), typed);
    EXPECT_EQ(textOf(row(kConv1dRowS2, kC1Field)), "-3") << typed;
  }
  enter(row(kConv1dRowS1, kC1Field), "-1");  // S1 is never below 0
  EXPECT_EQ(range().s1, 0.0);
  EXPECT_EQ(textOf(row(kConv1dRowS1, kC1Field)), "0");
  EXPECT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::Bitmap});

  // A cell without its stream takes nothing from the panel.
  gHeard.clear();
  bitmap_->stream = nullptr;
  click(w(kC1FuncUp));
  click(row(kConv1dRowS1, kC1Up));
  enter(row(kConv1dRowS1, kC1Field), "5");
  bitmap_->stream = &stream_;
  EXPECT_EQ(range().funcIndex, kFuncLog);
  EXPECT_EQ(range().s1, 0.0);
  EXPECT_TRUE(gHeard.empty());
}

}  // namespace
