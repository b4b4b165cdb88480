// The convertor panel built through the panel framework in a window of the null back-end:
// clicks and edits delivered as the toolkit delivers them (a two-state button flips, then its
// command runs; Enter runs an edit field's callback), checked on the cell's geometry, the
// fields' texts and what the consumers hear; the geometry plug-in's FILTER and SUBSTRATE panel.
#include "proc/cell/conv_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel/gui.h"
#include "app/plugin/plugin.h"
#include "gw/edit.h"
#include "gw/layout.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_plug.h"
#include "proc/cell/geom_plug.h"
#include "proc/convolve/convolver.h"
#include "support_panel.h"

namespace {

using proctest::click;
using proctest::codes;
using proctest::enter;
using proctest::gHeard;
using proctest::textOf;

class ConvPanel : public proctest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    img_.assign(1000 * 4, 1.0);
    src_ = proctest::makeSource(&board_, img_, 1000, 4);
    stream_.input = src_;
    stream_.filter = 1;
    conv_ = __cell_conv_create(&board_, &stream_);
    ASSERT_NE(conv_, nullptr);
    conv_->source = src_;
    draw_ = proctest::makeConsumer(&board_, kDtFloat64);
    ASSERT_NE(__port_createAndPinAdd(connection(), nullptr, conv_, draw_, 0), nullptr);
    slot_ = __guiCtrl_attach_new(&board_, conv_, win_, 0);
    ASSERT_NE(slot_, nullptr);
    ASSERT_NE(slot_->groupArray, nullptr);
    ASSERT_NE(slot_->groupArray[0], nullptr);
    ASSERT_NE(slot_->groupArray[1], nullptr);
    gHeard.clear();
  }
  void TearDown() override {
    PanelTest::TearDown();
  }
  gWgt* w(int index) { return slot_->groupArray[0]->widgets[index]; }
  gWgt* plug(int index) { return slot_->groupArray[1]->widgets[index]; }
  // The geometry plug-in's own panel, shown in the plug-in group.
  gWgt* geo(int index) {
    PlugIfaceInstance* inst = c()->filter.geometryInstance;
    return inst && inst->panel && inst->panel->widgets ? inst->panel->widgets[index] : nullptr;
  }
  GeomInstance* geoLocal() { return __geom_plug_local(c()->filter.geometryInstance); }
  CellConv* c() { return __cell_conv_of(conv_); }

  std::vector<double> img_;
  proctest::SourceCell* src_ = nullptr;
  Cell* conv_ = nullptr;
  proctest::ConsumerCell* draw_ = nullptr;
  guiCtrl* slot_ = nullptr;
};

TEST(ConvPanelText, ScaleAndAngleTexts) {
  struct Case {
    double v;
    const char* scale;
    const char* angle;
  };
  const Case cases[] = {
      {0.05, "0.05", "0.05\xB0"},   {2.5, "2.5", "2.5\xB0"},     {3.0, "3", "3\xB0"},
      {0.001, "0.001", "0.001\xB0"}, {512.0, "512", "512\xB0"},  {0.0, "0", "0\xB0"},
      {1e-13, "1e-13", "1e-13\xB0"}, {-90.0, "-90", "-90\xB0"}, {0.0123456789012345, "0.012345678901", nullptr},
  };
  for (const Case& k : cases) {
    char buffer[40];
    __conv_panel_scale_text(k.v, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, k.scale) << k.v;
    if (!k.angle) continue;
    __conv_panel_angle_text(k.v, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, k.angle) << k.v;
  }
}

