// The convertor cell fed by a test source: what it delivers equals the kernels called directly
// over the same source, for whole and tiled requests; the chain order of its stages; its
// answers when a stage or the source fails.
#include "proc/cell/conv_cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "flow/workbuf.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_plug.h"
#include "proc/cell/geom_plug.h"
#include "support_proccell.h"

namespace {

using proctest::Serve;
using proctest::SourceCell;

constexpr int32_t kW = 23, kH = 17;

std::vector<double> image() {
  std::vector<double> v(size_t(kW) * kH);
  for (int32_t j = 0; j < kH; ++j)
    for (int32_t i = 0; i < kW; ++i) v[size_t(j) * kW + i] = std::sin(i * 0.7) * 100.0 + j * 13.0 + i;
  return v;
}

// The samples of a delivered block's region, with the region's place in the source.
struct Pulled {
  int result = 0;
  int32_t x0 = 0, y0 = 0, w = 0, h = 0;
  uint32_t invalidFlag = 0;
  double invalidValue = 0.0;
  std::vector<double> samples;
};

Pulled regionOf(int result, const CellDataBlock* b) {
  Pulled p;
  p.result = result;
  if (!b) return p;
  p.x0 = b->x0 + b->regionX, p.y0 = b->y0 + b->regionY;
  p.w = b->regionW, p.h = b->regionH;
  p.invalidFlag = b->invalidFlag;
  p.invalidValue = b->invalidValue;
  const auto* d = static_cast<const double*>(b->data);
  for (int32_t j = 0; j < p.h; ++j)
    for (int32_t i = 0; i < p.w; ++i) p.samples.push_back(d[int64_t(b->regionY + j) * b->fullW + b->regionX + i]);
  return p;
}

Pulled pullCell(Cell* cell, CellAreaRequest req) {
  CellDataBlock blk;
  CellTarget t{&blk, nullptr};
  const int r = cell->process(cell, &t, &req);
  Pulled p = regionOf(r, r >= 2 ? t.block : nullptr);
  __BlockFreeClear(&blk);
  return p;
}

bool sameSamples(const Pulled& a, const Pulled& b) {
  return a.samples.size() == b.samples.size() &&
         (a.samples.empty() || !std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(double)));
}

void expectSame(const Pulled& cell, const Pulled& want, const std::string& what) {
  EXPECT_EQ(cell.x0, want.x0) << what;
  EXPECT_EQ(cell.y0, want.y0) << what;
  EXPECT_EQ(cell.w, want.w) << what;
  EXPECT_EQ(cell.h, want.h) << what;
  EXPECT_TRUE(sameSamples(cell, want)) << what;
}

// The whole output and tiles of it (the last ones cut by the output's edge).
std::vector<CellAreaRequest> requests(int32_t outW, int32_t outH) {
  std::vector<CellAreaRequest> out{{0, 0, 0, 0, outW, outH, 0}};
  for (int32_t y = 0; y < outH; y += 6)
    for (int32_t x = 0; x < outW; x += 9) out.push_back({x, y, x, y, 9, 6, 0});
  return out;
}

std::string text(const CellAreaRequest& r) {
  return "request " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

class ConvCell : public proctest::ProcTest {
 protected:
  void SetUp() override {
    ProcTest::SetUp();
    img_ = image();
    src_ = proctest::makeSource(&board_, img_, kW, kH);
    ref_ = proctest::makeSource(&board_, img_, kW, kH);
    conv_ = __cell_conv_create(&board_, &stream_);
    ASSERT_NE(conv_, nullptr);
    conv_->source = src_;
  }
  CellConv* conv() { return __cell_conv_of(conv_); }
  GeomInstance* geomLocal() { return __geom_plug_local(conv()->filter.geometryInstance); }

  std::vector<double> img_;
  SourceCell* src_ = nullptr;
  SourceCell* ref_ = nullptr;
  Cell* conv_ = nullptr;
};

TEST_F(ConvCell, CreationMakesTheGeometryStage) {
  CellConv* c = conv();
  EXPECT_EQ(c->type, kCellConv);
  EXPECT_STREQ(c->title, "Proccessing");
  EXPECT_EQ(stream_.conv, c);
  EXPECT_EQ(c->filter.geometry, &c->geom);
  EXPECT_STREQ(c->filter.name, "Filter");
  EXPECT_EQ(c->filter.flags, 3u);
  EXPECT_EQ(c->filter.link, 1u);
  auto* someWindow = reinterpret_cast<gwWindow*>(c);  // only handed back, never used
  EXPECT_EQ(c->filter.method(someWindow, &c->filter, nullptr), someWindow);
  PlugIfaceInstance* g = c->filter.geometryInstance;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->desc, &PlugIfaceDescGeometry);
  EXPECT_EQ(g->enabled, 1u);
  EXPECT_EQ(c->filter.current, g);
  EXPECT_STREQ(g->ops.current(g->param), "Scale, Rotate, Flipping");
  EXPECT_EQ(c->geom.scaleX, 1.0);
  EXPECT_EQ(c->geom.rightAngle, 1u);
  EXPECT_EQ(c->geom.cosine, 1.0);
  // A second convertor of the stream does not take it over; the first one stays the first.
  Cell* second = __cell_conv_create(&board_, &stream_);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(stream_.conv, c);
  EXPECT_EQ(__cell_conv_first(), c);
  EXPECT_TRUE(log_.lines().empty()) << log_.text();
}

