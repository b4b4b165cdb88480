// The bitmap convertor's RANGE and PALETTE panels built through the panel framework in a
// window of the null back-end, driven through their widgets' callbacks, with an input cell
// whose statistics and service-file keys the test sets.
#include "proc/cell/bitmap_panel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "app/panel/gui.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "io/cell/cellio.h"
#include "proc/cell/bitmap_cell.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "support_panel.h"

namespace {

using proctest::click;
using proctest::codes;
using proctest::enter;
using proctest::gHeard;
using proctest::textOf;

class BitmapPanel : public proctest::PanelTest {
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
    setRange(0.0, 1000.0);
    slot_ = __guiCtrl_attach_new(&board_, bitmap_, win_, 0);
    ASSERT_NE(slot_, nullptr);
    ASSERT_NE(slot_->groupArray, nullptr);
    ASSERT_NE(slot_->groupArray[0], nullptr);
    ASSERT_NE(slot_->groupArray[1], nullptr);
    gHeard.clear();
  }
  void TearDown() override {
    if (io_.in.desc.keys) __rawkeys_Free(io_.in.desc.keys);
    io_.in.desc.keys = nullptr;
    PanelTest::TearDown();
  }
  gWgt* rg(int index) { return slot_->groupArray[0]->widgets[index]; }
  gWgt* row(int r, int item) { return rg((r ? kRgMinRow : kRgMaxRow) + item); }
  gWgt* pl(int index) { return slot_->groupArray[1]->widgets[index]; }
  CellConvBitmap* b() { return __cell_conv_bitmap_of(bitmap_); }
  void setRange(double lo, double hi) {
    const double pair[2] = {lo, hi};
    __range_set(&b()->range, pair);
  }
  void stats(double lo, double hi) {
    io_.in.desc.stat.valid = 1;
    io_.in.desc.stat.statLow = lo;
    io_.in.desc.stat.statHigh = hi;
    io_.in.desc.stat.min = lo - 1;
    io_.in.desc.stat.max = hi + 1;
  }
  // The panel built again, as the framework does when it shows it.
  void rebuild() { __cell_conv_bitmap_panel(slot_, win_, 0); }

  CellIO io_;
  Cell* bitmap_ = nullptr;
  proctest::ConsumerCell* draw_ = nullptr;
  guiCtrl* slot_ = nullptr;
};

TEST(BitmapPanelText, LevelsAndRangeTexts) {
  char buffer[40];
  const std::pair<int32_t, const char*> levels[] = {{0, "2"}, {1, "3"}, {10, "1025"}, {15, "32769"}, {16, "[none]"}};
  for (const auto& [bits, want] : levels) {
    __palette_levels_text(bits, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, want) << bits;
  }
  const std::pair<double, const char*> values[] = {
      {1000.0, "1000"}, {0.05, "0.05"}, {-0.25, "-0.25"}, {DBL_MAX, "1.79769313486e+308"}, {0.0, "0"}};
  for (const auto& [v, want] : values) {
    __range_panel_text(v, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, want) << v;
  }
}

// The builder answers the messages that build the panel (0, its one part 1, and the options
// window's): the framework's look-up, a hosted panel's message or another part leave it as it
// was.
TEST_F(BitmapPanel, BuilderMessages) {
  EXPECT_EQ(textOf(row(0, kRrField)), "1000");
  setRange(0.0, 500.0);
  for (const int32_t message : {kPanelHosted, kPanelLookUp, 2}) {
    __cell_conv_bitmap_panel(slot_, win_, message);
    EXPECT_EQ(textOf(row(0, kRrField)), "1000") << message;
    EXPECT_EQ(slot_->groupArray[2], nullptr) << message;
  }
  const struct {
    int32_t message;
    double maximum;
    const char* shown;
  } builds[] = {{0, 500.0, "500"}, {1, 250.0, "250"}, {kPanelOptions, 125.0, "125"}};
  for (const auto& b : builds) {
    setRange(0.0, b.maximum);
    __cell_conv_bitmap_panel(slot_, win_, b.message);
    EXPECT_EQ(textOf(row(0, kRrField)), b.shown) << b.message;
  }
  EXPECT_NE(slot_->groupArray[2], nullptr);
}

