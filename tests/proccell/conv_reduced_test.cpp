// Reduced pictures of a file-backed input: the convertor lets the reader take the sampled
// pixels itself (converting only those) when no stage runs between them, and the result is the
// one the nearest fill makes from whole rows, bit for bit; a stage that runs (it needs the
// neighbours) keeps the whole rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "flow/workbuf.h"
#include "io/cell/cellio.h"
#include "io/input.h"
#include "io/iofile.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/conv_plug.h"
#include "support_proccell.h"
#include "support_tmpdir.h"

namespace {

constexpr int32_t kW = 53, kH = 41;  // odd sides: the last cells of most steps are cut

struct Kind {
  const char* name;
  DataTypeCode type;
  double scale, zero;
};

// Big-endian 16-bit integers with a scale and zero (a FITS-like BSCALE/BZERO), and native
// 32-bit floats with a few values no integer has.
std::string fileBytes(const Kind& k) {
  std::string s;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      if (k.type & kDtInt16) {
        const int v = (x * 977 + y * 331) % 65536 - 32768;
        s += static_cast<char>((v >> 8) & 0xFF);
        s += static_cast<char>(v & 0xFF);
      } else {
        const float v = std::sin(float(x) * 0.37f) * 1e5f + float(y) * 0.1f;
        s.append(reinterpret_cast<const char*>(&v), sizeof v);
      }
    }
  return s;
}

// A cell of a kind the convertor does not hand reductions to: it passes each pull on to the
// input, so the convertor behind it pulls whole rows and fills the picture itself.
int forward(Cell* cell, CellTarget* target, void* request) {
  Cell* in = cell->source;
  return in->process(in, target, request);
}

// What a pull delivered, every word a consumer reads.
struct Got {
  int result = 0;
  int32_t x0 = 0, y0 = 0, fullW = 0, fullH = 0, stepX = 0, stepY = 0;
  int32_t regionX = 0, regionY = 0, regionW = 0, regionH = 0;
  uint32_t ready = 0, channels = 0, invalidFlag = 0;
  CellAreaRequest request;
  std::vector<double> samples;
};

Got pull(Cell* conv, CellAreaRequest req) {
  Got g;
  CellDataBlock blk;
  CellTarget t{&blk, nullptr};
  g.result = conv->process(conv, &t, &req);
  if (g.result >= kProcHasData && t.block) {
    const CellDataBlock* b = t.block;
    g.x0 = b->x0, g.y0 = b->y0, g.fullW = b->fullW, g.fullH = b->fullH, g.stepX = b->stepX, g.stepY = b->stepY;
    g.regionX = b->regionX, g.regionY = b->regionY, g.regionW = b->regionW, g.regionH = b->regionH;
    g.ready = b->ready, g.channels = b->channels, g.invalidFlag = b->invalidFlag;
    g.request = b->request;
    const auto* d = static_cast<const double*>(b->data);
    g.samples.assign(d, d + int64_t(b->fullW) * b->fullH);
  }
  __BlockFreeClear(&blk);
  return g;
}

void expectSame(const Got& a, const Got& b, const std::string& what) {
  EXPECT_EQ(a.result, b.result) << what;
  EXPECT_EQ(a.x0, b.x0) << what;
  EXPECT_EQ(a.y0, b.y0) << what;
  EXPECT_EQ(a.fullW, b.fullW) << what;
  EXPECT_EQ(a.fullH, b.fullH) << what;
  EXPECT_EQ(a.stepX, b.stepX) << what;
  EXPECT_EQ(a.stepY, b.stepY) << what;
  EXPECT_EQ(a.regionX, b.regionX) << what;
  EXPECT_EQ(a.regionY, b.regionY) << what;
  EXPECT_EQ(a.regionW, b.regionW) << what;
  EXPECT_EQ(a.regionH, b.regionH) << what;
  EXPECT_EQ(a.ready, b.ready) << what;
  EXPECT_EQ(a.channels, b.channels) << what;
  EXPECT_EQ(a.invalidFlag, b.invalidFlag) << what;
  EXPECT_EQ(a.request.x, b.request.x) << what;
  EXPECT_EQ(a.request.width, b.request.width) << what;
  EXPECT_EQ(a.request.stepX, b.request.stepX) << what;
  ASSERT_EQ(a.samples.size(), b.samples.size()) << what;
  EXPECT_EQ(std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(double)), 0) << what;
}

// Cells of `step` pixels whose middle pixel lies inside a side of n pixels.
int32_t cells(int32_t n, int32_t step) { return n > step / 2 ? (n - 1 - step / 2) / step + 1 : 0; }

class ConvReduced : public proctest::ProcTest {
 protected:
  void open(const Kind& k) {
    const std::string path = dir_.file(std::string(k.name) + ".dat");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string bytes = fileBytes(k);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    io_ = __cell_io_create(&board_, &stream_, kIoModeInput);
    ASSERT_NE(io_, nullptr);
    IOInput& in = io_->in;
    ASSERT_EQ(__IOCreate(&in.file, kIoBinary, path.c_str()), 2);
    FrmDescCore& c = in.desc.core;
    c.type = k.type | kDtPixel;
    c.bits = __frm_DefaultBits(k.type);
    c.sizeX = kW, c.sizeY = kH, c.sizeZ = 1, c.channels = 1, c.layers = 1, c.frames = 1;
    c.scale = k.scale, c.zero = k.zero;
    c.available = in.file->length;
    ASSERT_EQ(__cell_input_SampleSize(&in), 1);
    __io_InputSelectConv(&in);
    ASSERT_NE(in.conv.convSrcType, 0u);

    fast_ = __cell_conv_create(&board_, &stream_);
    full_ = __cell_conv_create(&board_, &stream_);
    ASSERT_TRUE(fast_ && full_);
    fast_->source = io_;
    auto* fwd = new (__cell_alloc(sizeof(Cell))) Cell();
    fwd->type = 99;
    fwd->process = forward;
    fwd->source = io_;
    fwd->desc = &in.desc;
    ASSERT_TRUE(__cell_add(&board_, fwd));
    full_->source = fwd;
  }
  // The convertor's second block holds what the fill sampled from: only the fill uses it.
  bool filled(Cell* conv) { return __cell_conv_of(conv)->own.second.data != nullptr; }