TEST_F(ConvCell, DestroyingTheFirstMakesTheNextOneFirst) {
  ASSERT_EQ(__cell_conv_first(), conv_);
  ListRemoveNode(&board_.cells, ListFindData(board_.cells, conv_));
  __cell_free(conv_);
  conv_ = nullptr;
  EXPECT_EQ(__cell_conv_first(), nullptr);
  EXPECT_EQ(stream_.conv, nullptr);
  Cell* next = __cell_conv_create(&board_, &stream_);
  EXPECT_EQ(__cell_conv_first(), next);
  EXPECT_EQ(stream_.conv, next);
  // A board that refuses the cell frees it; nothing is left pointing at it.
  Stream other;
  EXPECT_EQ(__cell_conv_create(nullptr, &other), nullptr);
  EXPECT_EQ(other.conv, nullptr);
  EXPECT_EQ(__cell_conv_first(), next);
}

struct GeoCase {
  const char* name;
  double sx, sy, angle;
  uint32_t flipX, flipY, order;
  int mode;          // -1: smoothing off, else the index of the selected mode
  double substrate;  // NaN: off (exclusion)
};

constexpr double kOff = std::numeric_limits<double>::quiet_NaN();

const GeoCase kGeoCases[] = {
    {"identity", 1, 1, 0, 0, 0, 1, 0, kOff},
    {"scale 2 nearest", 2, 2, 0, 0, 0, 1, -1, kOff},
    {"scale 2 bilinear", 2, 2, 0, 0, 0, 1, 0, kOff},
    {"scale 2 bicubic accurate", 2, 2, 0, 0, 0, 1, 1, kOff},
    {"scale 2 bicubic averaging", 2, 2, 0, 0, 0, 1, 2, kOff},
    {"scale 2 bicubic", 2, 2, 0, 0, 0, 1, 3, kOff},
    {"scale 0.5 x 0.75 bilinear", 0.5, 0.75, 0, 0, 0, 1, 0, kOff},
    {"rotate 30 bilinear, substrate 5", 1, 1, 30, 0, 0, 1, 0, 5.0},
    {"rotate 90 nearest, rotate->scale", 1, 1, 90, 0, 0, 0, -1, kOff},
    {"rotate -45 scale 1.5 flip H bicubic", 1.5, 1.5, -45, 1, 0, 1, 3, -2.0},
    {"flip H nearest", 1, 1, 0, 1, 0, 1, -1, kOff},
    {"flip V, bicubic selected", 1, 1, 0, 0, 1, 1, 3, kOff},
    {"flip HV scale 3 x 1 bilinear", 3, 1, 0, 1, 1, 1, 0, kOff},
};

