// Region records: allocation, copies and extents.
#include <cstring>

#include "sobj/region/region.h"
#include "sobj/region/region_heap.h"
#include "util/log.h"

namespace {

// Name reported when RegionCopy cannot allocate.
constexpr const char* kNameCopy = "RegionCopy";

// rects is pointed at the new buffer too. Callers keep capacity within kRegionMaxRects, so bytes
// fits in 32 bits.
void setBuffer(Region* r, IRect* buffer, uint32_t capacity) {
  r->buffer = buffer;
  r->rects = buffer;
  r->capacity = capacity;
  r->bytes = capacity * static_cast<uint32_t>(sizeof(IRect));
}

}  // namespace

Region* __region_new(uint32_t room) {
  auto* r = static_cast<Region*>(__region_alloc(sizeof(Region)));
  if (!r) return nullptr;
  *r = Region{};
  r->flags = kRegionNewFlags;
  // A room of 0 leaves the record with no buffer; a failed reserve frees the record and returns
  // null.
  if (room && !__region_reserve(r, room)) {
    __region_free(r);
    return nullptr;
  }
  return r;
}

void RegionFree(Region* r) {
  if (!r) return;
  // The buffer is released before the record that holds its pointer may be freed.
  __region_free(r->buffer);
  if (r->flags & kRegionOwned) {
    __region_free(r);
    return;
  }
  // An embedded record keeps its flags and can be reused afterwards.
  r->count = 0;
  r->rects = nullptr;
  r->bytes = 0;
  r->buffer = nullptr;
  r->capacity = 0;
  r->extents = IRect{};
}

void RegionEmpty(Region* r) {
  r->count = 0;
  r->rects = r->buffer;
  r->extents = IRect{};
  RegionSetShape(r, kRegionShapeAlgebra);
}

int __region_reserve(Region* r, uint64_t n) {
  // A buffer that is large enough is only rewound; count is left for the caller to set.
  if (r->buffer && n <= r->capacity) {
    r->rects = r->buffer;
    return 1;
  }
  if (n > kRegionMaxRects) return 0;
  auto* p = static_cast<IRect*>(__region_alloc(static_cast<size_t>(n) * sizeof(IRect)));
  if (!p) return 0;
  // The old buffer is freed only after the new allocation succeeds, so a failure leaves the region
  // unchanged.
  __region_free(r->buffer);
  setBuffer(r, p, static_cast<uint32_t>(n));
  return 1;
}

// Keeps the rectangles in use; used while appending.
int __region_grow(Region* r, uint64_t n) {
  if (r->buffer && n <= r->capacity) return 1;
  if (n > kRegionMaxRects) return 0;
  auto* p = static_cast<IRect*>(__region_realloc(r->buffer, static_cast<size_t>(n) * sizeof(IRect)));
  if (!p) return 0;
  setBuffer(r, p, static_cast<uint32_t>(n));
  return 1;
}

Region* RegionClone(const Region* src) {
  auto* r = static_cast<Region*>(__region_alloc(sizeof(Region)));
  if (!r) return nullptr;
  *r = Region{};
  r->flags = kRegionNewFlags;
  // An empty source gives a record with no buffer and zero extents.
  if (src->count) {
    auto* p = static_cast<IRect*>(__region_alloc(size_t{src->count} * sizeof(IRect)));
    if (!p) {
      __region_free(r);
      return nullptr;
    }
    std::memcpy(p, src->rects, size_t{src->count} * sizeof(IRect));
    setBuffer(r, p, src->count);
    r->count = src->count;
    r->extents = src->extents;
  }
  return r;
}

int RegionCopy(Region* dst, const Region* src) {
  if (dst == src) return 1;
  if (src->count > dst->capacity || (src->count && !dst->buffer)) {
    // Grows to exactly the source's size; the old contents are not needed.
    if (!__region_reserve(dst, src->count)) {
      // A failed reserve keeps dst's old buffer but empties it before reporting.
      RegionEmpty(dst);
      __clibError(kNameCopy, kClibNoMemory);
      return 0;
    }
  }
  dst->rects = dst->buffer;
  if (src->count) std::memcpy(dst->buffer, src->rects, size_t{src->count} * sizeof(IRect));
  dst->count = src->count;
  dst->extents = src->count ? src->extents : IRect{};
  RegionSetShape(dst, kRegionShapeAlgebra);
  return 1;
}

void RegionExtents(Region* r) {
  if (!r->count || !r->rects) {
    r->extents = IRect{};
    return;
  }
  const IRect* p = r->rects;
  // Band order gives top from the first rectangle and bottom from the last; left and right need
  // the scan. Example: (0,0,5,2), (7,0,9,2), (2,2,4,6) give (0,0,9,6).
  IRect e{p[0].left, p[0].top, p[0].right, p[r->count - 1].bottom};
  for (uint32_t i = 1; i < r->count; ++i) {
    if (p[i].left < e.left) e.left = p[i].left;
    if (p[i].right > e.right) e.right = p[i].right;
  }
  r->extents = e;
}