  zolktest::TempDir dir_;
  CellIO* io_ = nullptr;
  Cell* fast_ = nullptr;
  Cell* full_ = nullptr;
};

// Steps 2, 3 and 7, alike and different per axis; the whole reduced picture, a window inside
// it, and requests reaching past the cells there are or placed away from their origin (those the
// fill makes on both sides).
TEST_F(ConvReduced, TheReaderTakesTheSampledPixelsAsTheFillWould) {
  const Kind kinds[] = {{"s16", kDtInt16 | kDtSwapped, 0.5, 1000.25}, {"f32", kDtFloat32, 1.0, 0.0}};
  const int32_t steps[][2] = {{2, 2}, {3, 3}, {7, 7}, {2, 7}, {7, 3}, {3, 2}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    open(k);
    if (HasFatalFailure()) return;
    for (const auto& s : steps) {
      const int32_t nx = cells(kW, s[0]), ny = cells(kH, s[1]);
      struct Req {
        const char* what;
        int32_t x, y, w, h;
        bool inside;
        int32_t placeX = 0, placeY = 0;  // from the origin
      };
      const Req reqs[] = {{"whole", 0, 0, nx, ny, true},
                          {"window", 1, 2, nx - 2, ny - 3, true},
                          {"last cell", nx - 1, ny - 1, 1, 1, true},
                          {"past the cells", 1, 0, nx, ny + 2, false},
                          {"placed elsewhere", 1, 1, 2, 2, false, 2, 1}};
      for (const Req& r : reqs) {
        const std::string what = std::string(r.what) + " step " + std::to_string(s[0]) + "x" + std::to_string(s[1]);
        CellAreaRequest req{r.x, r.y, r.x + r.placeX, r.y + r.placeY, r.w, r.h, 0};
        req.stepX = s[0], req.stepY = s[1];
        // Both start without rows kept from the last request (a fill may find samples there).
        __BlockFreeClear(&__cell_conv_of(full_)->own.second);
        __BlockFreeClear(&__cell_conv_of(fast_)->own.second);
        const Got want = pull(full_, req);
        ASSERT_EQ(want.result, kProcDelivered) << what;
        ASSERT_TRUE(filled(full_)) << what;
        const Got got = pull(fast_, req);
        expectSame(got, want, what);
        if (r.inside) {
          EXPECT_FALSE(filled(fast_)) << what;
          // And the samples are the middle pixels (a pixel read of the whole image).
          CellDataBlock px;
          CellAreaRequest all{0, 0, 0, 0, kW, kH, 0};
          ASSERT_EQ(__io_InputProcess(&io_->in, &px, &all), kReadDelivered);
          const auto* d = static_cast<const double*>(px.data);
          for (int32_t j = 0; j < r.h; ++j)
            for (int32_t i = 0; i < r.w; ++i) {
              const int32_t sx = (r.x + i) * s[0] + s[0] / 2, sy = (r.y + j) * s[1] + s[1] / 2;
              ASSERT_EQ(got.samples[size_t(j) * r.w + i], d[size_t(sy) * kW + sx]) << what << " " << i << "," << j;
            }
          __BlockFreeClear(&px);
        }
      }
    }
  }
}

// A stage that runs in a reduction (added without the processing switch) needs its
// neighbours: the convertor pulls whole rows through it and fills the picture itself, the same
// as behind a source that takes no reductions.
TEST_F(ConvReduced, AStageThatRunsKeepsTheWholeRows) {
  open({"f32", kDtFloat32, 1.0, 0.0});
  if (HasFatalFailure()) return;
  for (Cell* conv : {fast_, full_}) {
    ASSERT_EQ(PlugIfaceInstanceConvAdd(conv, &PlugIfaceDescConvolution, 0), kPlugOk);
    ConvLocal* staged = __convolver_plug_local(reinterpret_cast<PlugIfaceInstance*>(__cell_conv_of(conv)->filter.instances.first));
    ASSERT_NE(staged, nullptr);
    while (__convolver_prev(staged, 3)) {
    }
    ASSERT_EQ(__convolver_next(staged, 3), 1);  // "Blur+"
  }
  CellAreaRequest req{0, 0, 0, 0, cells(kW, 3), cells(kH, 2), 0};
  req.stepX = 3, req.stepY = 2;
  const Got want = pull(full_, req);
  ASSERT_EQ(want.result, kProcDelivered);
  const Got got = pull(fast_, req);
  EXPECT_TRUE(filled(fast_));
  expectSame(got, want, "blurred");
  // The stage did work on the samples: they are not the file's middle pixels.
  CellDataBlock px;
  CellAreaRequest all{0, 0, 0, 0, kW, kH, 0};
  ASSERT_EQ(__io_InputProcess(&io_->in, &px, &all), kReadDelivered);
  const auto* d = static_cast<const double*>(px.data);
  int differ = 0;
  for (int32_t j = 0; j < req.height; ++j)
    for (int32_t i = 0; i < req.width; ++i)
      differ += got.samples[size_t(j) * req.width + i] != d[size_t(j * 2 + 1) * kW + i * 3 + 1];
  EXPECT_GT(differ, req.width * req.height / 2);
  __BlockFreeClear(&px);
}

}  // namespace
