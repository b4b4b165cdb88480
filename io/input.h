// The input half of an I/O cell: an opened data set, its converter into doubles, the reading
// of rectangles of its current block, the statistics scans, the signedness test and the
// choice of the display range. The I/O cell of the graph embeds this record; tools and
// benchmarks use it as it stands.
#pragma once

#include <cstdint>

#include "dconv/dconv.h"
#include "flow/cellblock.h"
#include "io/desc.h"
#include "io/iocodes.h"
#include "util/block.h"

struct IOFile;
struct IOFormatIface;
struct IORequest;

// Status words of a block request.
constexpr int32_t kReadBeyondFile = 0x200;  // the start lies at or beyond the end of the file
constexpr int32_t kReadNoRow = 0x400;       // no row could be read

// Range modes of a descriptor.
constexpr int32_t kRangeStat = 0;
constexpr int32_t kRangeData = 1;
constexpr int32_t kRangeDeclared = 2;
constexpr int32_t kRangeExternal = 3;

constexpr const char* kMsgTestType = "Test type data:\n\tfile %s - probably %d%% : type %s%s...";
constexpr const char* kMsgValidateNoInfo = "__cell_input_ImageValidate(): Can't read image info";
constexpr const char* kMsgReadInfoNo = "__streamfile_read_info(): Can't read stream info";
constexpr const char* kMsgFileShrunk = "***\"%s\": the file is shorter than when it was opened (%lld of %lld bytes)...";

struct IOInput {
  FrmDataDesc desc{};
  IOFile* file = nullptr;                 // a reference of its own
  FrmHeader* header = nullptr;            // heap copy of the reader's header, owning its cards
  const IOFormatIface* format = nullptr;  // the format that read it
  DConvCellFields conv{};                 // the stored type into 64-bit floats
  DataBlock line;                         // rows of stored elements for the scans and reads
  int32_t channels = 1;
  DataTypeCode readType = 0;  // the type the file is read in
  int32_t elemBytes = 0;      // bytes of one stored element (3 for the packed kinds)
  int32_t elemBits = 0;
  // Frame marks (the frame player moves them under the application's lock).
  int32_t curFrame = 0;
  int32_t step = 1;
  int32_t lastFrame = 0;
  int32_t firstFrame = 0;
  int32_t startFrame = 0;
  int32_t reqStep = 4;
  uint32_t displayMode = 0, period = 0, frameFlags = 0;
};

// Takes over the request's data set: a reference on its file, a copy of its header (which
// then owns the cards) and its descriptor (which owns the keys). kIoDone or kIoNoMemory.
int __io_InputFill(IOInput* in, IORequest* req);
// Releases what the record holds: the reader's header (through the format's release), the
// file reference, the keys, the line buffer.
void __io_InputRelease(IOInput* in);

// Bytes per element of the read type, the channels and the line buffer for one row.
// 1 ready, 0 unknown element type or no line buffer.
int __cell_input_SampleSize(IOInput* in);
// Selects the converter from the descriptor's type into 64-bit floats (the default ramp
// when the type is unknown). 1 when a converter for the type was found.
int __io_InputSelectConv(IOInput* in);

// The statistics scans of the first block's first SIZEX x SIZEY values. 1 filled, 0 no
// buffer or no value read.
int __cell_input_ImageInfo(IOInput* in);
int __cell_input_TypeTest(IOInput* in);
// The validation after opening: saved copies, scan or signedness test (with its log line
// naming path), the display range and the converter. 1, or 0 without SIZEX or SIZEY.
int __io_InputValidate(IOInput* in, const char* path);

void __cell_input_RangeSelect(IOInput* in);
// Applies a range mode: nonzero when it could be.
int __io_InputRangeMode(IOInput* in, int32_t mode);
// The statistics again after a change, with the range mode kept where it still applies.
int __io_InputReadInfo(IOInput* in);

// Serves a rectangle of the current block as doubles into buf (reserved here). A request with
// a step asks for a reduced picture: the middle pixel of every stepX x stepY cell, read and
// converted alone, and never served from or kept as pixels of the block's own.
int __io_InputProcess(IOInput* in, CellDataBlock* buf, CellAreaRequest* req);
// Reads the rectangle into buf (already reserved for it).
int __cell_input_ReadBlock(IOInput* in, CellDataBlock* buf, CellAreaRequest* req);
// Serves a rectangle of the current block as the stored elements themselves, unconverted, in
// machine byte order (buf reserved here; its type and element size say what they are): for a
// writer that keeps integers as they are. Integer data only; the request is cut as for doubles.
int __io_InputReadStored(IOInput* in, CellDataBlock* buf, CellAreaRequest* req);

// Moves the frame marks from `old` blocks to `count` blocks.
void __streamfile_BlocksAdjust(IOInput* in, int32_t count, int32_t old);
// Stores a refitted core for the available bytes: the block count, the frame marks, the core.
// The caller holds the application's lock where another thread reads the marks.
void __io_InputSetInfo(IOInput* in, const FrmDescCore* core, int64_t available);

// An operation of the input page (0 a new element type, 1 the side file's keys, 2..6 the sizes
// the user typed, 7 the defaults, 8 the last settings; value: the element type of operation 0)
// in two halves, so that the cell can store the core under the program's lock between them:
// the refitted core (stored by nobody yet; 1, or 0 for an unknown operation), and, once the
// core is stored, the read setup and statistics again.
int __io_InputRefit(IOInput* in, DataTypeCode value, int operation, FrmDescCore* core);
void __io_InputRereadInfo(IOInput* in);
