// DataTypeCode: one 32-bit word per stream, frame and buffer saying how elements are
// stored and what kind of data they are.
#pragma once

#include <cstdint>

using DataTypeCode = uint32_t;

constexpr DataTypeCode kDtSwapped = 0x800;
constexpr DataTypeCode kDtUnsigned = 0x1000;
constexpr DataTypeCode kDtInt8 = 0x2000;
constexpr DataTypeCode kDtInt16 = 0x4000;
constexpr DataTypeCode kDtInt20 = 0x8000;  // stored in 3 bytes
constexpr DataTypeCode kDtInt24 = 0x10000;
constexpr DataTypeCode kDtInt32 = 0x20000;
constexpr DataTypeCode kDtFloat32 = 0x40000;
constexpr DataTypeCode kDtInt64 = 0x80000;
constexpr DataTypeCode kDtFloat64 = 0x100000;
constexpr DataTypeCode kDtComplex = 0x200000;
constexpr DataTypeCode kDtPixel = 0x400000;
constexpr DataTypeCode kDtCurve = 0x800000;
constexpr DataTypeCode kDtFurie = 0x1000000;
constexpr DataTypeCode kDtSpectrogram = 0x2000000;
constexpr DataTypeCode kDtWave = 0x4000000;
constexpr DataTypeCode kDtSpectr = 0x8000000;
constexpr DataTypeCode kDtVertext = 0x20000000;

// Whole codes that cells hand on: RGB bitmaps (8 or 16 bits a component, with the bit 0x200 the
// bitmap convertor sets) and curves of 64-bit floats.
constexpr DataTypeCode kDtRgb8 = kDtPixel | kDtUnsigned | kDtInt8 | 0x200;
constexpr DataTypeCode kDtRgb16 = kDtPixel | kDtUnsigned | kDtInt16 | 0x200;
constexpr DataTypeCode kDtCurveF64 = kDtCurve | kDtFloat64;
static_assert(kDtRgb8 == 0x403200 && kDtRgb16 == 0x405200 && kDtCurveF64 == 0x900000);

constexpr DataTypeCode kDtElemMask = 0x1fe000;      // element-type bits
constexpr DataTypeCode kDtElemFullMask = 0x1ff800;  // with unsigned, swapped and complex
constexpr DataTypeCode kDtIntMask = 0xbe000;
constexpr DataTypeCode kDtFloatMask = 0x140000;
constexpr DataTypeCode kDtKindMask = kDtVertext | kDtSpectr | kDtWave | kDtSpectrogram | kDtFurie | kDtCurve |
                                     kDtPixel | kDtComplex;  // what the data is, beside how it is stored
static_assert(kDtKindMask == 0x2fe00000);
constexpr DataTypeCode kDtSpectralKinds = 0x9200000;  // valid only with the 64-bit float type

// A merge request: the bits of mask are taken from value.
struct DtypeRequest {
  DataTypeCode mask;
  DataTypeCode value;
};

constexpr int kDtypeNameSize = 100;

uint32_t __dtypeElemSize(DataTypeCode code);
DataTypeCode __dtypeTopBit(DataTypeCode mask);
int __dtypeTextWidth(DataTypeCode code, int* digits, int shortFloat);
// Writes into a buffer of kDtypeNameSize characters; empty without an element type.
void __dtypeName(DataTypeCode code, int bits, char* buffer);
void __dtypeKindName(DataTypeCode code, char* buffer);
void __dtypeMerge(DataTypeCode* code, const DtypeRequest* request);