TEST_F(ConvPanel, BuiltFromTheCell) {
  EXPECT_EQ(textOf(w(kCgX)), "1");
  EXPECT_EQ(textOf(w(kCgY)), "1");
  EXPECT_EQ(textOf(w(kCgAngle)), "0\xB0");
  EXPECT_EQ(textOf(w(kCgOrder)), "Scale->Rotate");
  EXPECT_FALSE(w(kCgOrder)->pressed);
  EXPECT_EQ(textOf(w(kCgAngleBack)), "\x03");
  EXPECT_EQ(textOf(w(kCgAngleForward)), "\x04");
  for (int i = 0; i < kCgWidgets; ++i) EXPECT_TRUE(w(i)->active) << i;
  EXPECT_EQ(textOf(plug(kCpName)), PlugIfaceDescGeometry.longName ? PlugIfaceDescGeometry.longName : kConvNoPlugName);
  // The geometry stage is the only one: both arrows find no neighbour.
  PlugIfaceInstance* before = c()->filter.current;
  click(plug(kCpNewer));
  click(plug(kCpOlder));
  EXPECT_EQ(c()->filter.current, before);

  // A cell without stream: every widget of the geometry group is inactive.
  Stream* s = conv_->stream;
  conv_->stream = nullptr;
  __cell_conv_geom_refresh(slot_->groupArray[0]->widgets, conv_);
  for (int i = 0; i < kCgWidgets; ++i) EXPECT_FALSE(w(i)->active) << i;
  click(w(kCgXUp));
  EXPECT_EQ(c()->geom.scaleX, 1.0);
  conv_->stream = s;
}

TEST_F(ConvPanel, RotateButtonsAndField) {
  struct Case {
    double from;
    int forward;
    uint32_t keys;
    double to;
    const char* shown;
  };
  const Case cases[] = {
      {359.5, 1, kGwKeyCtrl | kGwKeyShift, 0.5, "0.5\xB0"},
      {0.0, 1, 0, 90.0, "90\xB0"},
      {0.0, 0, kGwKeyShift, -180.0, "-180\xB0"},
      {0.0, 1, kGwKeyAlt, 45.0, "45\xB0"},
      {0.0, 1, kGwKeyAlt | kGwKeyShift, 90.0, "90\xB0"},
      {0.0, 0, kGwKeyCtrl, -0.1, "-0.1\xB0"},
      {-300.0, 0, 0, -30.0, "-30\xB0"},
      {270.0, 1, 0, 0.0, "0\xB0"},
  };
  for (const Case& k : cases) {
    __geom_angle_set(&c()->geom, k.from);
    gHeard.clear();
    click(w(k.forward ? kCgAngleForward : kCgAngleBack), k.keys);
    EXPECT_NEAR(c()->geom.angle, k.to, 1e-12) << k.from << " " << k.keys;
    EXPECT_EQ(textOf(w(kCgAngle)), k.shown) << k.from << " " << k.keys;
    EXPECT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::DataChanged}) << k.from;
  }
  // The field takes the remainder modulo 360; the same angle again sends nothing.
  enter(w(kCgAngle), "370");
  EXPECT_EQ(c()->geom.angle, 10.0);
  EXPECT_EQ(textOf(w(kCgAngle)), "10\xB0");
  gHeard.clear();
  enter(w(kCgAngle), "10");
  enter(w(kCgAngle), "1/0 +");  // unreadable: the angle is shown again
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(textOf(w(kCgAngle)), "10\xB0");
  click(w(kCgAngleZero));
  EXPECT_EQ(c()->geom.angle, 0.0);
  EXPECT_EQ(c()->geom.rotated, 0u);
  EXPECT_EQ(textOf(w(kCgAngle)), "0\xB0");
  EXPECT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::DataChanged});
  click(w(kCgAngleZero));
  EXPECT_EQ(gHeard.size(), 1u);
}

