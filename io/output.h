// The output path shared by every writer: the write job, the writer's block record, the
// default output type, the large-file guard and the engine that pulls the source's data block
// by block and converts it into the type, scaling and channels chosen for the output.
//
// The engine knows its source only as a fetch operation, so that writers, tools and tests run
// it without the data-flow graph; the I/O cell hands it its source cell's process step.
#pragma once

#include <cstdint>
#include <string>

#include "dconv/dconv.h"
#include "flow/cellblock.h"
#include "io/desc.h"
#include "io/exactint.h"
#include "io/iocodes.h"
#include "util/block.h"
#include "util/pixelmap.h"

struct IOWriteJob;

// The written range before the first value.
// Values a rescaling leaves this close (relative) to a whole number are that number: 1/BSCALE
// times a value that BSCALE made is a whole number up to the last bits.
constexpr double kSnapRelative = 1e-9;
constexpr double kOutNoValueMin = 1.7976931348623157e308;
constexpr double kOutNoValueMax = -1.7976931348623157e308;

// Flags a source sets in its request's clip word.
constexpr int32_t kOutWidthShrank = 0x20;
constexpr int32_t kOutHeightShrank = 0x40;
constexpr int32_t kOutLastBlock = 0x800;

// No block holds more bytes of samples than this, at the larger of source and output size.
constexpr uint64_t kOutBlockBudget = 0x800000;
// Above this expected size a save asks first.
constexpr uint64_t kOutAskAbove = 0x4000000;
// A writer writes at most this many blocks.
constexpr int kOutBlocksMax = 0xFFFFF;
// The source sizes a request uses when the source does not know them.
constexpr int32_t kOutWidthUnknown = 0x800000;
constexpr int32_t kOutHeightUnknown = 0x7fffffff;

constexpr const char* kMsgOutAskTitle = "Output Warning (Large file size)...";
constexpr const char* kMsgOutAskText = "Expected file size (";

// Where the data come from: a source's process step behind a function. fetch fills *out with
// the delivered block for the request (and may set the request's clip flags); 2 or more
// delivered, below 2 nothing.
struct IOWriteSource {
  int (*fetch)(void* context, CellAreaRequest* request, CellDataBlock** out) = nullptr;
  void* context = nullptr;
  DataTypeCode type = 0;     // what the source delivers (the writing cell's accepted type)
  int32_t channels = 1;
  int32_t elemBytes = 0;
  int32_t width = 0, height = 0;  // the source's size as far as it is known
};

// The input's stored integers, where the chain between the input and the writer leaves them as
// they are: the engine writes from them instead of the source's doubles wherever the output
// holds them exactly (doubles hold integers only up to 2^53).
struct IOWriteStored {
  IOWriteSource source;   // elements in machine byte order; fetch null: none
  double zero = 0.0;      // an element's value is the element + zero (a whole number)
  bool blankSet = false;  // elements of these bits hold no value
  uint64_t blankBits = 0;
  CellDataBlock block;    // what the fetch fills
};

// The writing cell's part the engine works in: its source, its converter selection and the
// rows it keeps for channel picking and rescaled integers.
struct IOWriteCell {
  IOWriteSource source;
  IOWriteStored stored;
  DConvCellFields conv{};
  DataBlockSized scratch;  // one row of the chosen channel
  DataBlockSized snap;     // one row of rescaled doubles
  DataBlockSized marks;    // the undefined values of a block
};

void __output_CellFree(IOWriteCell* cell);

// The writer's block record: the head lets its buffer be reserved like any sized block.
struct IOWriteBlock : DataBlockSized {
  int32_t rowLength = 0;  // samples between the starts of two rows of data
  int32_t rows = 0;
  int32_t xOff = 0, yOff = 0;  // the first sample inside the data
  int32_t blockWidth = 0;      // what the writer writes now
  int32_t blockRows = 0;
  // Where the file marks undefined values (the job's markUndefined, or a BLANK among the
  // stored integers it writes): one byte per value of the block's rows (block width x channels
  // a row), nonzero where the value is undefined; null when none of the block is.
  const uint8_t* undefined = nullptr;
};

// The start of a block's row r (0-based) and the bytes of one of its rows.
const uint8_t* __output_BlockRow(const IOWriteBlock* b, int32_t r);
uint64_t __output_BlockRowBytes(const IOWriteBlock* b);
void __output_BlockFree(IOWriteBlock* b);

// The large-file question: 1 go on, 0 cancelled (the asker tells the user).
using IOAskFn = int (*)(IOWriteJob* job, const char* text, const char* title);