// Whole and tiled requests through the convertor equal the kernel of the case called directly
// over the same source with the same geometry and substrate.
TEST_F(ConvCell, DeliversWhatTheKernelsDeliver) {
  stream_.filter = 1;
  CellConv* c = conv();
  GeomInstance* local = geomLocal();
  ASSERT_NE(local, nullptr);
  for (const GeoCase& k : kGeoCases) {
    __geom_params_init(&c->geom);
    c->geom.order = k.order;
    __geom_scale_set(&c->geom, 0, k.sx);
    __geom_scale_set(&c->geom, 1, k.sy);
    __geom_angle_set(&c->geom, k.angle);
    __geom_flip_set(&c->geom, k.flipX, k.flipY);
    const double cs = std::fabs(c->geom.cosine), sn = std::fabs(c->geom.sine);
    const auto outW = static_cast<int32_t>(std::ceil(cs * kW * c->geom.scaleX + sn * kH * c->geom.scaleY - 1e-7));
    const auto outH = static_cast<int32_t>(std::ceil(sn * kW * c->geom.scaleX + cs * kH * c->geom.scaleY - 1e-7));
    c->geom.centreX = outW * 0.5, c->geom.centreY = outH * 0.5;
    c->filter.modeFlags = k.mode >= 0 ? kConvSmoothing : 0;
    __geom_plug_mode_select(local, 0, k.mode >= 0 ? k.mode : 0);
    __geom_plug_substrate_set(local, k.substrate);
    __cell_conv_plug_update(c);
    const GeomKernelFn kernel = k.mode >= 0 ? kGeomModeList[k.mode]->process : __geom_nearest;
    ASSERT_EQ(local->kernel, kernel) << k.name;

    for (CellAreaRequest req : requests(outW, outH)) {
      const std::string what = std::string(k.name) + ", " + text(req);
      src_->last = CellAreaRequest{};
      const Pulled got = pullCell(c, req);

      CellDataBlock dst;
      GeomKernelArgs a;
      a.io = {&dst, proctest::pullFrom, ref_};
      a.geom = &c->geom;
      a.srcSize[0] = kW, a.srcSize[1] = kH;
      a.substrate = &local->substrate;
      CellAreaRequest direct = req;
      const int r = kernel(&a, &direct);
      Pulled want;
      if (r == kStageNotMine) {
        // Nothing to transform: the source fills the consumer's block with the request as it came.
        CellAreaRequest plain = req;
        want = regionOf(2, proctest::pullFrom(ref_, &plain));
        EXPECT_EQ(got.result, 2) << what;
        EXPECT_EQ(src_->last.x, req.x) << what;
        EXPECT_EQ(src_->last.width, req.width) << what;
      } else {
        ASSERT_EQ(r, kStageFilled) << what;
        want = regionOf(kProcDelivered, &dst);
        EXPECT_EQ(got.result, kProcDelivered) << what;
        EXPECT_EQ(got.invalidFlag, want.invalidFlag) << what;
        if (want.invalidFlag) {
          EXPECT_EQ(std::memcmp(&got.invalidValue, &want.invalidValue, sizeof(double)), 0) << what;
        }
      }
      __BlockFreeClear(&dst);
      expectSame(got, want, what);
    }
  }
}

// While the processing switch is off the geometry stage does not run: the source fills the
// consumer's block with the samples asked for, whatever the geometry.
TEST_F(ConvCell, SwitchOffPassesTheRequestToTheSource) {
  __geom_scale_set(&conv()->geom, 0, 2.0);
  __geom_angle_set(&conv()->geom, 30.0);
  for (Serve mode : {Serve::Fill, Serve::Own}) {
    src_->mode = mode;
    const CellAreaRequest req{3, 2, 3, 2, 11, 7, 0};
    const Pulled got = pullCell(conv_, req);
    CellAreaRequest plain = req;
    const Pulled want = regionOf(2, proctest::pullFrom(ref_, &plain));
    EXPECT_EQ(got.result, 2);
    expectSame(got, want, mode == Serve::Fill ? "fill" : "own");
  }
}

