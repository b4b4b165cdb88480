/*
 * Helpers over DataTypeCode words: element size, highest element bit, text width, type and kind
 * names, and a merge that applies a mask/value request. The merge picks a new type with
 * __dtypeTopBit and normalises to drop the bits that type rules out.
 */
#include "util/dtype.h"

#include <cstdio>
#include <cstring>

// Tests run in this order, so with several element bits the first match wins: Int8 with Float64
// gives 1, and Float64 with Complex gives 8.
uint32_t __dtypeElemSize(DataTypeCode code) {
  if (code & kDtInt8) return 1;
  if (code & kDtInt16) return 2;
  if (code & (kDtInt20 | kDtInt24)) return 3;
  if (code & (kDtInt32 | kDtFloat32)) return 4;
  if (code & kDtFloat64) return 8;
  if (code & kDtComplex) return 16;
  if (code & kDtInt64) return 8;
  return 0;
}

DataTypeCode __dtypeTopBit(DataTypeCode mask) {
  // Bits go from Float64 down to Int8, so the highest wins: Int16 with Float32 gives Float32, and
  // no element bit gives 0.
  for (DataTypeCode bit = kDtFloat64; bit >= kDtInt8; bit >>= 1)
    if (mask & bit) return bit;
  return 0;
}

int __dtypeTextWidth(DataTypeCode code, int* digits, int shortFloat) {
  const bool isUnsigned = (code & kDtUnsigned) != 0;
  int width, dig;
  // Float64, and Float32 unless shortFloat is set, take the 24-wide field; only the integer cases
  // give negative digits.
  if ((code & kDtFloat64) || ((code & kDtFloat32) && !shortFloat)) {
    width = 24, dig = 20;
  } else if (code & kDtFloat32) {
    width = 18, dig = 8;
  } else if (code & kDtInt8) {
    width = isUnsigned ? 3 : 4, dig = -3;
  } else if (code & kDtInt16) {
    width = isUnsigned ? 5 : 6, dig = -5;
  } else if (code & kDtInt20) {
    width = 7, dig = -7;
  } else if (code & kDtInt24) {
    width = 8, dig = -8;
  } else if (code & kDtInt32) {
    width = isUnsigned ? 10 : 11, dig = -10;
  } else if (code & kDtInt64) {
    width = 20, dig = isUnsigned ? -20 : -19;
  } else {
    width = 20, dig = -20;
  }
  if (digits) *digits = dig;
  return width;
}

void __dtypeName(DataTypeCode code, int bits, char* buffer) {
  if (!buffer) return;
  buffer[0] = '\0';
  // bits comes from the caller; integer bits are checked before float bits.
  if (code & kDtIntMask)
    std::snprintf(buffer, kDtypeNameSize, "%dBits %s", bits, (code & kDtUnsigned) ? "unsigned" : " intenger");
  else if (code & kDtFloatMask)
    std::snprintf(buffer, kDtypeNameSize, "%dBits IEEE-754", bits);
}

namespace {
struct KindName {
  DataTypeCode bit;
  const char* name;
};
// The first set member of each group is named, the second group appended directly.
constexpr KindName kKindFirst[] = {
    {kDtSpectrogram, "SPECTROGRAM"}, {kDtPixel, "PIXEL"}, {kDtCurve, "CURVE"}, {kDtVertext, "VERTEXT"}};
constexpr KindName kKindSecond[] = {
    {kDtWave, "WAVE"}, {kDtSpectr, "SPECTR"}, {kDtFurie, "FURIE"}, {kDtComplex, "COMPLEX"}};
}  // namespace

void __dtypeKindName(DataTypeCode code, char* buffer) {
  if (!buffer) return;
  buffer[0] = '\0';
  // At most one name is taken from each group: Spectrogram with Wave gives SPECTROGRAMWAVE, which
  // is 18 characters at most.
  for (const auto& k : kKindFirst)
    if (code & k.bit) {
      std::strcat(buffer, k.name);
      break;
    }
  for (const auto& k : kKindSecond)
    if (code & k.bit) {
      std::strcat(buffer, k.name);
      break;
    }
}

// Normalisation applied by the merge: spectral kinds need 64-bit floats, floats are never
// unsigned, bytes are never swapped.
static DataTypeCode __dtypeNormalize(DataTypeCode code) {
  // The spectral kinds are Spectr, Furie and Complex.
  if ((code & kDtSpectralKinds) && !(code & kDtFloat64)) code &= ~kDtSpectralKinds;
  if (code & kDtFloatMask)
    code &= ~kDtUnsigned;
  else if ((code & kDtElemMask) == kDtInt8)
    code &= ~kDtSwapped;
  return code;
}

void __dtypeMerge(DataTypeCode* codePtr, const DtypeRequest* request) {
  if (!codePtr || !request) return;
  DataTypeCode code = __dtypeNormalize(*codePtr);
  const DataTypeCode type = code & kDtElemMask;
  const DataTypeCode mask = request->mask, value = request->value;
  if (!(mask & kDtElemFullMask)) {
    // Nothing about the elements is asked: a code without a type becomes 64-bit float pixels.
    if (!type) code = (code | kDtFloat64 | kDtPixel) & ~kDtUnsigned;
    *codePtr = code;
    return;
  }
  if (mask & kDtUnsigned) code = (code & ~kDtUnsigned) | (value & kDtUnsigned);
  if (mask & kDtSwapped) code = (code & ~kDtSwapped) | (value & kDtSwapped);
  // The type stays when the mask misses it or value also holds it. Otherwise it becomes the
  // highest element bit of value and the code is normalised again: an unsigned Int16 code with
  // mask kDtElemMask and value Int32|Float32 gives Float32 with unsigned cleared.
  if (type && (!(mask & type) || (value & type))) {
    *codePtr = code;
    return;
  }
  code = (code & ~kDtElemMask) | __dtypeTopBit(value & kDtElemMask);
  *codePtr = __dtypeNormalize(code);
}
