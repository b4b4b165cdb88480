/*
 * Works out how the bytes after a file's data offset divide into element type, width, height,
 * depth and blocks. `__frm_RawSizeInfer` is the main road. It counts the whole elements present,
 * keeps sizes that fit, and otherwise tries the keyed sizes and, when no type is known, a guessed
 * type from `__DataGuessType` via `__DataSizeMatch`. Before falling back to `__frm_DataSizeGuess`
 * and `__DataFitCheck`, it records the header sizes and recounts blocks. Element widths that are
 * not whole bytes go through the byte budget of `fitBudget` instead. `__DescSizesForOp` chooses
 * the sizes an operation starts from, and `__DescRefit` fits them back to the data.
 */
#include "io/datafit.h"

#include <algorithm>
#include <cmath>

#include "io/settings.h"
#include "util/checked.h"
#include "util/dtype.h"
#include "util/numconv.h"

namespace {

constexpr int64_t kI64Max = INT64_MAX;

// a * b saturated at INT64_MAX (operands are never negative here).
int64_t satMul(int64_t a, int64_t b) {
  int64_t r;
  // A negative operand gives 0 rather than a product.
  if (a < 0 || b < 0) return 0;
  if (__builtin_mul_overflow(a, b, &r)) return kI64Max;
  return r;
}

// Used around divisors, so a quotient such as n / max1(x * z) never divides by zero.
int64_t max1(int64_t v) { return v < 1 ? 1 : v; }

// The side scaled and rounded down: v 100 with s 0.707 gives 70.
int64_t floorMul(int64_t v, double s) { return satTrunc<int64_t>(std::floor(static_cast<double>(v) * s)); }

// A side counts as fixed only when its flag is set and its value is positive; a flagged zero is
// free.
bool fixedX(const FrmSizes* s, uint32_t f) { return (f & kSetSizeX) && s->x > 0; }
bool fixedY(const FrmSizes* s, uint32_t f) { return (f & kSetSizeY) && s->y > 0; }
bool fixedZ(const FrmSizes* s, uint32_t f) { return (f & kSetSizeZ) && s->z > 0; }

// Floor of the square root: the double estimate is corrected by the two loops where doubles lose
// precision. For n 10, sqrt gives 3, and 4 * 4 = 16 > 10 keeps it at 3.
int64_t isqrt(int64_t n) {
  if (n <= 0) return 0;
  int64_t r = satTrunc<int64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && satMul(r, r) > n) --r;
  while (satMul(r + 1, r + 1) <= n) ++r;
  return r;
}

}  // namespace

// For example, a type without its own size but with 12 bits takes 2 bytes, 20 bits take 3, and no
// bits give 0.
uint32_t __frm_ElemBytes(DataTypeCode type, int32_t bits) {
  if (const uint32_t size = __dtypeElemSize(type)) return size;
  return bits > 0 ? static_cast<uint32_t>((bits + 7) / 8) : 0;
}

// A row is sizeX * bits rounded up to bytes (10 by 12 bits gives 15). It is multiplied by a
// positive sizeY and by each of sizeZ, channels and layers that is 2 or more; an overflow
// saturates at UINT64_MAX, and no width or bits gives 0.
uint64_t __streamfile_DataSize(const FrmDescCore* c) {
  if (c->sizeX <= 0 || c->bits <= 0) return 0;
  uint64_t row = (static_cast<uint64_t>(c->sizeX) * static_cast<uint64_t>(c->bits) + 7) / 8;
  uint64_t size = row;
  auto mul = [&size](int64_t f) {
    if (f >= 2 && !checkedMul(size, static_cast<uint64_t>(f), size)) size = UINT64_MAX;
  };
  if (c->sizeY > 0 && !checkedMul(size, static_cast<uint64_t>(c->sizeY), size)) size = UINT64_MAX;
  mul(c->sizeZ);
  mul(c->channels);
  mul(c->layers);
  return size;
}

