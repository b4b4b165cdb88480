// The geometry and convolution plug-ins as instances of a convertor: mode selection and the
// process op it chooses, the substrate, counts, and what each instance owns.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_plug.h"
#include "proc/cell/geom_plug.h"
#include "support_proccell.h"

namespace {

class Plugins : public proctest::ProcTest {
 protected:
  void SetUp() override {
    ProcTest::SetUp();
    conv_ = __cell_conv_of(__cell_conv_create(&board_, &stream_));
    ASSERT_NE(conv_, nullptr);
    geom_ = conv_->filter.geometryInstance;
    ASSERT_NE(geom_, nullptr);
    local_ = __geom_plug_local(geom_);
    ASSERT_NE(local_, nullptr);
  }
  CellConv* conv_ = nullptr;
  PlugIfaceInstance* geom_ = nullptr;
  GeomInstance* local_ = nullptr;
};

TEST_F(Plugins, GeometryStartsOffWithNearest) {
  EXPECT_EQ(__geom_plug_group_count(), 1);
  EXPECT_EQ(kGeomGroups[0].modeCount, 4);
  EXPECT_EQ(local_->group, 0);
  EXPECT_EQ(local_->mode, 0);
  EXPECT_STREQ(local_->selected->name, "Bilinear");
  EXPECT_STREQ(local_->defaultMode->name, "Nearest Neighbour");
  EXPECT_EQ(local_->substrateOn, 0u);
  EXPECT_EQ(local_->substrate, -DBL_MAX);
  EXPECT_EQ(local_->lastSubstrate, 0.0);
  EXPECT_EQ(local_->kernel, __geom_nearest);
  EXPECT_STREQ(__geom_plug_group_get(local_), "Scale, Rotate, Flipping");
  // The instance works on its own copy of the parameters.
  EXPECT_NE(geom_->param, geom_->ops.local);
}

// With smoothing clear the process op is nearest neighbour whatever mode is selected; with it
// set, the selected mode's kernel. Out-of-range indices keep the current selection.
TEST_F(Plugins, ModeSelectionAndProcessOp) {
  struct Case {
    int32_t group, mode;
    int changed;
    int32_t wantMode;
  };
  const Case cases[] = {
      {0, 3, 1, 3}, {0, 3, 0, 3}, {0, 4, 0, 3}, {0, -1, 0, 3}, {1, 2, 1, 2}, {-1, 0, 1, 0}, {0, 1, 1, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(__geom_plug_mode_select(local_, k.group, k.mode), k.changed) << k.group << "," << k.mode;
    EXPECT_EQ(local_->group, 0);
    EXPECT_EQ(local_->mode, k.wantMode);
    EXPECT_EQ(local_->selected, kGeomModeList[k.wantMode]);
    conv_->filter.modeFlags = 0;
    __cell_conv_plug_update(conv_);
    EXPECT_EQ(local_->kernel, __geom_nearest);
    conv_->filter.modeFlags = kConvSmoothing;
    __cell_conv_plug_update(conv_);
    EXPECT_EQ(local_->kernel, kGeomModeList[k.wantMode]->process);
  }
  // Chosen again for a geometry block: the smoothing bit is its cell's; a block that belongs to no
  // cell of the instance has none.
  GeomParams foreign;
  EXPECT_EQ(__geom_plug_process_reselect(geom_, &foreign), 1);
  EXPECT_EQ(local_->kernel, __geom_nearest);
  EXPECT_EQ(__geom_plug_process_reselect(geom_, &conv_->geom), 1);
  EXPECT_EQ(local_->kernel, kGeomModeList[1]->process);
  EXPECT_EQ(__geom_plug_process_reselect(nullptr, &conv_->geom), 0);
  // The smoothing switch of the cell toggles between the two.
  conv_->filter.modeFlags = 0;
  __cell_conv_smooth_toggle(conv_);
  EXPECT_EQ(conv_->filter.modeFlags, kConvSmoothing);
  EXPECT_EQ(local_->kernel, __geom_bicubic_accurate);
  __cell_conv_smooth_toggle(conv_);
  EXPECT_EQ(local_->kernel, __geom_nearest);
}

TEST_F(Plugins, Substrate) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int changed;
    uint32_t on;
    double substrate, last;
  };
  const Case cases[] = {
      {1.5, 1, 1, 1.5, 1.5},           {1.5, 0, 1, 1.5, 1.5},
      {0.0, 1, 1, 0.0, 0.0},           {kInf, 1, 0, -DBL_MAX, 0.0},
      {-7.0, 1, 1, -7.0, -7.0},        {kNaN, 1, 0, -DBL_MAX, -7.0},
      {DBL_MAX, 0, 0, -DBL_MAX, -7.0}, {-DBL_MAX, 0, 0, -DBL_MAX, -7.0},
      {-kInf, 0, 0, -DBL_MAX, -7.0},   {1e300, 1, 1, 1e300, 1e300},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(__geom_plug_substrate_set(local_, k.value), k.changed) << k.value;
    EXPECT_EQ(local_->substrateOn, k.on) << k.value;
    EXPECT_EQ(local_->substrate, k.substrate) << k.value;
    EXPECT_EQ(local_->lastSubstrate, k.last) << k.value;
  }
}