struct IOWriteJob {
  const FrmDataDesc* sourceDesc = nullptr;  // the input's descriptor
  const FrmHeader* sourceHeader = nullptr;  // the input's header copy (FITS cards), or none
  IOWriteCell* cell = nullptr;
  const char* path = nullptr;               // the target as the user named it
  // The temporary file the save made for the writer, open: written through this descriptor,
  // the temporary name only naming it. -1: the writer creates the file of that name.
  int tempFd = -1;
  int32_t posX = 0, posY = 0;
  int32_t stepX = 0, stepY = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // the working window, end exclusive
  int32_t width = 0, height = 0;
  int32_t sampleBytes = 0;
  int32_t reqX0 = 0, reqY0 = 0, reqX1 = 0, reqY1 = 0;
  DataTypeCode outType = 0;
  DConvParam conv{};                         // scale and offset of the output
  double substrate = 0.0;                    // replaces excluded samples
  int32_t channel = 0;                       // 1-based channel of a multi-channel source
  int32_t curFrame = 0, frames = 0;
  int32_t srcWidth = 0, srcHeight = 0;
  IOAskFn ask = nullptr;                     // none: a large file is written without asking
  void* askContext = nullptr;
  int32_t ended = 0;                         // the engine reached the end of the data
  int32_t sysError = 0;                      // the system's error number when the file failed
  // The values are display levels (the coloured picture), not the source's physical values:
  // nothing of the source's data description (its BLANK) applies to them.
  bool levels = false;
  // Integer outputs with a BLANK: undefined samples (NaN) are written as this value of the
  // output's type (before BSCALE and BZERO), which then takes no part in the written range.
  // Without one they take what the converter makes of NaN.
  bool blankSet = false;
  double blankValue = 0.0;
  // The writer wants the undefined values of each block marked (IOWriteBlock::undefined): an
  // integer has no value that says so.
  bool markUndefined = false;
  // The engine writes from the input's stored integers (the cell's stored source) with integer
  // arithmetic, exactly: set by the large-file guard, by __output_ExactPossible.
  bool exact = false;
  // Values of 64-bit integer data went through doubles beyond 2^53, where doubles round them.
  bool rounded = false;
  // The extremes of the finite values the engine delivered, in the output type before BSCALE
  // and BZERO; min above max while none was delivered. Values the file marks undefined (the
  // BLANK, a Text NaN) take no part.
  double writtenMin = kOutNoValueMin;
  double writtenMax = kOutNoValueMax;
  // The same exactly, for an integer output type.
  IOIntRange writtenInts;
  // The source resampled its input's pixels: output pixel positions lead to the input's
  // through the map (the sky coordinates a writer copies must follow it).
  bool mapped = false;
  PixelMap pixelMap;
  // What the writer left out of the source's cards as not valid for the written pixels (for the
  // status line), or empty.
  std::string cardsLeftOut;
};

// The default output type. decoded: the input's decoded type when an input cell is given,
// else null; type: the template's type.
DataTypeCode __cell_output_DefaultTypes(const DataTypeCode* decoded, DataTypeCode type);
// Kinds other than 64-bit floats lose their spectral bits, floats their unsigned bit, bytes
// their byte order.
DataTypeCode __output_TypeNormalize(DataTypeCode type);

// Whether the output can be written exactly from the input's stored integers: they are there
// (one channel), the output is an integer type and its values are the elements plus a whole
// number (a scale of 1).
bool __output_ExactPossible(const IOWriteJob* job);
// The integer type that holds the values of the input's stored integers exactly: their own
// type, or the other signedness where their zero flips the sign bit; 0 when there is none.
DataTypeCode __output_ExactValuesType(const IOWriteJob* job);
// The source's BLANK in the output: the value (before any storage flip) of the physical value it
// names, through the job's scaling. False when the output is no integer or holds display levels,
// the source's data have no undefined values, or the value is no whole number in [low, high]
// that the engine writes for the undefined values.
bool __output_BlankValue(const IOWriteJob* job, long double low, long double high, long double* value);
// The same within the range of the output type itself, into the job's blankSet and blankValue.
void __output_BlankInType(IOWriteJob* job);

// The written range as physical values, exactly: (value - offset) / scale, which for an integer
// output with a scale of 1 and a whole offset is an integer for every value. False otherwise,
// or when no value was written.
bool __output_WrittenIntRange(const IOWriteJob* job, IOIntRange* range);

// The whole source as the request and the window: {0, 0, width or 0x800000, height or
// 0x7fffffff}; position and steps reset.
void __output_JobWhole(IOWriteJob* job);
void __output_JobReset(IOWriteJob* job);

int __output_ExpectedSize(IOWriteBlock* block, IOWriteJob* job);
// Every block it delivers widens the job's written range.
int __output_Convert(IOWriteBlock* block, IOWriteJob* job);

// Bytes of samples a complete write delivers: width x height x sample bytes.
uint64_t __output_JobBytes(const IOWriteJob* job);

// The writers' loop: pulls blocks (the first one already converted, its result `first`) and
// hands each row to fn(source row, data, bytes), which returns false to stop. True when the
// source was read to its end, fn took every row and the rows hold every expected byte
// (*written receives their count).
template <class RowFn>
bool __output_EachRow(IOWriteBlock* b, IOWriteJob* job, int first, uint64_t* written, RowFn fn) {
  uint64_t bytes = 0;
  int result = first;
  bool ok = result >= 0;
  for (int blocks = 0; ok && blocks < kOutBlocksMax; ++blocks) {
    const uint64_t rowBytes = __output_BlockRowBytes(b);
    for (int32_t r = 0; r < b->blockRows && ok; ++r) {
      ok = fn(job->posY + r, __output_BlockRow(b, r), rowBytes);
      bytes += rowBytes;
    }
    if (!ok || result == kOutLast) break;
    result = __output_Convert(b, job);
    if (result < 0) {
      ok = job->ended != 0;
      break;
    }
  }
  if (written) *written = bytes;
  return ok && bytes == __output_JobBytes(job);
}