// Gives 1 when the block size is unknown, nothing is available, or fewer than two blocks fit.
// Otherwise (avail - size) / (size + gap) + 1: size 100, gap 10 and 320 bytes give 220 / 110 + 1 =
// 3 blocks.
int32_t __streamfile_BlockCount(const FrmDescCore* c, int64_t available) {
  const uint64_t size = __streamfile_DataSize(c);
  if (size == 0 || available <= 0) return 1;
  const uint64_t avail = static_cast<uint64_t>(available);
  if (avail <= size || avail / 2 < size) return 1;
  // No block size forces the count to 0x7FFFFFFF: with 32-bit file offsets a block that large
  // could never be followed by a second one; with 64-bit ones it can, and is counted.
  const uint64_t gap = c->blockGap > 0 ? static_cast<uint64_t>(c->blockGap) : 0;
  uint64_t step;
  if (!checkedAdd(gap, size, step)) return 1;
  const uint64_t n = (avail - size) / step + 1;
  return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(n);
}

// Blocks are placed by the same size that counts them (layers and packed bits included), so
// that every counted block is also where the reads look for it.
int64_t __streamfile_BlockOffset(const FrmDescCore* c, int32_t frame) {
  // Block `frame` starts at dataOffset + frame * (size + gap). An overflow gives INT64_MAX, which
  // `planFrame` sees as past the end and reads nothing from.
  if (frame <= 0) return c->dataOffset;
  const uint64_t size = __streamfile_DataSize(c);
  const uint64_t gap = c->blockGap > 0 ? static_cast<uint64_t>(c->blockGap) : 0;
  uint64_t step, off;
  if (!checkedAdd(size, gap, step) || !checkedMul(step, static_cast<uint64_t>(frame), off) ||
      !checkedAdd(off, static_cast<uint64_t>(c->dataOffset), off) || off > static_cast<uint64_t>(kI64Max))
    return kI64Max;
  return static_cast<int64_t>(off);
}

// Fits x, y and z to at most n elements, keeping the proportions of the fixed sides. With all
// three fixed and Z > 1, each side is scaled by the cube root of n / (X * Y * Z). With X and Y
// fixed, both are scaled by the square root: n 5000 over 100 by 100 gives 70 by 70. Otherwise the
// free side is n divided by the others: X 640 and n 10000 give y 15.
void __DataFitCheck(int64_t n, FrmSizes* s, uint32_t flags) {
  int64_t X = s->x, Y = s->y, Z = s->z;
  int64_t x2 = X, y2 = Y, z2 = Z;
  const bool fx = fixedX(s, flags), fy = fixedY(s, flags), fz = fixedZ(s, flags);
  bool twoD = fx && fy;
  // A depth scaled to 0 sets Z to 1, and because twoD stays true, the 2-D scaling below takes
  // over.
  if (fx && fy && fz && Z > 1) {
    const double sc = std::cbrt(static_cast<double>(n) / static_cast<double>(satMul(satMul(X, Y), Z)));
    x2 = floorMul(X, sc);
    y2 = floorMul(Y, sc);
    z2 = floorMul(Z, sc);
    if (z2 <= 0) {
      Z = 1;
    } else {
      twoD = false;
      // Rounding can leave the product above n; y is then recomputed from the other two sides.
      if (satMul(satMul(x2, y2), z2) > n) y2 = n / max1(satMul(max1(x2), z2));
      // When no row is left, the depth is scaled once more; if it vanishes too, the data become a
      // single row of n.
      if (y2 == 0) {
        const int64_t z3 = floorMul(z2, sc);
        if (z3 > 0) {
          z2 = z3;
          y2 = n / max1(satMul(max1(x2), z3));
        } else {
          x2 = n, y2 = 1, z2 = 1;
        }
      }
    }
  }
  if (twoD) {
    const int64_t zf = Z > 1 ? Z : 1;
    const double sc = std::sqrt(static_cast<double>(n) / static_cast<double>(satMul(satMul(X, Y), zf)));
    x2 = floorMul(X, sc);
    y2 = floorMul(Y, sc);
    z2 = Z;
    if (satMul(satMul(x2, y2), zf) > n) y2 = n / max1(satMul(max1(x2), zf));
    if (y2 == 0) {
      const int64_t z3 = floorMul(Z, sc);
      if (z3 > 0) {
        z2 = z3;
        y2 = n / max1(satMul(max1(x2), z3));
      } else {
        x2 = n, y2 = 1, z2 = 1;
      }
    }
  } else if (!(fx && fy && fz && Z > 1 && z2 > 0)) {
    int64_t zf = Z > 1 ? Z : 1;
    z2 = Z;
    // With no width, or with the height fixed, y stays and x is derived; otherwise x stays and y
    // is derived.
    if (X <= 0 || fy) {
      const int64_t yf = max1(Y);
      y2 = yf;
      x2 = n / max1(satMul(yf, zf));
      // When one plane holds no whole row, the depth is dropped to 1 before giving up.
      if (x2 == 0 && zf > 1) {
        z2 = zf = 1;
        x2 = n / yf;
      }
      // Still no width: a single column of n elements.
      if (x2 == 0) x2 = 1, y2 = n;
    } else {
      x2 = X;
      y2 = n / max1(satMul(X, zf));
      if (y2 == 0 && zf > 1) {
        z2 = zf = 1;
        y2 = n / X;
      }
      // Still no height: a single row of n elements.
      if (y2 == 0) y2 = 1, x2 = n;
    }
  }
  // Negative results are clamped to 0.
  s->x = std::max<int64_t>(x2, 0);
  s->y = std::max<int64_t>(y2, 0);
  s->z = std::max<int64_t>(z2, 0);
}