TEST_F(BitmapPanel, BuiltFromTheCell) {
  EXPECT_EQ(textOf(row(0, kRrField)), "1000");
  EXPECT_EQ(textOf(row(1, kRrField)), "0");
  EXPECT_EQ(textOf(row(0, kRrDir)), "+");
  EXPECT_EQ(textOf(row(0, kRrDown)), "\x03");
  EXPECT_EQ(textOf(rg(kRgHdu)), "HDU");
  EXPECT_TRUE(rg(kRgHdu)->active);
  // No statistics, no service-file range: "SI", "Abs" and "Aver" are off.
  EXPECT_FALSE(rg(kRgSi)->active);
  EXPECT_FALSE(rg(kRgAbs)->active);
  EXPECT_FALSE(rg(kRgAver)->active);
  EXPECT_EQ(textOf(pl(kPlName)), "Grey");
  EXPECT_EQ(textOf(pl(kPlLevels)), "[none]");
  EXPECT_TRUE(pl(kPlR)->pressed);
  EXPECT_FALSE(pl(kPlI)->pressed);
  EXPECT_EQ(slot_->head.title ? std::string(slot_->head.title.c_str()) : std::string(), "V");
  // With statistics and keys the buttons come on; a step direction of -1 shows "-".
  stats(10.0, 20.0);
  b()->range.stepDirs[1] = -1;
  rebuild();
  EXPECT_TRUE(rg(kRgAbs)->active);
  EXPECT_TRUE(rg(kRgAver)->active);
  EXPECT_TRUE(row(1, kRrDir)->pressed);
  EXPECT_EQ(textOf(row(1, kRrDir)), "-");
}

// A view that leaves the chain takes the panel's cell away (the control's cell is cleared and
// the panel refreshed): the panel then shows nothing of a range and palette it no longer acts
// on, and shows itself again once the cell is bound back.
TEST_F(BitmapPanel, HiddenWhileItsCellIsGone) {
  auto expectHidden = [&](bool hidden) {
    for (int gi = 0; gi < 2; ++gi) {
      const gui* g = slot_->groupArray[gi];
      ASSERT_NE(g, nullptr);
      for (int32_t i = 0; i < g->count; ++i)
        if (const gWgt* w = gWgtValid(g->widgets[i])) {
          EXPECT_EQ(w->hidden != 0, hidden) << "group " << gi << " widget " << i;
        }
    }
  };
  expectHidden(false);
  slot_->cell = nullptr;
  __cell_panel_refresh(bitmap_);
  expectHidden(true);
  slot_->cell = bitmap_;
  __cell_panel_refresh(bitmap_);
  expectHidden(false);
  EXPECT_EQ(textOf(row(0, kRrField)), "1000");
  // The slot now bound to a cell with a panel of its own: the builder is not its owner and
  // its widgets go out of sight as well; the other builder's widgets in the slot stay shown.
  Cell other{};
  other.panel = [](guiCtrl*, gwWindow*, int32_t) {};
  gui* foreign = __gui_find_or_add(slot_, __gui_key(other.panel), win_);
  ASSERT_NE(foreign, nullptr);
  ASSERT_EQ(__gui_create_wgt_array(foreign, 1), 1);
  gWgtItem it{};
  it.d.version = kGwDescVersion;
  it.d.width = it.d.height = 10.0f;
  it.drawable = it.active = it.visible = 1;
  ASSERT_NE(foreign->widgets[0] = gWgtCreate(win_, nullptr, &it, kGwAddNotPlaced), nullptr);
  slot_->cell = &other;
  rebuild();
  expectHidden(true);
  EXPECT_EQ(foreign->widgets[0]->hidden, 0);
  slot_->cell = bitmap_;
  rebuild();
  expectHidden(false);
  EXPECT_EQ(foreign->widgets[0]->hidden, 0);
}