TEST_F(ConvPanel, ScaleStepsStopAtTheBounds) {
  click(w(kCgLink));
  ASSERT_EQ(c()->filter.link, 0u);
  EXPECT_TRUE(gHeard.empty());
  // Down from 0.01 on data 1000 wide stops at 1 / 1000, then does nothing.
  __geom_scale_set(&c()->geom, 0, 0.01);
  click(w(kCgXDown));
  EXPECT_EQ(c()->geom.scaleX, 0.001);
  EXPECT_EQ(textOf(w(kCgX)), "0.001");
  ASSERT_EQ(gHeard.size(), 2u);
  EXPECT_EQ(gHeard[0].code, CellEventCode::ScaleX);
  EXPECT_DOUBLE_EQ(gHeard[0].value, 0.1);
  EXPECT_EQ(gHeard[1].code, CellEventCode::DataChanged);
  gHeard.clear();
  click(w(kCgXDown));
  EXPECT_TRUE(gHeard.empty());
  // Y: 4 rows, so the lower bound is 0.25.
  __geom_scale_set(&c()->geom, 1, 0.3);
  click(w(kCgYDown), kGwKeyCtrl | kGwKeyShift, 99);  // 0.001 x 100
  EXPECT_EQ(c()->geom.scaleY, 0.25);
  // Steps with the keys and the repeat count; the result snapped to four decimals.
  struct Case {
    double from;
    uint32_t keys, repeat;
    double to;
  };
  const Case ups[] = {{1.0, 0, 0, 1.01}, {1.0, kGwKeyCtrl, 0, 1.0001}, {1.0, kGwKeyCtrl | kGwKeyShift, 2, 1.003},
                      {511.995, 0, 0, 512.0}};
  for (const Case& k : ups) {
    __geom_scale_set(&c()->geom, 0, k.from);
    click(w(kCgXUp), k.keys, k.repeat);
    EXPECT_DOUBLE_EQ(c()->geom.scaleX, k.to) << k.from << " " << k.keys;
  }
  gHeard.clear();
  click(w(kCgXUp));
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(textOf(w(kCgX)), "512");
  // The field cuts into the bounds; the same value again does nothing.
  enter(w(kCgX), "1e6");
  EXPECT_EQ(c()->geom.scaleX, 512.0);
  enter(w(kCgX), "0.0000001");
  EXPECT_EQ(c()->geom.scaleX, 0.001);
  enter(w(kCgX), "2.5");
  EXPECT_EQ(textOf(w(kCgX)), "2.5");
  EXPECT_EQ(c()->geom.factorX, 0.4);
  EXPECT_EQ(c()->geom.magX, 3);
}

TEST_F(ConvPanel, MissingSizeGivesTheDefaultLowerBound) {
  click(w(kCgLink));
  src_->description.core.sizeX = 0;
  double bounds[2];
  __conv_panel_scale_bounds(conv_, 0, bounds);
  EXPECT_EQ(bounds[0], 0.001);
  EXPECT_EQ(bounds[1], 512.0);
  __geom_scale_set(&c()->geom, 0, 0.005);
  click(w(kCgXDown));
  EXPECT_EQ(c()->geom.scaleX, 0.001);
}