// A reduced request (a view showing the source smaller than its pixels) takes, of every step x
// step cell of source pixels, the middle one, whatever the geometry and the processing switch
// (the view draws the geometry itself); the block says its step, and a source that takes no
// reductions itself (this one serves pixels whatever the step) ends up asked for its own pixels.
TEST_F(ConvCell, AReducedRequestTakesTheMiddlePixelOfEachCell) {
  CellConv* c = conv();
  __geom_scale_set(&c->geom, 0, 0.2);
  __geom_scale_set(&c->geom, 1, 0.3);
  __geom_angle_set(&c->geom, 30.0);
  struct Case {
    int32_t x, y, w, h, stepX, stepY;
    int filter;
  };
  const Case cases[] = {{1, 1, 3, 5, 4, 2, 0}, {0, 0, 23, 5, 1, 3, 1}, {0, 0, 2, 2, 8, 8, 0}, {2, 0, 3, 2, 5, 8, 1}};
  for (const Case& k : cases) {
    stream_.filter = k.filter;
    CellAreaRequest req{k.x, k.y, k.x, k.y, k.w, k.h, 0};
    req.stepX = k.stepX, req.stepY = k.stepY;
    const std::string what = text(req) + " step " + std::to_string(k.stepX) + "x" + std::to_string(k.stepY);
    CellDataBlock blk;
    CellTarget t{&blk, nullptr};
    ASSERT_EQ(conv_->process(conv_, &t, &req), kProcDelivered) << what;
    ASSERT_EQ(t.block, &blk) << what;
    EXPECT_EQ(blk.stepX, k.stepX) << what;
    EXPECT_EQ(blk.stepY, k.stepY) << what;
    EXPECT_EQ(src_->last.stepX, 1) << what;
    EXPECT_EQ(src_->last.stepY, 1) << what;
    const Pulled got = regionOf(kProcDelivered, &blk);
    EXPECT_EQ(got.x0, k.x) << what;
    EXPECT_EQ(got.y0, k.y) << what;
    ASSERT_EQ(got.w, k.w) << what;
    ASSERT_EQ(got.h, k.h) << what;
    for (int32_t j = 0; j < k.h; ++j)
      for (int32_t i = 0; i < k.w; ++i) {
        const int32_t sx = (k.x + i) * k.stepX + k.stepX / 2, sy = (k.y + j) * k.stepY + k.stepY / 2;
        EXPECT_EQ(got.samples[size_t(j) * k.w + i], img_[size_t(sy) * kW + sx]) << what << " at " << i << "," << j;
      }
    __BlockFreeClear(&blk);
  }
}

// A stage attached after creation works on the data before the geometry stage: the output is
// the geometry kernel over the convolved source.
TEST_F(ConvCell, NewerStagesFeedTheGeometryStage) {
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &PlugIfaceDescConvolution, 0), kPlugOk);
  PlugIfaceInstance* convolution = reinterpret_cast<PlugIfaceInstance*>(conv()->filter.instances.first);
  ConvLocal* staged = __convolver_plug_local(convolution);
  ASSERT_NE(staged, nullptr);
  while (__convolver_prev(staged, 3)) {
  }
  ASSERT_EQ(__convolver_next(staged, 3), 1);  // "Blur+"
  stream_.filter = 1;
  CellConv* c = conv();
  __geom_scale_set(&c->geom, 0, 2.0);
  __geom_scale_set(&c->geom, 1, 2.0);
  c->filter.modeFlags = kConvSmoothing;
  __cell_conv_plug_update(c);

  ConvLocal* direct = __convolver_local_new(nullptr);
  ASSERT_NE(direct, nullptr);
  ASSERT_GE(__convolver_kernel_apply(direct->entry, direct, 3), 0);
  struct ConvolvedSource {
    ConvLocal* local;
    SourceCell* ref;
    CellDataBlock blk;
  } convolved{direct, ref_, {}};
  auto pullConvolved = [](void* user, CellAreaRequest* r) -> CellDataBlock* {
    auto* s = static_cast<ConvolvedSource*>(user);
    ConvStageArgs a;
    a.io = {&s->blk, proctest::pullFrom, s->ref};
    a.local = s->local;
    return __convolver_process(&a, r) >= 0 ? &s->blk : nullptr;
  };
  for (CellAreaRequest req : requests(2 * kW, 2 * kH)) {
    const Pulled got = pullCell(c, req);
    CellDataBlock dst;
    GeomKernelArgs a;
    a.io = {&dst, +pullConvolved, &convolved};
    a.geom = &c->geom;
    a.srcSize[0] = kW, a.srcSize[1] = kH;
    CellAreaRequest r = req;
    ASSERT_EQ(__geom_bilinear(&a, &r), kStageFilled);
    EXPECT_EQ(got.result, kProcDelivered);
    expectSame(got, regionOf(kProcDelivered, &dst), text(req));
    __BlockFreeClear(&dst);
  }
  __BlockFreeClear(&convolved.blk);
  __convolver_local_free(direct);
}

