#include "io/cell/save.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "app/board_start.h"
#include "graph/graph_env.h"
#include "io/cell/dialogs.h"
#include "io/cell/panel_pages.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/settings.h"
#include "io/sidefiles.h"
#include "io/writefile.h"
#include "plat/core/file.h"
#include "plat/core/syserror.h"
#include "plat/dialog.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/path.h"

namespace {

constexpr double kZeroTiny = 1e-307;
constexpr uint32_t kPinImageFlags = 0x2400000;
// Source chains are short; the bound only stops a malformed (cyclic) one.
constexpr int kSourceWalkMax = 1024;

int32_t gLastFilter = -1;

CellIO* inputOf(Stream* s) { return s ? __cell_io(s->input) : nullptr; }

// The decoded type of the input a cell writes or reads, when there is one.
const DataTypeCode* decodedOf(CellIO* c, DataTypeCode* store) {
  CellIO* in = c && c->type == kIoModeInput ? c : (c ? inputOf(c->stream) : nullptr);
  if (!in) return nullptr;
  *store = in->in.conv.convSrcType ? in->in.conv.convSrcType : in->in.desc.core.type;
  return store;
}

Cell* sourceOfKind(Stream* s, int32_t* kind) {
  switch (*kind) {
    case kSourceInput: return s->input;
    case kSourceConv: return s->conv;
    case kSourceSlice: return s->slice;
    case kSourceBitmap: return s->bitmap;
    default: break;
  }
  const struct {
    Cell* cell;
    int32_t kind;
  } order[] = {{s->conv, kSourceConv}, {s->bitmap, kSourceBitmap}, {s->input, kSourceInput}, {s->slice, kSourceSlice}};
  for (const auto& o : order)
    if (o.cell) {
      *kind = o.kind;
      return o.cell;
    }
  return nullptr;
}

// The part of a curve (one row of samples from 0) that the request asks for, as its region,
// with the flags a source sets: false when the request lies beyond the curve.
bool fitCurve(CellDataBlock* b, CellAreaRequest* request) {
  const int32_t n = b->fullW;
  if (n <= 0 || b->fullH < 1 || request->y >= 1 || request->x >= n || request->x < 0 || request->width <= 0)
    return false;
  b->regionX = request->x;
  b->regionY = 0;
  b->regionW = std::min(request->width, n - request->x);
  b->regionH = 1;
  if (b->regionW < request->width) request->clip |= kOutWidthShrank;
  if (request->height > 1) request->clip |= kOutHeightShrank;
  if (request->x + b->regionW >= n) request->clip |= kOutLastBlock;
  return true;
}

// The engine asks the source through its process step, into the writing cell's own block
// (which the source may replace by a block of its own).
int fetchFromSource(void* context, CellAreaRequest* request, CellDataBlock** out) {
  auto* c = static_cast<CellIO*>(context);
  Cell* src = c->source;
  if (!src || !src->process) return 0;
  c->fill.block = &c->own.block;
  // The slice cell makes its whole curve on every pull and reads its third argument as a
  // consumer's view record: it gets none, and the curve is cut to the request here.
  const bool curve = c->sourceKind == kSourceSlice;
  const int r = src->process(src, &c->fill, curve ? nullptr : request);
  if (r < 2 || (curve && (!c->fill.block || !fitCurve(c->fill.block, request)))) {
    c->fill.block = nullptr;
    if (curve) c->saveReason = kMsgSaveNoCurve;
    return r < 2 ? r : 1;
  }
  *out = c->fill.block;
  return r;
}

// The input's stored elements for the engine's exact writes.
int fetchStored(void* context, CellAreaRequest* request, CellDataBlock** out) {
  auto* c = static_cast<CellIO*>(context);
  CellIO* in = inputOf(c->stream);
  if (!in) return 0;
  CellDataBlock* b = &c->write.stored.block;
  const int r = __io_InputReadStored(&in->in, b, request);
  if (r >= 2) *out = b;
  return r;
}

// The input's stored integers offered to the engine beside the source, where the chain up to
// the writing cell leaves the input's values as they are (the input itself, or a convertor with
// nothing to do) and those values are the elements plus a whole number (BSCALE 1): through
// doubles, 64-bit integers beyond 2^53 would be rounded.
void offerStored(CellIO* c, CellIO* in, const IOWriteJob& job) {
  IOWriteStored& st = c->write.stored;
  st.source = IOWriteSource{};
  st.zero = 0.0;
  st.blankSet = false;
  if (!in) return;
  const FrmDescCore& core = in->in.desc.core;
  const bool asRead = c->sourceKind == kSourceInput ||
                      (c->sourceKind == kSourceConv && IOCellProcHooksGet().passesInput(c->source) &&
                       job.srcWidth == core.sizeX && job.srcHeight == core.sizeY);
  const DataTypeCode t = (in->in.readType ? in->in.readType : core.type) & kDtElemFullMask;
  const uint32_t size = __dtypeElemSize(t);
  if (!asRead || !(t & (kDtInt8 | kDtInt16 | kDtInt32 | kDtInt64)) || (t & (kDtFloatMask | kDtInt20 | kDtInt24)) ||
      !in->in.conv.convSrcType || std::max(in->in.channels, 1) != 1 || size != uint32_t(in->in.elemBytes) ||
      core.scale != 1.0)
    return;
  st.zero = core.zero;
  st.blankSet = __frm_BlankApplies(&in->in.desc, t);
  st.blankBits = static_cast<uint64_t>(in->in.desc.blank);
  st.source.fetch = fetchStored;
  st.source.context = c;
  st.source.type = t & ~kDtSwapped;
  st.source.channels = 1;
  st.source.elemBytes = static_cast<int32_t>(size);
  st.source.width = core.sizeX;
  st.source.height = core.sizeY;
}

// The large-file question; a cancel shows "Output: user has cancelled".
int askLargeFile(IOWriteJob*, const char* text, const char* title) {
  if (GUIMessageBox(AppState.mainNative, text, title, plat::kMbOkCancel) == plat::kIdOk) return 1;
  // A question nobody saw left its reason on the status line.
  if (!plat::messageBoxNotShown().empty()) return 0;
  __clibLog("%s", kMsgOutputCancelled);
  GUIBoardStatusSet(kBoardMain, kStatusCancelled, kStatusModeNow, nullptr);
  return 0;
}

void holdState(Stream* s, bool work) {
  s->lock = 1;
  if (work) {
    if (s->filter != 2) {
      s->savedState = s->filter;
      s->filter = 2;
      if (s->savedState == 0) __cell_connectsEnable(s);
    }
  } else if (s->filter != 2 && s->filter != s->savedState) {
    s->savedState = s->filter;
  }
}

void restoreState(Stream* s) {
  s->lock = 0;
  const int32_t was = s->filter;
  s->filter = s->savedState;
  if ((was == 0) != (s->filter == 0)) __cell_connectsEnable(s);
}

// The record the side files get: the written window, the type and counts after the write,
// physical = stored * bscale + bzero, and the range of the data. The input's statistics and
// display range describe only the input's own data: from any other source (the processed
// picture, the coloured one) the range is that of the values written. Written as whole numbers
// (an integer type, unscaled), the range is those integers, which doubles may round.
FrmServisRec servisRecord(const IOWriteJob& job, const CellIO* cell, CellIO* input) {
  FrmServisRec r;
  r.width = job.width;
  r.height = job.height;
  r.type = job.outType;
  // A side file with a count of 0 does not read back: counts are at least 1.
  r.channels = job.conv.channels > 0 ? job.conv.channels : 1;
  r.layers = job.conv.layers > 0 ? job.conv.layers : 1;
  r.frames = job.frames > 0 ? job.frames : 1;
  r.frameCur = job.curFrame;
  // The scaling the writer applied (a writer may write its values unscaled).
  const double s = job.conv.scale, z = job.conv.offset;
  r.bscale = s >= kScaleEps ? 1.0 / s : 1.0;
  r.bzero = (z > -kZeroTiny && z < kZeroTiny) ? 0.0 : -z * r.bscale;
  if (cell->sourceKind != kSourceInput && job.writtenMin <= job.writtenMax) {
    const double low = job.writtenMin * r.bscale + r.bzero, high = job.writtenMax * r.bscale + r.bzero;
    r.min = r.statLow = low;
    r.max = r.statHigh = high;
    // Read back as mean - 2 deviations and mean + 4 deviations: low and high again.
    r.mean = (2.0 * low + high) / 3.0;
    r.dev = (high - low) / 6.0;
    r.valid = 1;
    __output_WrittenIntRange(&job, &r.whole);
  } else if (input) {
    const FrmStatSet& st = input->in.desc.stat;
    r.min = st.min, r.max = st.max, r.statLow = st.statLow, r.statHigh = st.statHigh;
    r.mean = st.mean, r.dev = st.dev, r.valid = st.valid;
    // The input's own integers written as they are: their extremes, without the doubles'.
    if (job.exact) __output_WrittenIntRange(&job, &r.whole);
    double low = 0, high = 0;
    Stream* s2 = input->stream;
    if (s2 && s2->bitmap && IOCellProcHooksGet().rangeGet(s2->bitmap, &low, &high) && high >= low) {
      r.min = low, r.max = high;
      r.whole = IOIntRange{};
      r.mean = (2.0 * low + high) / 3.0;
      r.dev = (high - low) / 6.0;
    }
  }
  return r;
}

Board* boardOf() { return __graphBoard(); }

// Whether the cell is the source or pulls from it further down its chain.
bool pullsFrom(Cell* cell, const Cell* source) {
  int guard = 0;
  for (Cell* c = cell; c && guard < kSourceWalkMax; c = c->source, ++guard)
    if (c == source) return true;
  return false;
}

// The output type a source proposes: the input's (by the global settings), or 64-bit floats
// for the slice stage's curves.
DataTypeCode proposedType(CellIO* in, int32_t kind) {
  DataTypeCode decoded = kDtFloat64;
  const bool curve = kind == kSourceSlice;
  DataTypeCode t = __cell_output_DefaultTypes(curve ? &decoded : decodedOf(in, &decoded), curve ? kDtFloat64 : 0);
  IOFormatIface* f = in ? in->rec.outFormat : nullptr;
  if (f && f->params) __dtypeMerge(&t, &f->params->fixed);
  else t = __output_TypeNormalize(t);
  return t;
}

}  // namespace