TEST_F(BitmapPanel, FieldsKeepTheRangeOrdered) {
  setRange(100.0, 200.0);
  // A maximum below the minimum: the range is empty, with factor 1.
  enter(row(0, kRrField), "50");
  EXPECT_EQ(b()->range.maximum, 100.0);
  EXPECT_EQ(b()->range.minimum, 100.0);
  EXPECT_EQ(b()->range.factor, 1.0);
  EXPECT_EQ(textOf(row(0, kRrField)), "100");
  EXPECT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::Bitmap});
  gHeard.clear();
  enter(row(1, kRrField), "500");  // above the maximum: lowered to it, unchanged
  EXPECT_TRUE(gHeard.empty());
  enter(row(0, kRrField), "400");
  enter(row(1, kRrField), "-0.05");
  EXPECT_EQ(b()->range.minimum, -0.05);
  EXPECT_EQ(textOf(row(1, kRrField)), "-0.05");
  EXPECT_DOUBLE_EQ(b()->range.factor, 1.0 / 400.05);
  gHeard.clear();
  enter(row(1, kRrField), "nonsense");
  EXPECT_EQ(textOf(row(1, kRrField)), "-0.05");
  EXPECT_TRUE(gHeard.empty());
  // The block being filled is dropped with a change.
  bitmap_->fill.block = &bitmap_->own.block;
  enter(row(1, kRrField), "1");
  EXPECT_EQ(bitmap_->fill.block, nullptr);
}

TEST_F(BitmapPanel, StepsAndJumps) {
  setRange(0.0, 1000.0);
  struct Case {
    int row, up;
    uint32_t keys;
    double lo, hi;
  };
  const Case steps[] = {
      {0, 1, 0, 0.0, 1001.0},
      {0, 0, kGwKeyCtrl, 0.0, 1000.99},
      {1, 1, kGwKeyCtrl | kGwKeyShift, 0.1, 1000.99},
      {1, 0, 0, -0.9, 1000.99},
  };
  for (const Case& k : steps) {
    click(row(k.row, k.up ? kRrUp : kRrDown), k.keys);
    EXPECT_DOUBLE_EQ(b()->range.minimum, k.lo) << k.row << k.up << k.keys;
    EXPECT_DOUBLE_EQ(b()->range.maximum, k.hi) << k.row << k.up << k.keys;
  }
  // At the ends of the double range.
  setRange(0.0, DBL_MAX);
  click(row(0, kRrUp));
  EXPECT_EQ(b()->range.maximum, DBL_MAX);
  setRange(-DBL_MAX, 0.0);
  click(row(1, kRrDown));
  EXPECT_EQ(b()->range.minimum, -DBL_MAX);

  // "+" switched on: a left click on "100" lowers the maximum, a right click raises it.
  setRange(0.0, 1000.0);
  click(row(0, kRrDir));
  EXPECT_EQ(b()->range.stepDirs[0], -1);
  EXPECT_EQ(textOf(row(0, kRrDir)), "-");
  gHeard.clear();
  click(row(0, kRr100));
  EXPECT_EQ(b()->range.maximum, 900.0);
  click(row(0, kRr100), 0, 0, kGwButtonRight);
  EXPECT_EQ(b()->range.maximum, 1000.0);
  EXPECT_EQ(codes(), (std::vector<CellEventCode>{CellEventCode::Bitmap, CellEventCode::Bitmap}));
  // Not below the minimum.
  setRange(950.0, 1000.0);
  click(row(0, kRr1000));
  EXPECT_EQ(b()->range.maximum, 950.0);
  // The minimum row in its own direction ("+"): up to the maximum at most.
  click(row(1, kRr10));
  EXPECT_EQ(b()->range.minimum, 950.0);
  click(row(1, kRr10), 0, 0, kGwButtonRight);
  EXPECT_EQ(b()->range.minimum, 940.0);
  click(row(0, kRrDir));
  EXPECT_EQ(b()->range.stepDirs[0], 1);
  EXPECT_EQ(textOf(row(0, kRrDir)), "+");
}

