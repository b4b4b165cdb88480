// The slice cell's workers: the profile along a line object and the average over an area
// object with its statistics. Both recompute everything on every pull.
#include <algorithm>
#include <cstring>

#include "graph/cell.h"
#include "io/desc.h"
#include "proc/cell/cellcodes.h"
#include "proc/cell/conv_cell.h"
#include "proc/cell/slice_cell.h"
#include "proc/cell/slice_object.h"
#include "proc/slice/slice_profile.h"
#include "proc/stage_io.h"
#include "sobj/object.h"
#include "sobj/region/geom.h"
#include "util/log.h"

namespace {

// Logged when the profile's output block cannot be grown.
constexpr const char* kMsgNoInputBuffer = "Can't alloc memory for input buff...";
// Process slot results for out of memory, which differ between the profile and the average.
constexpr int kProfileNoMemory = -3;
constexpr int kAverageNoMemory = -1;

// Zero in either side means the image size is unknown.
struct ImageSize {
  int32_t w = 0, h = 0;
};

// The image the object lies on: the data description that reaches the cell, unless the
// object's view shows the picture the convertor resampled (processing on). The objects then
// lie in that picture's pixels and the convertor delivers it at any size and turn, so the
// picture's size is the image's; the source's size would cut a zoomed or turned picture off.
ImageSize imageSize(const Cell* c, const SobjRecord* o) {
  int32_t picture[2];
  // A resampled picture's size takes precedence over the source description.
  if (__slice_obj_picture_size(o, picture)) return {picture[0], picture[1]};
  const FrmDataDesc* d = __cell_conv_desc(c);
  if (!d) return {};
  // No description gives 0 x 0, and negative sizes become 0; the profile then delivers nothing.
  return {d->core.sizeX > 0 ? d->core.sizeX : 0, d->core.sizeY > 0 ? d->core.sizeY : 0};
}

// The delivered block as samples at image positions; false when its words do not describe
// memory it holds.
bool samplesOf(const CellDataBlock* b, SliceSamples* s) {
  // Negative full sizes are rejected; zero channels count as one.
  if (!b || b->fullW < 0 || b->fullH < 0) return false;
  const uint32_t channels = b->channels >= 1 ? b->channels : 1;
  // The needed sample count is computed in 64 bits: a 100 x 50 block with 3 channels must hold
  // 15000 samples.
  if (!__stage_block_holds(b, uint64_t(uint32_t(b->fullW)) * uint32_t(b->fullH) * channels)) return false;
  s->data = static_cast<const double*>(b->data);
  s->x = b->x0;
  s->y = b->y0;
  s->width = static_cast<uint32_t>(b->fullW);
  s->height = static_cast<uint32_t>(b->fullH);
  // Samples per row: with 100 columns and 3 channels a row spans 300 doubles, and the next sample
  // of a channel is 3 further on.
  s->stride = size_t(uint32_t(b->fullW)) * channels;
  s->step = channels;
  // The source's invalid-sample flag and value go with the samples, so the workers can skip such
  // samples.
  s->exclude = b->invalidFlag;
  s->excludeValue = b->invalidValue;
  return true;
}

// Room for `bytes` in a block whose old contents need not be kept.
bool reserve(DataBlock* b, uint64_t bytes) {
  // An existing block that is large enough is reused from its base; its old contents are dropped.
  if (b->base && bytes <= b->capacity) {
    b->data = b->base;
    return true;
  }
  // A zero request still allocates 8 bytes, so data is never left null on success.
  if (!__BlockAlloc(b, bytes ? bytes : 8)) return false;
  b->data = b->base;
  return true;
}

// Valid only because a 1-D pull's target is the first block of a CellBlockPair.
CellDataBlock* secondOf(CellDataBlock* first) { return &reinterpret_cast<CellBlockPair*>(first)->second; }

// Both the curve and the position block are emptied, so an early return never leaves a stale
// curve.
void emptyOutput(CellDataBlock* out) {
  out->count = 0;
  out->data = nullptr;
  CellDataBlock* xy = secondOf(out);
  if (xy->count) xy->count = 0;
}

// A curve of n samples: origin 0, 0, n x 1.
void curveGeometry(CellDataBlock* out, uint32_t n, uint32_t channels, uint32_t flags) {
  out->count = n;
  out->type = kDtCurveF64;
  out->elemBytes = 8;
  out->channels = channels;
  out->changed = flags;
  out->x0 = out->y0 = 0;
  out->stepX = out->stepY = 1;
  out->fullW = static_cast<int32_t>(n);
  out->fullH = 1;
  out->width = static_cast<int32_t>(n);
  out->height = 1;
  out->regionX = out->regionY = 0;
  out->regionW = static_cast<int32_t>(n);
  out->regionH = 1;
  out->rowSamples = n;
  out->pitch = n * 8;
  out->ready = 1;
}

// The change word is rebuilt on every delivery. Example: length 100, new n 120, state 3 gives
// length 120, state 1 and change 0x20 | 0x40 | 0x800 = 0x860.
void viewUpdate(void* record, uint32_t n) {
  auto* v = static_cast<SliceCurveView*>(record);
  if (!v) return;
  if (v->change) v->change = 0;
  if (v->length != n) {
    v->length = n;
    v->change |= kSliceViewLength;
  }
  if (v->state >= 2) {
    v->state = 1;
    v->change |= kSliceViewState;
  }
  v->change |= kSliceViewDelivered;
}

// True when both ends lie beyond the same edge. With size 100, x0 = -5 and x1 = 0 is outside,
// while x0 = -5 and x1 = 1 reaches column 0.
bool outside(int32_t x0, int32_t x1, int32_t size) { return (x0 < 0 && x1 < 1) || (x0 >= size && x1 > size); }

int fetch(Cell2Dto1D* c, const IRect& r, CellDataBlock** block) {
  // Target and source origin are both the rectangle's top-left corner; the size is the
  // rectangle's.
  const CellAreaRequest req{r.left, r.top, r.left, r.top, r.width(), r.height(), 0};
  return __cell_src_rect_check(c, &req, block);
}

}  // namespace

