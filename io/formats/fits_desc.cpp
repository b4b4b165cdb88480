// A scanned FITS header turned into the descriptor of its data set.
#include <algorithm>
#include <cmath>

#include "io/datafit.h"
#include "io/formats/fits.h"
#include "util/checked.h"
#include "util/log.h"
#include "util/numconv.h"

namespace {

constexpr const char* kMsgIncomplete = "Fits header is not completely filled...";

bool standardBitpix(const FrmHeader* h) {
  switch (h->type & kDtElemMask) {
    case kDtInt8: case kDtInt16: case kDtInt32: case kDtInt64: case kDtFloat32: case kDtFloat64:
      return h->bits == __frm_DefaultBits(h->type);
    default:
      return false;
  }
}

// The first three positive NAXISn values as SIZEX, SIZEY and SIZEZ, each raising its set flag;
// 0 for those missing. Axes past the third multiply the depth: the data hold all their planes
// one after another, and a depth that left them out would take the rest for excess to skip.
// A header of one axis declares one row.
FrmSizes axisSizes(const FrmHeader* h, uint32_t* setFlags) {
  FrmSizes s{0, 0, 0};
  if (!h->axes) return s;
  int64_t* dst[3] = {&s.x, &s.y, &s.z};
  int j = 0;
  for (int i = 0; i < h->axisCount; ++i) {
    if (h->axes[i] <= 0) continue;
    if (j == 3) {
      if (__builtin_mul_overflow(s.z, int64_t{h->axes[i]}, &s.z)) s.z = INT64_MAX;
      continue;
    }
    *dst[j] = h->axes[i];
    *setFlags |= kSetSizeX << j;
    ++j;
  }
  if (h->axisCount == 1 && j == 1) {
    s.y = 1;
    *setFlags |= kSetSizeY;
  }
  return s;
}

// Elements of x * y (* z when 2 or more); INT64_MAX when the depth overflows it.
int64_t volume(const FrmSizes& s) {
  int64_t v = 0;
  if (!__builtin_mul_overflow(s.x, s.y, &v) && s.z > 1 && __builtin_mul_overflow(v, s.z, &v)) v = INT64_MAX;
  return v;
}

// The FITS way to store unsigned integers: the signed type with BZERO = 2^(n-1), BSCALE 1
// (or, for bytes, signed values as BZERO = -128).
bool offsetSignFlip(const FitsHeader* h) {
  if (!standardBitpix(h) || (h->type & kDtFloatMask)) return false;
  const double scale = (h->seenCards & kFitsSeenBscale) ? h->bscale : 1.0;
  if (scale != 1.0 || !(h->seenCards & kFitsSeenBzero)) return false;
  const double half = std::ldexp(1.0, h->bits - 1);
  return (h->type & kDtInt8) ? h->bzero == -half : h->bzero == half;
}

// Data shorter than NAXISn declare keep the declared row width (a guessed shape would put
// every row in the wrong place): whole planes of a cube when one is there, else whole rows.
// The header records what was declared and what is present (0 rows: nothing to show).
void cutToWholeRows(FitsHeader* h, FrmSizes* s, int64_t samples) {
  const int64_t y = std::max<int64_t>(s->y, 1), z = std::max<int64_t>(s->z, 1);
  h->rowsDeclared = y * z;
  int64_t plane = 0;
  if (z > 1 && !__builtin_mul_overflow(s->x, y, &plane) && plane <= samples) {
    s->y = y;
    s->z = samples / plane;
  } else {
    s->y = samples / s->x;
    s->z = 1;
  }
  h->rowsPresent = s->y * s->z;
}

// The side-file keys' missing type, bits, channels, layers and frames from the header, then
// the keys fitted to the data region.
void __frm_FitsRawKeysFill(FrmHeader* h, RawKeys* k, int64_t regionBytes) {
  if (!(k->type & kDtElemMask)) {
    // A byte order and a signedness the keys give without a type stay theirs.
    DataTypeCode given = 0;
    if (k->flags & kSetByteOrder) given |= kDtSwapped;
    if (k->flags & kSetSigned) given |= kDtUnsigned;
    k->type = (h->type & ~given) | (k->type & given);
    k->bits = h->bits;
    k->flags &= ~kSetType;
  }
  if (!(k->type & (kDtPixel | kDtCurve))) k->type |= h->type & (kDtVertext | kDtPixel | kDtCurve);
  if (!k->bits) k->bits = h->bits ? h->bits : __frm_DefaultBits(k->type);
  if (!k->channels) k->channels = h->channels;
  if (!k->layers) k->layers = h->layers;
  if (!k->frames) k->frames = h->frames;
  if (regionBytes > 0) __DataFitBudget(k, static_cast<uint64_t>(regionBytes));
}

// Each header state not set explicitly is taken from the keys where they give it.
void __frm_FitsRawKeysApply(FrmHeader* h, uint32_t* set, RawKeys* k, int64_t regionBytes) {
  __frm_FitsRawKeysFill(h, k, regionBytes);
  if (!(*set & kSetSigned) && (k->flags & kSetSigned)) {
    h->type = (h->type & ~kDtUnsigned) | (k->type & kDtUnsigned);
    *set |= kSetSigned;
  }
  if (!(*set & kSetByteOrder) && (k->flags & kSetByteOrder)) {
    h->type = (h->type & ~kDtSwapped) | (k->type & kDtSwapped);
    *set |= kSetByteOrder;
  }
  if (!(*set & kSetType) && (k->flags & kSetType)) {
    h->type = (h->type & ~kDtElemMask) | (k->type & kDtElemMask);
    h->bits = k->bits ? k->bits : __frm_DefaultBits(k->type);
    if (h->type & kDtFloatMask) h->type &= ~kDtUnsigned;
    *set |= kSetType;
  }
  if (!(*set & kSetKind) && (k->flags & kSetKind)) {
    h->type = (h->type & ~kDtKindMask) | (k->type & kDtKindMask);
    *set |= kSetKind;
  }
  if (!(*set & kSetChannels) && (k->flags & kSetChannels)) h->channels = k->channels, *set |= kSetChannels;
  if (!(*set & kSetLayers) && (k->flags & kSetLayers)) h->layers = k->layers, *set |= kSetLayers;
  if (!(*set & kSetFrames) && (k->flags & kSetFrames) && k->frames > 0) h->frames = k->frames, *set |= kSetFrames;
}

// The NAXISn sizes checked (SIZEZ at least 1); a failed check clears the set flags of SIZEY
// and SIZEZ. The sizes become the descriptor's header sizes.
int __frm_FitsSizeCheck(FrmDataDesc* d, FrmSizes* s) {
  if (s->z == 0) s->z = 1;
  const int result = __frm_DataSizeCheck(0, s, d->setFlags, &d->core);
  if (!result) d->setFlags &= ~0x60000u;
  d->hdrX = satNarrow<int32_t>(s->x);
  d->hdrY = satNarrow<int32_t>(s->y);
  d->hdrZ = satNarrow<int32_t>(s->z);
  return result;
}

}  // namespace

