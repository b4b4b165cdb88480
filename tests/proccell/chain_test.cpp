// The processing cells in the graph: the services they register, the default chain the graph
// builds with them behind an input, and the change events their consumers hear.
#include <gtest/gtest.h>

#include <new>

#include "proc/cell/bitmap_cell.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_plug.h"
#include "proc/cell/geom_plug.h"
#include "support_proccell.h"

namespace {

using proctest::ConsumerCell;
using proctest::gHeard;

// The slice cell comes later; the chain needs a third stage of the convertor.
Cell* sliceStandIn(Board* board, Stream* stream) {
  auto* c = new (__cell_alloc(sizeof(Cell))) Cell();
  c->type = kCellSlice;
  c->accept = __cell_2Dto1D_AcceptTypes;
  c->query = __cell_conv_query;
  c->stream = stream;
  if (stream) stream->slice = c;
  return __cell_add(board, c) ? c : nullptr;
}

class Chain : public proctest::ProcTest {
 protected:
  void SetUp() override {
    ProcTest::SetUp();
    GraphProcServices proc = __graphServices().proc;
    proc.sliceCreate = sliceStandIn;
    ASSERT_EQ(__graphServicesSet(proc), 1);
    img_ = proctest::ramp(40, 30, 0.0, 1.0);
    input_ = proctest::makeSource(&board_, img_, 40, 30);
    input_->stream = &stream_;
  }
  std::vector<double> img_;
  proctest::SourceCell* input_ = nullptr;
};

TEST_F(Chain, RegistrationFillsTheServices) {
  const GraphProcServices& s = __graphServices().proc;
  EXPECT_EQ(s.convCreate, __cell_conv_create);
  EXPECT_EQ(s.bitmapCreate, __cell_conv_bitmap_create);
  EXPECT_EQ(s.chainDataReset, __cell_chain_data_reset);
  EXPECT_EQ(s.convMethodNop, __conv_method_nop);
  EXPECT_NE(s.geomParamsInit, __graphServicesStandIns().proc.geomParamsInit);
  EXPECT_EQ(PlugIfaceDescGeometry.instanceInit, __geom_plug_init);
  EXPECT_EQ(PlugIfaceDescGeometry.instanceExit, __geom_plug_free);
  EXPECT_EQ(PlugIfaceDescConvolution.instanceInit, __convolver_init);
  EXPECT_EQ(PlugIfaceDescConvolution.instanceExit, __convolver_free);
  // The registration at start-up puts the two descriptors in their lists.
  PlugIfaceLists lists;
  PlugIfaceBuiltinRegister(&lists);
  ASSERT_NE(lists.list[1], nullptr);
  ASSERT_NE(lists.list[0], nullptr);
  EXPECT_EQ(lists.list[1]->data, &PlugIfaceDescGeometry);
  EXPECT_EQ(lists.list[0]->data, &PlugIfaceDescConvolution);
  PlugIfaceGlobalFree(&lists);
  EXPECT_EQ(PlugIfaceConvInitGlobal(&PlugIfaceDescGeometry, nullptr), kPlugOk);
  EXPECT_EQ(PlugIfaceConvInitGlobal(&PlugIfaceDescConvolution, nullptr), kPlugOk);
}

// The graph's default chain behind an input: the convertor takes the input, the bitmap
// convertor and the slice cell take the convertor, and the bitmap comes out of the chain.
TEST_F(Chain, DefaultChainDeliversABitmap) {
  const CellChainRequest request{.name = "ramp", .board = &board_, .views = 0, .connect = 1};
  ASSERT_EQ(__cell_chainCreate(input_, &request), 1) << log_.text();
  Cell* conv = stream_.conv;
  Cell* bitmap = stream_.bitmap;
  ASSERT_NE(conv, nullptr);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(stream_.input, input_);
  EXPECT_EQ(conv->source, input_);
  EXPECT_EQ(bitmap->source, conv);
  EXPECT_EQ(stream_.slice->source, conv);
  // Without views the connection holds a port with a pin from the bitmap convertor.
  ASSERT_NE(bitmap->pins, nullptr);
  EXPECT_EQ(bitmap->pins->data.accept, 0x403200u);
  EXPECT_EQ(bitmap->pins->data.type, 2u);

  CellDataBlock out;
  CellTarget t{&out, nullptr};
  CellAreaRequest req{0, 0, 0, 0, 40, 30, 0};
  EXPECT_EQ(bitmap->process(bitmap, &t, &req), kProcDelivered);
  EXPECT_EQ(out.fullW, 40);
  EXPECT_EQ(out.fullH, 30);
  EXPECT_EQ(out.type, 0x403200u);
  // The ramp runs from below the range to above it: black first, white last.
  const auto* px = static_cast<const uint8_t*>(out.data);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[size_t(40) * 30 * 3 - 1], 255);
  __BlockFreeClear(&out);
  EXPECT_EQ(log_.text().find("service not available"), std::string::npos) << log_.text();
}