// The slot used while no worker is chosen: it always fails.
int __cell_2Dto1D_ProcessNone(Cell*, CellTarget*, void*) { return kProcFailed; }

int __cell_2Dto1D_Process(Cell* cell, CellTarget* target, void* view) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c || !target) return kProcFailed;
  // The profile never hands over the statistics event.
  target->event = nullptr;
  SobjRecord* o = c->current ? c->current->object : nullptr;
  // Without a task or source, a missing target block fails; otherwise the target is cleared and
  // nothing is reported.
  if (!o || !c->source) {
    if (!target->block) return kProcFailed;
    target->block = nullptr;
    return kProcNothing;
  }
  CellDataBlock* out = target->block;
  if (!out) return kProcFailed;
  emptyOutput(out);
  SliceProfileShape shape;
  SliceCorners k;
  // An object without a trace yields nothing, and the target stays cleared.
  if (!__slice_obj_profile(o, &shape, &k, &c->runs)) {
    target->block = nullptr;
    return kProcNothing;
  }
  const ImageSize im = imageSize(c, o);
  // Nothing is delivered when the size is unknown or the object lies wholly beyond one edge. A
  // single-point trace must also lie inside the image.
  if (!im.w || !im.h || outside(k.x0, k.x1, im.w) || outside(k.y0, k.y1, im.h) ||
      (shape.count == 1 && (k.x0 < 0 || k.x0 >= im.w || k.y0 < 0 || k.y0 >= im.h))) {
    target->block = nullptr;
    return kProcNothing;
  }
  // The end corner beyond any edge marks the curve with kSliceCurveEndOut.
  uint32_t flags = (k.x1 >= 0 && k.x1 < im.w && k.y1 >= 0 && k.y1 < im.h) ? 0 : kSliceCurveEndOut;
  // A line drawn right to left or upwards asks for the same rectangle as its mirror.
  const IRect want = __slice_profile_rect(k.x0, k.y0, k.x1, k.y1, im.w, im.h);
  if (want.empty()) {
    target->block = nullptr;
    return kProcNothing;
  }
  CellDataBlock* in = nullptr;
  const int got = fetch(c, want, &in);
  // The source's own code is returned when it holds no data, for example when it failed.
  if (got < kProcHasData) return got;
  SliceSamples src;
  if (!samplesOf(in, &src)) {
    __clibError("__cell_2Dto1D_Process", kClibNoAccess);
    return kProcFailed;
  }
  // One double per trace point for the curve, and 8 bytes (two floats) per point for the
  // positions.
  if (!reserve(out, uint64_t{shape.count} * 8)) {
    __clibLog("%s", kMsgNoInputBuffer);
    out->count = 0;
    return kProfileNoMemory;
  }
  CellDataBlock* xy = secondOf(out);
  if (!reserve(xy, uint64_t{shape.count} * 8)) {
    out->count = 0;
    return kProfileNoMemory;
  }
  const uint32_t n = __slice_profile_sample(&src, &shape, static_cast<double*>(out->data), static_cast<float*>(xy->data));
  // The sampler's count holds for both blocks, and the position block always carries 2 channels.
  xy->count = n;
  xy->channels = 2;
  if (!n) {
    out->count = 0;
    out->data = nullptr;
    target->block = nullptr;
    return kProcNothing;
  }
  // A single sample is always flagged like an end outside the image.
  if (n == 1) flags = kSliceCurveEndOut;
  curveGeometry(out, n, 1, flags);
  viewUpdate(view, n);
  return kProcDelivered;
}

