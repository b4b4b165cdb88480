/*
 * Creates the I/O cells and carries an input cell's changes to the rest of its stream.
 * __cell_io_create checks the mode, builds the cell in cell-allocator memory, wires the input or
 * output slots and lists it on the board. Changes to the input (read type, refit, range mode,
 * validation) go through the __io_Input* routines. From there they reach the stream's bitmap and
 * convertor cells through a hook table that the processing cells install. Consumers hear of them
 * by a cell event, and the windows by a redraw that happens only while the GUI loop runs.
 */
#include "io/cell/cellio.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/app.h"
#include "app/panel/gui.h"
#include "app/wgt/ruler.h"
#include "graph/graph_env.h"
#include "graph/services.h"
#include "io/cell/panel_pages.h"
#include "gw/window.h"
#include "io/cell/save.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "util/log.h"
#include "util/slots.h"

namespace {

// Without the processing cells there is no range stage or convertor to tell.
constexpr IOCellProcHooks kProcStandIns = {
    .rangeSet = slots::quiet<&IOCellProcHooks::rangeSet>,
    .rangePanelRefresh = slots::quiet<&IOCellProcHooks::rangePanelRefresh>,
    .convPlugRefresh = slots::quiet<&IOCellProcHooks::convPlugRefresh>,
    .rangeGet = slots::quiet<&IOCellProcHooks::rangeGet>,
    .pinSize = slots::quiet<&IOCellProcHooks::pinSize>,
    .pixelMap = slots::quiet<&IOCellProcHooks::pixelMap>,
    .passesInput = slots::quiet<&IOCellProcHooks::passesInput>,
};
constinit slots::Table<IOCellProcHooks> gProcHooks{kProcStandIns, "IOCellProcHooksSet"};

void notifyConsumers(Cell* cell, CellEventCode code) {
  CellEvent ev{code};
  __cell_notify(cell, &ev);
}

// A stream missing its bitmap or its convertor skips only that cell's step. Without panels, only
// the bitmap's range is set.
void rangeToStream(CellIO* cell, bool panels) {
  Stream* s = cell->stream;
  if (!s) return;
  if (s->bitmap) gProcHooks().rangeSet(s->bitmap, &cell->in.desc);
  if (!panels) return;
  if (s->bitmap) gProcHooks().rangePanelRefresh(s->bitmap);
  if (s->conv) gProcHooks().convPlugRefresh(s->conv);
}

}  // namespace

const IOCellProcHooks& IOCellProcHooksGet() { return gProcHooks(); }
int IOCellProcHooksSet(const IOCellProcHooks& hooks) { return gProcHooks.set(hooks); }
const IOCellProcHooks& IOCellProcHooksStandIns() { return gProcHooks.standIns(); }

CellPanelFn __cell_io_GetPanelCreator() { return __cell_io_PanelCreate; }

void __io_cell_PanelRefresh(Cell* cell) {
  if (cell && cell->gui && __graphGuiRunning()) __cell_panel_refresh(cell);  // panels stand while the loop runs
}

void __io_cell_RedrawAll() {
  if (__graphGuiRunning()) gwRedrawAll();  // windows are painted by the running loop only
}

int __cell_io_SetUrl(char** slot, const char* path) {
  if (!slot) return 0;
  // The old path is freed only after the copy succeeds, so a failed copy keeps it. A null path
  // frees the old one and stores null.
  char* copy = path ? strdup(path) : nullptr;
  if (path && !copy) {
    __clibError("url", kClibNoMemory);
    return 0;
  }
  std::free(*slot);
  *slot = copy;
  return 1;
}

