// The bitmap convertor fed by a test source through a convertor: its bitmaps equal what
// `zprobe bitmap` makes of the same samples with the same range, function and palette; its
// format negotiation, region handling, range hand-over and failures.
#include "proc/cell/bitmap_cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/board/board_gui.h"
#include "flow/workbuf.h"
#include "gw/glsetup.h"
#include "proc/bitmap/palette.h"
#include "proc/cell/proc_cells.h"
#include "proc/bitmap/transfer.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/rgba_mask.h"
#include "support_log.h"
#include "support_proccell.h"
#include "support_run.h"
#include "support_tmpdir.h"

namespace {

using proctest::ConsumerCell;
using proctest::Serve;
using proctest::SourceCell;

constexpr int32_t kW = 300, kH = 7;
constexpr double kLo = -10.0, kHi = 1000.0;

// The input cell's display range, as the data input side hands it to the range.
double gDisplay[2] = {kLo, kHi};
double gHanded[2] = {0, 0};
int gSelects = 0;
RangeInputHooks hooks(bool withInput) {
  RangeInputHooks h;
  h.displayRange = withInput ? +[](void*) -> double* { return gDisplay; } : +[](void*) -> double* { return nullptr; };
  h.rangeSelect = [](void*) {
    ++gSelects;
    gDisplay[0] = kLo, gDisplay[1] = kHi;
  };
  h.setRange = [](void*, const double* pair) { gHanded[0] = pair[0], gHanded[1] = pair[1]; };
  return h;
}

uint32_t gTexture16 = 0;
uint32_t texture16() { return gTexture16; }

std::vector<uint8_t> readAll(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

// The bitmap zprobe makes of the image: 8-bit unless `wide`.
std::vector<uint8_t> zprobeBitmap(const std::vector<double>& img, int32_t W, int32_t H, bool wide) {
  zolktest::TempDir dir;
  const std::string in = dir.file("in.f64"), out = dir.file("out.rgb");
  FILE* f = std::fopen(in.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!f) return {};
  std::fwrite(img.data(), sizeof(double), img.size(), f);
  std::fclose(f);
  int rc = -1;
  const std::string said =
      zolktest::zprobe({"bitmap", "--range", "-10", "1000", "--func", "0", "--palette", "Grey", "--bits", "16",
                        "--texture16", wide ? "1" : "0", in, std::to_string(W), std::to_string(H), out},
                       &rc);
  EXPECT_EQ(rc, 0) << said;
  EXPECT_NE(said.find(wide ? "type=0x405200" : "type=0x403200"), std::string::npos) << said;
  return readAll(out);
}

class BitmapCell : public proctest::ProcTest {
 protected:
  void SetUp() override {
    ProcTest::SetUp();
    gTexture16 = 0;
    __procTexture16HookSet(texture16);
    gDisplay[0] = kLo, gDisplay[1] = kHi;
    const RangeInputHooks h = hooks(true);
    ASSERT_EQ(__rangeInputHooksSet(h), 1);
    img_ = proctest::ramp(kW, kH, kLo, kHi);
    src_ = proctest::makeSource(&board_, img_, kW, kH);
    stream_.input = src_;
    conv_ = __cell_conv_create(&board_, &stream_);
    conv_->source = src_;
    bitmap_ = __cell_conv_bitmap_create(&board_, &stream_);
    ASSERT_NE(bitmap_, nullptr);
    bitmap_->source = conv_;
  }
  void TearDown() override {
    __rangeInputHooksSet(__rangeInputHooksStandIns());
    __procTexture16HookSet(__procTexture16HookStandIn());
    ProcTest::TearDown();
  }
  CellConvBitmap* bm() { return __cell_conv_bitmap_of(bitmap_); }

  // The bitmap for a request, as bytes of the region it covers, with its block's words.
  struct Got {
    int result = 0;
    CellDataBlock blk;
    std::vector<uint8_t> bytes;
  };
  Got pull(const CellAreaRequest& request, bool withRequest = true) {
    Got g;
    CellTarget t{&g.blk, nullptr};
    CellAreaRequest req = request;
    g.result = bitmap_->process(bitmap_, &t, withRequest ? &req : nullptr);
    if (g.result == kProcDelivered) {
      const auto* d = static_cast<const uint8_t*>(g.blk.data);
      g.bytes.assign(d, d + size_t(g.blk.pitch) * g.blk.height);
    }
    __BlockFreeClear(&g.blk);
    return g;
  }

  std::vector<double> img_;
  SourceCell* src_ = nullptr;
  Cell* conv_ = nullptr;
  Cell* bitmap_ = nullptr;
};

TEST_F(BitmapCell, Creation) {
  CellConvBitmap* b = bm();
  EXPECT_EQ(b->type, kCellBitmap);
  EXPECT_STREQ(b->title, "Convertor");
  EXPECT_EQ(stream_.bitmap, b);
  EXPECT_EQ(b->range.minimum, kLo);
  EXPECT_EQ(b->range.maximum, kHi);
  EXPECT_EQ(b->range.funcIndex, 0);
  EXPECT_STREQ(b->range.func->name, "s1 * Range( val )");
  EXPECT_STREQ(b->palette.entry->name, "Grey");
  EXPECT_EQ(b->palette.bits, 16);
  EXPECT_EQ(b->palette.rgba.out16, 0u);
  EXPECT_EQ(b->palette.rgba.owner, b);
  EXPECT_EQ(__cell_conv_bitmap_range(b), &b->range);
  // The chain accepts it as the convertor's consumer.
  EXPECT_EQ(conv_->query(conv_, b), 0x100000u);
  EXPECT_EQ(b->acceptType, 0x100000u);
  EXPECT_EQ(b->extra(b, 0), 3);
  EXPECT_EQ(b->extra(b, 1), -1);
  CellDescRecord rec;
  EXPECT_EQ(b->descriptor(b, &rec), 1);
  EXPECT_EQ(rec.rgba, &b->palette.rgba);
  EXPECT_EQ(rec.geometry, nullptr);
  EXPECT_EQ(conv_->descriptor(conv_, &rec), 1);
  EXPECT_EQ(rec.geometry, &__cell_conv_of(conv_)->geom);
}

// Whole, tiled and offset requests, with the source filling the block or handing over its
// own: every bitmap equals the part of zprobe's bitmap it covers, at 8 and 16 bits.
TEST_F(BitmapCell, EqualsZprobeBitmap) {
  const std::vector<CellAreaRequest> requests = {
      {0, 0, 0, 0, kW, kH, 0}, {5, 3, 5, 3, 7, 4, 0},       {290, 0, 290, 0, 10, 7, 0},
      {0, 2, 0, 2, 128, 3, 0}, {280, 5, 280, 5, 64, 64, 0},
  };
  for (const bool wide : {false, true}) {
    const std::vector<uint8_t> want = zprobeBitmap(img_, kW, kH, wide);
    const size_t px = wide ? 6 : 3;
    ASSERT_EQ(want.size(), size_t(kW) * kH * px);
    gTexture16 = wide ? 1 : 0;
    __palette_bits_set(&bm()->palette, 16);
    ConsumerCell* draw = proctest::makeConsumer(&board_, 0x405200 | 0x403200);
    EXPECT_EQ(bitmap_->query(bitmap_, draw), wide ? 0x405200u : 0x403200u);
    for (const Serve mode : {Serve::Fill, Serve::Own}) {
      src_->mode = mode;
      for (const CellAreaRequest& r : requests) {
        const std::string what = std::string(wide ? "16-bit" : "8-bit") + (mode == Serve::Own ? " own " : " fill ") +
                                 std::to_string(r.x) + "," + std::to_string(r.y);
        Got g = pull(r);
        ASSERT_EQ(g.result, kProcDelivered) << what;
        const int32_t w = std::min(r.width, kW - r.x), h = std::min(r.height, kH - r.y);
        EXPECT_EQ(g.blk.type, wide ? 0x405200u : 0x403200u) << what;
        EXPECT_EQ(g.blk.ready, 1u) << what;
        EXPECT_EQ(g.blk.channels, 3u) << what;
        EXPECT_EQ(g.blk.x0, r.x) << what;
        EXPECT_EQ(g.blk.y0, r.y) << what;
        EXPECT_EQ(g.blk.fullW, w) << what;
        EXPECT_EQ(g.blk.fullH, h) << what;
        EXPECT_EQ(g.blk.pitch, uint32_t(w) * px) << what;
        ASSERT_EQ(g.bytes.size(), size_t(w) * h * px) << what;
        bool same = true;
        for (int32_t j = 0; j < h && same; ++j)
          same = !std::memcmp(g.bytes.data() + size_t(j) * w * px, want.data() + (size_t(r.y + j) * kW + r.x) * px,
                              size_t(w) * px);
        EXPECT_TRUE(same) << what;
      }
    }
  }
  EXPECT_TRUE(log_.lines().empty()) << log_.text();
}

// A consumer that refuses 16 bits gets 8 offered next and the switch stays off; one without
// an accept slot gets nothing and turns the switch off too.
TEST_F(BitmapCell, FormatNegotiation) {
  gTexture16 = 1;
  struct Case {
    uint32_t takes;
    bool withAccept;
    uint32_t want;
    std::vector<uint32_t> offers;
  };
  const Case cases[] = {
      {0x405200 | 0x403200, true, 0x405200, {0x405200}},
      {0x403200, true, 0x403200, {0x405200, 0x403200}},
      {0, true, 0, {0x405200, 0x403200}},
      {0x405200, false, 0, {}},
  };
  for (const Case& k : cases) {
    __palette_bits_set(&bm()->palette, 16);
    ASSERT_EQ(bm()->palette.rgba.out16, 1u);
    std::vector<uint32_t> offers;
    ConsumerCell* c = proctest::makeConsumer(&board_, k.takes, k.withAccept);
    c->offers = &offers;
    EXPECT_EQ(bitmap_->query(bitmap_, c), k.want) << k.takes;
    EXPECT_EQ(offers, k.offers) << k.takes;
    EXPECT_EQ(bm()->palette.rgba.out16, k.want == 0x405200 ? 1u : 0u) << k.takes;
    c->offers = nullptr;
  }
  EXPECT_EQ(bitmap_->query(bitmap_, nullptr), 0x403200u);
}

// The palette follows a switch that moved without a selection: the rows written are the
// rows the block was prepared for.
TEST_F(BitmapCell, RowsFollowTheSwitch) {
  gTexture16 = 1;
  __palette_bits_set(&bm()->palette, 16);
  ASSERT_EQ(bm()->palette.rgba.out16, 1u);
  bm()->palette.rgba.out16 = 0;  // as the stream-state update does with textures off
  const std::vector<uint8_t> want = zprobeBitmap(img_, kW, kH, false);
  Got g = pull({0, 0, 0, 0, kW, kH, 0});
  ASSERT_EQ(g.result, kProcDelivered);
  EXPECT_EQ(g.blk.type, 0x403200u);
  EXPECT_EQ(g.bytes, want);
}

TEST_F(BitmapCell, EmptyRegionAndNothingToDeliver) {
  // A region of no width: no row converted, the block still ready.
  for (const CellAreaRequest r : {CellAreaRequest{0, 0, 0, 0, 0, 5, 0}, CellAreaRequest{3, 1, 3, 1, 4, 0, 0}}) {
    Got g = pull(r);
    EXPECT_EQ(g.result, kProcDelivered);
    EXPECT_EQ(g.blk.ready, 1u);
    EXPECT_EQ(g.blk.width * g.blk.height, 0);
  }
  // Nothing to deliver: the consumer's block is left as it was. Its source's answer is
  // passed on (the convertor makes 0 of a source's 1).
  src_->mode = Serve::Nothing;
  CellDataBlock blk;
  blk.ready = 1;
  blk.fullW = 77;
  CellTarget t{&blk, nullptr};
  CellAreaRequest req{0, 0, 0, 0, 4, 4, 0};
  EXPECT_EQ(bitmap_->process(bitmap_, &t, &req), kProcFailed);
  bitmap_->source = src_;
  EXPECT_EQ(bitmap_->process(bitmap_, &t, &req), kProcNothing);
  EXPECT_EQ(blk.ready, 1u);
  EXPECT_EQ(blk.fullW, 77);
  EXPECT_EQ(bitmap_->fill.block, nullptr);
  // No source.
  bitmap_->source = nullptr;
  EXPECT_EQ(bitmap_->process(bitmap_, &t, &req), kProcFailed);
}

// A delivered region that reaches outside the source's samples is refused, never read.
TEST_F(BitmapCell, RegionOutsideTheBlockIsRefused) {
  src_->mode = Serve::Own;
  src_->W = kW + 5;  // the source now claims more samples than its image holds
  src_->whole.base = src_->whole.data = img_.data();
  src_->whole.capacity = static_cast<uint32_t>(img_.size() * sizeof(double));
  Got g = pull({0, 0, 0, 0, kW + 5, kH, 0});
  EXPECT_EQ(g.result, kProcFailed);
  EXPECT_NE(log_.text().find("@ __cell_conv_bitmap_process(): there is no data access"), std::string::npos)
      << log_.text();
  src_->whole.base = nullptr;
}

// Regions too large for the row buffer or the bitmap fail with their codes (the source here
// claims a large image it never has to produce: nothing is read before both are reserved).
TEST_F(BitmapCell, AllocationLimits) {
  src_->mode = Serve::Own;
  struct Case {
    int32_t W, H;
    int want;
    const char* line;
  };
  const Case cases[] = {
      {9000000, 1, kProcNoRowBuffer, "@ Alloc(): large size"},
      {5000, 5000, kProcNoBitmap, "Can't alloc memory for buff..."},
  };
  for (const Case& k : cases) {
    src_->W = k.W, src_->H = k.H;
    Got g = pull({0, 0, 0, 0, k.W, k.H, 0});
    EXPECT_EQ(g.result, k.want) << k.W;
    EXPECT_NE(log_.text().find(k.line), std::string::npos) << log_.text();
  }
}

// The range comes from the input cell's display range (chosen by the input cell first when
// empty) and every change goes back to it normalised; without an input cell it is (0, 0).
TEST_F(BitmapCell, RangeAndTheInputCell) {
  EXPECT_EQ(gHanded[0], kLo);
  EXPECT_EQ(gHanded[1], kHi);
  gDisplay[0] = gDisplay[1] = 4.0;
  gSelects = 0;
  Cell* again = __cell_conv_bitmap_create(&board_, &stream_);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(gSelects, 1);
  EXPECT_EQ(__cell_conv_bitmap_range(again)->minimum, kLo);
  EXPECT_EQ(stream_.bitmap, again);  // creation points the stream at the new cell
  const double inverted[2] = {5.0, 3.0};
  __range_set(__cell_conv_bitmap_range(again), inverted);
  EXPECT_EQ(gHanded[0], 3.0);
  EXPECT_EQ(gHanded[1], 3.0);
  // The data input side sets the range from its description and reads it back.
  FrmDataDesc d{};
  d.displayLow = 2.0, d.displayHigh = 9.0;
  __cell_conv_bitmap_range_set(again, &d);
  double low = 0, high = 0;
  EXPECT_EQ(__cell_conv_bitmap_range_get(again, &low, &high), 1);
  EXPECT_EQ(low, 2.0);
  EXPECT_EQ(high, 9.0);
  EXPECT_EQ(gHanded[1], 9.0);
  EXPECT_EQ(__cell_conv_bitmap_range_get(conv_, &low, &high), 0);

  const RangeInputHooks none = hooks(false);
  ASSERT_EQ(__rangeInputHooksSet(none), 1);
  Stream bare;
  Cell* lone = __cell_conv_bitmap_create(&board_, &bare);
  ASSERT_NE(lone, nullptr);
  const RangeState* r = __cell_conv_bitmap_range(lone);
  EXPECT_EQ(r->minimum, 0.0);
  EXPECT_EQ(r->maximum, 0.0);
  EXPECT_EQ(r->offset, 0.0);
  EXPECT_EQ(r->factor, 1.0);
  EXPECT_EQ(r->channels, 1u);
  ListRemoveData(&board_.cells, lone);
  __cell_free(lone);
  EXPECT_EQ(bare.bitmap, nullptr);
}

// The row buffer grows with the widest region and is kept for narrower ones.
TEST_F(BitmapCell, RowBufferIsReused) {
  ASSERT_EQ(pull({0, 0, 0, 0, 40, 2, 0}).result, kProcDelivered);
  const void* first = bm()->range.rowBuf.data;
  EXPECT_EQ(bm()->range.rowBuf.count, 40u);
  ASSERT_EQ(pull({0, 0, 0, 0, 12, 2, 0}).result, kProcDelivered);
  EXPECT_EQ(bm()->range.rowBuf.data, first);
  ASSERT_EQ(pull({0, 0, 0, 0, kW, 2, 0}).result, kProcDelivered);
  EXPECT_EQ(bm()->range.rowBuf.count, uint32_t(kW));
  EXPECT_GE(bm()->range.rowBuf.capacity, uint32_t(kW) * 8);
}

// With the processing cells started as the program starts them, a palette of 16 bits gives
// 16-bit output exactly when the board's start-up texture probe found 16-bit textures.
TEST(BitmapTexture16, TheBoardsProbeDecidesWhatA16BitPaletteGives) {
  zolktest::LogCapture log;
  const GraphServices saved = __graphServices();
  const int32_t gl[4] = {0, 0, 0, 0};
  const struct {
    int32_t rgb16;
    uint32_t wide;
  } cases[] = {{16384, 1}, {1024, 0}, {4096, 1}};
  for (const auto& c : cases) {
    gwTextureLimits lim{};
    lim.maxSize = lim.rgb8 = lim.rgba8 = 16384;
    lim.rgb16 = c.rgb16;
    GUIBoardTextureReport(lim, gl);
    ProcCellsRegister();
    EXPECT_EQ(__proc_texture16(), c.wide) << c.rgb16;
    PaletteState p;
    __palette_init(nullptr, &p, 0);
    __palette_bits_set(&p, 16);
    EXPECT_EQ(p.rgba.out16, c.wide) << c.rgb16;
  }
  gwTextureLimits none{};
  GUIBoardTextureReport(none, gl);
  __procTexture16HookSet(__procTexture16HookStandIn());
  __graphServicesSet(saved);
}

}  // namespace
