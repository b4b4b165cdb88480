// The I/O cell: the cell at each end of a stream. Mode 2 is the input cell, which holds an
// opened data set and serves rectangles of its current block as doubles; mode 3 the output
// cell of a stream and mode 4 the board's project cell, which write a stream's data through a
// format. All three share one record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graph/board.h"
#include "graph/cell.h"
#include "io/input.h"
#include "io/output.h"
#include "io/registry.h"
#include "plat/core/filewrite.h"

// The settings of a save that the output page edits and the connection fills: they live on
// the input cell and are copied into the writing cell for each save.
struct IOCellRecord {
  char* path = nullptr;  // heap ("url"): the data file, and the target of the last save
  IOFormatIface* outFormat = nullptr;
  IOOutParams* params = nullptr;  // owned
  double scale = 1.0;             // output value = value * scale + zero
  double zero = 0.0;
  int32_t outChannels = 1;
  int32_t srcChannels = 1;
  int32_t srcWidth = 0, srcHeight = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the region written
};

struct CellIO : Cell {
  IOInput in;                // input mode: the data set (the output modes use its descriptor's
                             // display-low word as the substrate value)
  IOCellRecord rec;
  HdrCardList outCards{};
  uint32_t saveInProgress = 0;
  IOWriteCell write;         // output modes: what the conversion engine works in
  Pin* sourcePin = nullptr;  // the source's output pin whose geometry the output follows
  int32_t sourceKind = 0;    // the kind of the source connected last
  int32_t saveError = 0;     // output modes: the system's error number of a save that failed
  const char* saveReason = nullptr;  // output modes: why a save wrote nothing, where the system said nothing
  std::string sideUnwritten;         // output modes: the side files a save that wrote its data could not write
  std::string sideMoved;             // output modes: old side files of a kind the save does not write, moved aside
  std::string cardsLeftOut;          // output modes: what a save left out of the source's cards
  bool saveRounded = false;          // output modes: a save's 64-bit integers were rounded in doubles
  const char* saveNoBackup = nullptr;  // output modes: why a save that wrote its data made no backup
  int32_t saveModeError = 0;           // output modes: why a saved file's mode could not be set
  // Output modes: where the save dialog's question resolved the path chosen; the next save of
  // that path writes there, and only it.
  std::shared_ptr<const plat::WriteTarget> resolvedTarget;
};

constexpr uint32_t kIoModeInput = kCellInput;
constexpr uint32_t kIoModeOutput = kCellOutput;
constexpr uint32_t kIoModeProject = kCellProject;

constexpr const char* kIoCellTitle = "IO";
constexpr const char* kMsgSelectDefaultConv = "select default conv (unkn. types)";

inline CellIO* __cell_io(Cell* c) {
  return c && (c->type == kIoModeInput || c->type == kIoModeOutput || c->type == kIoModeProject)
             ? static_cast<CellIO*>(c)
             : nullptr;
}

// Makes an I/O cell of a mode (2 needs a stream, 4 a board) and lists it on the board.
CellIO* __cell_io_create(Board* board, Stream* stream, uint32_t mode);
// The input cell takes over the request's data set.
int __cell_io_Fill(CellIO* cell, IORequest* req);
void __cell_io_Free(CellIO* cell);
// Sets a heap copy of the path: 1, or 0 after reporting "url" with -3.
int __cell_io_SetUrl(char** slot, const char* path);

// The input cell's slots.
int __cell_input_Process(Cell* cell, CellTarget* target, void* request);
uint32_t __cell_input_Query(Cell* cell, Cell* consumer);
void __cell_input_Free(Cell* cell);

// Stores a refitted core under the application's lock (the frame player reads the marks).
void __streamfile_SetInfo(CellIO* cell, const FrmDescCore* core, int64_t available);
// The statistics again, and the stream's range and convertor panels told of the new range.
int __streamfile_read_info(CellIO* cell);
int __streamfile_SetReadType(CellIO* cell, DataTypeCode type);
// An operation of the input page (see __io_InputRefit); consumers get event 16.
int __streamfile_Reread(CellIO* cell, DataTypeCode value, int operation);
int __cell_input_RangeMode(CellIO* cell, int32_t mode, int refresh);
void __cell_input_SetRange(CellIO* cell, const double range[2]);
// Validation after opening (with the stream's bitmap convertor told of the range).
int __cell_input_ImageValidate(CellIO* cell);
// Saves the description into the second saved copy (the board's panel close).
void __cell_io_descSave(Cell* cell);
// The stream's pending word and requested connection state taken over after a failure.
void __stream_EnableSync(Stream* stream);

// The data set's path as the user opened it (its client's URL), or null.
const char* __cell_io_InputPath(const CellIO* cell);

// The kind name of a stream's input: its header copy's kind when that is not 0, else the
// descriptor's; the reading format's name when the kind has none; null without an input cell.
const char* __frm_KindNameGet(Stream* stream);
// The same from the descriptor's kind alone.
const char* __frm_DescKindNameGet(Stream* stream);

// The services of the processing cells that the I/O cell calls. The processing cells replace
// the table at start-up (util/slots.h); until then each slot does nothing and answers 0.
struct IOCellProcHooks {
  // The bitmap convertor takes the descriptor's display range (and rebuilds its range panel).
  void (*rangeSet)(Cell* bitmap, const FrmDataDesc* desc);
  void (*rangePanelRefresh)(Cell* bitmap);
  void (*convPlugRefresh)(Cell* conv);
  // The value range of the bitmap convertor: 1 when it has one.
  int (*rangeGet)(Cell* bitmap, double* low, double* high);
  // The size of the data a source cell delivers through a pin: 1 when known.
  int (*pinSize)(Pin* pin, int32_t* width, int32_t* height);
  // Where the pixels a source cell delivers lie in the input's picture: 1 with the map when its
  // pull resamples them, 0 when they come as the input holds them.
  int (*pixelMap)(Cell* source, PixelMap* map);
  // 1 when a source cell delivers the input's values as the input reads them (no stage
  // between changes them), else 0.
  int (*passesInput)(Cell* source);
};
const IOCellProcHooks& IOCellProcHooksGet();
int IOCellProcHooksSet(const IOCellProcHooks& hooks);
const IOCellProcHooks& IOCellProcHooksStandIns();

// The panel builder of the I/O cells (Input, Output, Global pages).
CellPanelFn __cell_io_GetPanelCreator();
// Calls the panel framework's refresh of the cell's panel while the GUI runs.
void __io_cell_PanelRefresh(Cell* cell);
void __io_cell_RedrawAll();
