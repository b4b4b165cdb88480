// What the processing cells add over their kernels: an 8192 x 8192 float32 image pulled as
// 8-bit RGB through a convertor (identity geometry, processing switch on) and a bitmap
// convertor, beside the same work done by the kernels alone (float32 to double for the strip,
// then range + transfer function 0 + the grey palette row by row). Both sides pull strips of
// 8192 x 512 pixels (as a consumer must: a block holds at most 64 MiB) into buffers they
// reuse, and convert the float32 samples the same way, as the input cell would.
#include <cstdint>
#include <new>
#include <random>
#include <vector>

#include "graph/board.h"
#include "bench/support/pairs.h"
#include "flow/workbuf.h"
#include "proc/bitmap/palette.h"
#include "proc/bitmap/range.h"
#include "proc/bitmap/transfer.h"
#include "proc/cell/bitmap_cell.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/proc_cells.h"
#include "util/block.h"

namespace {

constexpr int32_t kSide = 8192;
constexpr int32_t kStripRows = 512;
constexpr double kRange[2] = {0.0, 1000.0};

std::vector<float>& image() {
  static std::vector<float> img;
  if (img.empty()) {
    img.resize(size_t(kSide) * kSide);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-100.0f, 1100.0f);
    for (float& x : img) x = d(rng);
  }
  return img;
}

// The rows [y, y + h) of the image as doubles.
void widen(double* out, int32_t y, int32_t h) {
  const float* in = image().data() + size_t(y) * kSide;
  const size_t n = size_t(h) * kSide;
  for (size_t i = 0; i < n; ++i) out[i] = in[i];
}

// The input cell's part: the requested rows, widened into the consumer's block.
struct Source : Cell {};

int serve(Cell*, CellTarget* target, void* request) {
  const auto* r = static_cast<const CellAreaRequest*>(request);
  CellDataBlock* b = target->block;
  if (!r || !b || ImageBufferAlloc(b, kSide, r->height, 1) < kBlockNew) return 0;
  widen(static_cast<double*>(b->data), r->y, r->height);
  b->x0 = 0, b->y0 = r->y;
  b->fullW = kSide, b->fullH = r->height;
  b->regionX = b->regionY = 0;
  b->regionW = kSide, b->regionH = r->height;
  b->ready = 1;
  return 2;
}

uint32_t sourceQuery(Cell*, Cell* consumer) {
  return consumer && consumer->accept ? consumer->accept(consumer, 0x100000) : 0;
}

struct CellPath {
  Board board;
  Stream stream;
  Cell* bitmap = nullptr;
  CellDataBlock out;

  CellPath() {
    ProcCellsRegister();
    auto* src = new (__cell_alloc(sizeof(Source))) Source();
    src->type = kCellInput;
    src->process = serve;
    src->query = sourceQuery;
    __cell_add(&board, src);
    stream.filter = 1;
    Cell* conv = __cell_conv_create(&board, &stream);
    conv->source = src;
    bitmap = __cell_conv_bitmap_create(&board, &stream);
    bitmap->source = conv;
    __range_set(__cell_conv_bitmap_range(bitmap), kRange);
  }
  ~CellPath() {
    __BlockFreeClear(&out);
    __board_free(&board);
  }
  void run() {
    for (int32_t y = 0; y < kSide; y += kStripRows) {
      CellTarget t{&out, nullptr};
      CellAreaRequest req{0, y, 0, y, kSide, kStripRows, 0};
      if (bitmap->process(bitmap, &t, &req) != 3) std::abort();
    }
  }
};

struct KernelPath {
  RangeState range;
  PaletteState palette;
  std::vector<double> strip;
  std::vector<uint8_t> out;

  KernelPath() : strip(size_t(kSide) * kStripRows), out(size_t(kSide) * kStripRows * 3) {
    const uint32_t one = 1;
    __range_init(nullptr, &range, 0, &one);
    __range_set(&range, kRange);
    __palette_init(nullptr, &palette, 0);
    __BlockEnsure(&range.rowBuf, size_t(kSide) * 8);
  }
  ~KernelPath() { __range_free(&range); }
  void run() {
    for (int32_t y = 0; y < kSide; y += kStripRows) {
      widen(strip.data(), y, kStripRows);
      for (int32_t j = 0; j < kStripRows; ++j) {
        range.func->fn(strip.data() + size_t(j) * kSide, kSide, &range);
        palette.row(out.data() + size_t(j) * kSide * 3, kSide, static_cast<const double*>(range.rowBuf.data), &palette);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  static CellPath* cells = nullptr;
  static KernelPath* kernels = nullptr;
  bench::addPair("chain/8192^2 f32 -> rgb8", bench::side("cells", [] { cells->run(); }),
                 bench::side("kernels", [] { kernels->run(); }), 0.95);
  bench::around(
      [] {
        image();
        cells = new CellPath;
        kernels = new KernelPath;
      },
      [] {
        delete cells;
        delete kernels;
      });
  return bench::benchPairsMain(argc, argv);
}