TEST_F(ConvPanel, LinkMovesBothAxes) {
  // Link is on from the start.
  EXPECT_EQ(c()->filter.link, 1u);
  EXPECT_TRUE(w(kCgLink)->pressed);
  __geom_scale_set(&c()->geom, 0, 2.0);
  __geom_scale_set(&c()->geom, 1, 2.0);
  click(w(kCgXUp));
  EXPECT_DOUBLE_EQ(c()->geom.scaleX, 2.01);
  EXPECT_EQ(c()->geom.scaleY, c()->geom.scaleX);
  EXPECT_EQ(textOf(w(kCgY)), "2.01");
  // The linked axis is heard first, each with the acted-on axis's ratio.
  EXPECT_EQ(codes(),
            (std::vector<CellEventCode>{CellEventCode::ScaleY, CellEventCode::ScaleX, CellEventCode::DataChanged}));
  EXPECT_DOUBLE_EQ(gHeard[0].value, 2.01 / 2.0);
  EXPECT_DOUBLE_EQ(gHeard[1].value, 2.01 / 2.0);

  __geom_scale_set(&c()->geom, 0, 2.0);
  __geom_scale_set(&c()->geom, 1, 4.0);
  enter(w(kCgX), "1");
  EXPECT_EQ(c()->geom.scaleX, 1.0);
  EXPECT_EQ(c()->geom.scaleY, 2.0);
  EXPECT_EQ(textOf(w(kCgY)), "2");
  // The other axis keeps its bound: Y at 512 stays while X rises.
  __geom_scale_set(&c()->geom, 0, 4.0);
  __geom_scale_set(&c()->geom, 1, 512.0);
  enter(w(kCgX), "8");
  EXPECT_EQ(c()->geom.scaleY, 512.0);
  // ... and a ratio that would pass it is cut.
  __geom_scale_set(&c()->geom, 1, 300.0);
  enter(w(kCgX), "16");
  EXPECT_EQ(c()->geom.scaleY, 512.0);
  // "D" of X with Link sets Y to 1 as well; event 14 alone.
  gHeard.clear();
  click(w(kCgXReset));
  EXPECT_EQ(c()->geom.scaleX, 1.0);
  EXPECT_EQ(c()->geom.scaleY, 1.0);
  EXPECT_EQ(c()->geom.scaling, 0u);
  EXPECT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::ScaleReset});
  gHeard.clear();
  click(w(kCgScaleReset));
  EXPECT_TRUE(gHeard.empty());
}

TEST_F(ConvPanel, ResetsWithoutLink) {
  click(w(kCgLink));
  __geom_scale_set(&c()->geom, 0, 2.0);
  __geom_scale_set(&c()->geom, 1, 3.0);
  click(w(kCgYReset));
  EXPECT_EQ(c()->geom.scaleY, 1.0);
  EXPECT_EQ(c()->geom.scaleX, 2.0);
  EXPECT_EQ(c()->geom.scaling, 1u);
  EXPECT_EQ(textOf(w(kCgY)), "1");
  click(w(kCgScaleReset));
  EXPECT_EQ(c()->geom.scaleX, 1.0);
  EXPECT_EQ(textOf(w(kCgX)), "1");
  EXPECT_EQ(codes(), (std::vector<CellEventCode>{CellEventCode::ScaleReset, CellEventCode::ScaleReset}));
}

TEST_F(ConvPanel, FlipsOrderAndSmoothing) {
  click(w(kCgFlipX));
  EXPECT_EQ(c()->geom.flipX, 1u);
  EXPECT_EQ(c()->geom.flipped, 1u);
  EXPECT_EQ(c()->geom.transform, 1u);
  click(w(kCgFlipX));
  EXPECT_EQ(c()->geom.transform, 0u);
  click(w(kCgFlipY));
  EXPECT_EQ(c()->geom.flipY, 1u);
  EXPECT_EQ(codes(), (std::vector<CellEventCode>{CellEventCode::Flip, CellEventCode::Flip, CellEventCode::Flip}));
  gHeard.clear();
  click(w(kCgOrder));
  EXPECT_EQ(c()->geom.order, 0u);
  EXPECT_EQ(textOf(w(kCgOrder)), "Rotate->Scale");
  click(w(kCgOrder));
  EXPECT_EQ(textOf(w(kCgOrder)), "Scale->Rotate");
  EXPECT_EQ(codes(), (std::vector<CellEventCode>{CellEventCode::DataChanged, CellEventCode::DataChanged}));
  // "S": 17 while the processing switch is on, 25 while off.
  gHeard.clear();
  click(w(kCgSmooth));
  EXPECT_EQ(c()->filter.modeFlags & kConvSmoothing, kConvSmoothing);
  stream_.filter = 0;
  click(w(kCgSmooth));
  EXPECT_EQ(c()->filter.modeFlags & kConvSmoothing, 0u);
  EXPECT_EQ(codes(), (std::vector<CellEventCode>{CellEventCode::DataChanged, CellEventCode::GeomIdle}));
  // The draw side's toggle moves the check box with it.
  __cell_conv_smooth_toggle(conv_);
  EXPECT_TRUE(w(kCgSmooth)->pressed);
}

