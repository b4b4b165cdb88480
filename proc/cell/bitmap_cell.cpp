// The bitmap convertor cell: creation, format negotiation with its consumer, and the pull
// that turns the source region into an RGB bitmap.
#include "proc/cell/bitmap_cell.h"
#include "proc/cell/bitmap_panel.h"

#include <new>
#include <type_traits>

#include "graph/cell.h"
#include "flow/workbuf.h"
#include "io/desc.h"
#include "proc/bitmap/transfer.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/stage_io.h"
#include "util/log.h"

namespace {

// Cells are built with placement new and released by destroy without a destructor, so only the
// range's buffer is freed, by hand, in __cell_conv_bitmap_destroy.
static_assert(std::is_trivially_destructible_v<CellConvBitmap>, "cells are freed without destructors");

// file-local: the name this cell's constructor logs under
constexpr const char* kNameCreate = "__cell_conv_bitmap_create";
constexpr const char* kNameProcess = "__cell_conv_bitmap_process";

// A zero or negative channel count counts as one, so strides and pixel offsets never collapse to
// zero.
uint32_t atLeastOne(int64_t channels) { return channels >= 1 ? static_cast<uint32_t>(channels) : 1; }

// The region of the delivered block that the bitmap is made of, checked against the block:
// false when it reaches outside the samples the block holds.
struct Region {
  int64_t x = 0, y = 0, w = 0, h = 0;
  uint32_t channels = 1;
  int64_t stride = 0;  // doubles per source row
};

// The stride is set even for a rejected region. An empty region passes without its position or the
// block being checked. With fullW 100 and 3 channels the stride is 300 doubles, and x 90 with w 20
// fails because 110 exceeds 100. Otherwise the block must hold fullW times fullH times channels
// doubles.
bool regionOf(const CellDataBlock* s, Region& r) {
  r.x = s->regionX, r.y = s->regionY, r.w = s->regionW, r.h = s->regionH;
  r.channels = atLeastOne(s->channels);
  r.stride = int64_t{s->fullW} * r.channels;
  if (r.w < 0 || r.h < 0) return false;
  if (r.w == 0 || r.h == 0) return true;
  if (r.x < 0 || r.y < 0 || r.x + r.w > s->fullW || r.y + r.h > s->fullH) return false;
  return __stage_block_holds(s, uint64_t(s->fullW) * uint64_t(s->fullH) * r.channels);
}

// The row buffer holds one double per pixel of the widest region seen.
bool rowBufferFor(RangeState& range, const Region& reg) {
  // The buffer is kept when it is at least as wide as the region and the region's channel count is
  // not below the stored one; the stored count still takes the region's.
  if (range.rowBuf.data && range.rowBuf.count >= reg.w && reg.channels >= range.channels) {
    range.channels = reg.channels;
    return true;
  }
  range.rowBuf.count = static_cast<uint32_t>(reg.w);
  range.channels = reg.channels;
  // The reserve works on a sized copy. The width stored before it is put back after the copy is
  // written back, so the buffer's count stays the region's width.
  DataBlockSized b;
  static_cast<DataBlock&>(b) = range.rowBuf;
  b.elemSize = 8;
  b.channels = reg.channels;
  const int r = __BlockReserve(&b, static_cast<uint32_t>(reg.w));
  const uint32_t count = range.rowBuf.count;
  range.rowBuf = static_cast<const DataBlock&>(b);
  range.rowBuf.count = count;
  // A zero count makes the next pull reserve again, since any nonzero width then fails the keep
  // test.
  if (r < kBlockNew) {
    range.rowBuf.count = 0;
    return false;
  }
  return true;
}

// The palette's row function must write what the output block is prepared for: it is chosen
// again whenever the 16-bit switch moved since the last selection.
void paletteFollowSwitch(PaletteState& p) { __palette_select_index(&p, p.index); }

}  // namespace

CellConvBitmap* __cell_conv_bitmap_of(Cell* cell) {
  return (cell && cell->type == kCellBitmap) ? static_cast<CellConvBitmap*>(cell) : nullptr;
}

RangeState* __cell_conv_bitmap_range(Cell* cell) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  return b ? &b->range : nullptr;
}

void __cell_conv_bitmap_range_set(Cell* cell, const FrmDataDesc* desc) {
  RangeState* r = __cell_conv_bitmap_range(cell);
  if (!r || !desc) return;
  const double pair[2] = {desc->displayLow, desc->displayHigh};
  __range_set(r, pair);
}

int __cell_conv_bitmap_range_get(Cell* cell, double* low, double* high) {
  const RangeState* r = __cell_conv_bitmap_range(cell);
  if (!r) return 0;
  if (low) *low = r->minimum;
  if (high) *high = r->maximum;
  return 1;
}

// On allocation failure the error is logged and null returned; nothing is added to the board.
Cell* __cell_conv_bitmap_create(Board* board, Stream* stream) {
  void* mem = __cell_alloc(sizeof(CellConvBitmap));
  if (!mem) {
    __clibError(kNameCreate, kClibNoMemory);
    return nullptr;
  }
  auto* b = new (mem) CellConvBitmap();
  if (board) b->board = board;
  b->stream = stream;
  if (stream) stream->bitmap = b;
  b->type = kCellBitmap;
  b->process = __cell_conv_bitmap_process;
  b->accept = __cell_2Dto1D_AcceptTypes;
  b->descriptor = __cell_conv_bitmap_desc;
  b->panel = __cell_conv_bitmap_panel;
  b->query = __cell_conv_bitmap_query;
  b->destroy = __cell_conv_bitmap_destroy;
  b->extra = __cell_conv_bitmap_extra;
  b->title = kBitmapTitle;
  // Init runs after the type is set, because it finds the record through the type check.
  __cell_conv_bitmap_init(b, stream);
  if (!__cell_add(board, b)) return nullptr;
  return b;
}