int32_t __output_LastFilter() { return gLastFilter; }
void __output_SetLastFilter(int32_t index) { gLastFilter = index; }

static Stream* __output_CurrentStream() {
  Board* b = boardOf();
  return b && b->bank && b->bank->clt ? b->bank->clt->stream : nullptr;
}

static const IOOutParams* __output_ParamTemplate(CellIO* cell) {
  if (!cell) return nullptr;
  if (cell->rec.outFormat && cell->rec.outFormat->params) return &cell->rec.outFormat->params->params;
  if (cell->stream) {
    CellIO* out = __cell_io(__stream_outputCell(cell->stream));
    if (out && out != cell && out->rec.params) return out->rec.params;
  }
  return nullptr;
}

IOOutParams* __output_ParamCreate(Cell* cell) {
  auto* p = static_cast<IOOutParams*>(std::calloc(1, sizeof(IOOutParams)));
  if (!p) {
    __clibError("out: local", kClibNoMemory);
    return nullptr;
  }
  CellIO* c = __cell_io(cell);
  const IOOutParams* t = __output_ParamTemplate(c);
  if (t) {
    *p = *t;
  } else {
    p->sourceKind = kSourceConv;
    p->workMode = 1;
    p->autoRecomputed = 1;
  }
  DataTypeCode decoded = 0;
  p->outType = __cell_output_DefaultTypes(decodedOf(c, &decoded), t ? t->outType : 0);
  IOFormatIface* f = c ? c->rec.outFormat : nullptr;
  if (f && f->params) __dtypeMerge(&p->outType, &f->params->fixed);
  else p->outType = __output_TypeNormalize(p->outType);
  return p;
}