// A geometry change is heard by every enabled consumer down the chain, peers last, with the
// event code and the update level 3; the block being filled is dropped first.
TEST_F(Chain, GeometryChangesReachTheConsumers) {
  Cell* conv = __cell_conv_create(&board_, &stream_);
  Cell* bitmap = __cell_conv_bitmap_create(&board_, &stream_);
  conv->source = input_;
  bitmap->source = conv;
  ConsumerCell* draw = proctest::makeConsumer(&board_, 0x403200);
  ConsumerCell* graph = proctest::makeConsumer(&board_, 0x100000);
  ConsumerCell* off = proctest::makeConsumer(&board_, 0x403200);
  graph->flags |= kCellPeer;
  ASSERT_NE(__port_createAndPinAdd(connection(), nullptr, bitmap, draw, 0), nullptr);
  ASSERT_NE(__port_createAndPinAdd(connection(), nullptr, conv, graph, 0), nullptr);
  ASSERT_NE(__port_createAndPinAdd(connection(), nullptr, bitmap, off, 1), nullptr);

  struct Step {
    int filter;
    void (*act)(Cell*);
    CellEventCode code;
    double value;
  };
  const Step steps[] = {
      {0, __cell_conv_smooth_toggle, CellEventCode::GeomIdle, 0.0},
      {1, __cell_conv_smooth_toggle, CellEventCode::DataChanged, 0.0},
      {1, [](Cell* c) { __cell_conv_changed(c, CellEventCode::ScaleX, 2.0); }, CellEventCode::ScaleX, 2.0},
      {0, [](Cell* c) { __cell_conv_changed(c, CellEventCode::Flip, 0.0); }, CellEventCode::Flip, 0.0},
  };
  for (const Step& s : steps) {
    stream_.filter = s.filter;
    conv->fill.block = &conv->own.block;
    gHeard.clear();
    s.act(conv);
    EXPECT_EQ(conv->fill.block, nullptr) << cellEventWord(s.code);
    ASSERT_EQ(gHeard.size(), 2u) << cellEventWord(s.code);
    EXPECT_EQ(gHeard[0].cell, draw);
    EXPECT_EQ(gHeard[1].cell, graph);
    for (const proctest::Heard& h : gHeard) {
      EXPECT_EQ(h.code, s.code);
      EXPECT_EQ(h.value, s.value);
      EXPECT_EQ(h.level, 3);
    }
  }
  // Without consumers nothing is heard, but the stale block is still dropped.
  Cell* lone = __cell_conv_create(&board_, &stream_);
  lone->fill.block = &lone->own.block;
  gHeard.clear();
  __cell_conv_smooth_toggle(lone);
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(lone->fill.block, nullptr);
  __cell_conv_smooth_toggle(nullptr);
}

}  // namespace