TEST_F(ConvPanel, LockLeavesOnlyLockAndSmoothing) {
  click(w(kCgLock));
  EXPECT_EQ(c()->filter.lock, 1u);
  for (int i = kCgFlipY; i <= kCgYUp; ++i) EXPECT_FALSE(w(i)->active) << i;
  EXPECT_TRUE(w(kCgLock)->active);
  EXPECT_TRUE(w(kCgSmooth)->active);
  EXPECT_TRUE(gHeard.empty());
  // Even when a command reaches them, the geometry stays.
  click(w(kCgXUp));
  click(w(kCgAngleForward));
  click(w(kCgFlipX));
  enter(w(kCgY), "3");
  EXPECT_EQ(c()->geom.scaleX, 1.0);
  EXPECT_EQ(c()->geom.scaleY, 1.0);
  EXPECT_EQ(c()->geom.angle, 0.0);
  EXPECT_EQ(c()->geom.flipX, 0u);
  EXPECT_FALSE(w(kCgFlipX)->pressed);
  EXPECT_TRUE(gHeard.empty());
  click(w(kCgSmooth));
  EXPECT_EQ(c()->filter.modeFlags & kConvSmoothing, kConvSmoothing);
  EXPECT_EQ(codes(), std::vector<CellEventCode>{CellEventCode::DataChanged});
  // A refresh keeps the lock's widgets inactive; unlocking makes them active again.
  __cell_conv_geom_refresh(slot_->groupArray[0]->widgets, conv_);
  EXPECT_FALSE(w(kCgXUp)->active);
  click(w(kCgLock));
  for (int i = 0; i < kCgWidgets; ++i) EXPECT_TRUE(w(i)->active) << i;
}

TEST_F(ConvPanel, GeometryFirstTextsAndTheModeArrows) {
  EXPECT_EQ(textOf(geo(kGpGroup)), kGeomGroups[0].name);
  EXPECT_EQ(textOf(geo(kGpMode)), "Bilinear");
  EXPECT_EQ(textOf(geo(kGpSubstrate)), kGeomExclude);
  EXPECT_FALSE(geo(kGpSubstrate)->active);
  EXPECT_FALSE(geo(kGpSubstrateOn)->pressed);
  click(geo(kGpModeBack));  // nothing before the first mode
  EXPECT_TRUE(gHeard.empty());
  click(geo(kGpModeNext));
  EXPECT_EQ(textOf(geo(kGpMode)), "Bicubic [Accurate]");
  EXPECT_EQ(codes(), (std::vector<CellEventCode>{CellEventCode::DataChanged}));
  for (int i = 0; i < 5; ++i) click(geo(kGpModeNext));  // stops at the last
  EXPECT_EQ(textOf(geo(kGpMode)), "Bicubic");
  click(geo(kGpGroupNext));  // one group only
  EXPECT_EQ(geoLocal()->group, 0);
}

// The group label shows what the stage's current-entry operation names, whatever the table says.
const char* stubGroupName(void*) { return "Stub group"; }
const char* stubNoGroupName(void*) { return nullptr; }

TEST_F(ConvPanel, GeometryGroupLabelIsTheCurrentEntryName) {
  struct Case {
    const char* (*current)(void*);
    const char* shown;
  };
  for (const Case& k : {Case{stubGroupName, "Stub group"}, Case{stubNoGroupName, kConvNoPlugName}}) {
    PlugIfaceInstance* inst = c()->filter.geometryInstance;
    const auto saved = inst->ops.current;
    inst->ops.current = k.current;
    __cell_conv_plug_update(c());
    EXPECT_EQ(textOf(geo(kGpGroup)), k.shown);
    inst->ops.current = saved;
  }
  __cell_conv_plug_update(c());
  EXPECT_EQ(textOf(geo(kGpGroup)), kGeomGroups[0].name);
}