TEST_F(Plugins, InstancesAreCountedAndFreed) {
  const int32_t before = __geom_plug_instance_count();
  Cell* more = __cell_conv_create(&board_, &stream_);
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(__geom_plug_instance_count(), before + 1);
  ListRemoveData(&board_.cells, more);
  __cell_free(more);
  EXPECT_EQ(__geom_plug_instance_count(), before);
  // The global init answers at once while instances exist.
  EXPECT_EQ(__geom_plug_global_init(nullptr), 1);
  EXPECT_TRUE(log_.lines().empty()) << log_.text();
}

// Convolution instances share the kernel selection; each owns one coefficient array that its
// parameter copy uses too, whatever kernel was current when it was made.
TEST_F(Plugins, ConvolutionInstancesShareTheSelection) {
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &PlugIfaceDescConvolution, 0), kPlugOk);
  auto* first = reinterpret_cast<PlugIfaceInstance*>(conv_->filter.instances.first);
  ConvLocal* a = __convolver_plug_local(first);
  ASSERT_NE(a, nullptr);
  while (__convolver_prev(a, 3)) {
  }
  ASSERT_EQ(__convolver_next(a, 3), 1);
  ASSERT_EQ(__convolver_next(a, 3), 1);
  ASSERT_STREQ(__convolver_kernel_current()->name, "Blur");  // no coefficients
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &PlugIfaceDescConvolution, 0), kPlugOk);
  auto* second = reinterpret_cast<PlugIfaceInstance*>(conv_->filter.instances.first);
  ConvLocal* b = __convolver_plug_local(second);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->coef, nullptr);
  EXPECT_EQ(b->coef, static_cast<ConvLocal*>(second->ops.local)->coef);
  // Stepping one instance to a kernel with coefficients prepares them in the shared array.
  ASSERT_EQ(__convolver_next(b, 3), 1);
  EXPECT_STREQ(__convolver_kernel_current()->name, "Blur2+");
  EXPECT_EQ(b->coef[4], 2.0 / 6.0);
  EXPECT_EQ(b->coef, static_cast<ConvLocal*>(second->ops.local)->coef);
  EXPECT_EQ(second->ops.process, __convolver_plug_process);
  EXPECT_EQ(__convolver_select(second), 1);
  EXPECT_EQ(second->ops.process, __convolver_plug_process);
  // Both instances belong to the cell and go with it (no leak, no double free).
  EXPECT_TRUE(log_.lines().empty()) << log_.text();
}

}  // namespace