// With neither x nor y given, the data are taken as square planes of side isqrt(n / z). For
// example, n 1000 and z 1 give 31 by 31 (961 elements). A depth that leaves no side is dropped to
// 1, and no side at all ends as x 0 and y 1.
void __frm_DataSizeGuess(int64_t n, FrmSizes* s, uint32_t flags) {
  if (s->z == 0) s->z = 1;
  if (s->x == 0 && s->y == 0) {
    int64_t side = isqrt(n / max1(s->z));
    if (side == 0 && s->z >= 2) {
      s->z = 1;
      side = isqrt(n);
    }
    s->x = side;
    if (side == 0) {
      s->y = 1;
      return;
    }
    s->y = side;
    if (satMul(satMul(side, side), s->z) <= n) return;
  }
  __DataFitCheck(n, s, flags);
}

// Returns 0 both without a core or bits (nothing changed) and when the depth was cut. Returns 1
// when total * z stays below INT64_MAX; total defaults to x * y * channels.
int __frm_DataSizeCheck(int64_t total, FrmSizes* s, uint32_t flags, const FrmDescCore* core) {
  if (!core || !core->bits) return 0;
  const int64_t ch = core->channels > 0 ? core->channels : 1;
  if (!total) total = satMul(satMul(std::max<int64_t>(s->x, 0), std::max<int64_t>(s->y, 0)), ch);
  if (s->x > kSizeXMax) s->x = kSizeXMax;
  if (s->z < 2 || total == 0 || satMul(total, s->z) < kI64Max) return 1;
  // An unfixed depth is cut to the largest that keeps total * z in range, and then the sides are
  // refitted to kSizeXMax elements.
  if (!fixedZ(s, flags)) s->z = max1(kI64Max / total);
  __DataFitCheck(kSizeXMax, s, flags);
  return 0;
}