// Every named 3x3 kernel as a stage of the convertor (switch off: the geometry stage rests,
// the convolution stage is not switchable) equals the convolver called directly.
TEST_F(ConvCell, ConvolutionStageDeliversWhatTheConvolverDelivers) {
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &PlugIfaceDescConvolution, 0), kPlugOk);
  PlugIfaceInstance* inst = reinterpret_cast<PlugIfaceInstance*>(conv()->filter.instances.first);
  ConvLocal* staged = __convolver_plug_local(inst);
  ASSERT_NE(staged, nullptr);
  EXPECT_STREQ(inst->ops.current(inst->param), "Convolver");
  ConvLocal* direct = __convolver_local_new(nullptr);
  ASSERT_NE(direct, nullptr);
  while (__convolver_prev(staged, 3)) {
  }
  for (int k = 0; k < kConvKernelCount; ++k) {
    if (k) {
      ASSERT_EQ(__convolver_next(staged, 3), 1);
    }
    ASSERT_EQ(__convolver_kernel_current(), &kConvKernels[k]);
    ASSERT_GE(__convolver_kernel_apply(direct->entry, direct, 3), 0);
    for (CellAreaRequest req : requests(kW, kH)) {
      const std::string what = std::string(kConvKernels[k].name) + ", " + text(req);
      const Pulled got = pullCell(conv_, req);
      CellDataBlock dst;
      ConvStageArgs a;
      a.io = {&dst, proctest::pullFrom, ref_};
      a.local = direct;
      CellAreaRequest r = req;
      ASSERT_EQ(__convolver_process(&a, &r), 0) << what;
      EXPECT_EQ(got.result, kProcDelivered) << what;
      expectSame(got, regionOf(kProcDelivered, &dst), what);
      __BlockFreeClear(&dst);
    }
  }
  __convolver_local_free(direct);
}

// A stage that answers with a fixed code: what the convertor makes of each.
int gProbeResult = 0;
int gProbeCalls = 0;
int probeProcess(void*, void*) {
  ++gProbeCalls;
  return gProbeResult;
}
int probeInit(PlugIfaceOps* ops, Cell*) {
  ops->process = probeProcess;
  return 1;
}
void probeExit(PlugIfaceOps* ops) { ops->local = nullptr; }
const PlugIfaceDesc kProbe{.type = 0x20081,
                           .shortName = "probe",
                           .longName = "Probe",
                           .instanceInit = probeInit,
                           .instanceExit = probeExit,
                           .globalInit = nullptr};

TEST_F(ConvCell, StageResultsDecideTheAnswer) {
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &kProbe, 0), kPlugOk);
  struct Case {
    int stage;
    int want;
    bool sourceAsked;
  };
  const Case cases[] = {
      {0, kProcDelivered, false},
      {1, kProcDelivered, false},
      {5, kProcDelivered, false},
      {-1, kProcFailed, false},
      {-2, 2, true},
      {-3, 2, true},
      // A stage that cannot reserve its block stops the pull rather than let the source hand
      // out untransformed samples.
      {kStageNoBlock, kProcFailed, false},
  };
  for (const Case& k : cases) {
    gProbeResult = k.stage;
    gProbeCalls = 0;
    src_->calls = 0;
    conv_->fill.block = &conv_->own.block;
    const Pulled got = pullCell(conv_, {0, 0, 0, 0, 4, 4, 0});
    EXPECT_EQ(got.result, k.want) << k.stage;
    EXPECT_EQ(gProbeCalls, 1) << k.stage;
    EXPECT_EQ(src_->calls > 0, k.sourceAsked) << k.stage;
    if (k.want == kProcFailed) {
      EXPECT_EQ(conv_->fill.block, nullptr) << k.stage;
    }
  }
}

TEST_F(ConvCell, MissingSourceOrRequest) {
  // A missing request goes straight to the source, whatever the stages.
  stream_.filter = 1;
  __geom_scale_set(&conv()->geom, 0, 2.0);
  CellDataBlock blk;
  CellTarget t{&blk, nullptr};
  EXPECT_EQ(conv_->process(conv_, &t, nullptr), 2);
  EXPECT_TRUE(src_->sawNullRequest);
  EXPECT_EQ(blk.regionW, kW);
  // A source with nothing to deliver: 0, the target pointer cleared.
  src_->mode = Serve::Nothing;
  EXPECT_EQ(conv_->process(conv_, &t, nullptr), kProcFailed);
  EXPECT_EQ(t.block, nullptr);
  // No source.
  conv_->source = nullptr;
  t.block = &blk;
  stream_.filter = 0;
  CellAreaRequest req{0, 0, 0, 0, 4, 4, 0};
  EXPECT_EQ(conv_->process(conv_, &t, &req), kProcFailed);
  EXPECT_EQ(conv_->process(conv_, &t, nullptr), kProcFailed);
  __BlockFreeClear(&blk);
}

