// Data-type conversion: one converter for every pair (source element type, destination
// element type), computing dst = src * scale + offset, and one statistics function per
// source type; a static matrix holds them and a selection stores the chosen trio in the
// owner (the I/O cell).
#pragma once

#include <atomic>
#include <cstdint>

#include "util/dtype.h"

// The conversion parameters. The record lies over the data descriptor's fields from the
// bits per element to the validity filter, then holds the descriptor's blank; bits, channels
// and layers belong to the owner and are never read here.
struct DConvParam {
  int32_t bits;
  uint32_t swapped;   // the source elements are byte-swapped (written by the selection)
  int32_t channels;
  int32_t layers;
  double scale;
  double offset;
  uint32_t validity;  // float sources: NaN, infinities and denormals give the offset
  // Integer sources: an element whose stored bits are those of `blank` (cut to the element's
  // width) holds no value. It converts as NaN does and stays out of the statistics.
  uint32_t blankSet;
  int64_t blank;
};

// One reading of the statistics. The functions fill min, max, sum and sumSq; the owner
// starts them (min +DBL_MAX, max -DBL_MAX, sums 0) and afterwards turns sum into the mean,
// sumSq into the spread and sets low, high and valid.
struct DConvStatSet {
  double min;
  double max;
  double low;
  double high;
  double sum;
  double sumSq;
  uint32_t valid;
};

// Set 0 is the typed reading, set 1 the signed and set 2 the unsigned reading of integers.
struct DConvStat {
  DConvStatSet set[3];
  uint32_t count;  // elements accumulated; undefined integers (param.blank) are not
};

// Converter: out is count destination elements. Statistics function: out is a DConvStat.
// Sources are never modified, byte-swapped 16-bit ones included (they are read swapped, not
// swapped in place), so that one block can go through the statistics and the converter, or
// be converted twice, alike. Sources and out may have any alignment. A converter whose source
// and destination elements have the same size may run in place (out == src): every group of
// elements is read before its place is written.
using DConvFn = void (*)(const void* src, int count, DConvParam* param, void* out);

struct DConvEntry {
  DataTypeCode type;  // source type code; 0 for the default member
  DConvFn fn;
};

// One destination type: its converters for plain and for byte-swapped sources, and the
// entry found last (shared by every owner; it only saves the next search).
struct DConvDest {
  DataTypeCode type;
  const DConvEntry* plain;
  const DConvEntry* swapped;
  std::atomic<const DConvEntry*> cache;
};

struct DConvInfoRow {
  DataTypeCode type;
  DConvFn info;
  DConvFn dual;  // null for float sources
};

// What the I/O cell (CellIO) holds for its conversion: the cell embeds this record and hands
// a pointer to it to the selection functions. The first five fields stay together in this
// order: selected source type (0 for a default or empty selection), destination type (0 for
// the empty one), converter, info and dual function.
struct DConvCellFields {
  DataTypeCode convSrcType;
  DataTypeCode convDstType;
  DConvFn convert;
  DConvFn info;
  DConvFn dual;
  DConvDest* destCache;  // the destination chosen last; null in a new cell
  // The data description's part that the conversion reads.
  DataTypeCode dataType;
  DConvParam param;
  DConvStat stat;  // the input statistics
};

// Selects the converter, info and dual function for (source, destination) and stores them
// in owner; param->swapped receives the source's byte order. Unknown source types are
// logged and fall back to the defaults (a ramp); an unknown destination gives the empty
// selection (both types 0, every function __DConvNone).
void __DConvInfoSelect(DConvCellFields* owner, DConvParam* param, DataTypeCode src, DataTypeCode dst);
// Stores the default conversion (ramp 0..127 into 64-bit floats) without looking at types.
void __DConvSelectDefault(DConvCellFields* owner);
// The normalisation the selection applies to both type codes.
DataTypeCode __DConvNormalize(DataTypeCode t);

void __DConvNone(const void* src, int count, DConvParam* param, void* out);

// The converter family, __DConv<S>To<D> and __DConvDefaultTo<D>.
#define DCONV_DESTINATIONS(X, S)                                                                            \
  X(S, F64) X(S, F64X) X(S, F32) X(S, F32X) X(S, S64) X(S, S64X) X(S, U64) X(S, U64X) X(S, S32) X(S, S32X) \
  X(S, U32) X(S, U32X) X(S, S16) X(S, S16X) X(S, U16) X(S, U16X) X(S, S8) X(S, U8)
#define DCONV_MATRIX(X)                                                                                    \
  DCONV_DESTINATIONS(X, S8) DCONV_DESTINATIONS(X, U8) DCONV_DESTINATIONS(X, S16) DCONV_DESTINATIONS(X, U16) \
  DCONV_DESTINATIONS(X, S32) DCONV_DESTINATIONS(X, U32) DCONV_DESTINATIONS(X, S64)                          \
  DCONV_DESTINATIONS(X, U64) DCONV_DESTINATIONS(X, F32) DCONV_DESTINATIONS(X, F64)                          \
  DCONV_DESTINATIONS(X, Default)
#define DCONV_DECLARE_CONVERTER(S, D) void __DConv##S##To##D(const void*, int, DConvParam*, void*);
DCONV_MATRIX(DCONV_DECLARE_CONVERTER)

// Statistics: info functions fill set 0, dual functions sets 1 and 2.
#define DCONV_INFO_FUNCTIONS(X)                                                                                   \
  X(__DConvInfoS8) X(__DConvInfoU8) X(__DConvInfoS16) X(__DConvInfoU16) X(__DConvInfoS32) X(__DConvInfoU32)     \
  X(__DConvInfoS64) X(__DConvInfoU64) X(__DConvInfoF32) X(__DConvInfoF64) X(__DConvInfoDual8)                   \
  X(__DConvInfoDual16) X(__DConvInfoDual32) X(__DConvInfoDual64) X(__DConvInfoDefault) X(__DConvInfoDualDefault)
#define DCONV_DECLARE_INFO(F) void F(const void*, int, DConvParam*, void*);
DCONV_INFO_FUNCTIONS(DCONV_DECLARE_INFO)

// A block's statistics gathered apart from any running record, so that the blocks of one scan
// can be gathered at the same time (on several threads) and then added in their order with the
// bits that handing them to the statistics function one after the other gives.
struct DConvStatPart {
  DConvStat stat;       // sums as gathered; minima and maxima as met, infinities included
  uint32_t validity;    // the function replaced values
};
// Whether fn's results can be gathered apart and added later.
bool __DConvStatGathers(DConvFn fn);
// Gathers count elements at src with fn (an info or dual function of the family) into part;
// param is read only. False when fn's results cannot be added later: the caller then hands the
// block to fn in its turn.
bool __DConvStatGather(DConvFn fn, const void* src, int count, const DConvParam& param, DConvStatPart* part);
// Adds a part that fn gathered to st, and its validity to param, as fn itself would have.
void __DConvStatAdd(DConvFn fn, const DConvStatPart& part, DConvParam* param, DConvStat* st);

// The name of a member of the family ("__DConvS16ToF64"), or nullptr.
const char* __DConvFnName(DConvFn fn);

// Empties every destination's entry cache, as at program start. For tests and tools.
void __DConvResetCaches();
