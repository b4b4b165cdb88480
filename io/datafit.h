// Fitting raw data into the bytes available: width, height, depth and, when asked, the
// element type; and the block (frame) arithmetic shared by the readers and the input cell.
#pragma once

#include <cstdint>

#include "io/desc.h"
#include "io/iocodes.h"

struct FrmSizes {
  int64_t x;
  int64_t y;
  int64_t z;
};

// Bytes of one block: ceil(SIZEX * bits / 8) * SIZEY, times SIZEZ, channels and layers when
// each is 2 or more; 0 without SIZEX.
uint64_t __streamfile_DataSize(const FrmDescCore* core);
// Blocks that follow one another in `available` bytes of data (at least 1).
int32_t __streamfile_BlockCount(const FrmDescCore* core, int64_t available);
// File offset of block `frame` (the same block size as the count above).
int64_t __streamfile_BlockOffset(const FrmDescCore* core, int32_t frame);

void __frm_DataSizeGuess(int64_t n, FrmSizes* s, uint32_t flags);
void __DataFitCheck(int64_t n, FrmSizes* s, uint32_t flags);
int __frm_DataSizeCheck(int64_t total, FrmSizes* s, uint32_t flags, const FrmDescCore* core);
int __DataFitBudget(RawKeys* keys, uint64_t budget);

// The raw size inference of the descriptor builder (run after its type and size steps).
void __frm_RawSizeInfer(FrmDataDesc* desc, FrmHeader* header, RawKeys* keys);

// Bytes per element of a type: 1, 2, 3, 4, 8 or 16 (0 without an element bit).
uint32_t __frm_ElemBytes(DataTypeCode type, int32_t bits);

// The refit operations of the input page (codes of __io_InputRefit): the sizes an operation
// starts from, and whether they are fitted to the data or stored as they stand.
int __DescSizesForOp(FrmSizes* out, const FrmDescCore* core, const FrmDataDesc* d, int op);
// Fits the sizes to the bytes available and stores them into the core.
void __DescRefit(FrmDescCore* core, const FrmDataDesc* d, const FrmSizes* sizes, int how);