IOOutParams* __output_Param(CellIO* cell) {
  if (!cell) return nullptr;
  if (!cell->rec.params) cell->rec.params = __output_ParamCreate(cell);
  return cell->rec.params;
}

IOOutParamBlock* __output_ParamGlobalGet(IOFormatIface* format, CellIO* cell, const IOOutParams* source) {
  if (!format) return nullptr;
  IOOutParamBlock* b = format->params;
  if (!b) {
    b = __output_ParamGlobalCreate();
    if (!b) return nullptr;
    if (source) {
      b->params = *source;
    } else {
      b->params.workMode = 1;
      DataTypeCode decoded = 0;
      b->params.outType = __cell_output_DefaultTypes(decodedOf(cell, &decoded), 0);
    }
    format->params = b;
  } else if (source) {
    b->params = *source;
  }
  DataTypeCode& t = b->params.outType;
  if ((t & (kDtComplex | kDtFurie | kDtSpectr)) && !(t & kDtFloat64)) t &= ~(kDtComplex | kDtFurie | kDtSpectr);
  if (t & kDtFloatMask) t &= ~kDtUnsigned;
  if (t & kDtInt8) t &= ~kDtSwapped;
  return b;
}

IOOutParams* __output_FormatParams(CellIO* cell, IOFormatIface* format, const IOOutParams* params) {
  IOOutParamBlock* b = __output_ParamGlobalGet(format, cell, params);
  if (cell && cell->rec.params) return cell->rec.params;
  return b ? &b->params : nullptr;
}

