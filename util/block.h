// Memory blocks: a small head that owns one heap block and remembers how much is in use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/dtype.h"

constexpr uint64_t kBlockMaxBytes = 0x4000000;  // 64 MiB: no larger block is ever asked for
constexpr uint64_t kBlockCopyNTFrom = 275456;   // large copies bypass the cache from here on

// Result codes of the reserve family (2 and above are success).
constexpr int kBlockReused = 4;
constexpr int kBlockNew = 2;
constexpr int kBlockTooLarge = -1;
constexpr int kBlockNoMemory = -8;

struct DataBlock {
  uint32_t count = 0;     // elements in use, kept by the owner
  void* data = nullptr;   // first element; normally base
  // Bytes in the block: the size that was asked for. The allocator's rounded-up size is
  // not ours to use, so a reuse never writes past what was allocated.
  uint32_t capacity = 0;
  void* base = nullptr;   // the owned block
};

// A block whose elements have a size.
struct DataBlockE : DataBlock {
  uint32_t elemSize = 0;
};

// A sample block: element size, element type, channels and an extra factor
// (the block holds 1 + extra times the plain size when extra is non-zero).
struct DataBlockSized : DataBlockE {
  DataTypeCode type = 0;
  uint32_t channels = 0;
  uint32_t extra = 0;
};

// A block with a trailing mask area of one byte per element (vertex selections).
struct DataBlockMask : DataBlockE {
  uint8_t* mask = nullptr;
};

// A block with two parallel areas after the main one; the third holds 4 bytes per element.
struct DataBlock3 : DataBlockE {
  void* area2 = nullptr;
  void* area3 = nullptr;
};

// The source series that __DataCopyScaled reads: a curve of doubles.
struct DataSeries {
  uint32_t count = 0;  // elements
  const double* data = nullptr;
  uint32_t perElem = 1;   // doubles per element: 1, or 2 for pairs
  DataTypeCode type = 0;  // 0x200000 marks complex data
  uint32_t count2 = 0;    // set equal to count by the caller
};

// Reserve family: the old contents are not kept; count 0 returns 4 and changes nothing.
int __DataAlloc(DataBlockSized* b, uint32_t n);
int __BlockReserve8(DataBlockE* b, uint32_t n);
int __BlockReserve(DataBlockSized* b, uint32_t n);
int __BlockAllocZero(DataBlock* b, uint64_t bytes);

// Replace and grow family: 1 success, 0 failure with the record untouched.
int __BlockAlloc(DataBlock* b, uint64_t bytes);
int __BlockEnsure(DataBlock* b, uint64_t bytes);
int __BlockGrow(DataBlockE* b, uint64_t bytes, uint32_t width);
int __BlockGrowMask(DataBlockMask* b, uint64_t bytes, uint32_t width);
int __BlockGrow3(DataBlock3* b, uint64_t bytes, uint32_t width);

// Free family.
void __BlockFree(DataBlock* b);
void __BlockFreeClear(DataBlock* b);
void __BlockFreeBase(DataBlock* b);
void __BlockFreeZero16(DataBlock* b);
void __BlockFreeZero20(DataBlockE* b);
void __BlockFreeZero24(DataBlockMask* b);
void __BlockFreeZero28(DataBlock3* b);

// Copies.
void __BlockCopy(void* dst, const void* src, size_t bytes);
void __BlockCopyNT(void* dst, const void* src, size_t bytes);
void __DataCopyScaled(DataBlockSized* dst, const DataSeries* src, double offset, double scale);
void __BlockSwap16(void* buffer, size_t bytes);
void __sincosExact(double* s, double* c, double degrees);

// Aligned heap for records. The alignment is a power of two (below 4 taken as 4), else NULL.
void* __alignedAlloc(size_t size, size_t alignment);
// NULL p: a zero-filled block. Otherwise the old block's bytes (at most size) move to a new block whose
// rest is zero; NULL when no block can be had, the old one then stays valid.
void* __alignedRealloc(void* p, size_t size, size_t alignment);
void __alignedFree(void* p);