void __frm_FitsTypeDerive(FrmHeader* h, uint32_t* set, FrmDataDesc* d, RawKeys* k, bool fitBudget) {
  if (const FitsDataTypeWord* o = h->typeOverride) {
    if (o->mask & 4) h->type = (h->type & ~kDtUnsigned) | (o->type & kDtUnsigned), *set |= kSetSigned;
    if (o->mask & 2) h->type = (h->type & ~kDtSwapped) | (o->type & kDtSwapped), *set |= kSetByteOrder;
  }
  if (h->byteOrderGiven) *set |= kSetByteOrder;
  if (h->type & kDtElemMask) {
    *set |= kSetType;
    if (!h->bits) h->bits = __frm_DefaultBits(h->type);
    if (h->type & kDtFloatMask) {
      h->type &= ~kDtUnsigned;
      *set |= kSetSigned;
    }
    if (h->type & kDtUnsigned) *set |= kSetSigned;
  }
  if (!(h->type & (kDtPixel | kDtCurve))) h->type |= kDtPixel;
  else *set |= kSetKind;
  if (h->channels) *set |= kSetChannels;
  else h->channels = 1;
  if (h->layers) *set |= kSetLayers;
  else h->layers = 1;
  if (h->frames) *set |= kSetFrames;
  else h->frames = 1;
  if (!(h->type & kDtElemMask) || !h->bits) {
    if (h->type & kDtElemMask) h->bits = __frm_DefaultBits(h->type);
    if (!h->bits) {
      h->bits = 16;
      h->type = (h->type & ~kDtElemMask) | kDtInt16;
      *set &= ~kSetType;
    }
  }
  if (k && k->flags) {
    int64_t region = d->core.available - d->core.dataOffset;
    if (region <= 0) region = h->endOffset - (h->dataOffset ? h->dataOffset : h->baseOffset);
    __frm_FitsRawKeysApply(h, set, k, fitBudget ? region : 0);
  }
}

