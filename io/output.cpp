#include "io/output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "io/settings.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/text.h"

namespace {

constexpr DataTypeCode kSizeAndSign = kDtElemMask | kDtUnsigned | kDtSwapped;
constexpr double kMostNegative = -1.7976931348623157e308;
int64_t capped(int64_t v) { return v > 0x7fffffff ? 0x7fffffff : v; }

void reportType() { __clibError("__output_ExpectedSize", kClibUnknownType); }

// Lowers an end (and the request's end) to a source's edge; the start becomes 0 when the new
// end is not above it.
void lowerEnd(int32_t* end, int32_t* reqEnd, int32_t* start, int32_t* reqStart, int64_t edge) {
  if (edge < *end) *end = static_cast<int32_t>(edge < 0 ? 0 : edge);
  if (edge < *reqEnd) *reqEnd = static_cast<int32_t>(edge < 0 ? 0 : edge);
  if (*end <= *start) *start = 0;
  if (*reqEnd <= *reqStart) *reqStart = 0;
}

bool isIntegerType(DataTypeCode t) { return (t & kDtIntMask) != 0 && !(t & kDtFloatMask); }

// Components per pixel of a delivered block. The coloured picture comes as rows of 3 (or 4)
// bytes or 16-bit words per pixel, which its block says while the writing cell counts one:
// read as one sample a byte, each row would hold its first third, every pixel three times.
uint32_t deliveredChannels(const CellDataBlock* d, const IOWriteSource& src) {
  const uint32_t own = static_cast<uint32_t>(src.channels > 0 ? src.channels : 1);
  if (own != 1 || (d->channels != 3 && d->channels != 4) || d->elemBytes != uint32_t(src.elemBytes)) return own;
  if (src.elemBytes != 1 && src.elemBytes != 2) return own;
  const uint64_t row = uint64_t(d->fullW > 0 ? d->fullW : 0) * d->channels * d->elemBytes;
  return d->pitch == 0 || d->pitch == row ? d->channels : own;
}

}  // namespace

void __output_CellFree(IOWriteCell* cell) {
  if (!cell) return;
  __BlockFree(&cell->scratch);
  __BlockFree(&cell->snap);
  __BlockFree(&cell->marks);
  __BlockFree(&cell->stored.block);
}

const uint8_t* __output_BlockRow(const IOWriteBlock* b, int32_t r) {
  const uint64_t sample = uint64_t(b->elemSize) * (b->channels ? b->channels : 1);
  const uint64_t at = (uint64_t(b->yOff + r) * uint64_t(b->rowLength) + uint64_t(b->xOff)) * sample;
  return static_cast<const uint8_t*>(b->data) + at;
}

uint64_t __output_BlockRowBytes(const IOWriteBlock* b) {
  return uint64_t(b->blockWidth) * b->elemSize * (b->channels ? b->channels : 1);
}

void __output_BlockFree(IOWriteBlock* b) {
  if (!b) return;
  __BlockFree(b);
  b->data = nullptr;
}

DataTypeCode __output_TypeNormalize(DataTypeCode t) {
  if (!(t & kDtFloat64)) t &= ~kDtSpectralKinds;
  if (t & kDtFloatMask) t &= ~kDtUnsigned;
  if (t & kDtInt8) t &= ~kDtSwapped;
  return t;
}

DataTypeCode __cell_output_DefaultTypes(const DataTypeCode* decoded, DataTypeCode type) {
  const int32_t order = g_ioSettings.dosUnix;
  if (g_ioSettings.inputTypesExclude == 0 && decoded) {
    const DataTypeCode t = *decoded;
    if (t & kDtElemMask) {
      if (order == 0) return t & 0x1ff000;
      if (order == 1) return (t & kDtElemFullMask) | kDtSwapped;
      return t & kDtElemFullMask;
    }
    return order == 1 ? (kDtFloat64 | kDtSwapped) : kDtFloat64;
  }
  if (!(type & kDtElemMask)) type = order == 0 ? kDtFloat64 : (kDtFloat64 | kDtSwapped);
  if (order == 0) type &= ~kDtSwapped;
  else if (order == 1) type |= kDtSwapped;
  return type;
}

void __output_JobReset(IOWriteJob* job) {
  job->posX = job->x0;
  job->posY = job->y0;
  job->stepX = job->stepY = 0;
  job->width = job->x1 - job->x0;
  job->height = job->y1 - job->y0;
  job->ended = 0;
}

