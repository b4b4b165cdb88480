// The convertor cell: the geometry of one data set and the chain of plug-in stages through
// which the data it delivers is pulled. Without a stage that takes a request, the request and
// the consumer's block go to the source unchanged.
#pragma once

#include <cstdint>

#include "graph/board.h"
#include "app/plugin/plugin.h"
#include "proc/geom/geom_params.h"
#include "proc/stage_io.h"

struct FrmDataDesc;

constexpr const char* kConvTitle = "Proccessing";
constexpr uint32_t kConvFilterAttach = 2;  // filter flags: the cell becomes its stream's convertor
constexpr uint32_t kConvSmoothing = 1;     // mode flags: the geometry uses the selected mode

// The types the convertor, the bitmap convertor and the slice cell take: 64-bit floats
// (kDtFloat64) with none of the other element, unsigned or swapped bits.
constexpr uint32_t kConvRefuseBits = kDtElemFullMask & ~kDtFloat64 & ~kDtComplex;
static_assert(kConvRefuseBits == 0xff800);

// Pixel size of a description that has none (or a size of 0 or less).
constexpr double kConvPixelSizeMissing = 0.001;

// The cell head, the Filter part (whose geometry pointer names `geom`) and the geometry.
struct CellConv : CellConvHead {
  GeomParams geom;
};

Cell* __cell_conv_create(Board* board, Stream* stream);
// 1 when a stream is given, else 0.
int __cell_conv_attach(Cell* cell, Stream* stream);
// The process slot: kProcDelivered when a stage filled the target, a source's result of 2 or
// more when none took the request, kProcFailed otherwise.
int __cell_conv_process(Cell* cell, CellTarget* target, void* request);
// The input of the calling stage: the block of the next newer stage that takes the request,
// else the source's block; null when nothing was delivered.
CellDataBlock* __cell_conv_chain_run(PlugIfaceInstance* caller, CellAreaRequest* request);
// What a stage's process operation reaches through its instance: its block and its input.
ProcStageIO __cell_conv_stage_io(PlugIfaceInstance* instance);
uint32_t __cell_conv_query(Cell* source, Cell* consumer);
// Writes the geometry's address into the record (a CellDescRecord).
int __cell_conv_params_get(Cell* cell, void* record);
void __cell_conv_destroy(Cell* cell);
void __cell_conv_smooth_toggle(Cell* cell);
// Clears the blocks being filled up the source chain (type 0), or only where a cell's source
// is of the given type.
void __cell_chain_data_reset(Cell* cell, int32_t type);
// {1 / width, 1 / height} of the description.
void __conv_pixel_size(const FrmDataDesc* desc, double out[2]);
// The convertor's default panel hook: gives back the window and does nothing else.
void* __conv_method_nop(gwWindow* window, PlugIfaceFilter* filter, gui* group);
// The accept slot shared with the bitmap convertor and the slice cell.
uint32_t __cell_2Dto1D_AcceptTypes(Cell* cell, uint32_t flags);

// Where the pixels a cell delivers come from in its input's picture: 1 with the map of the
// geometry stage of the first convertor up the cell's source chain when that stage runs, else 0
// (the input's pixels as they are).
int __cell_conv_pixel_map(Cell* cell, PixelMap* map);
// 1 when the cell's pull delivers its input cell's values as they are: every convertor up its
// source chain runs no stage, or only a geometry stage that leaves the pixels in place, with
// the processing switch as it stands; else 0.
int __cell_conv_passes_input(Cell* cell);
// The first convertor made (until it is destroyed), or null.
Cell* __cell_conv_first();
// The convertor record of a cell of type 5, else null.
CellConv* __cell_conv_of(Cell* cell);
// The data description that reaches the cell: its own, else the nearest one up its sources.
const FrmDataDesc* __cell_conv_desc(const Cell* cell);
// Whether the stream's processing switch is on (a cell without stream: off).
bool __cell_conv_processing_on(const Cell* cell);
// After a change: the block being filled is dropped and, when consumers exist, they hear the
// event {code, value}; windows waiting for a redraw are redrawn.
void __cell_conv_changed(Cell* cell, CellEventCode code, double value);