static int __output_PickPin(CellIO* cell, int index, uint32_t flags) {
  Cell* src = cell ? cell->source : nullptr;
  if (!src) return 0;
  int seen = 0;
  // A chain of sources shares its output pins: a cell without consumers of its own (the
  // convertor) delivers through the pins of the cells that pull from it.
  for (Pin* p = src->pins; p; p = p->next) {
    if (!pullsFrom(p->data.source, src)) continue;
    const bool image = p->data.type == kPinImage;
    if ((flags & kPinImageFlags) ? !image : image) continue;
    if (seen++ != index) continue;
    if (cell->sourcePin == p) return 2;
    cell->sourcePin = p;
    return 1;
  }
  return 0;
}

int __output_Connect(CellIO* cell, Stream* stream, int32_t kind, IOCellRecord* rec) {
  if (!cell || !stream || !rec) return 0;
  Cell* src = sourceOfKind(stream, &kind);
  if (!src) {
    StatusLogError(kMsgCantConnectSource);
    return 0;
  }
  if (cell->source && cell->owner == cell->source->owner) cell->owner = nullptr;
  cell->source = nullptr;
  cell->sourcePin = nullptr;
  cell->pins = nullptr;
  const uint32_t flags = src->query ? src->query(src, cell) : 0;
  if (!(flags & kDtElemMask)) {
    cell->stream = nullptr;
    StatusLogError(kMsgCantConnectSource);
    return 0;
  }
  cell->source = src;
  cell->stream = src->stream;
  if (!cell->owner) cell->owner = src->owner;
  cell->sourceKind = kind;
  if (!__output_PickPin(cell, 0, kPinImageFlags)) __output_PickPin(cell, 0, 0);

  int32_t channels = 1;
  if (src->channelsOf) channels = std::max(1, src->channelsOf(src, nullptr));
  cell->channels = static_cast<uint32_t>(channels);
  rec->srcChannels = channels;
  if (rec->outChannels > channels || (rec->params && rec->params->followChannels)) rec->outChannels = channels;
  if (rec->outChannels < 1) rec->outChannels = 1;

  CellIO* in = inputOf(stream);
  int32_t w = 0, h = 0;
  const bool pinSized =
      kind != kSourceInput && cell->sourcePin && IOCellProcHooksGet().pinSize(cell->sourcePin, &w, &h);
  // A curve's length is known once it is made: the writer asks for all of it and the curve
  // marks its end.
  if (!pinSized && in && kind != kSourceSlice) {
    w = in->in.desc.core.sizeX;
    h = in->in.desc.core.sizeY;
  }
  rec->srcWidth = w;
  rec->srcHeight = h;
  if (in) {
    in->rec.x0 = 0, in->rec.y0 = 0, in->rec.x1 = w, in->rec.y1 = h;
    if (rec != &in->rec) rec->x0 = 0, rec->y0 = in->rec.y0, rec->x1 = in->rec.x1, rec->y1 = in->rec.y1;
  }

  // The output values: value * scale + zero, which undoes the input's BSCALE and BZERO when
  // the scaling follows the input (stored = (physical - BZERO) / BSCALE). The coloured
  // picture's levels are no physical values: the input's scaling would only round them away.
  const bool levels = kind == kSourceBitmap;
  const double B = in && !levels ? in->in.desc.core.scale : 1.0;
  const double Z = in && !levels ? in->in.desc.core.zero : 0.0;
  if (rec->params && rec->params->autoRecomputed && kind == kSourceSlice) {
    // Profiles, sorted samples and histogram counts are values as shown, not stored data.
    rec->scale = 1.0;
    rec->zero = 0.0;
  } else if (rec->params && rec->params->autoRecomputed) {
    const bool plain = B <= kScaleEps || B == 1.0;
    rec->scale = plain ? 1.0 : 1.0 / B;
    rec->zero = Z != 0.0 ? -Z * rec->scale : 0.0;
  } else if (in && rec == &in->rec) {
    if (!(rec->scale > kScaleEps)) rec->scale = 1.0, rec->zero = 0.0;
  } else if (in) {
    rec->scale = in->rec.scale > kScaleEps ? in->rec.scale : 1.0;
    rec->zero = in->rec.zero;
  }

  IOWriteSource& ws = cell->write.source;
  ws.fetch = fetchFromSource;
  ws.context = cell;
  ws.type = cell->acceptType;
  ws.channels = channels;
  ws.elemBytes = static_cast<int32_t>(cell->elemSize);
  ws.width = w;
  ws.height = h;
  return 1;
}