CellIO* __cell_io_create(Board* board, Stream* stream, uint32_t mode) {
  // An input without a stream, a project cell without a board, or any other mode returns null
  // before anything is allocated.
  if ((mode == kIoModeInput && !stream) || (mode == kIoModeProject && !board) ||
      (mode != kIoModeInput && mode != kIoModeOutput && mode != kIoModeProject))
    return nullptr;
  void* mem = __cell_alloc(sizeof(CellIO));
  if (!mem) {
    __clibError("__cell_io_create()", kClibNoMemory);
    return nullptr;
  }
  auto* c = new (mem) CellIO();
  c->type = mode;
  c->title = kIoCellTitle;
  c->panel = __cell_io_PanelCreate;
  c->rec.outFormat = IOFormatBinary();
  // An input takes nothing from upstream, an output gives nothing downstream.
  if (mode == kIoModeInput) {
    c->process = __cell_input_Process;
    c->accept = __cb_return_zero;
    c->query = __cell_input_Query;
    c->destroy = __cell_input_Free;
    c->desc = &c->in.desc;
    __DConvSelectDefault(&c->in.conv);
  } else {
    c->process = __cell_output_Process;
    c->accept = __cell_output_AcceptTypes;
    c->query = __cb_return_zero;
    c->destroy = __cell_output_Free;
    // When the binary format has parameters, its own block is changed first: both flags are set
    // and the fixed type is merged into its output type. The cell's copy then takes that block;
    // otherwise only the two flags are set on the cell's copy.
    c->rec.params = __output_ParamCreate(c);
    IOFormatIface* bin = IOFormatBinary();
    if (bin && bin->params) {
      bin->params->params.autoRecomputed = 1;
      bin->params->params.workMode = 1;
      __dtypeMerge(&bin->params->params.outType, &bin->params->fixed);
      if (c->rec.params) *c->rec.params = bin->params->params;
    } else if (c->rec.params) {
      c->rec.params->autoRecomputed = 1;
      c->rec.params->workMode = 1;
    }
    __DConvSelectDefault(&c->write.conv);
  }
  const AppTick& tick = AppState.tick;
  c->in.period = tick.defaultSourcePeriod;
  // Of the default frame flags, only the bits of 0x30 are kept; for example, 0x3F gives 0x30.
  c->in.frameFlags = tick.defaultFrameFlags & 0x30;
  c->in.displayMode = tick.rateDisplayMode;
  if (!__cell_add(board, c)) return nullptr;
  c->stream = stream;
  c->board = board;
  if (stream) {
    // A stream or board that already has a cell of this mode keeps it, but the new cell still
    // points at the stream.
    if (mode == kIoModeInput && !stream->input) stream->input = c;
    if (mode == kIoModeOutput && !stream->output) stream->output = c;
  }
  if (mode == kIoModeProject && board && !board->projectCell) board->projectCell = c;
  return c;
}

int __cell_io_Fill(CellIO* cell, IORequest* req) { return __io_InputFill(&cell->in, req); }

void __cell_io_Free(CellIO* cell) {
  if (!cell) return;
  __io_InputRelease(&cell->in);
  std::free(cell->rec.params);
  cell->rec.params = nullptr;
  cell->rec.outFormat = nullptr;
  std::free(cell->rec.path);
  cell->rec.path = nullptr;
  __hdr_ListFree(&cell->outCards);
  __output_CellFree(&cell->write);
  // The cell's memory goes back without its destructor: what its members hold goes here.
  std::string().swap(cell->sideUnwritten);
  std::string().swap(cell->sideMoved);
  std::string().swap(cell->cardsLeftOut);
}

void __cell_input_Free(Cell* cell) {
  CellIO* c = __cell_io(cell);
  if (!c) return;
  __cell_io_Free(c);
  // The stream's input slot is cleared only when it still names this cell.
  if (c->stream && c->stream->input == c) c->stream->input = nullptr;
}

// Without a consumer, the cell reports its own type: pixels as doubles. For a consumer, it answers
// with what the consumer accepts for doubles, or 0 when the consumer has no accept slot.
uint32_t __cell_input_Query(Cell* cell, Cell* consumer) {
  CellIO* c = __cell_io(cell);
  if (!consumer) return kDtPixel | kDtFloat64;
  if (c) c->desc = &c->in.desc;
  return consumer->accept ? consumer->accept(consumer, kDtFloat64) : 0;
}

int __cell_input_Process(Cell* cell, CellTarget* target, void* request) {
  CellIO* c = __cell_io(cell);
  if (!c) return kReadNothing;
  return __io_InputProcess(&c->in, target ? target->block : nullptr, static_cast<CellAreaRequest*>(request));
}

namespace {
// A cell in the stream's input slot counts only in input mode; an output or project cell there
// gives null.
CellIO* inputCellOf(Stream* stream) {
  CellIO* c = stream ? __cell_io(stream->input) : nullptr;
  return c && c->type == kIoModeInput ? c : nullptr;
}
}  // namespace

const char* __frm_KindNameGet(Stream* stream) {
  const CellIO* c = inputCellOf(stream);
  return c ? __frm_KindNameFor(c->in.header, &c->in.desc, c->in.format) : nullptr;
}

const char* __frm_DescKindNameGet(Stream* stream) {
  const CellIO* c = inputCellOf(stream);
  return c ? __frm_DescKindNameFor(&c->in.desc, c->in.format) : nullptr;
}

const char* __cell_io_InputPath(const CellIO* cell) {
  if (!cell || !cell->stream || !cell->stream->clt) return nullptr;
  return cell->stream->clt->url.text ? cell->stream->clt->url.text.c_str() : nullptr;
}