TEST_F(ConvPanel, GeometryFilterIsTheSmoothingBit) {
  click(geo(kGpFilter));
  EXPECT_TRUE(__cell_conv_of(conv_)->filter.modeFlags & kConvSmoothing);
  EXPECT_EQ(geoLocal()->kernel, geoLocal()->selected->process);
  EXPECT_TRUE(slot_->groupArray[0]->widgets[kCgSmooth]->pressed);  // the panel's "S" follows
  click(geo(kGpFilter));
  EXPECT_FALSE(__cell_conv_of(conv_)->filter.modeFlags & kConvSmoothing);
  EXPECT_EQ(geoLocal()->kernel, kGeomModeDefault.process);
}

// The panel outlives the convertor it showed (its source closed) and is bound to the next one:
// one stage panel shows, and its FILTER acts on the convertor the panel is bound to.
TEST_F(ConvPanel, AStagePanelPassesFromAFreedConvertorToTheNext) {
  ASSERT_NE(geo(kGpFilter), nullptr);
  ListRemoveData(&board_.cells, conv_);
  __cell_free(conv_);
  conv_ = nullptr;
  EXPECT_EQ(slot_->cell, nullptr);
  Cell* next = __cell_conv_create(&board_, &stream_);
  ASSERT_NE(next, nullptr);
  next->source = src_;
  ASSERT_EQ(__guiCtrl_bind(slot_, next), 1);
  __cell_panel_refresh(next);
  std::vector<gui*> shown;
  __guiCtrl_each(slot_, [&](gui* g) {
    if (g->key != __gui_key(__cell_conv_panel) && g->widgets && !g->widgets[kGpFilter]->hidden) shown.push_back(g);
  });
  ASSERT_EQ(shown.size(), 1u);
  click(shown[0]->widgets[kGpFilter]);
  EXPECT_TRUE(__cell_conv_of(next)->filter.modeFlags & kConvSmoothing);
  EXPECT_EQ(__cell_conv_stage_panel(__cell_conv_of(next)->filter.geometryInstance), shown[0]);
}

TEST_F(ConvPanel, GeometrySubstrateFromTheDataTypedAndOff) {
  src_->description.sampleCount = 4000;
  src_->description.stat.min = -7.25;
  click(geo(kGpSubstrateOn));
  ASSERT_TRUE(geoLocal()->substrateOn);
  EXPECT_EQ(geoLocal()->substrate, -7.25);  // the data's minimum, the first time
  EXPECT_EQ(textOf(geo(kGpSubstrate)), "-7.25");
  EXPECT_TRUE(geo(kGpSubstrate)->active);
  enter(geo(kGpSubstrate), "0.5/2");
  EXPECT_EQ(geoLocal()->substrate, 0.25);
  EXPECT_EQ(textOf(geo(kGpSubstrate)), "0.25");
  click(geo(kGpSubstrateOn));
  EXPECT_FALSE(geoLocal()->substrateOn);
  EXPECT_EQ(geoLocal()->substrate, kExcludeValue);
  EXPECT_EQ(textOf(geo(kGpSubstrate)), kGeomExclude);
  click(geo(kGpSubstrateOn));  // on again: the last value, not the data's minimum
  EXPECT_EQ(geoLocal()->substrate, 0.25);
  click(geo(kGpFromData));
  EXPECT_EQ(geoLocal()->substrate, -7.25);
  EXPECT_EQ(codes().size(), 5u);
}