uint32_t __cell_output_AcceptTypes(Cell* cell, uint32_t type) {
  if (!(type & kDtFloat64)) type &= ~kDtSpectralKinds;
  if (type & kDtFloatMask) type &= ~kDtUnsigned;
  if (type & kDtInt8) type &= ~kDtSwapped;
  if ((type & (kDtInt20 | kDtInt24)) || (type & kDtSwapped) || !(type & kDtElemMask)) return 0;
  if (!cell) return type;
  cell->acceptType = type & ~0x500u;
  cell->channels = 1;
  // A complex element (kept only with 64-bit floats) is its two doubles.
  if (type & kDtComplex) cell->elemSize = 16;
  else if (type & kDtInt8) cell->elemSize = 1;
  else if (type & kDtInt16) cell->elemSize = 2;
  else if (type & (kDtInt32 | kDtFloat32)) cell->elemSize = 4;
  else if (type & (kDtInt64 | kDtFloat64)) cell->elemSize = 8;
  return type;
}

void __cell_output_Free(Cell* cell) {
  CellIO* c = __cell_io(cell);
  if (!c) return;
  __cell_io_Free(c);
  if (c->stream && c->stream->output == c) c->stream->output = nullptr;
  if (c->board && c->board->projectCell == c) c->board->projectCell = nullptr;
}

