/*
 * Test helpers over a Region's sorted rectangle array. bandCheck walks the rectangles once,
 * keeping the start of the current and the previous band, to check order, overlap, coalescing and
 * extents. maskText draws the rectangles into a text grid, and area sums their sizes in 64 bits.
 * FailingHeap installs a heap whose allocation and reallocation share one counter in file-level
 * globals, so only one may be live at a time; its destructor installs a null heap.
 */
#include "support_region.h"

#include <cstdlib>

#include "sobj/region/region_heap.h"

namespace regiontest {

std::string bandCheck(const Region& r, bool strict) {
  if (r.count == 0) {
    const IRect& e = r.extents;
    // An empty region must have all-zero extents; OR-ing the four sides is nonzero when any side
    // is.
    return (e.left | e.top | e.right | e.bottom) ? "empty region with extents" : "";
  }
  if (!r.rects) return "count without rectangles";
  // Top comes from the first rectangle and bottom from the last, since bands are sorted by top;
  // left and right only widen in the loop.
  IRect ext{r.rects[0].left, r.rects[0].top, r.rects[0].right, r.rects[r.count - 1].bottom};
  uint32_t prevStart = 0, bandStart = 0;
  bool havePrev = false;
  for (uint32_t i = 0; i < r.count; ++i) {
    const IRect& c = r.rects[i];
    if (c.left >= c.right || c.top >= c.bottom) return "empty rectangle " + std::to_string(i);
    if (c.left < ext.left) ext.left = c.left;
    if (c.right > ext.right) ext.right = c.right;
    if (i == 0) continue;
    const IRect& p = r.rects[i - 1];
    // An equal top means the same band: its spans must share a bottom and run left to right. In
    // strict mode touching spans such as [0,4) then [4,8) also fail, since they should be one
    // span.
    if (c.top == p.top) {
      if (c.bottom != p.bottom) return "band with two bottoms at " + std::to_string(i);
      if (c.left < p.right || (strict && c.left == p.right)) return "overlapping or touching spans at " + std::to_string(i);
      continue;
    }
    if (c.top < p.bottom) return "bands overlap at " + std::to_string(i);
    // A band ends at i: compare it with the one before.
    if (strict && havePrev) {
      const uint32_t n1 = bandStart - prevStart, n2 = i - bandStart;
      if (n1 == n2 && r.rects[prevStart].bottom == r.rects[bandStart].top) {
        bool same = true;
        for (uint32_t k = 0; k < n1; ++k)
          same = same && r.rects[prevStart + k].left == r.rects[bandStart + k].left &&
                 r.rects[prevStart + k].right == r.rects[bandStart + k].right;
        if (same) return "uncoalesced bands at " + std::to_string(bandStart);
      }
    }
    prevStart = bandStart;
    bandStart = i;
    havePrev = true;
  }
  // The last band ends at count, so the loop's band-change branch never compares it; it is checked
  // here the same way.
  if (strict && havePrev) {
    const uint32_t n1 = bandStart - prevStart, n2 = r.count - bandStart;
    if (n1 == n2 && r.rects[prevStart].bottom == r.rects[bandStart].top) {
      bool same = true;
      for (uint32_t k = 0; k < n1; ++k)
        same = same && r.rects[prevStart + k].left == r.rects[bandStart + k].left &&
               r.rects[prevStart + k].right == r.rects[bandStart + k].right;
      if (same) return "uncoalesced last bands";
    }
  }
  const IRect& e = r.extents;
  if (e.left != ext.left || e.top != ext.top || e.right != ext.right || e.bottom != ext.bottom) return "wrong extents";
  return "";
}

std::string maskText(const Region& r, int x0, int y0, int w, int h) {
  // Each row is w cells plus a newline, so w=3, h=2 gives 8 characters: "...\n...\n".
  std::string s(static_cast<size_t>((w + 1) * h), '.');
  for (int y = 0; y < h; ++y) s[static_cast<size_t>(y * (w + 1) + w)] = '\n';
  for (uint32_t i = 0; i < r.count; ++i) {
    const IRect& c = r.rects[i];
    for (int y = c.top; y < c.bottom; ++y)
      for (int x = c.left; x < c.right; ++x)
        if (x >= x0 && x < x0 + w && y >= y0 && y < y0 + h) s[static_cast<size_t>((y - y0) * (w + 1) + (x - x0))] = '#';
  }
  return s;
}

int64_t area(const Region& r) {
  int64_t a = 0;
  for (uint32_t i = 0; i < r.count; ++i)
    a += (int64_t{r.rects[i].right} - r.rects[i].left) * (int64_t{r.rects[i].bottom} - r.rects[i].top);
  return a;
}

namespace {
int gFailAt = 0;
int gCalls = 0;
// One counter serves both alloc and realloc; with failAt 0 the counter never matches, so no call
// fails.
bool due() { return ++gCalls == gFailAt; }
// A zero-byte request is rounded up to 1, so a zero-byte malloc returning null is not confused
// with an injected failure.
void* failAlloc(size_t n) { return due() ? nullptr : std::malloc(n ? n : 1); }
void* failRealloc(void* p, size_t n) { return due() ? nullptr : std::realloc(p, n ? n : 1); }
void plainFree(void* p) { std::free(p); }
constexpr RegionHeap kFailing{failAlloc, failRealloc, plainFree};
}  // namespace

// The counter is reset so failAt counts from this construction.
FailingHeap::FailingHeap(int failAt) {
  gFailAt = failAt;
  gCalls = 0;
  __region_heap_set(&kFailing);
}
FailingHeap::~FailingHeap() { __region_heap_set(nullptr); }
int FailingHeap::calls() const { return gCalls; }

}  // namespace regiontest