namespace {

// Nothing to show: the statistics and the output are cleared.
int averageNothing(Cell2Dto1D* c, CellTarget* target, int result) {
  // Statistics are zeroed only when the area exists, so the consumer sees a count of 0.
  if (SliceStat* s = static_cast<SliceStat*>(c->stats.data)) s->count = 0;
  target->block = nullptr;
  return result;
}

// The header and one values record per channel; earlier values cleared.
SliceStat* statArea(Cell2Dto1D* c, uint32_t channels) {
  // With 3 channels this is one header plus three values records.
  const uint64_t bytes = sizeof(SliceStat) + uint64_t{channels} * sizeof(SliceStatValues);
  if (!__BlockEnsure(&c->stats, bytes)) return nullptr;
  auto* s = static_cast<SliceStat*>(c->stats.data);
  // The event is re-pointed on every pull, since ensuring the size may move the area.
  c->statEvent.stat = s;
  std::memset(static_cast<void*>(s), 0, bytes);
  // The values records follow the header in the same block.
  s->values = reinterpret_cast<SliceStatValues*>(s + 1);
  s->desc = &kSliceStatDesc;
  return s;
}

}  // namespace

int __cell_2Dto1D_ProcessAverage(Cell* cell, CellTarget* target, void* view) {
  Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c || !target) return kProcFailed;
  SliceTask* task = c->current;
  SobjRecord* o = task ? task->object : nullptr;
  // With a target block but no task or source, the event is still handed over, so the consumer
  // sees empty statistics.
  if (!o || !c->source) {
    if (!target->block) {
      target->event = nullptr;
      return kProcFailed;
    }
    target->event = &c->statEvent;
    return averageNothing(c, target, kProcNothing);
  }
  target->event = &c->statEvent;
  CellDataBlock* out = target->block;
  if (!out) return kProcFailed;
  emptyOutput(out);
  // Cleared before sampling, so any later failure leaves the object without a marker.
  __slice_obj_marker_clear(o);

  SliceArea area;
  SliceCorners k;
  // A region with no height, or corners spanning zero width or height, gives nothing.
  if (!__slice_obj_area(o, &area, &k) || area.bounds.top == area.bounds.bottom || k.x0 == k.x1 || k.y0 == k.y1)
    return averageNothing(c, target, kProcNothing);
  const ImageSize im = imageSize(c, o);
  // Corners are ordered into min and max, then clipped to the image; nothing is left when the clip
  // fails.
  GeomIRect clipped{std::min(k.x0, k.x1), std::min(k.y0, k.y1), std::max(k.x0, k.x1), std::max(k.y0, k.y1)};
  const GeomISize size{im.w, im.h};
  if (!geomRectClip(&clipped, &size)) return averageNothing(c, target, kProcNothing);
  const IRect box{clipped.x0, clipped.y0, clipped.x1, clipped.y1};
  CellDataBlock* in = nullptr;
  const int got = fetch(c, box, &in);
  // Codes below kProcHasData pass through after the statistics are cleared.
  if (got < kProcHasData) return averageNothing(c, target, got);
  SliceSamples src;
  if (!samplesOf(in, &src)) {
    __clibError("__cell_2Dto1D_ProcessAverage", kClibNoAccess);
    return averageNothing(c, target, kProcFailed);
  }
  // The channel count comes from the sample step of the delivered block.
  const uint32_t channels = src.step;
  SliceStat* stat = statArea(c, channels);
  if (!stat) {
    __clibError(kStatBuffs, kClibNoMemory);
    return kAverageNoMemory;
  }
  stat->marker = 1;
  stat->channels = channels;
  // A channel out of range falls back to 0: with 3 channels, channel 5 shows channel 0.
  stat->channel = task->channel < channels ? task->channel : 0;
  stat->histogram = task->histogram;

  const SliceStatTask settings{task->factor, task->rule, task->histogram, task->precision};
  SliceStatValues* v = stat->values;
  // A negative result means out of memory; other results below kProcHasData mean nothing to show.
  const int r = __stat_Average(v, &c->work, &src, &area, &settings);
  if (r < kProcHasData) {
    v->count = 0;
    return averageNothing(c, target, r < 0 ? kAverageNoMemory : kProcNothing);
  }
  // The output holds outCount doubles taken from the work area.
  if (!reserve(out, uint64_t{c->work.outCount} * 8)) {
    __clibError(kStatBuffs, kClibNoMemory);
    v->count = 0;
    return averageNothing(c, target, kAverageNoMemory);
  }
  std::memcpy(out->data, c->work.out, size_t{c->work.outCount} * 8);
  stat->count = v->count;
  stat->invCount = v->invCount;
  // The marker is set only after a full delivery, at the centre with the FWHM as its radius.
  __slice_obj_marker(o, static_cast<float>(v->xcen), static_cast<float>(v->ycen), static_cast<float>(v->fwhm));
  // The average curve carries every channel and the average flags word.
  curveGeometry(out, c->work.outCount, channels, kSliceCurveAverage);
  viewUpdate(view, c->work.outCount);
  return kProcDelivered;
}