namespace {

// The factors that a byte budget cuts, in order; null entries are absent.
struct BudgetFactors {
  // Slots: 0 is unused (x is passed apart), then 1 y, 2 z, 3 channels, 4 layers, 5 frames;
  // `changed` uses the same indices.
  int64_t* f[6];
};

// Returns true when something was cut.
bool fitBudget(int64_t& x, int32_t bits, BudgetFactors fs, uint64_t budget, bool* changed) {
  if (!budget || bits <= 0) return false;
  const uint64_t b = budget;
  const uint64_t rowBytes = (static_cast<uint64_t>(std::max<int64_t>(x, 0)) * static_cast<uint64_t>(bits) + 7) / 8;
  if (rowBytes > b) {
    int64_t y = fs.f[1] && *fs.f[1] > 0 ? *fs.f[1] : 1;
    int64_t nx = static_cast<int64_t>((b / static_cast<uint64_t>(y)) * 8 / static_cast<uint64_t>(bits));
    if (nx == 0) {
      nx = static_cast<int64_t>(b * 8 / static_cast<uint64_t>(bits));
      // Not even one row per y fits, so x is sized to the whole budget and y becomes 1.
      if (fs.f[1]) *fs.f[1] = 1, changed[1] = true;
    }
    x = nx;
    changed[0] = true;
    for (int i = 3; i < 6; ++i)
      if (fs.f[i] && *fs.f[i] != 1) *fs.f[i] = 1, changed[i] = true;
    return true;
  }
  uint64_t run = rowBytes ? rowBytes : 1;
  bool cut = false;
  for (int i = 1; i < 6; ++i) {
    if (!fs.f[i]) continue;
    int64_t& v = *fs.f[i];
    if (cut) {
      if (v != 1) v = 1, changed[i] = true;
      continue;
    }
    const uint64_t fv = static_cast<uint64_t>(max1(v));
    uint64_t next;
    if (!checkedMul(run, fv, next) || next > b) {
      // For example, a 200-byte row, a 1000-byte budget and y 10 give y 5, and the factors after
      // it become 1.
      const int64_t nv = max1(static_cast<int64_t>(b / run));
      if (nv != v) v = nv, changed[i] = true;
      cut = true;
    } else {
      run = next;
    }
  }
  return cut;
}

}  // namespace

// Returns 1 when nothing was cut. Otherwise it returns 0, and each cut size loses its kSet flag,
// so it no longer counts as given by the keys. An untyped key is taken as 16-bit and loses
// kSetType.
int __DataFitBudget(RawKeys* k, uint64_t budget) {
  if (!k || !budget) return 1;
  DataTypeCode type = k->type;
  int32_t bits = k->bits;
  if (!(type & kDtElemMask)) {
    type = (type & ~kDtElemMask) | kDtInt16;
    bits = 16;
    k->flags &= ~kSetType;
  }
  if (bits <= 0) bits = __frm_DefaultBits(type);
  int64_t x = k->sizeX, y = k->sizeY, z = k->sizeZ, ch = std::clamp(k->channels, 1, 256),
          ly = std::clamp(k->layers, 1, 256), fr = std::max(k->frames, 1);
  int64_t xx = x;
  BudgetFactors fs{{nullptr, &y, &z, &ch, &ly, &fr}};
  bool changed[6] = {};
  const bool cut = fitBudget(xx, bits, fs, budget, changed);
  if (!cut) return 1;
  if (changed[0]) k->sizeX = satNarrow<int32_t>(xx), k->flags &= ~kSetSizeX;
  if (changed[1]) k->sizeY = satNarrow<int32_t>(y), k->flags &= ~kSetSizeY;
  if (changed[2]) k->sizeZ = satNarrow<int32_t>(z), k->flags &= ~kSetSizeZ;
  if (changed[3]) k->channels = satNarrow<int32_t>(ch), k->flags &= ~kSetChannels;
  if (changed[4]) k->layers = satNarrow<int32_t>(ly), k->flags &= ~kSetLayers;
  if (changed[5]) k->frames = satNarrow<int32_t>(fr), k->flags &= ~kSetFrames;
  // A current frame beyond the cut frame count moves to the last frame and loses its flag.
  if ((k->flags & kSetFrameCur) && k->frameCur >= std::max(k->frames, 1)) {
    k->frameCur = std::max(k->frames, 1) - 1;
    k->flags &= ~kSetFrameCur;
  }
  return 0;
}

