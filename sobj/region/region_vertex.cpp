// Region outlines as vertex lists: down the right ends of the bands, up the left ends.
#include "sobj/region/path_blocks.h"
#include "sobj/region/region.h"
#include "util/log.h"

namespace {

// Names the routine in the error reported when the point block cannot be reserved; both converters
// use it.
constexpr const char* kNameToVertex = "RegionToVertex2D";

// A region counts as empty when it has no rectangles, no rectangle array, or an extent of zero
// height. The block is then left with count 0 and the caller returns 0.
bool emptyOutline(DataBlockE* b, const Region* r) {
  if (r->count && r->rects && r->extents.top != r->extents.bottom) return false;
  if (b->count) b->data = nullptr;
  b->count = 0;
  return true;
}

// Writes each point as two floats and steps by the block's element size, so wider elements keep
// their extra components untouched; n becomes the block's count.
struct Writer {
  float* p;
  uint32_t stride;
  uint32_t n = 0;
  void put(double x, double y) {
    p[0] = static_cast<float>(x);
    p[1] = static_cast<float>(y);
    p += stride;
    ++n;
  }
};

// Assumes the rectangles come grouped in bands that share a top. A rectangle ends its band when
// there is no next one or the next starts a new top.
bool lastOfBand(const Region* r, uint32_t i) { return i + 1 == r->count || r->rects[i + 1].top != r->rects[i].top; }
bool firstOfBand(const Region* r, uint32_t i) { return i == 0 || r->rects[i - 1].top != r->rects[i].top; }

// Floor of the middle row, also for negative rows.
int64_t middle(const IRect& rc) { return (int64_t{rc.top} + rc.bottom) >> 1; }

}  // namespace

int RegionToVertex2D(DataBlockE* block, const Region* r) {
  if (emptyOutline(block, r)) return 0;
  // Each band adds two points going down and two coming back, and there are never more bands than
  // rectangles. Four per rectangle is therefore an upper bound: 3 rectangles in 2 bands reserve 12
  // and write 8.
  if (!__sobj_points_reserve(block, 4 * uint64_t{r->count})) {
    __clibError(kNameToVertex, kClibNoMemory);
    block->count = 0;
    return 0;
  }
  Writer w{static_cast<float*>(block->data), block->elemSize};
  for (uint32_t i = 0; i < r->count; ++i) {
    if (!lastOfBand(r, i)) continue;
    w.put(r->rects[i].right, r->rects[i].top);
    w.put(r->rects[i].right, r->rects[i].bottom);
  }
  // Walks the bands in reverse to come back up the left side, putting bottom before top so the
  // outline continues from where the right side ended.
  for (uint32_t i = r->count; i-- > 0;) {
    if (!firstOfBand(r, i)) continue;
    w.put(r->rects[i].left, r->rects[i].bottom);
    w.put(r->rects[i].left, r->rects[i].top);
  }
  block->count = w.n;
  return 1;
}

int RegionToVertex2DStrip(DataBlockE* block, const Region* r) {
  if (emptyOutline(block, r)) return 0;
  // One point per band on each side is at most 2 per rectangle, plus the two points of the bottom
  // edge.
  if (!__sobj_points_reserve(block, 2 * uint64_t{r->count} + 2)) {
    __clibError(kNameToVertex, kClibNoMemory);
    block->count = 0;
    return 0;
  }
  Writer w{static_cast<float*>(block->data), block->elemSize};
  for (uint32_t i = 0; i < r->count; ++i)
    if (lastOfBand(r, i)) w.put(r->rects[i].right, static_cast<double>(middle(r->rects[i])));
  const IRect& last = r->rects[r->count - 1];
  // The bottom edge is added only when the last rectangle is wider than 2, inset by 1 at each end.
  // With left 10 and right 13, the points are (12, bottom) then (11, bottom).
  if (int64_t{last.right} - last.left > 2) {
    w.put(int64_t{last.right} - 1, last.bottom);
    w.put(int64_t{last.left} + 1, last.bottom);
  }
  for (uint32_t i = r->count; i-- > 0;)
    if (firstOfBand(r, i)) w.put(r->rects[i].left, static_cast<double>(middle(r->rects[i])));
  block->count = w.n;
  return 1;
}