void __output_JobWhole(IOWriteJob* job) {
  job->reqX0 = 0;
  job->reqY0 = 0;
  job->reqX1 = job->srcWidth > 0 ? job->srcWidth : kOutWidthUnknown;
  job->reqY1 = job->srcHeight > 0 ? job->srcHeight : kOutHeightUnknown;
  job->x0 = job->reqX0;
  job->y0 = job->reqY0;
  job->x1 = job->reqX1;
  job->y1 = job->reqY1;
  __output_JobReset(job);
}

static int __output_JobClip(IOWriteJob* job) {
  if (job->x0 >= job->reqX1 || job->reqY1 <= job->y0) return 0;
  if (job->x1 > job->reqX1) job->x1 = job->reqX1;
  if (job->y1 > job->reqY1) job->y1 = job->reqY1;
  const int64_t sample = job->sampleBytes > 0 ? job->sampleBytes : 1;
  if ((int64_t(job->x1) - job->x0) * sample >= (int64_t{1} << 31)) {
    if (job->x0 == 0x7fffffff) return 0;
    job->x1 = static_cast<int32_t>(capped(int64_t(job->x0) + 0x7fffffff / sample));
  }
  return job->x1 > job->x0 && job->y1 > job->y0 ? 1 : 0;
}

uint64_t __output_JobBytes(const IOWriteJob* job) {
  if (job->width <= 0 || job->height <= 0 || job->sampleBytes <= 0) return 0;
  return uint64_t(job->width) * uint64_t(job->height) * uint64_t(job->sampleBytes);
}

namespace {

using Int128 = IOInt128;

constexpr double kTwo64 = 18446744073709551616.0;

// A whole number that 128-bit integers hold with room for a sum of two.
bool wholeNumber(double v) { return std::isfinite(v) && std::trunc(v) == v && std::fabs(v) <= kTwo64; }

bool isPlainInteger(DataTypeCode t) { return isIntegerType(t) && !(t & (kDtInt20 | kDtInt24)); }

// The stored integers as the engine can take them: one channel of a plain integer type.
bool storedUsable(const IOWriteJob* job) {
  const IOWriteStored* st = job && job->cell ? &job->cell->stored : nullptr;
  return st && st->source.fetch && isPlainInteger(st->source.type) && st->source.channels == 1 &&
         (job->conv.channels <= 1) && !job->levels && wholeNumber(st->zero);
}

// The lowest and highest value of a plain integer type.
void typeRange(DataTypeCode t, long double* low, long double* high) {
  const int bits = static_cast<int>(__dtypeElemSize(t)) * 8;
  if (t & kDtUnsigned) {
    *low = 0.0L;
    *high = std::ldexp(1.0L, bits) - 1.0L;
  } else {
    *low = -std::ldexp(1.0L, bits - 1);
    *high = std::ldexp(1.0L, bits - 1) - 1.0L;
  }
}

}  // namespace

bool __output_ExactPossible(const IOWriteJob* job) {
  return storedUsable(job) && isPlainInteger(job->outType) && job->conv.scale == 1.0 && wholeNumber(job->conv.offset);
}

DataTypeCode __output_ExactValuesType(const IOWriteJob* job) {
  if (!storedUsable(job)) return 0;
  const DataTypeCode t = job->cell->stored.source.type & (kDtElemMask | kDtUnsigned);
  const double zero = job->cell->stored.zero;
  if (zero == 0.0) return t;
  // The FITS way to keep the other signedness: the sign bit flipped, told by a zero of half the range.
  const double half = std::ldexp(1.0, static_cast<int>(__dtypeElemSize(t)) * 8 - 1);
  return zero == ((t & kDtUnsigned) ? -half : half) ? (t ^ kDtUnsigned) : 0;
}