// Used for element widths that are not whole bytes. The budget is the bytes after the data offset,
// and frames are not cut here but recounted from the cut sizes. Returns 0 when a size was cut or a
// multi-block count changed, else 1. The clamped sizes are written back either way.
static int __StreamFitBudget(FrmDescCore* c) {
  const int64_t budget = c->available - c->dataOffset;
  if (budget <= 0) return 1;
  if (!(c->type & kDtElemMask)) {
    c->type = (c->type & ~kDtElemMask) | kDtInt16;
    c->bits = 16;
  }
  if (c->bits <= 0) c->bits = __frm_DefaultBits(c->type);
  const int32_t oldFrames = c->frames;
  int64_t x = c->sizeX, y = c->sizeY, z = c->sizeZ, ch = std::clamp(c->channels, 1, 256),
          ly = std::clamp(c->layers, 1, 256);
  BudgetFactors fs{{nullptr, &y, &z, &ch, &ly, nullptr}};
  bool changed[6] = {};
  const bool cut = fitBudget(x, c->bits, fs, static_cast<uint64_t>(budget), changed);
  c->sizeX = satNarrow<int32_t>(x);
  c->sizeY = satNarrow<int32_t>(y);
  c->sizeZ = satNarrow<int32_t>(z);
  c->channels = satNarrow<int32_t>(ch);
  c->layers = satNarrow<int32_t>(ly);
  c->frames = __streamfile_BlockCount(c, budget);
  return (cut || (oldFrames >= 2 && c->frames != oldFrames)) ? 0 : 1;
}

// n counts whole units of element bytes * channels * layers after the offset. With x and y both
// flagged, the result is 0 when their product (times z of 2 or more) exceeds n, 2 when it equals
// n, and 1 when it is smaller. Unflagged sizes are guessed, giving 2 when both come out nonzero.
// With no units, the result is 2 only for no sizes and no data.
static int __DataSizeMatch(const FrmDescCore* c, uint32_t flags, FrmSizes* out, const FrmSizes* in) {
  const uint64_t unit = static_cast<uint64_t>(__frm_ElemBytes(c->type, c->bits)) *
                        static_cast<uint64_t>(std::max(c->channels, 1)) * static_cast<uint64_t>(std::max(c->layers, 1));
  const int64_t avail = c->available - c->dataOffset;
  const int64_t n = (unit && avail > 0) ? avail / static_cast<int64_t>(unit) : 0;
  if (n >= 1) {
    if ((flags & (kSetSizeX | kSetSizeY)) == (kSetSizeX | kSetSizeY) && in->x > 0 && in->y > 0) {
      int64_t prod = satMul(in->x, in->y);
      if (in->z >= 2) prod = satMul(prod, in->z);
      *out = *in;
      if (prod > n) return 0;
      return prod == n ? 2 : 1;
    }
    *out = *in;
    __frm_DataSizeGuess(n, out, flags);
    return (out->x && out->y) ? 2 : 0;
  }
  *out = *in;
  return (in->x == 0 && in->y == 0 && avail <= 0) ? 2 : 0;
}

// Walks the element-type bits downward from the top bit of `type` (or float64) to int8, skipping
// the packed 20- and 24-bit types. The first type that fits at all is kept, but an exact fit (2)
// replaces it and ends the walk. For example, 100 by 100 keyed over 20000 bytes matches exactly
// with a 2-byte type.
static int __DataGuessType(FrmDescCore* c, uint32_t flags, DataTypeCode type, FrmSizes* out, const FrmSizes* in) {
  DataTypeCode bit = __dtypeTopBit(type & kDtElemMask);
  if (!bit) bit = kDtFloat64;
  DataTypeCode best = 0;
  FrmSizes bestSizes{};
  for (int step = 0; step < 20 && bit >= kDtInt8; ++step, bit >>= 1) {
    if (bit == kDtInt20 || bit == kDtInt24) continue;
    FrmDescCore t = *c;
    t.type = (c->type & ~kDtElemMask) | bit;
    t.bits = __frm_DefaultBits(bit);
    FrmSizes s{};
    const int r = __DataSizeMatch(&t, flags, &s, in);
    if (r >= 1 && !best) {
      best = bit;
      bestSizes = s;
    }
    if (r == 2) {
      best = bit;
      bestSizes = s;
      break;
    }
  }
  if (!best) return 0;
  *out = bestSizes;
  DataTypeCode nt = (c->type & ~kDtElemMask) | best;
  // The complex and spectrum flags survive only on float64, and float types drop the unsigned
  // flag.
  if (best != kDtFloat64) nt &= ~(kDtComplex | kDtFurie | kDtSpectr);
  if (best & kDtFloatMask) nt &= ~kDtUnsigned;
  c->type = nt;
  c->bits = __frm_DefaultBits(best);
  return 1;
}