void __frm_FitsSizeFromHeader(FrmHeader* h, FrmDataDesc* d) {
  FrmSizes s{h->sizeX, h->sizeY, 1};
  if (h->axes && h->axisCount > 0) s = axisSizes(h, &d->setFlags);
  else d->setFlags |= kSetSizeZ;
  if (s.z == 0) s.z = 1;
  d->core.sizeX = satNarrow<int32_t>(s.x);
  d->core.sizeY = satNarrow<int32_t>(s.y);
  d->core.sizeZ = satNarrow<int32_t>(s.z);
  d->hdrX = d->core.sizeX;
  d->hdrY = d->core.sizeY;
  d->hdrZ = d->core.sizeZ;
}

static int __frm_FitsSizes(FitsHeader* h, FrmDataDesc* d) {
  FrmDescCore& c = d->core;
  const int64_t bps = static_cast<int64_t>((c.bits + 7) / 8) * std::max(c.channels, 1);
  const int64_t region = c.available - c.dataOffset;
  const int64_t samples = bps > 0 && region > 0 ? region / bps : 0;
  FrmSizes s = axisSizes(h, &d->setFlags);
  if (samples < 1) {
    if (s.x > 0) h->rowsDeclared = std::max<int64_t>(s.y, 1) * std::max<int64_t>(s.z, 1);
    return 0;
  }
  int result = __frm_FitsSizeCheck(d, &s);
  const int64_t image = volume(s);
  if (image != 0 && image <= samples) {
    if (image < samples) {
      // Less than a block more is the standard padding of the last 2880-byte block: the
      // sizes are exact. More than that is data the header does not describe.
      const int64_t excess = (samples - image) * bps;
      if (excess >= kFitsBlock) {
        result = 0;
        c.dataOffset += excess / kFitsBlock * kFitsBlock;
        d->setFlags &= ~kSetDataBegin;
      }
    }
  } else {
    bool done = false;
    if (RawKeys* k = d->keys; k && k->flags) {
      FrmSizes ks{(k->flags & kSetSizeX) ? k->sizeX : s.x, (k->flags & kSetSizeY) ? k->sizeY : s.y,
                  (k->flags & kSetSizeZ) ? k->sizeZ : 1};
      d->setFlags |= k->flags & kSetSizes;
      __frm_DataSizeCheck(0, &ks, d->setFlags, &c);
      const int64_t p = volume(ks);
      if (p != 0 && p <= samples) {
        s = ks;
        result = 1;
        done = true;
      }
    }
    if (!done && image > samples && s.x > 0) {
      cutToWholeRows(h, &s, samples);
      result = 0;
    } else if (!done) {
      __frm_DataSizeGuess(samples, &s, d->setFlags);
      result = 0;
    }
  }
  if (s.z == 0) s.z = 1;
  c.sizeX = satNarrow<int32_t>(s.x);
  c.sizeY = satNarrow<int32_t>(s.y);
  c.sizeZ = satNarrow<int32_t>(s.z);
  if (!d->hdrX && !d->hdrY) {
    d->hdrX = c.sizeX;
    d->hdrY = c.sizeY;
    d->hdrZ = c.sizeZ;
  }
  c.frames = __streamfile_BlockCount(&c, c.available - c.dataOffset);
  return result;
}