TEST(ConvPanelText, ConvolutionCoefficients) {
  const int32_t ints[9] = {1, -2, 123456789, 0, 2147483647, -2147483647, 7, 8, 9};
  const double reals[9] = {0.0625, 0.125, 1.0, 2.5, -0.333333333, 1e-9, 100.0, 0.0, 3.0};
  const ConvKernel integer{"i", ints, nullptr, 0, 0.0, 1, 0}, real{"r", nullptr, reals, 0, 1.0, 1, 0},
      mean{"m", nullptr, nullptr, 0, 0.0, 1, 0};
  const char* wantInt[9] = {"1", "-2", "123456789", "0", "2147483647", "-2147483647", "7", "8", "9"};
  const char* wantReal[9] = {"0.0625", "0.125", "1", "2.5", "-0.3333333", "1e-09", "100", "0", "3"};
  char buffer[40];
  for (int i = 0; i < 9; ++i) {
    __convolver_coef_text(&integer, i, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, wantInt[i]);
    __convolver_coef_text(&real, i, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, wantReal[i]);
    __convolver_coef_text(&mean, i, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "1");
  }
}

TEST_F(ConvPanel, ConvolutionPanelStepsKernelsAndSwitches) {
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &PlugIfaceDescConvolution, 0), kPlugOk);
  PlugIfaceInstance* inst = nullptr;
  for (gwIListElem* e = c()->filter.instances.first; e; e = e->next) {
    auto* i = reinterpret_cast<PlugIfaceInstance*>(e);
    if (i->desc == &PlugIfaceDescConvolution) inst = i;
  }
  ASSERT_NE(inst, nullptr);
  gui* g = __gui_find_or_add(slot_, __cell_conv_stage_key(inst), win_);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(__convolver_panel(win_, inst, g), 1);
  auto cv = [&](int i) { return g->widgets[i]; };
  ConvLocal* local = __convolver_plug_local(inst);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(textOf(cv(kCvMethod)), "Convolver");
  // The kernels are one sequence shared by all instances: from its start, back does nothing.
  for (int i = 0; i < 200; ++i) click(cv(kCvKernelBack));
  gHeard.clear();
  click(cv(kCvKernelBack));
  EXPECT_TRUE(gHeard.empty());
  const std::string first = textOf(cv(kCvKernel));
  EXPECT_EQ(first, local->kernel->name);
  EXPECT_EQ(textOf(cv(kCvSubstrate)), kGeomExclude);
  click(cv(kCvKernelNext));
  EXPECT_NE(textOf(cv(kCvKernel)), first);
  EXPECT_EQ(textOf(cv(kCvKernel)), local->kernel->name);
  char want[40];
  __convolver_coef_text(local->kernel, 4, want, sizeof want);
  EXPECT_EQ(textOf(cv(kCvCoef0 + 4)), want);
  click(cv(kCvKernelBack));
  EXPECT_EQ(textOf(cv(kCvKernel)), first);
  click(cv(kCvExclude));
  EXPECT_TRUE(c()->filter.modeFlags & kConvSmoothing);
  click(cv(kCvSubstrateOn));
  EXPECT_TRUE(local->substrateOn);
  EXPECT_EQ(textOf(cv(kCvSubstrate)), "0");
  click(cv(kCvSubstrateOn));
  EXPECT_EQ(local->substrate, kExcludeValue);
  EXPECT_EQ(codes().size(), 5u);
}

// The convertor's panel hook, as the panel calls it last.
struct MethodCall {
  gwWindow* window = nullptr;
  PlugIfaceFilter* filter = nullptr;
  gui* group = nullptr;
  int calls = 0;
};
MethodCall gMethod;
void* methodSpy(gwWindow* window, PlugIfaceFilter* filter, gui* group) {
  gMethod.window = window;
  gMethod.filter = filter;
  gMethod.group = group;
  ++gMethod.calls;
  return window;
}

TEST_F(ConvPanel, TheFiltersMethodIsCalledLastWithTheChainGroup) {
  EXPECT_EQ(c()->filter.method, __conv_method_nop);
  gMethod = MethodCall{};
  c()->filter.method = methodSpy;
  __cell_conv_panel(slot_, win_, 0);
  EXPECT_EQ(gMethod.calls, 1);
  EXPECT_EQ(gMethod.window, win_);
  EXPECT_EQ(gMethod.filter, &c()->filter);
  EXPECT_EQ(gMethod.group, slot_->groupArray[1]);
  c()->filter.method = __conv_method_nop;
}