void __cell_conv_bitmap_init(Cell* cell, Stream* stream) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  if (!b) return;
  const Cell* input = stream ? stream->input : nullptr;
  const FrmDataDesc* d = input ? input->desc : nullptr;
  const uint32_t channels = d ? atLeastOne(d->core.channels) : 1;
  // Without an input description the range is initialised with no channel count rather than a
  // default one.
  __range_init(b, &b->range, 0, d ? &channels : nullptr);
  __palette_init(b, &b->palette, 0);
  b->range.panel = __range_panel;
  b->palette.panel = __palette_panel;
  if (stream && !stream->bitmap) stream->bitmap = b;
}

int __cell_conv_bitmap_process(Cell* cell, CellTarget* target, void* request) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  if (!b || !target) return kProcFailed;
  Cell* src = b->source;
  if (!src || !src->process) return kProcFailed;
  // The source is asked to fill the cell's own block; fill.block is cleared on each failure path
  // below.
  b->fill.block = &b->own.block;
  const int got = src->process(src, &b->fill, request);
  // Results below kProcHasData pass through unchanged; a data result without a block counts as
  // failure.
  if (got < kProcHasData || !b->fill.block) {
    b->fill.block = nullptr;
    return got < kProcHasData ? got : kProcFailed;
  }
  const CellDataBlock* s = b->fill.block;
  Region reg;
  if (!regionOf(s, reg)) {
    __clibError(kNameProcess, kClibNoAccess);
    b->fill.block = nullptr;
    return kProcFailed;
  }
  RangeState& range = b->range;
  PaletteState& pal = b->palette;
  if (!rowBufferFor(range, reg)) return kProcNoRowBuffer;
  // The palette's row function is chosen before allocation, so it writes the same depth the bitmap
  // is allocated for.
  paletteFollowSwitch(pal);
  const int32_t size[2] = {static_cast<int32_t>(reg.w), static_cast<int32_t>(reg.h)};
  CellDataBlock* out = target->block;
  if (BitmapBufferAlloc(out, size, pal.rgba.out16) <= 0) return kProcNoBitmap;

  // Rows and pixels are clamped to what the allocated bitmap actually holds.
  const int64_t rows = reg.h < out->height ? reg.h : out->height;
  const uint32_t pixels = static_cast<uint32_t>(reg.w < out->width ? reg.w : out->width);
  if (rows > 0 && pixels > 0 && range.func && range.func->fn && pal.row) {
    // The first source pixel sits at x times channels plus y times stride: x 2, y 1, 3 channels,
    // stride 300 gives 306 doubles.
    const double* in = static_cast<const double*>(s->data) + (reg.x * reg.channels + reg.y * reg.stride);
    auto* dst = static_cast<uint8_t*>(out->data);
    const auto* buf = static_cast<const double*>(range.rowBuf.data);
    for (int64_t j = 0; j < rows; ++j, in += reg.stride, dst += out->pitch) {
      // The transfer function writes this row into range.rowBuf, which buf points at; the palette
      // then reads it into the bitmap row.
      range.func->fn(in, pixels, &range);
      pal.row(dst, pixels, buf, &pal);
    }
  }
  out->ready = 1;
  // The bitmap is a whole image of the region's size, with its origin moved by the region's offset
  // inside the source.
  out->regionX = out->regionY = 0;
  out->fullW = size[0];
  out->fullH = size[1];
  out->x0 = static_cast<int32_t>(s->x0 + reg.x);
  out->y0 = static_cast<int32_t>(s->y0 + reg.y);
  out->stepX = s->stepX;
  out->stepY = s->stepY;
  return kProcDelivered;
}

int __cell_conv_bitmap_desc(Cell* cell, void* record) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  if (!b || !record) return 0;
  static_cast<CellDescRecord*>(record)->rgba = &b->palette.rgba;
  return 1;
}

uint32_t __cell_conv_bitmap_query(Cell* source, Cell* consumer) {
  CellConvBitmap* b = __cell_conv_bitmap_of(source);
  if (!b) return 0;
  // With no consumer, 8-bit is offered and the switch is left as it is.
  if (!consumer) return kDtRgb8;
  PaletteState& pal = b->palette;
  if (pal.rgba.out16 && consumer->accept) {
    if (const uint32_t r = consumer->accept(consumer, kDtRgb16)) {
      paletteFollowSwitch(pal);
      return r;
    }
  }
  // The switch is cleared before 8-bit is tried, so it stays off even when the consumer then
  // refuses 8-bit too.
  pal.rgba.out16 = 0;
  if (!consumer->accept) return 0;
  const uint32_t r = consumer->accept(consumer, kDtRgb8);
  if (!r) return 0;
  paletteFollowSwitch(pal);
  return r;
}

void __cell_conv_bitmap_destroy(Cell* cell) {
  CellConvBitmap* b = __cell_conv_bitmap_of(cell);
  if (!b) return;
  __range_free(&b->range);
  // The stream is unlinked only when it still points at this cell.
  if (b->stream && b->stream->bitmap == b) b->stream->bitmap = nullptr;
}

intptr_t __cell_conv_bitmap_extra(Cell*, intptr_t question) {
  return question == kExtraOutputLink ? kBitmapExtraOutput : kBitmapExtraUnknown;
}