bool __output_BlankValue(const IOWriteJob* job, long double low, long double high, long double* value) {
  const FrmDataDesc* d = job ? job->sourceDesc : nullptr;
  if (!d || job->levels || !isIntegerType(job->outType) || !__frm_BlankApplies(d, d->core.type)) return false;
  const FrmDescCore& core = d->core;
  const double bs = core.scale != 0.0 ? core.scale : 1.0;
  // Stored numbers that the output brings closer than 1 can round onto the BLANK's: real pixels
  // would read as undefined.
  if (!(std::fabs(bs * job->conv.scale) >= 1.0)) return false;
  // Long doubles hold every 64-bit stored number, whose BLANK is often the lowest one.
  const long double physical = static_cast<long double>(d->blank) * bs + core.zero;
  long double u = physical * job->conv.scale + job->conv.offset;
  const long double r = std::nearbyint(u);
  if (!std::isfinite(u) || std::fabs(u - r) > kSnapRelative * std::max(1.0L, std::fabs(r))) return false;
  u = r;
  if (u < low || u > high) return false;
  // Through doubles the engine writes the undefined values from the value as a double, which must
  // hold it; from the stored integers it writes the BLANK's own element moved as every other.
  if (!__output_ExactPossible(job) && static_cast<long double>(static_cast<double>(u)) != u) return false;
  *value = u;
  return true;
}

void __output_BlankInType(IOWriteJob* job) {
  if (!job) return;
  long double low = 0, high = 0, v = 0;
  job->blankSet = false;
  if (!isPlainInteger(job->outType)) return;
  typeRange(job->outType, &low, &high);
  if (!__output_BlankValue(job, low, high, &v)) return;
  job->blankSet = true;
  job->blankValue = static_cast<double>(v);
}

int __output_ExpectedSize(IOWriteBlock* block, IOWriteJob* job) {
  if (!block || !job || !job->cell) return kOutBadType;
  IOWriteCell* cell = job->cell;
  if (!(job->outType & kDtElemMask)) {
    reportType();
    return kOutBadType;
  }
  __DConvInfoSelect(&cell->conv, &job->conv, cell->source.type, job->outType);
  if (!cell->conv.convSrcType || !cell->conv.convDstType) return kOutBadType;
  job->exact = __output_ExactPossible(job);
  job->rounded = false;
  if (job->srcWidth <= 0 && job->srcHeight <= 0) {
    job->srcWidth = cell->source.width;
    job->srcHeight = cell->source.height;
  }
  __output_BlockFree(block);
  *block = IOWriteBlock{};
  job->writtenMin = kOutNoValueMin;
  job->writtenMax = kOutNoValueMax;
  job->writtenInts = IOIntRange{};
  block->type = job->outType;
  block->elemSize = __dtypeElemSize(job->outType);
  const int32_t channels = job->conv.channels > 0 ? job->conv.channels : 1;
  block->channels = static_cast<uint32_t>(channels);
  if (!block->elemSize) {
    reportType();
    return kOutBadType;
  }
  job->sampleBytes = static_cast<int32_t>(block->elemSize) * channels;
  if (!__output_JobClip(job)) {
    __clibError("__output_ExpectedSize", kClibUnknownType);
    return kOutBadSize;
  }
  __output_JobReset(job);
  if (job->srcWidth <= 1 && job->srcHeight <= 1) return kOutGo;
  const int64_t size = capped(capped(int64_t(block->elemSize) * channels) * std::max(1, job->srcWidth)) *
                       std::max<int64_t>(1, job->srcHeight);
  if (static_cast<uint64_t>(size) <= kOutAskAbove || !job->ask) return kOutGo;
  char sizeText[kStrSize64Buffer];
  __strSize64(sizeText, size);
  const std::string text = std::string(kMsgOutAskText) + __nameMarked(job->path ? job->path : "") + ") " + sizeText;
  return job->ask(job, text.c_str(), kMsgOutAskTitle) ? kOutGo : kOutCancelled;
}