TEST_F(BitmapPanel, SourceButtonsAndDefaults) {
  setRange(0.0, 1000.0);
  // "SI" without service-file MIN and MAX, "D" without statistics: nothing.
  click(rg(kRgSi));
  click(row(0, kRrDefault));
  EXPECT_EQ(b()->range.minimum, 0.0);
  EXPECT_EQ(b()->range.maximum, 1000.0);
  EXPECT_TRUE(gHeard.empty());
  // "Aver" takes the statistics' pair; twice changes nothing the second time.
  stats(10.0, 20.0);
  click(rg(kRgAver));
  EXPECT_EQ(b()->range.minimum, 10.0);
  EXPECT_EQ(b()->range.maximum, 20.0);
  EXPECT_EQ(textOf(row(1, kRrField)), "10");
  EXPECT_EQ(textOf(row(0, kRrField)), "20");
  click(rg(kRgAver));
  EXPECT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::Bitmap});
  EXPECT_EQ(io_.in.desc.rangeMode, 0);
  // "Abs": the data's minimum and maximum.
  click(rg(kRgAbs));
  EXPECT_EQ(b()->range.minimum, 9.0);
  EXPECT_EQ(b()->range.maximum, 21.0);
  // "SI" with the keys' MIN and MAX.
  io_.in.desc.keys = __rawkeys_Alloc();
  ASSERT_NE(io_.in.desc.keys, nullptr);
  io_.in.desc.keys->rangeKnown = 1;
  io_.in.desc.keys->min = -5.0;
  io_.in.desc.keys->max = 5.0;
  click(rg(kRgSi));
  EXPECT_EQ(b()->range.minimum, -5.0);
  EXPECT_EQ(b()->range.maximum, 5.0);
  // "D" of the maximum row: the average-based maximum; one below the minimum moves the
  // minimum first.
  setRange(0.0, 1000.0);
  click(row(0, kRrDefault));
  EXPECT_EQ(b()->range.maximum, 20.0);
  setRange(50.0, 1000.0);
  click(row(0, kRrDefault));
  EXPECT_EQ(b()->range.minimum, 20.0);
  EXPECT_EQ(b()->range.maximum, 20.0);
  EXPECT_EQ(textOf(row(1, kRrField)), "20");
  setRange(0.0, 5.0);
  click(row(1, kRrDefault));
  EXPECT_EQ(b()->range.minimum, 10.0);
  EXPECT_EQ(b()->range.maximum, 10.0);
  gHeard.clear();
  click(row(1, kRrDefault));
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(BitmapPanel, PaletteAndDepthRows) {
  const int32_t last = __palette_count() - 1;
  click(pl(kPlDown));  // at 0: nothing
  EXPECT_TRUE(gHeard.empty());
  click(pl(kPlUp));
  EXPECT_EQ(b()->palette.index, 1);
  EXPECT_EQ(textOf(pl(kPlName)), "HSV");
  __palette_select(&b()->palette, last);
  gHeard.clear();
  click(pl(kPlUp));
  EXPECT_EQ(b()->palette.index, last);
  EXPECT_TRUE(gHeard.empty());  // "Grey B" is the last: no event
  bitmap_->fill.block = &bitmap_->own.block;
  click(pl(kPlDefault));
  EXPECT_EQ(b()->palette.index, 0);
  EXPECT_EQ(textOf(pl(kPlName)), "Grey");
  EXPECT_EQ(bitmap_->fill.block, nullptr);
  EXPECT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::Bitmap});

  // Depth: 16 shows "[none]"; down to 0 shows "2" and stops there.
  gHeard.clear();
  click(pl(kPlBitsUp));  // at 16: nothing
  EXPECT_TRUE(gHeard.empty());
  click(pl(kPlBitsDown));
  EXPECT_EQ(b()->palette.bits, 15);
  EXPECT_EQ(textOf(pl(kPlLevels)), "32769");
  __palette_bits_set(&b()->palette, 0);
  gHeard.clear();
  click(pl(kPlBitsDown));
  EXPECT_EQ(b()->palette.bits, 0);
  EXPECT_TRUE(gHeard.empty());
  click(pl(kPlBitsUp));
  click(pl(kPlBitsDown));
  EXPECT_EQ(textOf(pl(kPlLevels)), "2");
  click(pl(kPlBitsDefault));
  EXPECT_EQ(b()->palette.bits, 16);
  EXPECT_EQ(textOf(pl(kPlLevels)), "[none]");
  EXPECT_EQ(codes(), (std::vector<CellEventCode>{CellEventCode::Bitmap, CellEventCode::Bitmap, CellEventCode::Bitmap}));
}