namespace {

// A channel or layer count is kept only when the data hold at least one element of each. Otherwise
// it is reset to 1 in c: with 2-byte elements, 3 channels and 4 bytes, channels becomes 1 and 2
// elements are returned.
int64_t elementsAvailable(FrmDescCore* c, int64_t avail) {
  uint64_t unit = __frm_ElemBytes(c->type, c->bits);
  if (!unit) return 0;
  if (c->channels > 1 && static_cast<uint64_t>(avail) >= unit * static_cast<uint64_t>(c->channels))
    unit *= static_cast<uint64_t>(c->channels);
  else
    c->channels = 1;
  if (c->layers > 1 && static_cast<uint64_t>(avail) >= unit * static_cast<uint64_t>(c->layers))
    unit *= static_cast<uint64_t>(c->layers);
  else
    c->layers = 1;
  return avail / static_cast<int64_t>(unit);
}

// True only for a nonzero product that needs no more than n elements.
bool sizesFit(const FrmSizes& s, int64_t n) {
  int64_t p = satMul(std::max<int64_t>(s.x, 0), std::max<int64_t>(s.y, 0));
  if (s.z >= 2) p = satMul(p, s.z);
  return p != 0 && p <= n;
}

void storeSizes(FrmDataDesc* d, const FrmSizes& s) {
  d->core.sizeX = satNarrow<int32_t>(std::min<int64_t>(s.x, kSizeXMax));
  d->core.sizeY = satNarrow<int32_t>(s.y);
  d->core.sizeZ = satNarrow<int32_t>(s.z > 0 ? s.z : 1);
}

}  // namespace