int __frm_FitsHeaderCheck(FitsHeader* h, FrmDataDesc* d) {
  int incomplete = h->problem;
  if (h->naxis != h->axisCount) {
    __clibLog("invalid fits hdu: NAXIS keyword value %d != %d NAXISn keyword", h->naxis, h->axisCount);
    incomplete = 1;
  }
  for (int i = 0; i < h->axisCount; ++i) {
    const int32_t a = h->axes[i];
    if (a > 0) {
      __clibLog("\t NAXIS%d   \t%d", i + 1, a);
    } else if (a == -1) {
      __clibLog("\t NAXIS%d   \t - not defined", i + 1);
      incomplete = 1;
    } else if (a == 0) {
      __clibLog("\t NAXIS%d   \t %d: invalid value", i + 1, 0);
      incomplete = 1;
    }
  }
  if (h->naxis > 2) incomplete = 1;

  d->setFlags |= kSetHeaderChecked;
  RawKeys* k = d->keys && d->keys->flags ? d->keys : nullptr;
  // BITPIX fixes the signedness of the stored values; nothing may flip it later.
  if (standardBitpix(h)) d->setFlags |= kSetSigned;
  __frm_FitsTypeDerive(h, &d->setFlags, d, k);
  // FITS data are big-endian; bytes have no order, and a swap bit on them would only make an
  // 8-bit type differ from the same type elsewhere.
  if (!(d->setFlags & kSetByteOrder) && !(h->type & kDtInt8)) h->type |= kDtSwapped;
  d->core.frames = h->frames;
  d->core.bits = h->bits;
  d->core.type = h->type;
  d->core.swap = (h->type & kDtSwapped) ? 1 : 0;
  d->core.channels = h->channels;
  d->core.layers = h->layers;

  if (__frm_FitsSizes(h, d) != 1) incomplete = 1;
  d->builtX = d->core.sizeX;
  d->builtY = d->core.sizeY;
  d->builtZ = d->core.sizeZ;
  if (!d->core.sizeX || !d->core.sizeY) incomplete = 1;

  if (!(h->dataMax >= h->dataMin)) {
    h->dataMax = h->dataMin;
    incomplete = 1;
  }
  if (h->seenCards & kFitsSeenDatamax) d->declMax = h->dataMax, d->setFlags |= kSetMax;
  if (h->seenCards & kFitsSeenDatamin) d->declMin = h->dataMin, d->setFlags |= kSetMin;
  if ((h->seenCards & (kFitsSeenDatamax | kFitsSeenDatamin)) != (kFitsSeenDatamax | kFitsSeenDatamin) && k &&
      k->rangeKnown && (k->flags & (kSetMin | kSetMax)) == (kSetMin | kSetMax)) {
    d->declMin = k->min;
    d->declMax = k->max;
    d->setFlags |= kSetMin | kSetMax;
  }
  const bool flip = offsetSignFlip(h);
  if (flip) {
    // The data are unsigned (or signed bytes): say so, and give the range of that type.
    d->verdict = (d->core.type & kDtElemFullMask) ^ kDtUnsigned;
    d->verdictProb = 100;
  }
  if (d->declMin == d->declMax) {
    d->setFlags &= ~(kSetMin | kSetMax);
    if (flip) {
      const double half = std::ldexp(1.0, h->bits - 1);
      d->declMax = (h->type & kDtInt8) ? half - 1.0 : 2.0 * half - 1.0;
      d->declMin = 0.0;
    } else {
      __frm_DescMaxValue(d);
    }
    __clibLogDouble("Set default MAX", d->declMax);
    __clibLogDouble("Set default MIN", d->declMin);
  }
  if (!(d->setFlags & kSetSigned) && (d->setFlags & kSetMax)) {
    double limit = 0;
    switch (d->core.type & kDtElemMask) {
      case kDtInt8: limit = 127.0; break;
      case kDtInt16: limit = 32767.0; break;
      case kDtInt32: limit = 2147483647.0; break;
      case kDtInt64: limit = 9223372036854775808.0; break;
      default: limit = INFINITY; break;
    }
    if (d->declMax > limit) d->core.type |= kDtUnsigned;
    else if (d->declMin < 0.0 || (k && k->rangeKnown && k->min < 0.0)) d->core.type &= ~kDtUnsigned;
  }
  d->core.scale = 1.0;
  d->core.zero = 0.0;
  if ((h->seenCards & kFitsSeenBscale) && h->bscale == 0.0) {
    // Every value would be BZERO: the stored values say more. (cfitsio refuses the file.)
    h->zeroScale = 1;
    incomplete = 1;
  } else if (h->seenCards & kFitsSeenBscale) {
    d->core.scale = h->bscale;
    d->setFlags |= kSetBscale;
  } else if (k && (k->flags & kSetBscale) && k->bscale > 0) {
    d->core.scale = k->bscale;
    d->setFlags |= kSetBscale;
  } else {
    incomplete = 1;
  }
  if (h->zeroScale) {
    // Neither scale nor zero of a broken scaling: the stored values as they are.
  } else if (h->seenCards & kFitsSeenBzero) {
    d->core.zero = h->bzero;
    d->setFlags |= kSetBzero;
  } else if (k && (k->flags & kSetBzero)) {
    d->core.zero = k->bzero;
    d->setFlags |= kSetBzero;
  } else {
    incomplete = 1;
  }
  return incomplete;
}