void __streamfile_SetInfo(CellIO* cell, const FrmDescCore* core, int64_t available) {
  GraphLock lock;
  __io_InputSetInfo(&cell->in, core, available);
}

int __streamfile_read_info(CellIO* cell) {
  if (!cell) return 0;
  const int ok = __io_InputReadInfo(&cell->in);
  // The range goes to the stream even when the read failed, and the read's result is returned
  // unchanged.
  rangeToStream(cell, true);
  return ok;
}

int __streamfile_SetReadType(CellIO* cell, DataTypeCode type) {
  if (!cell) return 0;
  // The new type is stored before the read. When the read fails, it stays stored, but consumers
  // and windows are not told.
  cell->in.readType = type;
  if (!__streamfile_read_info(cell)) return 0;
  cell->fill.block = nullptr;
  notifyConsumers(cell, CellEventCode::DescChanged);
  __io_cell_RedrawAll();
  return 1;
}

int __streamfile_Reread(CellIO* cell, DataTypeCode value, int operation) {
  if (!cell) return 0;
  FrmDescCore core;
  if (!__io_InputRefit(&cell->in, value, operation, &core)) return 0;
  // Only the store takes the lock: the statistics scan after it reads the file.
  __streamfile_SetInfo(cell, &core, core.available - core.dataOffset);
  __io_InputRereadInfo(&cell->in);
  rangeToStream(cell, true);
  cell->fill.block = nullptr;
  notifyConsumers(cell, CellEventCode::Reread);
  __io_cell_RedrawAll();
  return 1;
}

int __cell_input_RangeMode(CellIO* cell, int32_t mode, int refresh) {
  if (!cell || !__io_InputRangeMode(&cell->in, mode)) return 0;
  // With refresh, the descriptor's current display pair is passed to __cell_input_SetRange, so
  // windows and the convertor's plug panel see it. Without refresh, only the mode changes.
  if (refresh) {
    const double r[2] = {cell->in.desc.displayLow, cell->in.desc.displayHigh};
    __cell_input_SetRange(cell, r);
  }
  return 1;
}

// The range stage hands its pair back through here; passing it on to the range again would loop.
void __cell_input_SetRange(CellIO* cell, const double range[2]) {
  if (!cell || !range) return;
  cell->in.desc.displayLow = range[0];
  cell->in.desc.displayHigh = range[1];
  __io_cell_RedrawAll();
  Stream* s = cell->stream;
  if (s && s->conv) gProcHooks().convPlugRefresh(s->conv);
}

int __cell_input_ImageValidate(CellIO* cell) {
  if (!cell) return 0;
  // The client's URL is used when the input has a file and the URL is set. Otherwise the file's
  // own path is used, or an empty string when there is no file.
  const char* path = cell->in.file ? __cell_io_InputPath(cell) : nullptr;
  if (!__io_InputValidate(&cell->in, path ? path : (cell->in.file ? cell->in.file->path : ""))) return 0;
  // The range panels are not rebuilt here; only the convertor's plug panel is refreshed below.
  rangeToStream(cell, false);
  // The geometry panel shows the sizes and the type that the validation may have changed.
  if (Stream* s = cell->stream; s && s->conv) gProcHooks().convPlugRefresh(s->conv);
  return 1;
}

void __cell_io_descSave(Cell* cell) {
  CellIO* c = __cell_io(cell);
  // The live core is copied into panelCore; the output and project modes do nothing.
  if (c && c->type == kIoModeInput) c->in.desc.panelCore = c->in.desc.core;
}

// Nothing calls it here: the connection toggle changes the state without the requested one,
// so taking the requested state after a failed save would undo a toggle; the save gives back
// the state it held itself (__output_Release).
void __stream_EnableSync(Stream* stream) {
  if (!stream) return;
  stream->syncPending = 0;
  // The connection is toggled only when the filter crosses from zero or less to positive, or back.
  // Going from 2 to 5 just stores 5, while going from 0 to 3 also calls __cell_connectsEnable.
  if (stream->filterCopy != stream->filter) {
    const bool was = stream->filter > 0;
    stream->filter = stream->filterCopy;
    if (was != (stream->filter > 0)) __cell_connectsEnable(stream);
  }
  // The input cell's save flag is cleared, and its panel is refreshed only while the GUI runs.
  if (CellIO* in = __cell_io(stream->input)) {
    in->saveInProgress = 0;
    __io_cell_PanelRefresh(in);
  }
  __io_cell_RedrawAll();
}