TEST_F(ConvPanel, TheAngleFieldIsAnAngle) {
  gWgt* a = w(kCgAngle);
  EXPECT_EQ(a->valueType, kGwEditAngle);
  click(w(kCgAngleForward));
  EXPECT_EQ(textOf(a), "90\xB0");
  // Editing starts on the number alone.
  gWgtEditActivate(a);
  EXPECT_EQ(textOf(a), "90");
}

// With a second stage in the chain the arrows move between the stages' panels: one shows at a
// time, a panel is built when first shown, in the chain's own group, and the group's frame
// grows around it.
TEST_F(ConvPanel, TheArrowsMoveThroughTheStagesPanels) {
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &PlugIfaceDescConvolution, 0), kPlugOk);
  PlugIfaceInstance* geo = c()->filter.geometryInstance;
  PlugIfaceInstance* conv = reinterpret_cast<PlugIfaceInstance*>(c()->filter.instances.first);
  ASSERT_NE(conv, geo);
  // A panel of framed groups, built again in a window of its own.
  __guiCtrl_remove(&board_, slot_);
  gwWindow* win = gwWindowCreate(10, 10, 400, 400, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  ASSERT_EQ(gwWindowOpen(win, "framed", kGwStyleShown), 1);
  slot_ = __guiCtrl_attach_new(&board_, conv_, win, 0x800);
  ASSERT_NE(slot_, nullptr);
  gui* chain = slot_->groupArray[1];
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(chain->group, nullptr);
  ASSERT_NE(geo->panel, nullptr);
  ASSERT_NE(geo->panel->widgets, nullptr);
  EXPECT_EQ(conv->panel, nullptr) << "built when first shown";
  const float height = chain->height;
  // The window built some other group last.
  gwGrpSetCurrent(gwGrpNew(win, kGwSelectorPlain));
  EXPECT_EQ(c()->filter.current, geo);
  click(plug(kCpNewer));
  ASSERT_EQ(c()->filter.current, conv);
  EXPECT_EQ(textOf(plug(kCpName)), "Convolution");
  ASSERT_NE(conv->panel, nullptr);
  ASSERT_NE(conv->panel->widgets, nullptr);
  auto shown = [](const gui* g, int count, int want) {
    for (int i = 0; i < count; ++i) {
      if (g->widgets[i]) {
        EXPECT_EQ(g->widgets[i]->hidden, want ? 0 : 1) << i;
      }
    }
  };
  shown(geo->panel, kGpWidgets, 0);
  shown(conv->panel, kCvWidgets, 1);
  EXPECT_EQ(textOf(conv->panel->widgets[kCvMethod]), "Convolver");
  // Its widgets joined the chain's group.
  struct Found {
    gWgt* want;
    bool found;
  } f{conv->panel->widgets[kCvSubstrate], false};
  gwGrpForEachWidget(chain->group, [](gWgt* x, void* u) {
    auto* q = static_cast<Found*>(u);
    if (x == q->want) q->found = true;
  }, &f);
  EXPECT_TRUE(f.found);
  EXPECT_GT(chain->height, height) << "the frame follows the chain group";
  ASSERT_NE(chain->frame, nullptr);
  EXPECT_EQ(chain->frame->h, chain->height);
  // The end of the chain: nothing happens.
  click(plug(kCpNewer));
  EXPECT_EQ(c()->filter.current, conv);
  // Back to the geometry stage: its panel shows again, the convolution's is hidden, none rebuilt.
  gWgt** convWidgets = conv->panel->widgets;
  click(plug(kCpOlder));
  EXPECT_EQ(c()->filter.current, geo);
  EXPECT_EQ(textOf(plug(kCpName)), PlugIfaceDescGeometry.longName);
  shown(geo->panel, kGpWidgets, 1);
  shown(conv->panel, kCvWidgets, 0);
  EXPECT_EQ(conv->panel->widgets, convWidgets);
}

}  // namespace
