// Rectangle algebra on banded regions: one band walk shared by union and subtraction.
#include <algorithm>
#include <cstring>

#include "sobj/region/region.h"
#include "sobj/region/region_heap.h"
#include "util/log.h"

namespace {

constexpr const char* kNameUnion = "RegionUnion";
constexpr const char* kNameSubtract = "RegionSubtract";
constexpr uint32_t kShrinkAbove = 0x80000;  // only very large buffers are given back

// The rectangles being written by one band walk.
struct OpOut {
  RegionRect* buf = nullptr;
  uint32_t count = 0;
  uint32_t cap = 0;
  bool failed = false;
  const char* name = nullptr;
};

bool push(OpOut& o, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (o.failed) return false;
  if (uint64_t{o.count} + 1 >= o.cap) {
    const uint64_t n = 2 * (uint64_t{o.count} + 1);
    void* p = n <= kRegionMaxRects ? __region_realloc(o.buf, static_cast<size_t>(n) * sizeof(RegionRect)) : nullptr;
    if (!p) {
      // What was written stays a valid banded region; the loss is reported once.
      o.failed = true;
      __clibError(o.name, kClibNoMemory);
      return false;
    }
    o.buf = static_cast<RegionRect*>(p);
    o.cap = static_cast<uint32_t>(n);
  }
  o.buf[o.count++] = RegionRect{left, top, right, bottom};
  return true;
}

// Merges the band just written into the one before it when both hold the same spans and touch.
uint32_t coalesce(OpOut& o, uint32_t prevStart, uint32_t curStart) {
  const uint32_t prevNum = curStart - prevStart;
  const uint32_t curNum = o.count - curStart;
  if (prevNum == 0 || prevNum != curNum) return curStart;
  RegionRect* prev = o.buf + prevStart;
  const RegionRect* cur = o.buf + curStart;
  if (prev[0].bottom != cur[0].top) return curStart;
  for (uint32_t i = 0; i < curNum; ++i)
    if (prev[i].left != cur[i].left || prev[i].right != cur[i].right) return curStart;
  const int32_t bottom = cur[0].bottom;
  for (uint32_t i = 0; i < prevNum; ++i) prev[i].bottom = bottom;
  o.count -= curNum;
  return prevStart;
}

using Overlap = void (*)(OpOut&, const RegionRect*, const RegionRect*, const RegionRect*, const RegionRect*, int32_t,
                         int32_t);

void nonOverlap(OpOut& o, const RegionRect* r, const RegionRect* end, int32_t top, int32_t bottom) {
  for (; r != end; ++r)
    if (!push(o, r->left, top, r->right, bottom)) return;
}

void unionOverlap(OpOut& o, const RegionRect* r1, const RegionRect* r1End, const RegionRect* r2,
                  const RegionRect* r2End, int32_t top, int32_t bottom) {
  const uint32_t bandStart = o.count;
  auto merge = [&](const RegionRect* r) {
    if (o.count > bandStart && o.buf[o.count - 1].right >= r->left) {
      if (o.buf[o.count - 1].right < r->right) o.buf[o.count - 1].right = r->right;
      return true;
    }
    return push(o, r->left, top, r->right, bottom);
  };
  while (r1 != r1End && r2 != r2End) {
    if (!merge(r1->left < r2->left ? r1++ : r2++)) return;
  }
  for (; r1 != r1End; ++r1)
    if (!merge(r1)) return;
  for (; r2 != r2End; ++r2)
    if (!merge(r2)) return;
}

void subtractOverlap(OpOut& o, const RegionRect* r1, const RegionRect* r1End, const RegionRect* r2,
                     const RegionRect* r2End, int32_t top, int32_t bottom) {
  int32_t x = r1->left;  // start of what remains of the current minuend rectangle
  auto nextMinuend = [&]() {
    ++r1;
    if (r1 != r1End) x = r1->left;
  };
  while (r1 != r1End && r2 != r2End) {
    if (r2->right <= x) {
      ++r2;  // wholly left of what remains
    } else if (r2->left <= x) {
      x = r2->right;  // covers the start
      if (x >= r1->right)
        nextMinuend();
      else
        ++r2;
    } else if (r2->left < r1->right) {
      if (!push(o, x, top, r2->left, bottom)) return;
      x = r2->right;
      if (x >= r1->right)
        nextMinuend();
      else
        ++r2;
    } else {
      if (r1->right > x && !push(o, x, top, r1->right, bottom)) return;
      nextMinuend();
    }
  }
  while (r1 != r1End) {
    if (!push(o, x, top, r1->right, bottom)) return;
    nextMinuend();
  }
}

const RegionRect* bandEnd(const RegionRect* r, const RegionRect* end) {
  const int32_t top = r->top;
  while (r != end && r->top == top) ++r;
  return r;
}

// The band walk. The operands are read through pointers taken before anything is written, so the
// result may be either operand. Returns false after an allocation failure (reported).
bool bandOp(Region* r, const Region* a, const Region* b, Overlap overlap, bool nonA, bool nonB, const char* name) {
  const RegionRect* r1 = a->rects;
  const RegionRect* r1End = r1 + a->count;
  const RegionRect* r2 = b->rects;
  const RegionRect* r2End = r2 + b->count;
  int32_t ybot = std::min(a->extents.top, b->extents.top);

  OpOut o;
  o.name = name;
  const uint64_t room = 2 * uint64_t{std::max(a->count, b->count)};
  RegionRect* old = r->buffer;
  r->count = 0;
  r->extents = RegionRect{};
  RegionSetShape(r, kRegionShapeAlgebra);
  o.buf = room <= kRegionMaxRects ? static_cast<RegionRect*>(__region_alloc(static_cast<size_t>(room) * sizeof(RegionRect)))
                                  : nullptr;
  if (!o.buf) {
    r->rects = nullptr;
    __clibError(name, kClibNoMemory);
    return false;
  }
  o.cap = static_cast<uint32_t>(room);

  uint32_t prevBand = 0;
  auto emitted = [&](uint32_t start) {
    if (o.count != start) prevBand = coalesce(o, prevBand, start);
  };
  // One operand's band alone between top and bottom.
  auto alone = [&](const RegionRect* p, const RegionRect* pEnd, int32_t top, int32_t bottom) {
    const uint32_t start = o.count;
    nonOverlap(o, p, pEnd, top, bottom);
    emitted(start);
  };
  // The part of the band that starts first above the other operand's band; returns where the
  // overlap can begin.
  auto above = [&](const RegionRect* p, const RegionRect* pEnd, int32_t otherTop, bool keep) {
    const int32_t top = std::max(p->top, ybot);
    const int32_t bot = std::min(p->bottom, otherTop);
    if (top != bot && keep) alone(p, pEnd, top, bot);
    return otherTop;
  };
  while (r1 != r1End && r2 != r2End) {
    const RegionRect* r1BandEnd = bandEnd(r1, r1End);
    const RegionRect* r2BandEnd = bandEnd(r2, r2End);
    int32_t ytop;
    if (r1->top < r2->top)
      ytop = above(r1, r1BandEnd, r2->top, nonA);
    else if (r2->top < r1->top)
      ytop = above(r2, r2BandEnd, r1->top, nonB);
    else
      ytop = r1->top;
    ybot = std::min(r1->bottom, r2->bottom);
    if (ybot > ytop) {
      const uint32_t start = o.count;
      overlap(o, r1, r1BandEnd, r2, r2BandEnd, ytop, ybot);
      emitted(start);
    }
    if (r1->bottom == ybot) r1 = r1BandEnd;
    if (r2->bottom == ybot) r2 = r2BandEnd;
  }
  auto rest = [&](const RegionRect* p, const RegionRect* end) {
    while (p != end) {
      const RegionRect* pEnd = bandEnd(p, end);
      alone(p, pEnd, std::max(p->top, ybot), p->bottom);
      p = pEnd;
    }
  };
  if (r1 != r1End) {
    if (nonA) rest(r1, r1End);
  } else if (r2 != r2End && nonB) {
    rest(r2, r2End);
  }

  if (o.cap > kShrinkAbove && o.count < o.cap / 2 && o.count > 2) {
    void* p = __region_realloc(o.buf, size_t{o.count} * 2 * sizeof(RegionRect));
    if (p) {
      o.buf = static_cast<RegionRect*>(p);
      o.cap = o.count * 2;
    }
  }
  __region_free(old);
  r->buffer = o.buf;
  r->rects = o.buf;
  r->capacity = o.cap;
  r->bytes = o.cap * static_cast<uint32_t>(sizeof(RegionRect));
  r->count = o.count;
  return !o.failed;
}

bool contains(const RegionRect& outer, const RegionRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

}  // namespace

int RegionUnion(Region* result, const Region* a, const Region* b) {
  if (a == b || a->count == 0) return result == b ? 1 : RegionCopy(result, b);
  if (b->count == 0) return result == a ? 1 : RegionCopy(result, a);
  if (a->count == 1 && contains(a->extents, b->extents)) return result == a ? 1 : RegionCopy(result, a);
  if (b->count == 1 && contains(b->extents, a->extents)) return result == b ? 1 : RegionCopy(result, b);

  const RegionRect ext{std::min(a->extents.left, b->extents.left), std::min(a->extents.top, b->extents.top),
                       std::max(a->extents.right, b->extents.right),
                       std::max(a->extents.bottom, b->extents.bottom)};
  const bool ok = bandOp(result, a, b, unionOverlap, true, true, kNameUnion);
  if (result->rects) {
    result->extents = ext;
    // After a lost growth the bounds are those of what was written.
    if (!ok) RegionExtents(result);
  }
  return ok ? 1 : 0;
}

int RegionSubtract(Region* result, const Region* m, const Region* s) {
  const RegionRect& me = m->extents;
  const RegionRect& se = s->extents;
  if (m->count && s->count && me.right > se.left && me.left < se.right && me.bottom > se.top && me.top < se.bottom) {
    const bool ok = bandOp(result, m, s, subtractOverlap, true, false, kNameSubtract);
    RegionExtents(result);
    return ok ? 1 : 0;
  }
  if (!m->count) {
    RegionEmpty(result);
    return 1;
  }
  if (result == m) return 1;
  const uint32_t flags = m->flags;
  const int ok = RegionCopy(result, m);
  if (ok) result->flags = (result->flags & 0xff) | (flags & ~0xffu);
  return ok;
}

int RegionAddRect(Region* r, const RegionRect& rect) {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return 1;  // an empty operand adds nothing
  Region one;
  one.count = 1;
  one.rects = const_cast<RegionRect*>(&rect);
  one.extents = rect;
  return RegionUnion(r, r, &one);
}
