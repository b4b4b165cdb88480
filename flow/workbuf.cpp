/*
 * Reserves and frees the sample buffers of cell blocks: a 64-bit float block of width x height x
 * channels, a three-sample 8- or 16-bit bitmap block, and a standalone bitmap with rows padded to
 * four bytes. Sizes pass checked multiplications before any reservation, and on failure the
 * block's sizes are zeroed. Small helpers trim a tiny residue beyond fixed decimals from values.
 */
#include "flow/workbuf.h"

#include <cmath>
#include <cstdlib>

#include "util/checked.h"
#include "util/log.h"

namespace {

// Guards against a reservation re-entered through a callback; no lock (GUI thread only).
bool gImageAllocBusy = false;

struct BusyGuard {
  BusyGuard() { gImageAllocBusy = true; }
  ~BusyGuard() { gImageAllocBusy = false; }
};

}  // namespace

// Returns kWorkBufBusy when entered again during a reservation; the guard clears the flag on every
// return after it.
int ImageBufferAlloc(CellDataBlock* b, int32_t width, int32_t height, int32_t channels) {
  if (!b) return kBlockNoMemory;
  if (gImageAllocBusy) return kWorkBufBusy;
  BusyGuard guard;
  b->ready = 0;
  b->elemBytes = 8;
  // A block of no channels would be reserved empty and then written: count it as one.
  const uint64_t ch = channels >= 2 ? static_cast<uint64_t>(channels) : 1;
  b->channels = static_cast<uint32_t>(ch);
  b->type = (b->type & ~kDtElemMask) | kDtFloat64;
  b->width = width;
  b->height = height;
  uint64_t pitch = 0, bytes = 0;
  // With width 100 and 3 channels the pitch is 100 * 8 * 3 = 2400 bytes; height 50 gives 120000
  // bytes, and both are checked against kBlockMaxBytes.
  const bool fits = width >= 0 && height >= 0 && checkedMul3(static_cast<uint64_t>(width), 8, ch, pitch) &&
                    pitch <= kBlockMaxBytes && checkedMul(pitch, static_cast<uint64_t>(height), bytes) &&
                    bytes <= kBlockMaxBytes;
  if (!fits) {
    __clibError("Alloc", kClibLargeSize);
    b->pitch = 0;
    b->width = b->height = 0;
    return kBlockTooLarge;
  }
  b->pitch = static_cast<uint32_t>(pitch);
  // The reserve works on the element-size word, which here is the channel count.
  DataBlockE e;
  static_cast<DataBlock&>(e) = static_cast<const DataBlock&>(*b);
  e.elemSize = static_cast<uint32_t>(ch);
  const int r = __BlockReserve8(&e, static_cast<uint32_t>(uint64_t(width) * uint64_t(height)));
  static_cast<DataBlock&>(*b) = static_cast<const DataBlock&>(e);
  // Results below kBlockNew count as failure and zero the size, while the pitch and type set above
  // stay.
  if (r < kBlockNew) b->width = b->height = 0;
  return r;
}

int BitmapBufferAlloc(CellDataBlock* b, const int32_t size[2], uint32_t wide) {
  if (!b || !size) return kBlockNoMemory;
  b->ready = 0;
  b->elemBytes = wide ? 2 : 1;
  b->type = wide ? kDtRgb16 : kDtRgb8;
  b->channels = 3;
  const int32_t w = size[0], h = size[1];
  uint64_t pitch = 0, needed = 0;
  // Rows are unpadded here: width 10 gives a pitch of 30 bytes, or 60 when wide.
  const bool fits = w >= 0 && h >= 0 && checkedMul(static_cast<uint64_t>(w), wide ? 6 : 3, pitch) &&
                    pitch <= kBlockMaxBytes && checkedMul(pitch, static_cast<uint64_t>(h), needed);
  int r = kBlockTooLarge;
  if (fits) {
    b->width = b->regionW = w;
    b->height = b->regionH = h;
    b->rowSamples = static_cast<uint32_t>(uint64_t(w) * 3);
    b->pitch = static_cast<uint32_t>(pitch);
    // A capacity that already holds the bytes is reused as it is, with data reset to base;
    // otherwise __BlockAllocZero reserves anew.
    if (needed <= b->capacity) {
      b->data = b->base;
      return kBlockReused;
    }
    r = __BlockAllocZero(b, needed);
    if (r >= kBlockNew) return kBlockNew;
  }
  __clibLog("%s", kMsgBitmapBufNoMem);
  b->width = b->height = b->regionW = b->regionH = 0;
  b->rowSamples = b->pitch = 0;
  return r;
}

void* BitmapGlobalAlloc(const int32_t size[2], uint32_t wide) {
  if (!size || size[0] < 0 || size[1] < 0) return nullptr;
  uint64_t row = 0, bytes = 0;
  // Each row rounds 3 * width up to a multiple of 4 bytes and doubles for wide pixels: width 5
  // gives 15, then 18 & ~3 = 16, or 32 when wide.
  if (!checkedMul(static_cast<uint64_t>(size[0]), 3, row) || !checkedAdd(row, 3, row)) return nullptr;
  row &= ~uint64_t{3};
  if (wide && !checkedMul(row, 2, row)) return nullptr;
  if (!checkedMul(row, static_cast<uint64_t>(size[1]), bytes) || bytes > SIZE_MAX) return nullptr;
  // A zero-size bitmap still asks for one byte, so a null return comes only from a failure.
  return std::calloc(1, bytes ? static_cast<size_t>(bytes) : 1);
}

void __cellBlockFree(CellBlockPair* record) {
  if (!record) return;
  __BlockFree(&record->block);
  __BlockFree(&record->second);
}

// Frees both blocks, then resets the record to a value-initialized pair.
void __cellBlockFreeZero(CellBlockPair* record) {
  if (!record) return;
  __cellBlockFree(record);
  *record = CellBlockPair{};
}

void ValueSnapDecimals(double* x) {
  if (!x) return;
  // r is what lies beyond the fourth decimal after truncation toward zero; for 1.23456 it is about
  // 0.00006, above the bound, so the value stays.
  const double r = *x - std::trunc(*x * 10000.0) * 0.0001;
  if (r != 0.0 && r <= 4.440892098500626e-16) *x -= r;
}

void ValueSnapDecimalsF32(float* x) {
  if (!x) return;
  const float r = *x - std::trunc(*x * 100.0f) * 0.01f;
  if (r != 0.0f && r <= 2.384185791015625e-07f) *x -= r;
}

// Angles get only the decimal snapping, with no wrap into a range.
void AngleNormalize(double* x) { ValueSnapDecimals(x); }
void AngleNormalizeF32(float* x) { ValueSnapDecimalsF32(x); }