int __cell_output_Process(Cell* cell, CellTarget*, void*) {
  CellIO* c = __cell_io(cell);
  if (!c || !c->source || !c->rec.params || !c->rec.outFormat || !c->rec.outFormat->write || !c->rec.path)
    return kSaveNotWritten;
  Stream* stream = c->source->stream;
  CellIO* in = inputOf(stream);
  const char* target = c->rec.path;
  IOWriteJob job;
  job.sourceDesc = in ? &in->in.desc : nullptr;
  job.sourceHeader = in ? in->in.header : nullptr;
  job.cell = &c->write;
  job.path = target;
  job.outType = c->rec.params->outType;
  job.conv.channels = static_cast<int32_t>(std::max<uint32_t>(1, std::min<uint32_t>(c->channels, std::max(c->rec.outChannels, 1))));
  job.substrate = c->in.desc.displayLow;
  if (c->sourceKind == kSourceInput && in) {
    job.srcWidth = in->in.desc.core.sizeX;
    job.srcHeight = in->in.desc.core.sizeY;
  } else {
    job.srcWidth = c->rec.srcWidth;
    job.srcHeight = c->rec.srcHeight;
  }
  __output_JobWhole(&job);
  job.conv.scale = c->rec.scale;
  job.conv.offset = c->rec.zero;
  job.ask = askLargeFile;
  job.levels = c->sourceKind == kSourceBitmap;

  // The new file is made beside the target, under a name of its own.
  c->saveError = 0;
  c->saveReason = nullptr;
  c->sideUnwritten.clear();
  c->sideMoved.clear();
  c->cardsLeftOut.clear();
  c->saveRounded = false;
  c->saveNoBackup = nullptr;
  c->saveModeError = 0;
  // A link is kept: the file it points to is the one written, unless it is one that another
  // user put in a shared folder. Resolved once (by the save dialog's question when it asked
  // about this path): the data, the side files and the backup all go where that looked.
  const std::shared_ptr<const plat::WriteTarget> asked = std::move(c->resolvedTarget);
  plat::WriteTarget own;
  const plat::WriteTarget* data = asked && asked->asked() == target ? asked.get() : nullptr;
  if (!data) {
    own.resolve(target);
    data = &own;
  }
  if (const int why = __io_WriteTargetCheck(*data, &c->saveReason); why != 0) {
    if (!c->saveReason) c->saveError = why;
    return kSaveNotWritten;
  }
  IOTempBeside temp;
  if (!temp.make(*data)) {
    __clibError("MakeTempFileName", kClibException);
    c->saveError = temp.error();
    return kSaveNoTemp;
  }
  job.tempFd = temp.fd();

  const bool work = c->rec.params->workMode && c->sourceKind != kSourceInput;
  if (stream) holdState(stream, work);
  // A processed or coloured picture may be resampled from the input's pixels; a slice's curve
  // has no pixels of the picture.
  if (c->sourceKind != kSourceInput && c->sourceKind != kSourceSlice)
    job.mapped = IOCellProcHooksGet().pixelMap(c->source, &job.pixelMap) != 0;
  // With the stream's switch as the save holds it.
  offerStored(c, in, job);
  c->fill.block = &c->own.block;
  c->own.block.ready = 0;
  c->pending = 0;
  const int written = c->rec.outFormat->write(&job, temp.path());
  if (stream) restoreState(stream);
  c->write.stored.source = IOWriteSource{};
  c->cardsLeftOut = job.cardsLeftOut;
  c->saveRounded = job.rounded;
  if (written < kIoDone) {
    c->saveError = job.sysError;
    return (written == kIoCancelled || written == kIoUserRefused) ? kSaveRefused : kSaveWriteFailed;
  }
  // The side files are written before the data take the old file's place: a disk that has no
  // room for them stops the save while the old data and their side files are still whole.
  const FrmServisRec rec = servisRecord(job, c, in);
  const bool servisAsked = g_ioSettings.serviceOldFormat == 0 || c->rec.outFormat == IOFormatBinary();
  FrmSidePending servis, script;
  const int servisMade = servisAsked ? __frm_PrepareServisFile(*data, &rec, g_ioSettings.serviceDosExt, &servis)
                                     : kSideNotAsked;
  const int scriptMade = servisMade == kSideNoFile ? kSideNotAsked : __frm_PrepareScriptFile(*data, &rec, &script);
  if (servisMade == kSideNoFile || scriptMade == kSideNoFile) {
    const FrmSidePending& failed = servisMade == kSideNoFile ? servis : script;
    c->saveError = failed.error;
    c->saveReason = failed.reason;
    c->sideUnwritten = "\"" + __nameMarked(failed.name) + "\"";
    return kSaveNotWritten;
  }

  errno = 0;
  plat::FileId old;
  if (data->identity(&old) == 0 && !__IOSwitchTempOf(old)) {
    c->saveError = errno;
    return kSaveNoAccess;
  }
  IOReplaceReport report;
  const int replaced = __io_ReplaceAt(*data, temp, g_ioSettings.backupData, &report);
  if (replaced == kReplaceNoBackup) {
    c->saveReason = kMsgSaveNoBackup;
    return kSaveNotWritten;
  }
  if (replaced != kReplaceDone) {
    c->saveError = report.error;
    return kSaveNotWritten;
  }
  c->saveNoBackup = report.noBackup;
  c->saveModeError = report.modeError;
  // The data are in place. A side file that could not take its place, or that this save does
  // not write, would still describe the old data: it goes out of the readers' way, and the
  // status line says so.
  auto note = [](std::string* list, const std::string& name, int aside) {
    if (!list->empty()) *list += ", ";
    *list += "\"" + __nameMarked(name) + "\"";
    if (aside == kSideAsideMoved)
      *list += " (the old one moved to \"" + __nameMarked(__io_BackupName(name.c_str())) + "\")";
    else if (aside == kSideAsideRemoved) *list += " (the old one removed)";
    else if (aside == kSideAsideFailed) *list += " (the old one still there)";
  };
  auto moved = [](std::string* list, const std::string& name, int aside) {
    if (!list->empty()) *list += ", ";
    *list += "\"" + __nameMarked(name) + "\"";
    if (aside == kSideAsideMoved)
      *list += " was moved to \"" + __nameMarked(__io_BackupName(name.c_str())) + "\"";
    else if (aside == kSideAsideRemoved) *list += " was removed";
    else *list += " is still there";
  };
  if (servisMade == kSideWritten) {
    if (__frm_SidePlace(&servis) != kSideWritten)
      note(&c->sideUnwritten, servis.name, __frm_SideMoveAside(*data, servis.name));
  } else if (servisMade == kSideNotAsked) {
    // Not written by this save (the old format writes one after raw data only).
    const std::string stale = __frm_ServisName(data->path().c_str(), g_ioSettings.serviceDosExt);
    if (const int aside = __frm_SideMoveAside(*data, stale); aside != kSideAsideNone) moved(&c->sideMoved, stale, aside);
  }
  if (scriptMade == kSideWritten) {
    if (__frm_SidePlace(&script) != kSideWritten)
      note(&c->sideUnwritten, script.name, __frm_SideMoveAside(*data, script.name));
  } else if (scriptMade == kSideScriptUnreadable || scriptMade == kSideScriptNoMemory) {
    // An old script that could not be rewritten moves aside only when it has a block for these
    // data: its blocks of other files are no stale description.
    const std::string name = __frm_ScriptName(data->path().c_str());
    note(&c->sideUnwritten, name,
         __frm_ScriptNamesData(*data) ? __frm_SideMoveAside(*data, name) : static_cast<int>(kSideAsideNone));
  }
  return kSaveWritten;
}

