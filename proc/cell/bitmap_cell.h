// The bitmap convertor: turns the convertor's samples into RGB bitmaps of 8 or 16 bits per
// component through the value range, a transfer function and a palette, row by row.
#pragma once

#include <cstdint>

#include "graph/board.h"
#include "proc/bitmap/palette.h"
#include "proc/bitmap/range.h"

struct FrmDataDesc;

constexpr const char* kBitmapTitle = "Convertor";
// The extra slot's answer to the output side.
constexpr intptr_t kBitmapExtraOutput = 3;
constexpr intptr_t kBitmapExtraUnknown = -1;

struct CellConvBitmap : Cell {
  RangeState range;      // begins with the row buffer
  PaletteState palette;  // ends with the RGBA block, the cell's descriptor
};

Cell* __cell_conv_bitmap_create(Board* board, Stream* stream);
void __cell_conv_bitmap_init(Cell* cell, Stream* stream);
// kProcDelivered with the bitmap in the consumer's block; a source's result below 2;
// kProcFailed without source; kProcNoRowBuffer, kProcNoBitmap.
int __cell_conv_bitmap_process(Cell* cell, CellTarget* target, void* request);
// Writes the RGBA block's address into the record (a CellDescRecord).
int __cell_conv_bitmap_desc(Cell* cell, void* record);
// The format offered to the consumer: 16-bit when the switch is on and the consumer takes it,
// else 8-bit (the switch then stays off); 0 when the consumer takes neither.
uint32_t __cell_conv_bitmap_query(Cell* source, Cell* consumer);
void __cell_conv_bitmap_destroy(Cell* cell);
intptr_t __cell_conv_bitmap_extra(Cell* cell, intptr_t question);

// The bitmap convertor record of a cell of type 7, else null.
CellConvBitmap* __cell_conv_bitmap_of(Cell* cell);
// Its value range, for the data input side (`__range_set` after it re-derives the range).
RangeState* __cell_conv_bitmap_range(Cell* cell);
// The same for a caller that holds the input's description: the range becomes its display
// pair; and the range as it stands (1, or 0 for a cell that is not a bitmap convertor).
void __cell_conv_bitmap_range_set(Cell* cell, const FrmDataDesc* desc);
int __cell_conv_bitmap_range_get(Cell* cell, double* low, double* high);
