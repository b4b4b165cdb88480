// The slice cell: turns the convertor's 2-D samples into 1-D curves along the vector objects
// placed over an image. It keeps a list of tasks, each bound to one object; the current task's
// object picks the worker: a profile along a line object, or the average of an area object
// with its statistics.
#pragma once

#include <cstdint>

#include "graph/board.h"
#include "proc/slice/slice_stat.h"
#include "util/list.h"

struct SobjRecord;

constexpr const char* kSliceTitle = "Slice";

// Flags word of a delivered curve.
constexpr uint32_t kSliceCurveEndOut = 2;       // profile: end corner outside the image, or one sample
constexpr uint32_t kSliceCurveAverage = 0x103;  // average output

// Bits of the consumer's curve view record that a worker sets.
constexpr uint32_t kSliceViewLength = 0x20;
constexpr uint32_t kSliceViewState = 0x40;
constexpr uint32_t kSliceViewDelivered = 0x800;

// The request of a 1-D consumer: its pin's curve view record.
struct SliceCurveView {
  uint32_t length = 0;  // samples of the last delivery
  uint32_t state = 0;
  uint32_t change = 0;
};

struct SliceTask {
  SobjRecord* object;  // holds one reference
  double factor;       // histogram bin-width factor; back to 1.0 when not above 0 on becoming current
  uint32_t precision;  // non-zero: the statistics computed in extended precision (long double)
  uint32_t rule;       // histogram bin-width rule 0..5
  uint32_t histogram;  // 1: deliver the histogram, 0: the sorted samples
  uint32_t channel;    // the channel whose statistics are shown
};

struct Cell2Dto1D : Cell {
  SliceTask* current;
  DataBlock stats;         // the SliceStat area: the header and one values record per channel
  CellHandover statEvent;  // handed to the consumer with an average; points at the area
  SliceStatWork work;   // gathered samples and histogram bins, grown only
  ListHT tasks;         // SliceTask*
  uint32_t taskCount;
  uint32_t index;       // 1-based position of the current task; 0: none
  DataBlock runs;       // the profile's band runs of an object with per-segment normals
};

// A worker fills the consumer's block and the block record right behind it: a 1-D pull's
// target block is the first block of a CellBlockPair. The second receives the (x, y) image
// position of every profile sample (two floats each, channels 2), and the curve's flags word
// travels in the first block's changed word.
inline uint32_t __slice_curve_flags(const CellDataBlock* b) { return b ? b->changed : 0; }

Cell* __cell_2Dto1D_create(Board* board, Stream* stream);
Cell2Dto1D* __cell_2Dto1D_of(Cell* cell);
// 0: no stream or no slice cell; 1 or 0 from TaskAdd without a current task; else 2 (bound).
int __cell_2Dto1D_OnSobj(Stream* stream, SobjRecord* object);
// The object code's offer slot: an object attached to a draw cell's layer. The stream of the
// layer's source records the draw cell and its slice cell is offered the object.
void __cell_2Dto1D_HostOffer(Cell* drawCell, DrawLayer* layer, SobjRecord* object);
int __cell_2Dto1D_TaskAdd(Cell* cell, SobjRecord* object);
int __cell_2Dto1D_TaskBind(Cell* cell, SobjRecord* object);
void __cell_2Dto1D_TaskRemove(Cell* cell, ListNode* node);
// Removes every task of the object's owner (a slice cell) that holds the object.
void __cell_2Dto1D_ObjectUnlink(SobjRecord* object);
int __cell_2Dto1D_TaskStep(Cell* cell, int forward);
void __cell_2Dto1D_SelectProcess(Cell* cell);
void __cell_2Dto1D_destroy(Cell* cell);
void __cell_2Dto1D_TaskFree(void* task);

// The process slots. 3 delivered; 1 nothing to deliver (the target block cleared); 0 without
// task or source and no target block, or when the source delivered nothing; -3 (profile) and
// -1 (average) out of memory.
int __cell_2Dto1D_ProcessNone(Cell* cell, CellTarget* target, void* view);
int __cell_2Dto1D_Process(Cell* cell, CellTarget* target, void* view);
int __cell_2Dto1D_ProcessAverage(Cell* cell, CellTarget* target, void* view);

// Refreshes the task page when the cell's panel is built and the GUI runs (the object code's
// owner-refresh slot).
void __cell_2Dto1D_PanelRefresh(Cell* cell);

// The statistics area of the cell (header and values records).
SliceStat* __cell_2Dto1D_stat(Cell* cell);

// What the task page shows: count, index, "Gui" or " ", the file the object's view shows
// (or "[paret none]"), the object's name (or " "). The texts point into the cell's objects or
// are constants.
struct SliceTaskPage {
  uint32_t count = 0;
  uint32_t index = 0;
  const char* gui = " ";
  const char* parent = kStatPaletteNone;
  const char* name = " ";
};
SliceTaskPage __cell_2Dto1D_TaskPageTexts(Cell* cell);
// The file name (from its start in the client's path) of the data that the current task's
// object lies on; null when any link is missing.
const char* __cell_2Dto1D_ParentName(Cell* cell);