TEST_F(BitmapPanel, ColourMask) {
  ImageColourRec& m = b()->palette.rgba;
  // "R" off: no pass-through, red multiplies by 0; the bitmap itself is not dropped.
  bitmap_->fill.block = &bitmap_->own.block;
  click(pl(kPlR));
  EXPECT_EQ(m.enables[0], 0);
  EXPECT_EQ(m.passThrough, 0u);
  EXPECT_EQ(m.multipliers[0], 0.0f);
  EXPECT_EQ(m.multipliers[1], 1.0f);
  click(pl(kPlR));
  EXPECT_EQ(m.passThrough, 1u);
  EXPECT_EQ(bitmap_->fill.block, &bitmap_->own.block);
  EXPECT_EQ(codes(), (std::vector<CellEventCode>{CellEventCode::ChannelMask, CellEventCode::ChannelMask}));
  // "I" and "B" set their switch bits; "I" recolours the channel buttons.
  gHeard.clear();
  const uint32_t before = pl(kPlR)->color;
  EXPECT_EQ(before, 0x400005Au);
  click(pl(kPlI));
  EXPECT_EQ(m.switches & kRgbaSwitchI, kRgbaSwitchI);
  EXPECT_EQ(pl(kPlR)->color, 0x4504F2Fu);
  EXPECT_EQ(pl(kPlR)->shade, 0x4665C02u);
  EXPECT_EQ(pl(kPlB)->color, 0x4005A5Au);
  click(pl(kPlSwitchB));
  EXPECT_EQ(m.switches & kRgbaSwitchB, kRgbaSwitchB);
  EXPECT_EQ(codes(), (std::vector<CellEventCode>{CellEventCode::PaletteSwitch, CellEventCode::PaletteSwitch}));
  // The mask's "D" clears everything back.
  click(pl(kPlG));
  m.factors[3] = 0.5f;
  gHeard.clear();
  click(pl(kPlMaskDefault));
  EXPECT_EQ(m.switches & (kRgbaSwitchI | kRgbaSwitchB), 0u);
  EXPECT_FALSE(pl(kPlI)->pressed);
  EXPECT_FALSE(pl(kPlSwitchB)->pressed);
  EXPECT_TRUE(pl(kPlG)->pressed);
  EXPECT_EQ(m.enables[1], 1);
  EXPECT_EQ(m.factors[3], 1.0f);
  EXPECT_EQ(m.passThrough, 1u);
  EXPECT_EQ(pl(kPlR)->color, 0x400005Au);
  EXPECT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::ChannelMask});
}

// Built in a window whose group has no direction, the panel's groups still stand one below the
// other: the slot keeps the window's group and lays it out downwards.
class BitmapPanelLayout : public proctest::PanelTest {};

TEST_F(BitmapPanelLayout, TheGroupsStandOneBelowTheOther) {
  gwGrp* group = gwGrpGetDefault(win_, 0);
  ASSERT_NE(group, nullptr);
  gwGrpSetCurrent(group);
  gwGrpFlagsSet(win_, 0);
  CellIO io;
  io.type = kIoModeInput;
  io.stream = &stream_;
  stream_.input = &io;
  Cell* bitmap = __cell_conv_bitmap_create(&board_, &stream_);
  ASSERT_NE(bitmap, nullptr);
  guiCtrl* slot = __guiCtrl_attach_new(&board_, bitmap, win_, 0);
  ASSERT_NE(slot, nullptr);
  ASSERT_NE(slot->groupArray, nullptr);
  const gui* range = slot->groupArray[0];
  const gui* palette = slot->groupArray[1];
  ASSERT_TRUE(range && palette);
  EXPECT_EQ(slot->head.group, group);
  const gWgt* lastOfRange = range->widgets[kRgWidgets - 1];
  const gWgt* firstOfPalette = palette->widgets[kPlName];
  ASSERT_TRUE(lastOfRange && firstOfPalette);
  EXPECT_GE(firstOfPalette->y, lastOfRange->y + lastOfRange->h);
  stream_.input = nullptr;
}

}  // namespace