// Sizes are stored through `finish`. The header sizes are filled only when the header lacks x or
// y, and blocks are recounted over the available bytes.
void __frm_RawSizeInfer(FrmDataDesc* d, FrmHeader* h, RawKeys* k) {
  FrmDescCore& c = d->core;
  const int64_t avail = c.available - c.dataOffset;
  auto finish = [&](const FrmSizes& s) {
    storeSizes(d, s);
    if (!(d->hdrX && d->hdrY)) {
      d->hdrX = c.sizeX;
      d->hdrY = c.sizeY;
      d->hdrZ = c.sizeZ;
    }
    c.frames = __streamfile_BlockCount(&c, avail);
  };
  // Widths that are not whole bytes go only through the byte budget.
  if (c.bits % 8) {
    __StreamFitBudget(&c);
    if (!(d->hdrX && d->hdrY)) d->hdrX = c.sizeX, d->hdrY = c.sizeY, d->hdrZ = c.sizeZ;
    return;
  }
  if (c.sizeX > kSizeXMax) c.sizeX = kSizeXMax;
  if (c.sizeZ == 0) c.sizeZ = 1;
  c.channels = std::clamp(c.channels, 1, 256);
  c.layers = std::clamp(c.layers, 1, 256);
  const uint32_t eb = __frm_ElemBytes(c.type, c.bits);
  // Data shorter than one element leave no width and one block.
  if (avail < static_cast<int64_t>(eb) || eb == 0) {
    if (c.sizeX) c.sizeX = 0;
    c.frames = 1;
    return;
  }
  int64_t n = elementsAvailable(&c, avail);
  FrmSizes s{c.sizeX, c.sizeY, c.sizeZ};
  // Keys that give sizes without a type ask for the type to be guessed, even where the
  // default 16-bit type would hold the sizes.
  const bool typeKnown = (d->setFlags & kSetType) != 0;
  if (sizesFit(s, n) && (!k || typeKnown)) return finish(s);

  if (k) {
    FrmSizes ks{(k->flags & kSetSizeX) ? k->sizeX : d->hdrX, (k->flags & kSetSizeY) ? k->sizeY : d->hdrY,
                (k->flags & kSetSizeZ) ? k->sizeZ : (d->hdrZ ? d->hdrZ : 1)};
    __frm_DataSizeCheck(0, &ks, k->flags, &c);
    if (typeKnown) {
      // When a known type and a keyed type differ, the key's element type replaces it in the core
      // and the header, and the element count is redone.
      if ((k->flags & kSetType) && (k->type & kDtElemMask) != (c.type & kDtElemMask)) {
        c.type = (c.type & ~kDtElemFullMask) | (k->type & kDtElemFullMask);
        c.bits = k->bits > 0 ? k->bits : __frm_DefaultBits(k->type);
        h->type = c.type;
        h->bits = c.bits;
        n = elementsAvailable(&c, avail);
      }
      if (sizesFit(ks, n)) return finish(ks);
      if (k->flags & (kSetSizeX | kSetSizeY)) {
        __DataFitCheck(n, &ks, k->flags);
        return finish(ks);
      }
    }
    // The guess starts at kDtInt64 instead of kDtFloat64 when `g_ioSettings.ieeeExclude` is set.
    const DataTypeCode start = g_ioSettings.ieeeExclude ? kDtInt64 : kDtFloat64;
    FrmSizes guessed{};
    // A type the keys or the file give stays: only the sizes are guessed then.
    if (!typeKnown && __DataGuessType(&c, k->flags, start, &guessed, &ks)) {
      h->type = c.type;
      h->bits = c.bits;
      n = elementsAvailable(&c, avail);
      if (sizesFit(guessed, n)) return finish(guessed);
    }
    // Neither the keys nor a guessed type fit, so the core sizes are guessed from below.
    s = FrmSizes{c.sizeX, c.sizeY, c.sizeZ};
  }
  if (s.z == 0) s.z = 1;
  // A depth the header set is kept and checked against overflow before the guess.
  if (d->setFlags & kSetSizeZ) {
    s.z = d->hdrZ ? d->hdrZ : 1;
    __frm_DataSizeCheck(0, &s, d->setFlags, &c);
  }
  __frm_DataSizeGuess(n, &s, d->setFlags);
  finish(s);
}