int __frm_FitsHeaderToDesc(FrmDataDesc* d, const FitsKeyword*, FitsHeader* h) {
  if (!d->kind) d->kind = kKindFits;
  if (h->baseOffset == h->endOffset) return kIoEmpty;
  if (h->errors || h->warnings) h->problem = 1;
  int64_t start = h->baseOffset, end = h->endOffset;
  if (h->keyCards > 0) {
    start = h->dataOffset;
    if (!start) {
      if (h->endCount > 0) start = h->endList[h->endCount - 1].dataOffset;
      h->problem = 1;
    }
  }
  // When BITPIX and NAXISn give the size, the data end at the last 2880-byte block they
  // fill: whatever follows (further HDUs) is not this data set's.
  const uint64_t count = __frm_FitsElementCount(h);
  uint64_t bytes = 0, padded = 0;
  if (standardBitpix(h) && count && checkedMul(count, static_cast<uint64_t>(h->bits / 8), bytes) &&
      checkedAdd(bytes, kFitsBlock - 1, padded)) {
    padded = padded / kFitsBlock * kFitsBlock;
    uint64_t dataEnd;
    if (checkedAdd(static_cast<uint64_t>(start), padded, dataEnd) && dataEnd < static_cast<uint64_t>(end))
      end = static_cast<int64_t>(dataEnd);
  }
  if (start > end) start = end;
  d->core.dataOffset = start;
  d->core.available = end;
  d->core.blockGap = h->hduStart >= 0 && h->dataOffset > h->hduStart ? h->dataOffset - h->hduStart : 0;
  if (start == end) return kIoEmpty;
  if (__frm_FitsHeaderCheck(h, d)) __clibLog("%s", kMsgIncomplete);
  return h->rowsDeclared && !h->rowsPresent ? kIoUnsupported : kIoDone;
}