namespace {

// The rescaled row of doubles for an integer output: x * scale + offset, values that lie a
// rounding away from a whole number moved onto it; the converter then only narrows.
const double* snapRow(IOWriteCell* cell, const double* src, uint64_t n, const DConvParam& p) {
  cell->snap.elemSize = sizeof(double);
  cell->snap.channels = 1;
  if (__BlockReserve(&cell->snap, static_cast<uint32_t>(n)) < kBlockNew) return nullptr;
  auto* out = static_cast<double*>(cell->snap.data);
  for (uint64_t i = 0; i < n; ++i) {
    double y = src[i] * p.scale + p.offset;
    const double r = std::nearbyint(y);
    if (std::fabs(y - r) <= kSnapRelative * std::max(1.0, std::fabs(r))) y = r;
    out[i] = y;
  }
  return out;
}

// Undefined samples (NaN) of a row of doubles take the output's BLANK (its element in the output
// type, as the converter gives it): the converter would give them the type's lowest value, or 0,
// which the BLANK card does not name.
void blankUndefined(const double* src, uint64_t n, const uint8_t* blank, uint32_t size, uint8_t* dst) {
  for (uint64_t i = 0; i < n; ++i)
    if (std::isnan(src[i])) std::memcpy(dst + i * size, blank, size);
}

// The converters clamp into the single range and give NaN its lower end; written data keep
// their NaN and infinities.
void keepNonFinite(const double* src, uint64_t n, const DConvParam& p, DataTypeCode out, uint8_t* dst) {
  const bool swap = (out & kDtSwapped) != 0;
  for (uint64_t i = 0; i < n; ++i) {
    const double y = src[i] * p.scale + p.offset;
    if (std::isfinite(y)) continue;
    const float f = static_cast<float>(y);
    uint32_t u;
    std::memcpy(&u, &f, 4);
    if (swap) u = __builtin_bswap32(u);
    std::memcpy(dst + 4 * i, &u, 4);
  }
}

}  // namespace