// Op 0 prefers the header sizes when both sides were set, then the keyed sizes, filled from the
// header. Op 1 lays keyed sizes over the current core. Ops 2 to 6 start from the sizes the
// description was built with and keep x, y, x and y, z, or all of them, fitting the rest to the
// data.
int __DescSizesForOp(FrmSizes* out, const FrmDescCore* core, const FrmDataDesc* d, int op) {
  const RawKeys* k = d->keys;
  const uint32_t kf = k ? k->flags : 0;
  const int64_t curZ = core->sizeZ > 0 ? core->sizeZ : 1;
  *out = FrmSizes{core->sizeX, core->sizeY, curZ};
  switch (op) {
    case 0:
      if ((d->setFlags & (kSetSizeX | kSetSizeY)) == (kSetSizeX | kSetSizeY) && d->hdrX && d->hdrY) {
        *out = FrmSizes{d->hdrX, d->hdrY, d->hdrZ > 0 ? d->hdrZ : 1};
        return kRefitFit;
      }
      if (kf & kSetSizes) {
        *out = FrmSizes{(kf & kSetSizeX) ? k->sizeX : d->hdrX, (kf & kSetSizeY) ? k->sizeY : d->hdrY,
                        (kf & kSetSizeZ) ? k->sizeZ : (d->hdrZ > 0 ? d->hdrZ : 1)};
        // One keyed side stands as the keys give it.
        const uint32_t xy = kf & (kSetSizeX | kSetSizeY);
        return (xy == kSetSizeX || xy == kSetSizeY) ? kRefitAsIs : kRefitFit;
      }
      return kRefitFit;
    case 1:
      if (kf & kSetSizes)
        *out = FrmSizes{(kf & kSetSizeX) ? k->sizeX : core->sizeX, (kf & kSetSizeY) ? k->sizeY : core->sizeY,
                        (kf & kSetSizeZ) ? k->sizeZ : curZ};
      return kRefitFit;
    case 2: case 3: case 4: case 5: case 6: {
      static constexpr uint32_t kKept[] = {kSetSizeX, kSetSizeY, kSetSizeX | kSetSizeY, kSetSizeZ, kSetSizes};
      *out = FrmSizes{d->builtX, d->builtY, d->builtZ > 0 ? d->builtZ : 1};
      FrmDescCore c = *core;
      // Works on a copy, because `elementsAvailable` may reset channels and layers.
      const int64_t n = elementsAvailable(&c, c.available - c.dataOffset);
      // The kept sizes stand; the others are fitted to the data around them.
      const uint32_t kept = kKept[op - 2];
      if (kept == kSetSizes) return kRefitFit;
      if (!(kept & kSetSizeX)) out->x = 0;
      if (!(kept & kSetSizeY)) out->y = 0;
      if (!(kept & kSetSizeZ)) out->z = 1;
      if (!out->x && !out->y) __frm_DataSizeGuess(n, out, kept);
      else if (!(out->x && out->y)) __DataFitCheck(n, out, kept);
      return kRefitFit;
    }
    default:
      return kRefitFit;
  }
}

// kRefitAsIs, or no width, stores the sizes unchanged (only with a positive width). Otherwise
// sizes too large for the data are either guessed afresh or, when the header set both sides,
// scaled together by sqrt(n / (x * y * z)). For example, n 5000 turns 100 by 100 into 70 by 70,
// and a failed scale falls back to one row of n.
void __DescRefit(FrmDescCore* core, const FrmDataDesc* d, const FrmSizes* sizes, int how) {
  FrmSizes s = *sizes;
  // The stored height and depth are at least 1, and the width is at most kSizeXMax.
  auto store = [core](const FrmSizes& v) {
    core->sizeX = satNarrow<int32_t>(std::min<int64_t>(v.x, kSizeXMax));
    core->sizeY = satNarrow<int32_t>(v.y > 0 ? v.y : 1);
    core->sizeZ = satNarrow<int32_t>(v.z > 0 ? v.z : 1);
  };
  if (how == kRefitAsIs || s.x <= 0) {
    if (s.x > 0) store(s);
    return;
  }
  if (core->bits % 8) {
    store(s);
    __StreamFitBudget(core);
    return;
  }
  const int64_t n = elementsAvailable(core, core->available - core->dataOffset);
  if (s.y <= 0) s.y = 1;
  if (s.z <= 0) s.z = 1;
  if (!sizesFit(s, n)) {
    if ((d->setFlags & (kSetSizeX | kSetSizeY)) != (kSetSizeX | kSetSizeY)) {
      s.x = s.y = 0;
      __frm_DataSizeGuess(n, &s, 0);
    } else {
      const int64_t zf = s.z > 1 ? s.z : 1;
      const double sc = std::sqrt(static_cast<double>(n) / static_cast<double>(satMul(satMul(s.x, s.y), zf)));
      s.x = floorMul(s.x, sc);
      s.y = floorMul(s.y, sc);
      if (satMul(satMul(s.x, s.y), zf) > n) s.y = n / max1(satMul(max1(s.x), zf));
      if (s.x <= 0 || s.y <= 0) s = FrmSizes{n, 1, 1};
    }
  }
  store(s);
}