int __output_SaveRun(CellIO* cell) {
  if (!cell || !cell->source || !cell->rec.outFormat || !cell->rec.params || !cell->rec.path) return 0;
  const int r = cell->process ? cell->process(cell, nullptr, nullptr) : 0;
  const std::string shown = __nameMarked(cell->rec.path);
  const char* path = shown.c_str();
  if (r > 0) {
    if (!cell->sideUnwritten.empty()) {
      char line[6 * kPathMax + 256];
      std::snprintf(line, sizeof line, kMsgSideUnwritten, path, cell->sideUnwritten.c_str());
      StatusLogError(line);
    } else if (!cell->sideMoved.empty()) {
      char line[4 * kPathMax + 256];
      std::snprintf(line, sizeof line, kMsgOutputSideMoved, path, cell->sideMoved.c_str());
      StatusLogKeep(line);
    } else {
      StatusLogPrintf(kMsgOutputDone, path);
    }
    // After the path, which a long one would cut from the status line.
    if (cell->sideUnwritten.empty() && !cell->cardsLeftOut.empty())
      StatusLogPrintf(kMsgOutputLeftOut, cell->cardsLeftOut.c_str());
    // What the user asked of the file and did not get stays on the status line.
    if (cell->saveModeError) {
      char line[kPathMax + 256];
      std::snprintf(line, sizeof line, kMsgOutputNoMode, path, plat::sysErrorText(cell->saveModeError));
      StatusLogError(line);
    }
    if (cell->saveNoBackup) {
      char line[kPathMax + 256];
      std::snprintf(line, sizeof line, kMsgOutputNoBackup, path, cell->saveNoBackup);
      StatusLogError(line);
    }
    // The data's own loss comes last, where the status line keeps it.
    if (cell->saveRounded) StatusLogKeep(kMsgOutputRounded);
    Stream* s = cell->source->stream;
    if (s && s == __output_CurrentStream()) {
      if (CellIO* in = inputOf(s)) {
        __io_cell_PanelRefresh(in);
        if (in->pins) {
          CellEvent ev{CellEventCode::Saved};
          __cell_notify(in, &ev);
          __io_cell_RedrawAll();
        }
      }
    }
    return 1;
  }
  if (r != kSaveNotWritten && r != kSaveRefused) ProcessResultReport(r, path);
  // What the system said comes last, so that the status line shows why.
  if (r == kSaveNotWritten && !cell->sideUnwritten.empty()) {
    char line[2 * kPathMax + 256];
    std::snprintf(line, sizeof line, kMsgSaveSideFailed, path, cell->sideUnwritten.c_str(),
                  cell->saveReason ? cell->saveReason : plat::sysErrorText(cell->saveError ? cell->saveError : EIO));
    StatusLogError(line);
  } else if (r != kSaveRefused && (cell->saveError || cell->saveReason)) {
    char line[kPathMax + 256];
    std::snprintf(line, sizeof line, kMsgSaveFailed, path,
                  cell->saveError ? plat::sysErrorText(cell->saveError) : cell->saveReason);
    StatusLogError(line);
  }
  return 0;
}

int32_t __output_SetSource(Stream* stream, int32_t kind, int refresh) {
  CellIO* in = inputOf(stream);
  IOOutParams* p = __output_Param(in);
  if (!p) return 0;
  if (p->sourceKind == kind) return kind;
  CellIO* writer = __cell_io(__stream_outputCell(stream));
  if (!writer || !__output_Connect(writer, stream, kind, &in->rec)) return p->sourceKind;
  // A curve is made of doubles: narrowed to the input's type it would lose its fractions.
  // Back on an image, the input's type is proposed again.
  if ((kind == kSourceSlice) != (p->sourceKind == kSourceSlice)) p->outType = proposedType(in, kind);
  p->sourceKind = kind;
  if (refresh) __io_panel_OutputRefreshHook(in);
  return kind;
}

int32_t __output_Prepare(Stream* stream) {
  CellIO* proj = __cell_io(__board_projectCell(boardOf()));
  CellIO* in = inputOf(stream);
  IOOutParams* p = __output_Param(in);
  if (!proj || !in || !p) return 0;
  proj->in.desc.displayLow = in->in.desc.stat.valid ? in->in.desc.stat.min : 0.0;
  if (!__output_Connect(proj, stream, p->sourceKind, &in->rec)) return 0;
  holdState(stream, p->workMode && proj->sourceKind != kSourceInput);
  in->saveInProgress = 1;
  return proj->sourceKind;
}

// Gives back what a prepared save held: the stream's lock and connection state, the input
// cell's save flag.
static void __output_Release(Stream* stream) {
  if (!stream) return;
  restoreState(stream);
  if (CellIO* in = inputOf(stream)) {
    in->saveInProgress = 0;
    __io_cell_PanelRefresh(in);
  }
  __io_cell_RedrawAll();
}

