// The convertor cell: creation, the pull through its stages, and change notification.
#include "proc/cell/conv_cell.h"

#include <new>
#include <type_traits>

#include "graph/cell.h"
#include "gw/window.h"
#include "io/desc.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_panel.h"
#include "proc/cell/geom_plug.h"
#include "proc/geom/resample.h"
#include "proc/geom/resample_frame.h"
#include "util/log.h"

namespace {

static_assert(std::is_trivially_destructible_v<CellConv>, "cells are freed without destructors");

// Source and stage chains are short; the bound only stops a malformed (cyclic) one.
constexpr int kWalkMax = 1024;

Cell* gFirstConv = nullptr;

PlugIfaceInstance* instanceOf(gwIListElem* e) { return reinterpret_cast<PlugIfaceInstance*>(e); }

// Whether the stage runs: switchable stages only while the processing switch is on.
bool stageRuns(const PlugIfaceInstance* inst, bool switchOn) { return switchOn || !inst->enabled; }

int callStage(PlugIfaceInstance* inst, CellDataBlock* dest, CellAreaRequest* request) {
  if (!inst->ops.process) return kStageNotMine;
  inst->self = inst;
  inst->dest = dest;
  const int r = inst->ops.process(inst, request);
  inst->self = nullptr;
  return r;
}

// A stage that could not reserve its block stops the pull: handing the request on would
// deliver untransformed samples as if they were the stage's output.
bool stopsPull(int r) { return r >= kStageNoSource || r == kStageNoBlock; }

CellDataBlock* chainRunHook(void* user, CellAreaRequest* request) {
  return __cell_conv_chain_run(static_cast<PlugIfaceInstance*>(user), request);
}

}  // namespace

CellConv* __cell_conv_of(Cell* cell) {
  return (cell && cell->type == kCellConv) ? static_cast<CellConv*>(cell) : nullptr;
}

Cell* __cell_conv_first() { return gFirstConv; }

const FrmDataDesc* __cell_conv_desc(const Cell* cell) {
  int guard = 0;
  for (const Cell* c = cell; c && guard < kWalkMax; c = c->source, ++guard)
    if (c->desc) return c->desc;
  return nullptr;
}

bool __cell_conv_processing_on(const Cell* cell) { return cell && cell->stream && cell->stream->filter >= 1; }

void* __conv_method_nop(gwWindow* window, PlugIfaceFilter*, gui*) { return window; }

uint32_t __cell_2Dto1D_AcceptTypes(Cell* cell, uint32_t flags) {
  if (!(flags & kDtFloat64) || (flags & kConvRefuseBits)) return 0;
  if (cell) cell->acceptType = flags;
  return flags;
}

Cell* __cell_conv_create(Board* board, Stream* stream) {
  void* mem = __cell_alloc(sizeof(CellConv));
  if (!mem) {
    __clibError("__cell_conv_create", kClibNoMemory);
    return nullptr;
  }
  auto* c = new (mem) CellConv();
  c->board = board;
  c->type = kCellConv;
  c->process = __cell_conv_process;
  c->accept = __cell_2Dto1D_AcceptTypes;
  c->descriptor = __cell_conv_params_get;
  c->query = __cell_conv_query;
  c->destroy = __cell_conv_destroy;
  c->title = kConvTitle;
  c->panel = __cell_conv_panel;
  if (!gFirstConv) gFirstConv = c;
  c->filter.geometry = &c->geom;
  PlugIfaceFilterInit(c);
  __cell_conv_attach(c, stream);
  if (!__cell_add(board, c)) return nullptr;
  return c;
}

int __cell_conv_attach(Cell* cell, Stream* stream) {
  CellConv* c = __cell_conv_of(cell);
  if (!c) return 0;
  if (c->stream && c->stream->conv == c) c->stream->conv = nullptr;
  if (stream && (c->filter.flags & kConvFilterAttach) && !stream->conv) stream->conv = c;
  c->stream = stream;
  return stream ? 1 : 0;
}