// A request whose output passes the block limit fails with nothing delivered: the limit is
// logged by the reservation, and the consumer's block is not marked ready.
TEST_F(ConvCell, RequestBeyondTheBlockLimit) {
  stream_.filter = 1;
  __geom_scale_set(&conv()->geom, 0, 2.0);
  __geom_scale_set(&conv()->geom, 1, 2.0);
  CellDataBlock blk;
  CellTarget t{&blk, nullptr};
  CellAreaRequest req{0, 0, 0, 0, 4096, 2049, 0};  // one row more than 0x4000000 bytes
  EXPECT_EQ(conv_->process(conv_, &t, &req), kProcFailed);
  EXPECT_EQ(blk.ready, 0u);
  EXPECT_NE(src_->last.width, 4096);
  EXPECT_NE(log_.text().find("@ Alloc(): large size"), std::string::npos) << log_.text();
  __BlockFreeClear(&blk);
}

TEST(ConvCellSlots, AcceptTypes) {
  struct Case {
    uint32_t offered;
    uint32_t want;
  };
  const Case cases[] = {
      {0x100000, 0x100000}, {0x900000, 0x900000}, {0x500000, 0x500000}, {0x100800, 0}, {0x101000, 0},
      {0x140000, 0},        {0x120000, 0},        {0x403200, 0},        {0x40000, 0},  {0, 0},
  };
  Cell cell;
  for (const Case& k : cases) {
    cell.acceptType = 0xdead;
    EXPECT_EQ(__cell_2Dto1D_AcceptTypes(&cell, k.offered), k.want) << k.offered;
    EXPECT_EQ(cell.acceptType, k.want ? k.offered : 0xdeadu) << k.offered;
  }
  // Query: 64-bit floats without a consumer, else what the consumer's accept slot answers.
  Cell taker, mute;
  taker.accept = __cell_2Dto1D_AcceptTypes;
  EXPECT_EQ(__cell_conv_query(nullptr, nullptr), 0x100000u);
  EXPECT_EQ(__cell_conv_query(nullptr, &taker), 0x100000u);
  EXPECT_EQ(__cell_conv_query(nullptr, &mute), 0u);
}

TEST(ConvCellSlots, PixelSize) {
  FrmDataDesc d{};
  double out[2];
  struct Case {
    int32_t w, h;
    double x, y;
  };
  const Case cases[] = {{200, 100, 0.005, 0.01}, {1, 4, 1.0, 0.25}, {0, 50, 0.001, 0.02}, {-3, 0, 0.001, 0.001}};
  for (const Case& k : cases) {
    d.core.sizeX = k.w, d.core.sizeY = k.h;
    __conv_pixel_size(&d, out);
    EXPECT_EQ(out[0], k.x) << k.w;
    EXPECT_EQ(out[1], k.y) << k.h;
  }
  __conv_pixel_size(nullptr, out);
  EXPECT_EQ(out[0], 0.001);
  EXPECT_EQ(out[1], 0.001);
}

TEST_F(ConvCell, ChainDataReset) {
  Cell* bitmap = __graphServices().proc.bitmapCreate(&board_, &stream_);
  ASSERT_NE(bitmap, nullptr);
  bitmap->source = conv_;
  CellDataBlock a, b, s;
  auto arm = [&] {
    a.ready = b.ready = s.ready = 1;
    bitmap->fill.block = &a;
    conv_->fill.block = &b;
    src_->fill.block = &s;
    bitmap->pending = conv_->pending = 1;
  };
  arm();
  __cell_chain_data_reset(bitmap, 0);
  EXPECT_EQ(bitmap->fill.block, nullptr);
  EXPECT_EQ(conv_->fill.block, nullptr);
  EXPECT_EQ(src_->fill.block, nullptr);
  EXPECT_EQ(a.ready + b.ready + s.ready, 0u);
  EXPECT_EQ(bitmap->pending + conv_->pending, 0u);
  // With a type: only the cells whose source is of that type.
  arm();
  __cell_chain_data_reset(bitmap, kCellConv);
  EXPECT_EQ(bitmap->fill.block, nullptr);
  EXPECT_EQ(a.ready, 0u);
  EXPECT_EQ(conv_->fill.block, &b);
  EXPECT_EQ(b.ready, 1u);
  EXPECT_EQ(src_->fill.block, &s);
  __cell_chain_data_reset(bitmap, kCellInput);
  EXPECT_EQ(conv_->fill.block, nullptr);
  EXPECT_EQ(src_->fill.block, &s);
}

}  // namespace