namespace {

template <typename U>
U loadSwapped(const uint8_t* p) {
  U v = 0;
  for (size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>((v << 8) | p[i]);
  return v;
}

// Widens the job's written range by n elements: T is the element's type, U its unsigned twin of
// the same size. Values marked undefined, and integers equal to the whole number *skip (when
// given), take no part; integers widen the exact range too.
template <typename T, typename U>
void scanAs(const uint8_t* p, uint64_t n, bool swapped, const uint8_t* undefined, const double* skip, IOWriteJob* job) {
  const Int128 skipped = skip ? static_cast<Int128>(*skip) : 0;
  for (uint64_t i = 0; i < n; ++i) {
    if (undefined && undefined[i]) continue;
    U u;
    if (swapped) u = loadSwapped<U>(p + i * sizeof(U));
    else std::memcpy(&u, p + i * sizeof(U), sizeof(U));
    T t;
    std::memcpy(&t, &u, sizeof(T));
    const double v = static_cast<double>(t);
    if constexpr (std::is_integral_v<T>) {
      if (skip && static_cast<Int128>(t) == skipped) continue;
      job->writtenInts.take(static_cast<Int128>(t));
    } else if (!std::isfinite(v)) {
      continue;
    }
    if (v < job->writtenMin) job->writtenMin = v;
    if (v > job->writtenMax) job->writtenMax = v;
  }
}

}  // namespace

// Widens the job's written range by n elements of the type (native or byte-swapped).
static void __output_ScanRange(const uint8_t* p, uint64_t n, DataTypeCode t, const uint8_t* undefined,
                               const double* skip, IOWriteJob* job) {
  if (!p) return;
  const bool sw = (t & kDtSwapped) != 0, un = (t & kDtUnsigned) != 0;
  const uint8_t* m = undefined;
  auto* k = skip;
  if (t & kDtFloat64) scanAs<double, uint64_t>(p, n, sw, m, nullptr, job);
  else if (t & kDtFloat32) scanAs<float, uint32_t>(p, n, sw, m, nullptr, job);
  else if (t & kDtInt64) un ? scanAs<uint64_t, uint64_t>(p, n, sw, m, k, job) : scanAs<int64_t, uint64_t>(p, n, sw, m, k, job);
  else if (t & kDtInt32) un ? scanAs<uint32_t, uint32_t>(p, n, sw, m, k, job) : scanAs<int32_t, uint32_t>(p, n, sw, m, k, job);
  else if (t & kDtInt16) un ? scanAs<uint16_t, uint16_t>(p, n, sw, m, k, job) : scanAs<int16_t, uint16_t>(p, n, sw, m, k, job);
  else if (t & kDtInt8) un ? scanAs<uint8_t, uint8_t>(p, n, false, m, k, job) : scanAs<int8_t, uint8_t>(p, n, false, m, k, job);
}

namespace {

// Whether any of n doubles, or its output value, lies beyond 2^53.
bool beyondDoubles(const double* v, uint64_t n, const DConvParam& p) {
  constexpr double kExactBelow = 9007199254740992.0;
  for (uint64_t i = 0; i < n; ++i)
    if (std::fabs(v[i]) >= kExactBelow || std::fabs(v[i] * p.scale + p.offset) >= kExactBelow) return true;
  return false;
}

// The cell's marks for a block of n values, or null.
uint8_t* marksFor(IOWriteCell* cell, uint64_t n) {
  cell->marks.elemSize = 1;
  cell->marks.channels = 1;
  if (!n || n > kBlockMaxBytes || __BlockReserve(&cell->marks, static_cast<uint32_t>(n)) < kBlockNew) return nullptr;
  return static_cast<uint8_t*>(cell->marks.data);
}

template <typename T>
T loadNative(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// n integers of type S (machine order) plus off, each held to D's range, stored as D (byte-swapped
// when asked): the converters' saturation, without their round trip through doubles.
template <typename S, typename D>
void exactRowAs(const uint8_t* src, uint64_t n, Int128 off, bool swap, uint8_t* dst) {
  constexpr Int128 lo = static_cast<Int128>(std::numeric_limits<D>::min());
  constexpr Int128 hi = static_cast<Int128>(std::numeric_limits<D>::max());
  for (uint64_t i = 0; i < n; ++i) {
    Int128 v = static_cast<Int128>(loadNative<S>(src + i * sizeof(S))) + off;
    v = v < lo ? lo : (v > hi ? hi : v);
    D out = static_cast<D>(v);
    if constexpr (sizeof(D) > 1)
      if (swap) out = static_cast<D>(__builtin_bswap64(static_cast<uint64_t>(out)) >> (64 - 8 * sizeof(D)));
    std::memcpy(dst + i * sizeof(D), &out, sizeof(D));
  }
}

// Calls fn with a value of the C++ integer type of a plain integer type.
template <typename Fn>
void withIntType(DataTypeCode t, Fn fn) {
  const bool un = (t & kDtUnsigned) != 0;
  if (t & kDtInt64) un ? fn(uint64_t{}) : fn(int64_t{});
  else if (t & kDtInt32) un ? fn(uint32_t{}) : fn(int32_t{});
  else if (t & kDtInt16) un ? fn(uint16_t{}) : fn(int16_t{});
  else un ? fn(uint8_t{}) : fn(int8_t{});
}

void exactRow(const uint8_t* src, DataTypeCode st, uint64_t n, Int128 off, DataTypeCode ot, uint8_t* dst) {
  const bool swap = (ot & kDtSwapped) != 0;
  withIntType(st, [&](auto s) {
    withIntType(ot, [&](auto o) { exactRowAs<decltype(s), decltype(o)>(src, n, off, swap, dst); });
  });
}

// Marks the elements of a row (machine order, `size` bytes) whose bits are the blank's; true
// when any is.
bool markBlank(const uint8_t* src, uint64_t n, uint32_t size, uint64_t blank, uint8_t* m) {
  if (size < 8) blank &= (uint64_t{1} << (8 * size)) - 1;
  bool any = false;
  for (uint64_t i = 0; i < n; ++i) {
    uint64_t bits = 0;
    std::memcpy(&bits, src + i * size, size);
    any |= (m[i] = bits == blank ? 1 : 0) != 0;
  }
  return any;
}

// A block from the input's stored integers: their values (element + the data's zero) plus the
// output's offset, in integer arithmetic. Straight from the source's rows where that changes
// nothing.
bool exactBlock(IOWriteBlock* b, IOWriteJob* job, const CellDataBlock* d) {
  IOWriteCell* cell = job->cell;
  const IOWriteStored& st = cell->stored;
  const DataTypeCode srcType = st.source.type;
  const uint32_t size = static_cast<uint32_t>(st.source.elemBytes);
  const int32_t srcStride = d->fullW;
  const uint64_t srcPitch = d->pitch ? d->pitch : uint64_t(srcStride) * size;
  const uint8_t* srcRow = static_cast<const uint8_t*>(d->data) +
                          (uint64_t(d->regionX) + uint64_t(d->regionY) * uint64_t(srcStride)) * size;
  const uint64_t n = uint64_t(std::min<int32_t>(job->stepX, srcStride));
  const Int128 off = static_cast<Int128>(st.zero) + static_cast<Int128>(job->conv.offset);
  if (size != __dtypeElemSize(srcType) || b->channels != 1) return false;
  // The file marks these pixels (Text's NaN, the output's BLANK): they take no part in its range.
  if ((job->markUndefined || job->blankSet) && st.blankSet) {
    uint8_t* m = marksFor(cell, n * uint64_t(job->stepY));
    if (!m) return false;
    bool any = false;
    for (int32_t r = 0; r < job->stepY; ++r)
      any |= markBlank(srcRow + uint64_t(r) * srcPitch, n, size, st.blankBits, m + uint64_t(r) * n);
    if (any) b->undefined = m;
  }
  if (off == 0 && ((srcType ^ job->outType) & kSizeAndSign) == 0 && srcPitch == uint64_t(srcStride) * size) {
    b->data = d->data;
    b->xOff = d->regionX;
    b->yOff = d->regionY;
    b->rowLength = srcStride;
    b->rows = d->fullH;
    return true;
  }
  b->data = b->base;
  if (__BlockReserve(b, static_cast<uint32_t>(uint64_t(job->stepX) * uint64_t(job->stepY))) < kBlockNew) return false;
  b->rowLength = b->blockWidth;
  b->rows = b->blockRows;
  b->xOff = b->yOff = 0;
  const uint64_t outPitch = uint64_t(b->rowLength) * b->elemSize;
  auto* out = static_cast<uint8_t*>(b->data);
  for (int32_t r = 0; r < job->stepY; ++r)
    exactRow(srcRow + uint64_t(r) * srcPitch, srcType, n, off, job->outType, out + uint64_t(r) * outPitch);
  return true;
}

int convertBlock(IOWriteBlock* b, IOWriteJob* job) {
  if (!b || !job || !job->cell || !job->cell->source.fetch) return kOutNoBlock;
  IOWriteCell* cell = job->cell;
  const IOWriteSource& src = job->exact ? cell->stored.source : cell->source;
  if (!src.fetch) return kOutNoBlock;
  bool partial = false;
  // Advance past the block delivered last.
  if (int64_t(job->posX) + job->stepX >= job->x1) {
    job->posX = job->x0;
    job->stepX = job->width;
    job->posY += job->stepY;
  } else if (int64_t(job->posX) + job->stepX > job->x0) {
    job->posX += job->stepX;
    job->stepX = job->x1 - job->posX;
    partial = true;
  } else {
    job->stepX = job->width;
  }
  if (job->posY >= job->y1) {
    job->ended = 1;
    return kOutNoBlock;
  }
  int64_t rows = partial ? 1 : int64_t(job->y1) - job->posY;
  const int64_t ownSample = int64_t(src.channels > 0 ? src.channels : 1) * (src.elemBytes > 0 ? src.elemBytes : 8);
  const int64_t sample = std::max<int64_t>(ownSample, int64_t(b->channels) * b->elemSize);
  if (int64_t(job->stepX) * rows * sample > int64_t(kOutBlockBudget)) {
    if (rows > 1) {
      rows = std::max<int64_t>(1, int64_t(kOutBlockBudget) / (int64_t(job->stepX) * sample));
      if (int64_t(job->stepX) * rows * sample > int64_t(kOutBlockBudget)) {
        rows = 1;
        partial = true;
        job->stepX = static_cast<int32_t>(int64_t(kOutBlockBudget) / sample);
      }
    } else {
      partial = true;
      job->stepX = static_cast<int32_t>(int64_t(kOutBlockBudget) / sample);
    }
  }
  CellAreaRequest req{job->posX, job->posY, job->posX, job->posY, job->stepX, static_cast<int32_t>(rows), 0};
  CellDataBlock* d = nullptr;
  if (src.fetch(src.context, &req, &d) < 2 || !d || !d->data) return kOutNoBlock;

  int result = kOutMore;
  if (req.clip & (kOutWidthShrank | kOutHeightShrank | kOutLastBlock)) {
    if (req.clip & (kOutWidthShrank | kOutLastBlock)) {
      lowerEnd(&job->x1, &job->reqX1, &job->x0, &job->reqX0, int64_t(job->posX) + d->regionW);
      if (job->stepX > d->regionW) job->stepX = d->regionW;
    }
    if (req.clip & (kOutHeightShrank | kOutLastBlock)) {
      lowerEnd(&job->y1, &job->reqY1, &job->y0, &job->reqY0, int64_t(job->posY) + d->regionH);
      if (rows > d->regionH) rows = d->regionH;
    }
    if (!__output_JobClip(job)) return kOutNoBlock;
    job->width = job->x1 - job->x0;
    job->height = job->y1 - job->y0;
  }
  if (req.clip & kOutLastBlock) result = kOutLast;
  job->stepY = (d->regionW >= job->stepX && (result == kOutLast || !partial)) ? d->regionH : 1;
  job->stepX = d->regionW;
  if (job->stepX <= 0 || job->stepY <= 0) return kOutNoBlock;
  b->blockWidth = job->stepX;
  b->blockRows = job->stepY;
  b->undefined = nullptr;
  if (job->exact) return exactBlock(b, job, d) ? result : kOutNoBlock;

  const DataTypeCode srcType = src.type;
  const bool blank = (srcType & kDtFloat64) && d->invalidFlag && d->invalidValue == kMostNegative;
  const uint32_t srcChannels = deliveredChannels(d, src);
  const int64_t srcSample = int64_t(srcChannels) * (src.elemBytes > 0 ? src.elemBytes : 8);
  const int32_t srcStride = d->fullW;  // samples between row starts in the source's block
  const bool packed = d->pitch == 0 || uint64_t(d->pitch) == uint64_t(srcStride) * uint64_t(srcSample);
  const uint64_t srcBytes = uint64_t(srcSample);
  const uint8_t* srcRow = static_cast<const uint8_t*>(d->data) +
                          (uint64_t(d->regionX) + uint64_t(d->regionY) * uint64_t(srcStride)) * srcBytes;
  const uint64_t srcPitch = d->pitch ? d->pitch : uint64_t(srcStride) * srcBytes;
  const int32_t n = std::min<int32_t>(job->stepX, srcStride);
  // Doubles from 64-bit integers: beyond 2^53 they hold only every second number or fewer.
  const FrmDataDesc* desc = job->sourceDesc;
  if (!job->rounded && !job->levels && desc && (desc->core.type & kDtInt64) && (srcType & kDtFloat64) &&
      !(srcType & kDtSwapped))
    for (int32_t r = 0; r < job->stepY && !job->rounded; ++r)
      job->rounded = beyondDoubles(reinterpret_cast<const double*>(srcRow + uint64_t(r) * srcPitch),
                                   uint64_t(n) * srcChannels, job->conv);
  if (job->markUndefined && (srcType & kDtFloat64) && !(srcType & kDtSwapped) && b->channels == srcChannels &&
      isIntegerType(job->outType)) {
    const uint64_t values = uint64_t(n) * srcChannels;
    uint8_t* m = marksFor(cell, values * uint64_t(job->stepY));
    if (!m) return kOutNoBlock;
    bool any = false;
    for (int32_t r = 0; r < job->stepY; ++r) {
      const auto* v = reinterpret_cast<const double*>(srcRow + uint64_t(r) * srcPitch);
      for (uint64_t i = 0; i < values; ++i) any |= (m[uint64_t(r) * values + i] = std::isnan(v[i]) ? 1 : 0) != 0;
    }
    if (any) b->undefined = m;
  }
  if (packed && b->channels == srcChannels && job->conv.scale == 1.0 && job->conv.offset == 0.0 &&
      ((srcType ^ job->outType) & kSizeAndSign) == 0 && !blank) {
    b->data = d->data;
    b->xOff = d->regionX;
    b->yOff = d->regionY;
    b->rowLength = srcStride;
    b->rows = d->fullH;
    return result;
  }
  const uint64_t count = uint64_t(job->stepX) * uint64_t(job->stepY);
  // The block's own buffer: data may still point into the last source block.
  b->data = b->base;
  if (__BlockReserve(b, static_cast<uint32_t>(count)) < kBlockNew) return kOutNoBlock;
  b->rowLength = b->blockWidth;
  b->rows = b->blockRows;
  b->xOff = b->yOff = 0;
  const uint64_t outPitch = uint64_t(b->rowLength) * b->elemSize * b->channels;
  auto* out = static_cast<uint8_t*>(b->data);
  // Integers from rescaled doubles are rounded onto whole numbers first.
  const bool snap = (srcType & kDtFloat64) && !(srcType & kDtSwapped) && isIntegerType(job->outType) &&
                    (job->conv.scale != 1.0 || job->conv.offset != 0.0);
  const bool keepNaN = (srcType & kDtFloat64) && !(srcType & kDtSwapped) && (job->outType & kDtFloat32);
  DConvParam plain = job->conv;
  plain.scale = 1.0;
  plain.offset = 0.0;
  const bool undefined =
      job->blankSet && (srcType & kDtFloat64) && !(srcType & kDtSwapped) && isIntegerType(job->outType);
  uint8_t blankElem[8] = {};
  if (undefined) cell->conv.convert(&job->blankValue, 1, &plain, blankElem);
  const uint32_t outSize = b->elemSize;
  if (b->channels == srcChannels) {
    const uint64_t values = uint64_t(n) * srcChannels;
    for (int32_t r = 0; r < job->stepY; ++r) {
      const uint8_t* row = srcRow + uint64_t(r) * srcPitch;
      if (blank) {
        auto* v = reinterpret_cast<double*>(const_cast<uint8_t*>(row));
        for (uint64_t i = 0; i < values; ++i)
          if (v[i] == kMostNegative) v[i] = job->substrate;
      }
      if (snap) {
        const double* s = snapRow(cell, reinterpret_cast<const double*>(row), values, job->conv);
        if (!s) return kOutNoBlock;
        cell->conv.convert(s, static_cast<int>(values), &plain, out + uint64_t(r) * outPitch);
      } else {
        cell->conv.convert(row, static_cast<int>(values), &job->conv, out + uint64_t(r) * outPitch);
        if (keepNaN)
          keepNonFinite(reinterpret_cast<const double*>(row), values, job->conv, job->outType, out + uint64_t(r) * outPitch);
      }
      if (undefined)
        blankUndefined(reinterpret_cast<const double*>(row), values, blankElem, outSize, out + uint64_t(r) * outPitch);
    }
    return result;
  }
  // One channel of a 3- or 4-channel source of bytes or 16-bit values.
  const uint32_t elem = static_cast<uint32_t>(src.elemBytes);
  if (b->channels != 1 || (srcChannels != 3 && srcChannels != 4) || !(srcType & (kDtInt8 | kDtInt16)) ||
      (elem != 1 && elem != 2))
    return kOutNoBlock;
  cell->scratch.elemSize = elem;
  cell->scratch.channels = 1;
  cell->scratch.type = srcType;
  if (__BlockReserve(&cell->scratch, static_cast<uint32_t>(n)) < kBlockNew) return kOutNoBlock;
  uint32_t pick = 0;
  if (job->channel >= 2 && job->channel <= 4) pick = static_cast<uint32_t>(job->channel - 1);
  if (pick >= srcChannels) pick = 0;
  auto* scratch = static_cast<uint8_t*>(cell->scratch.data);
  for (int32_t r = 0; r < job->stepY; ++r) {
    const uint8_t* row = srcRow + uint64_t(r) * srcPitch;
    for (int32_t i = 0; i < n; ++i) std::memcpy(scratch + uint64_t(i) * elem, row + (uint64_t(i) * srcChannels + pick) * elem, elem);
    cell->conv.convert(scratch, n, &job->conv, out + uint64_t(r) * outPitch);
  }
  return result;
}

}  // namespace

int __output_Convert(IOWriteBlock* b, IOWriteJob* job) {
  const int r = convertBlock(b, job);
  if (r < kOutLast) return r;
  const uint64_t values = uint64_t(b->blockWidth) * (b->channels ? b->channels : 1);
  // Values the file marks undefined are no values of its range: those marked (written as Text's
  // NaN, or as the BLANK from the stored integers) and, through doubles, those written as the
  // BLANK, a whole number the double holds.
  const uint8_t* undefined = (job->markUndefined || job->blankSet) ? b->undefined : nullptr;
  const double* blank = !job->exact && job->blankSet && isIntegerType(job->outType) && wholeNumber(job->blankValue)
                            ? &job->blankValue
                            : nullptr;
  for (int32_t row = 0; row < b->blockRows; ++row)
    __output_ScanRange(__output_BlockRow(b, row), values, b->type, undefined ? undefined + uint64_t(row) * values : nullptr,
                       blank, job);
  return r;
}

bool __output_WrittenIntRange(const IOWriteJob* job, IOIntRange* range) {
  if (!job || !range || !isIntegerType(job->outType) || job->writtenInts.empty() || job->conv.scale != 1.0 ||
      !wholeNumber(job->conv.offset))
    return false;
  const Int128 z = static_cast<Int128>(job->conv.offset);
  range->low = job->writtenInts.low - z;
  range->high = job->writtenInts.high - z;
  return true;
}