namespace {

// The pull through the stages, oldest first, with the processing switch as given.
int stagesProcess(CellConv* c, CellTarget* target, CellAreaRequest* req, bool on) {
  if (req) {
    int r = kStageNotMine;
    int guard = 0;
    // Data leaves through the oldest stage: it fills the consumer's block.
    for (gwIListElem* e = c->filter.instances.last; e && guard < kWalkMax; e = e->prev, ++guard) {
      PlugIfaceInstance* inst = instanceOf(e);
      if (!stageRuns(inst, on)) continue;
      if (!c->fill.block && target->block && target->block->ready) target->block->ready = 0;
      r = callStage(inst, target->block, req);
      inst->dest = &inst->work;
      if (stopsPull(r)) break;
    }
    if (r >= kStageFilled) return kProcDelivered;
    if (stopsPull(r)) {
      c->fill.block = nullptr;
      return kProcFailed;
    }
  }
  Cell* src = c->source;
  if (!src || !src->process) return kProcFailed;
  const int r = src->process(src, target, req);
  if (r >= kProcHasData) return r;
  c->fill.block = nullptr;
  target->block = nullptr;
  return kProcFailed;
}

// The source's pixels for a reduction, as the stages deliver them while the geometry is left
// to the view, into the cell's second block.
CellDataBlock* reducedPull(void* user, CellAreaRequest* request) {
  auto* c = static_cast<CellConv*>(user);
  CellTarget t{&c->own.second};
  return stagesProcess(c, &t, request, false) >= kProcHasData ? t.block : nullptr;
}

// Sides up to this many pixels: the nearest fill's sample positions, (i + 0.5) x step in single
// precision, are then exact, so its samples are the middle pixels the source itself takes.
constexpr int32_t kExactSide = int32_t{1} << 23;

// Whether a stage would run in a reduction (the processing switch off): those need their
// neighbours, so the source's pixels must come whole.
bool stagesIdle(const CellConv* c) {
  int guard = 0;
  for (const gwIListElem* e = c->filter.instances.last; e && guard < kWalkMax; e = e->prev, ++guard) {
    const auto* inst = reinterpret_cast<const PlugIfaceInstance*>(e);
    if (stageRuns(inst, false) && inst->ops.process) return false;
  }
  return true;
}

// The reduction taken by the source itself when no stage runs between: the reader converts only
// the samples the picture shows, straight into the consumer's block. The same samples and block
// as the nearest fill gives (false when the source could not take the whole request so; the
// fill then makes it).
bool reduceAtSource(CellConv* c, CellTarget* target, const CellAreaRequest* req, const FrmDataDesc* d) {
  Cell* src = c->source;
  if (!src || !src->process || (src->type != kCellInput && src->type != kCellConv)) return false;
  if (d->core.channels > 1 || d->core.sizeX > kExactSide || d->core.sizeY > kExactSide || !stagesIdle(c)) return false;
  // The fill places its samples by the place words, the source by the origin; a picture no
  // block can hold fails once, in the fill's reservation.
  if (req->placeX != req->x || req->placeY != req->y || req->width <= 0 || req->height <= 0 ||
      uint64_t(req->width) * uint64_t(req->height) > kBlockMaxBytes / sizeof(double))
    return false;
  CellDataBlock* dst = target->block;
  CellTarget t{dst, target->event};
  CellAreaRequest r = *req;
  if (src->process(src, &t, &r) < kProcHasData || t.block != dst) return false;
  const bool whole = r.x == req->x && r.y == req->y && r.width == req->width && r.height == req->height &&
                     dst->stepX == std::max(req->stepX, 1) && dst->stepY == std::max(req->stepY, 1) &&
                     dst->channels == 1 && dst->x0 == req->x && dst->y0 == req->y && dst->fullW == req->width &&
                     dst->fullH == req->height;
  if (!whole) return false;
  geomframe::describeBlock(dst, req);
  geomframe::markCorners(dst, static_cast<const double*>(dst->data), req->width, req->height, kExcludeValue);
  return true;
}

// A reduced picture: of every step x step source pixels the one at the middle, pulled a few
// rows at a time, so that a view that shows a large source small reads and keeps only what it
// shows.
int reduce(CellConv* c, CellTarget* target, CellAreaRequest* req) {
  const FrmDataDesc* d = __cell_conv_desc(c);
  if (!target->block || !d) return kProcFailed;
  if (reduceAtSource(c, target, req, d)) return kProcDelivered;
  // The rows the last reduction left in the second block may be of another frame or reading
  // of the source (nothing tells this block of those changes): the reader would serve them
  // again as its own pixels.
  c->own.second.ready = 0;
  GeomParams g;
  __geom_params_init(&g);
  g.scaledX = req->stepX > 1 ? 1 : 0;
  g.scaledY = req->stepY > 1 ? 1 : 0;
  g.scaling = 1;
  g.factorX = g.scaledX ? req->stepX : 1.0;
  g.factorY = g.scaledY ? req->stepY : 1.0;
  g.scaleX = 1.0 / g.factorX;
  g.scaleY = 1.0 / g.factorY;
  GeomKernelArgs args;
  args.io = ProcStageIO{target->block, reducedPull, c};
  args.geom = &g;
  args.srcSize[0] = d->core.sizeX;
  args.srcSize[1] = d->core.sizeY;
  if (__geom_nearest(&args, req) == kStageFilled) return kProcDelivered;
  target->block = nullptr;
  return kProcFailed;
}

}  // namespace

int __cell_conv_process(Cell* cell, CellTarget* target, void* request) {
  CellConv* c = __cell_conv_of(cell);
  if (!c || !target) return kProcFailed;
  auto* req = static_cast<CellAreaRequest*>(request);
  if (req && (req->stepX > 1 || req->stepY > 1)) return reduce(c, target, req);
  return stagesProcess(c, target, req, __cell_conv_processing_on(c));
}