int __output_SetTarget(Stream* stream, const char* path, uint32_t index,
                       std::shared_ptr<const plat::WriteTarget> resolved) {
  CellIO* in = inputOf(stream);
  int written = 0;
  if (in && path && *path) {
    in->saveInProgress = 0;
    in->rec.outFormat = IOFormatOutputByIndex(index);
    CellIO* proj = __cell_io(__board_projectCell(boardOf()));
    IOOutParams* p = __output_Param(in);
    if (proj && p && __cell_io_SetUrl(&in->rec.path, path) && __output_Connect(proj, stream, p->sourceKind, &in->rec) &&
        __cell_io_SetUrl(&proj->rec.path, path)) {
      proj->rec.outFormat = in->rec.outFormat;
      const IOOutParams* from = __output_FormatParams(in, proj->rec.outFormat, p);
      IOOutParams copy = from ? *from : *p;
      copy.outType = __output_TypeNormalize(copy.outType);
      if (!__output_Param(proj)) {
        written = 0;
      } else {
        *proj->rec.params = copy;
        proj->resolvedTarget = std::move(resolved);
        if (__output_Connect(proj, stream, copy.sourceKind, &proj->rec)) written = __output_SaveRun(proj);
        // Held for this save only: a later one resolves its path anew.
        proj->resolvedTarget.reset();
      }
    }
  }
  __output_Release(stream);
  if (!written && in) {
    __io_cell_PanelRefresh(in);
    __io_cell_RedrawAll();
  }
  return written;
}

void __output_FormatSelect(Stream* stream, uint32_t index) {
  CellIO* in = inputOf(stream);
  if (!in) return;
  in->rec.outFormat = IOFormatOutputByIndex(index);
  __io_panel_OutputRefreshHook(in);
}

void __cmd_SaveAs(int32_t kind) {
  if (AppState.GUIMessageBoxActive || AppState.modalDepth > 0) return;
  Stream* stream = __output_CurrentStream();
  if (!stream) return;
  ++AppState.modalDepth;
  bool chosen = false;
  if (kind >= kSourceInput) chosen = __output_SetSource(stream, kind, 0) == kind;
  const int32_t prepared = __output_Prepare(stream);
  if (!prepared) {
    --AppState.modalDepth;
    return;
  }
  CellIO* in = inputOf(stream);
  // The dialog's name buffer. Without it the save cannot be asked for: the stream is let go.
  std::unique_ptr<char[]> name(new (std::nothrow) char[kSaveNameBytes]());
  if (!name) {
    __output_Release(stream);
    __clibError(kSaveNameTag, kClibNoMemory);
    --AppState.modalDepth;
    return;
  }
  // The proposed name: the base name of the file saved last, else of the one opened.
  const char* from = in->rec.path ? in->rec.path : (stream->clt && stream->clt->url.text ? stream->clt->url.text.c_str() : nullptr);
  if (from) {
    int len = 0;
    const int at = __pathNameOffset(from, &len);
    if (at >= 0) {
      const size_t n = std::min(static_cast<size_t>(len), kSaveNameBytes - 1);
      std::memcpy(name.get(), from + at, n);
      name[n] = '\0';
    }
    if (char* dot = std::strrchr(name.get(), '.'); dot && dot != name.get()) *dot = '\0';
  }
  const IOFilterRecord* save = IOFormatSaveFilter();
  const int32_t entries = static_cast<int32_t>(save->entries);
  if (!chosen && (gLastFilter != -1 || entries <= 1)) {
    if (gLastFilter == -1) gLastFilter = 1;
  } else {
    const int32_t want = prepared == kSourceSlice ? kKindVectors : kKindFits;
    int32_t index = -1;
    for (int32_t i = 0; i < entries; ++i)
      if (save->byEntry[i] && save->byEntry[i]->kind == want) {
        index = i + 1;
        break;
      }
    if (index == -1 || index >= entries) index = entries - 1;
    gLastFilter = index;
    in->rec.outFormat = IOFormatOutputByIndex(static_cast<uint32_t>(index));
  }
  __io_panel_OutputRefreshHook(in);
  __io_cell_RedrawAll();
  std::string chosenPath;
  std::shared_ptr<const plat::WriteTarget> resolved;
  int32_t index = gLastFilter;
  const int ok = __io_SaveDialog(
      kSaveDialogTitle, name.get(), save->text, &index, &chosenPath,
      [stream](int entry) { __output_FormatSelect(stream, static_cast<uint32_t>(entry)); }, &resolved);
  gLastFilter = index;
  if (ok) __output_SetTarget(stream, chosenPath.c_str(), static_cast<uint32_t>(index), std::move(resolved));
  else __output_Release(stream);
  --AppState.modalDepth;
}