CellDataBlock* __cell_conv_chain_run(PlugIfaceInstance* caller, CellAreaRequest* request) {
  if (!caller) return nullptr;
  CellConv* c = __cell_conv_of(caller->cell);
  if (!c) return nullptr;
  const bool on = __cell_conv_processing_on(c);
  int guard = 0;
  for (gwIListElem* e = caller->link.prev; e && guard < kWalkMax; e = e->prev, ++guard) {
    PlugIfaceInstance* inst = instanceOf(e);
    if (!stageRuns(inst, on)) continue;
    const int r = callStage(inst, &inst->work, request);
    if (r >= kStageFilled) return &inst->work;
    if (stopsPull(r)) return nullptr;
  }
  Cell* src = c->source;
  if (!src || !src->process) return nullptr;
  c->fill.block = &c->own.block;
  if (src->process(src, &c->fill, request) >= kProcHasData && c->fill.block) return c->fill.block;
  c->fill.block = nullptr;
  return nullptr;
}

int __cell_conv_pixel_map(Cell* cell, PixelMap* map) {
  int guard = 0;
  for (Cell* c = cell; c && guard < kWalkMax; c = c->source, ++guard) {
    CellConv* conv = __cell_conv_of(c);
    if (!conv) continue;
    const PlugIfaceInstance* inst = conv->filter.geometryInstance;
    const FrmDataDesc* d = __cell_conv_desc(conv);
    if (!inst || !inst->ops.process || !stageRuns(inst, __cell_conv_processing_on(conv)) || !d) return 0;
    const int32_t size[2] = {d->core.sizeX, d->core.sizeY};
    __geom_pixel_map(&conv->geom, size, map);
    return 1;
  }
  return 0;
}

int __cell_conv_passes_input(Cell* cell) {
  int guard = 0;
  for (Cell* c = cell; c && guard < kWalkMax; c = c->source, ++guard) {
    if (c->type == kCellInput) return 1;
    CellConv* conv = __cell_conv_of(c);
    if (!conv) return 0;
    const bool on = __cell_conv_processing_on(conv);
    int walked = 0;
    for (const gwIListElem* e = conv->filter.instances.last; e && walked < kWalkMax; e = e->prev, ++walked) {
      const auto* inst = reinterpret_cast<const PlugIfaceInstance*>(e);
      if (!stageRuns(inst, on) || !inst->ops.process) continue;
      // Neither turned, flipped nor scaled, the geometry's kernels hand the pull on untouched.
      if (inst == conv->filter.geometryInstance && !conv->geom.transform && !conv->geom.scaling) continue;
      return 0;
    }
  }
  return 0;
}

ProcStageIO __cell_conv_stage_io(PlugIfaceInstance* instance) {
  ProcStageIO io;
  if (!instance) return io;
  io.dst = instance->dest;
  io.chainRun = chainRunHook;
  io.user = instance;
  return io;
}

uint32_t __cell_conv_query(Cell*, Cell* consumer) {
  if (!consumer) return kDtFloat64;
  return consumer->accept ? consumer->accept(consumer, kDtFloat64) : 0;
}

int __cell_conv_params_get(Cell* cell, void* record) {
  CellConv* c = __cell_conv_of(cell);
  if (!c || !record) return 0;
  static_cast<CellDescRecord*>(record)->geometry = &c->geom;
  return 1;
}

void __cell_conv_destroy(Cell* cell) {
  CellConv* c = __cell_conv_of(cell);
  if (!c) return;
  if (gFirstConv == c) gFirstConv = nullptr;
  if (c->stream && c->stream->conv == c) c->stream->conv = nullptr;
  PlugIfaceInstancesFree(&c->filter);
}

void __cell_conv_changed(Cell* cell, CellEventCode code, double value) {
  if (!cell) return;
  cell->fill.block = nullptr;
  if (cell->pins) {
    CellEvent ev{code, value};
    __cell_notify(cell, &ev);
  }
  gwRedrawAll();
}

void __cell_chain_data_reset(Cell* cell, int32_t type) {
  int guard = 0;
  for (Cell* c = cell; c && guard < kWalkMax; c = c->source, ++guard) {
    if (type && !(c->source && c->source->type == static_cast<uint32_t>(type))) continue;
    if (c->fill.block) {
      c->fill.block->ready = 0;
      c->fill.block = nullptr;
      if (c->pending) c->pending = 0;
    }
  }
}

void __conv_pixel_size(const FrmDataDesc* desc, double out[2]) {
  if (!out) return;
  const int32_t w = desc ? desc->core.sizeX : 0, h = desc ? desc->core.sizeY : 0;
  out[0] = w > 0 ? 1.0 / w : kConvPixelSizeMissing;
  out[1] = h > 0 ? 1.0 / h : kConvPixelSizeMissing;
}

void __cell_conv_smooth_toggle(Cell* cell) {
  CellConv* c = __cell_conv_of(cell);
  if (!c) return;
  c->filter.modeFlags ^= kConvSmoothing;
  __cell_conv_smooth_refresh(c);
  __cell_conv_plug_update(c);
  __cell_conv_changed(c, __cell_conv_processing_on(c) ? CellEventCode::DataChanged : CellEventCode::GeomIdle, 0.0);
}
