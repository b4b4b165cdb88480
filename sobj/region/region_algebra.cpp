// Rectangle algebra on banded regions: one band walk shared by union and subtraction.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sobj/region/region.h"
#include "sobj/region/region_heap.h"
#include "util/log.h"

namespace {

constexpr const char* kNameUnion = "RegionUnion";
constexpr const char* kNameSubtract = "RegionSubtract";
constexpr uint32_t kShrinkAbove = 0x80000;  // only very large buffers are given back

// The rectangles being written by one band walk.
struct OpOut {
  IRect* buf = nullptr;
  uint32_t count = 0;
  uint32_t cap = 0;
  bool failed = false;       // a growth failed: the walk stops writing (reported once)
  bool noMemory = false;     // an allocation returned nothing: no further attempt
  const char* name = nullptr;
  uint64_t pattern = 0;      // the union's merge pattern of the band before (unionBand)
  int steady = 0;            // bands in a row that merged as the one before them
  uint32_t bands = 0;        // bands merged by selection
};

bool grow(OpOut& o, uint64_t n) {
  if (n > kRegionMaxRects || o.noMemory) return false;
  void* p = __region_realloc(o.buf, static_cast<size_t>(n) * sizeof(IRect));
  if (!p) {
    o.noMemory = true;
    return false;
  }
  o.buf = static_cast<IRect*>(p);
  o.cap = static_cast<uint32_t>(n);
  return true;
}

// Room for `extra` more rectangles at once: a handler asks for the most it can write and then
// writes unchecked. Without it, the handler grows rectangle by rectangle (emit<true>).
bool room(OpOut& o, uint64_t extra) {
  return !o.failed && (uint64_t{o.count} + extra < o.cap || grow(o, 2 * (uint64_t{o.count} + extra)));
}

// Writes one rectangle; checked, it grows the buffer first when full (unless memory already ran
// out), and a failed growth is reported once and leaves what was written, still banded.
template <bool Checked>
inline bool emit(OpOut& o, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if constexpr (Checked) {
    if (o.failed) return false;
    if (uint64_t{o.count} + 1 >= o.cap && !grow(o, 2 * (uint64_t{o.count} + 1))) {
      o.failed = true;
      __clibError(o.name, kClibNoMemory);
      return false;
    }
  }
  o.buf[o.count++] = IRect{left, top, right, bottom};
  return true;
}

// Merges the band just written into the one before it when both hold the same spans and touch.
uint32_t coalesce(OpOut& o, uint32_t prevStart, uint32_t curStart) {
  const uint32_t prevNum = curStart - prevStart;
  const uint32_t curNum = o.count - curStart;
  if (prevNum == 0 || prevNum != curNum) return curStart;
  IRect* prev = o.buf + prevStart;
  const IRect* cur = o.buf + curStart;
  if (prev[0].bottom != cur[0].top) return curStart;
  for (uint32_t i = 0; i < curNum; ++i)
    if (prev[i].left != cur[i].left || prev[i].right != cur[i].right) return curStart;
  const int32_t bottom = cur[0].bottom;
  for (uint32_t i = 0; i < prevNum; ++i) prev[i].bottom = bottom;
  o.count -= curNum;
  return prevStart;
}

using Overlap = void (*)(OpOut&, const IRect*, const IRect*, const IRect*, const IRect*, int32_t,
                         int32_t);

// Writes rectangles of one band as two 64-bit words each, its top and bottom ready in their
// halves: cheaper than assembling the four fields in a vector register.
struct Rows {
  uint64_t top, bottom;
  Rows(int32_t t, int32_t b)
      : top(uint64_t{static_cast<uint32_t>(t)} << 32), bottom(uint64_t{static_cast<uint32_t>(b)} << 32) {}
  void put(IRect* out, int32_t left, int32_t right) const {
    static_assert(offsetof(IRect, top) == 4 && offsetof(IRect, right) == 8 && offsetof(IRect, bottom) == 12);
    const uint64_t w[2] = {static_cast<uint32_t>(left) | top, static_cast<uint32_t>(right) | bottom};
    std::memcpy(out, w, sizeof w);
  }
  // The halves on their own: left and top, right and bottom.
  void putLeft(IRect* out, int32_t left) const {
    const uint64_t w = static_cast<uint32_t>(left) | top;
    std::memcpy(&out->left, &w, sizeof w);
  }
  void putRight(IRect* out, int32_t right) const {
    const uint64_t w = static_cast<uint32_t>(right) | bottom;
    std::memcpy(&out->right, &w, sizeof w);
  }
};

template <bool Checked>
void nonOverlapBand(OpOut& o, const IRect* r, const IRect* end, int32_t top, int32_t bottom) {
  if constexpr (!Checked) {
    IRect* out = o.buf + o.count;
    const Rows rows(top, bottom);
    for (; r != end; ++r) rows.put(out++, r->left, r->right);
    o.count = static_cast<uint32_t>(out - o.buf);
  } else {
    for (; r != end; ++r)
      if (!emit<true>(o, r->left, top, r->right, bottom)) return;
  }
}

// How a band's rectangles merge: with a branch on whether a rectangle starts a new span, or
// without one (by selection). The branch is cheaper when the hardware foresees it, which it
// does when band after band merges the same way (a polygon's scan lines). Keeping each band's
// merge pattern costs the selecting merge a few instructions a step, so it keeps it only for
// three bands in every 32 (kProbe); when those three merged alike, the walk takes the branch,
// which keeps the pattern for nothing, until a band merges otherwise than the one before.
enum class Merge { kSelect, kProbe, kBranch };

template <bool Checked, Merge How = Merge::kSelect>
void unionBand(OpOut& o, const IRect* r1, const IRect* r1End, const IRect* r2, const IRect* r2End, int32_t top,
               int32_t bottom) {
  if constexpr (!Checked) {
    // The span being merged lives in registers; the output is written through a local pointer
    // (a store into the buffer could otherwise alias the record's count).
    IRect* out = o.buf + o.count;
    const IRect* first = (r2 == r2End || (r1 != r1End && r1->left < r2->left)) ? r1++ : r2++;
    int32_t left = first->left, right = first->right;
    uint64_t pattern = 0;  // a bit a step: 1 where a new span started (the last 64 steps)
    const Rows rows(top, bottom);
    if constexpr (How != Merge::kBranch) rows.put(out, left, right);
    auto take = [&](int32_t rl, const IRect* r) {
      const int32_t rr = r->right;
      if constexpr (How == Merge::kBranch) {
        if (rl > right) {
          rows.put(out++, left, right);
          left = rl;
          right = rr;
          pattern = pattern * 2 + 1;
        } else {
          right = rr > right ? rr : right;
          pattern *= 2;
        }
      } else {
        // Whether a rectangle starts a new span follows the data, not a pattern, so nothing
        // branches on it: each step writes its left into the slot after the span (the room was
        // made beforehand), where a new span starts if this one does and the next new one
        // otherwise; the write pointer moves on when it starts one, and the span's right is
        // written where the pointer then stands.
        const bool fresh = rl > right;
        rows.putLeft(out + 1, rl);
        out += fresh;
        right = rr > right ? rr : right;  // a new span's right lies beyond the old one's
        rows.putRight(out, right);
        if constexpr (How == Merge::kProbe) pattern = pattern * 2 + fresh;
      }
    };
    // The lefts of both heads stay in registers: a step loads and checks one operand only.
    if (r1 != r1End && r2 != r2End) {
      int32_t l1 = r1->left, l2 = r2->left;
      for (;;) {
        if (l1 < l2) {
          take(l1, r1);
          if (++r1 == r1End) break;
          l1 = r1->left;
        } else {
          take(l2, r2);
          if (++r2 == r2End) break;
          l2 = r2->left;
        }
      }
    }
    for (; r1 != r1End; ++r1) take(r1->left, r1);
    for (; r2 != r2End; ++r2) take(r2->left, r2);
    if constexpr (How == Merge::kBranch) rows.put(out, left, right);
    o.count = static_cast<uint32_t>(++out - o.buf);
    if constexpr (How != Merge::kSelect) {
      o.steady = pattern == o.pattern ? o.steady + 1 : 0;
      o.pattern = pattern;
    }
  } else {
    const uint32_t bandStart = o.count;
    auto merge = [&](const IRect* r) {
      if (o.count > bandStart && o.buf[o.count - 1].right >= r->left) {
        if (o.buf[o.count - 1].right < r->right) o.buf[o.count - 1].right = r->right;
        return true;
      }
      return emit<true>(o, r->left, top, r->right, bottom);
    };
    while (r1 != r1End && r2 != r2End)
      if (!merge(r1->left < r2->left ? r1++ : r2++)) return;
    for (; r1 != r1End; ++r1)
      if (!merge(r1)) return;
    for (; r2 != r2End; ++r2)
      if (!merge(r2)) return;
  }
}

template <bool Checked>
void subtractBand(OpOut& o, const IRect* r1, const IRect* r1End, const IRect* r2, const IRect* r2End, int32_t top,
                  int32_t bottom) {
  // Unchecked, the output goes through a local pointer (see unionBand).
  IRect* out = o.buf + o.count;
  const Rows rows(top, bottom);
  auto put = [&](int32_t left, int32_t right) {
    if constexpr (Checked) return emit<true>(o, left, top, right, bottom);
    rows.put(out++, left, right);
    return true;
  };
  auto done = [&] {
    if constexpr (!Checked) o.count = static_cast<uint32_t>(out - o.buf);
  };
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
      if (!put(x, r2->left)) return done();
      x = r2->right;
      if (x >= r1->right)
        nextMinuend();
      else
        ++r2;
    } else {
      if (r1->right > x && !put(x, r1->right)) return done();
      nextMinuend();
    }
  }
  while (r1 != r1End) {
    if (!put(x, r1->right)) return done();
    nextMinuend();
  }
  done();
}

// A band writes at most as many rectangles as its inputs hold (a subtrahend ends at most one
// piece at its left, a minuend rectangle at most one at its right).
void nonOverlap(OpOut& o, const IRect* r, const IRect* end, int32_t top, int32_t bottom) {
  if (room(o, static_cast<uint64_t>(end - r)))
    nonOverlapBand<false>(o, r, end, top, bottom);
  else
    nonOverlapBand<true>(o, r, end, top, bottom);
}

template <void (*Fast)(OpOut&, const IRect*, const IRect*, const IRect*, const IRect*, int32_t, int32_t),
          void (*Slow)(OpOut&, const IRect*, const IRect*, const IRect*, const IRect*, int32_t, int32_t)>
void overlapBand(OpOut& o, const IRect* r1, const IRect* r1End, const IRect* r2, const IRect* r2End, int32_t top,
                 int32_t bottom) {
  if (room(o, static_cast<uint64_t>((r1End - r1) + (r2End - r2))))
    Fast(o, r1, r1End, r2, r2End, top, bottom);
  else
    Slow(o, r1, r1End, r2, r2End, top, bottom);
}

void unionFast(OpOut& o, const IRect* r1, const IRect* r1End, const IRect* r2, const IRect* r2End, int32_t top,
               int32_t bottom) {
  if (o.steady >= 2) {
    unionBand<false, Merge::kBranch>(o, r1, r1End, r2, r2End, top, bottom);
  } else if ((++o.bands & 31) >= 29) {
    unionBand<false, Merge::kProbe>(o, r1, r1End, r2, r2End, top, bottom);
  } else {
    o.steady = 0;
    unionBand<false, Merge::kSelect>(o, r1, r1End, r2, r2End, top, bottom);
  }
}

constexpr auto unionOverlap = overlapBand<unionFast, unionBand<true>>;
constexpr auto subtractOverlap = overlapBand<subtractBand<false>, subtractBand<true>>;

// Where the band starting at r ends. Bands run to tens of rectangles: the tops of four are
// compared at once, and the first that differs is found from the comparison's mask rather than
// by a loop whose length varies from band to band.
const IRect* bandEnd(const IRect* r, const IRect* end) {
  const int32_t top = r->top;
#if defined(__SSE2__)
  static_assert(sizeof(IRect) == 16 && offsetof(IRect, top) == 4);
  const __m128i want = _mm_set1_epi32(top);
  for (; end - r >= 4; r += 4) {
    const __m128i a = _mm_unpacklo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 1)));
    const __m128i b = _mm_unpacklo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 2)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 3)));
    const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_unpackhi_epi64(a, b), want)));
    if (same != 0xF) return r + __builtin_ctz(~same);
  }
#else
  while (end - r >= 4 && ((r[0].top ^ top) | (r[1].top ^ top) | (r[2].top ^ top) | (r[3].top ^ top)) == 0) r += 4;
#endif
  while (r != end && r->top == top) ++r;
  return r;
}

// The band walk. The operands are read through pointers taken before anything is written, so the
// result may be either operand. Returns false after an allocation failure (reported). With
// Bounds, the result's extents are set from the bands as they are written (a band's first
// rectangle has its least left, its last the greatest right); without, they are left empty.
template <Overlap overlap, bool Bounds>
bool bandOp(Region* r, const Region* a, const Region* b, bool nonA, bool nonB, const char* name) {
  const IRect* r1 = a->rects;
  const IRect* r1End = r1 + a->count;
  const IRect* r2 = b->rects;
  const IRect* r2End = r2 + b->count;
  int32_t ybot = std::min(a->extents.top, b->extents.top);

  OpOut o;
  o.name = name;
  const uint64_t room = 2 * uint64_t{std::max(a->count, b->count)};
  // The result's own buffer takes the output when it is large enough and not an operand's
  // (which is still being read); otherwise the output gets a new buffer and the old one goes at
  // the end.
  IRect* old = nullptr;
  r->count = 0;
  r->extents = IRect{};
  RegionSetShape(r, kRegionShapeAlgebra);
  if (r != a && r != b && r->buffer && r->capacity >= room) {
    o.buf = r->buffer;
    o.cap = r->capacity;
  } else {
    o.buf = room <= kRegionMaxRects ? static_cast<IRect*>(__region_alloc(static_cast<size_t>(room) * sizeof(IRect)))
                                    : nullptr;
    if (!o.buf) {
      r->rects = nullptr;
      __clibError(name, kClibNoMemory);
      return false;
    }
    o.cap = static_cast<uint32_t>(room);
    old = r->buffer;
  }

  uint32_t prevBand = 0;
  int32_t minLeft = INT32_MAX, maxRight = INT32_MIN;
  auto emitted = [&](uint32_t start) {
    if (o.count == start) return;
    if constexpr (Bounds) {
      minLeft = std::min(minLeft, o.buf[start].left);
      maxRight = std::max(maxRight, o.buf[o.count - 1].right);
    }
    prevBand = coalesce(o, prevBand, start);
  };
  // One operand's band alone between top and bottom.
  auto alone = [&](const IRect* p, const IRect* pEnd, int32_t top, int32_t bottom) {
    const uint32_t start = o.count;
    nonOverlap(o, p, pEnd, top, bottom);
    emitted(start);
  };
  // The part of the band that starts first above the other operand's band; returns where the
  // overlap can begin.
  auto above = [&](const IRect* p, const IRect* pEnd, int32_t otherTop, bool keep) {
    const int32_t top = std::max(p->top, ybot);
    const int32_t bot = std::min(p->bottom, otherTop);
    if (top != bot && keep) alone(p, pEnd, top, bot);
    return otherTop;
  };
  // A band's end is found once, when the walk reaches the band.
  const IRect* r1BandEnd = r1 != r1End ? bandEnd(r1, r1End) : r1End;
  const IRect* r2BandEnd = r2 != r2End ? bandEnd(r2, r2End) : r2End;
  while (r1 != r1End && r2 != r2End) {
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
    if (r1->bottom == ybot && (r1 = r1BandEnd) != r1End) r1BandEnd = bandEnd(r1, r1End);
    if (r2->bottom == ybot && (r2 = r2BandEnd) != r2End) r2BandEnd = bandEnd(r2, r2End);
  }
  auto rest = [&](const IRect* p, const IRect* end) {
    while (p != end) {
      const IRect* pEnd = bandEnd(p, end);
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
    void* p = __region_realloc(o.buf, size_t{o.count} * 2 * sizeof(IRect));
    if (p) {
      o.buf = static_cast<IRect*>(p);
      o.cap = o.count * 2;
    }
  }
  __region_free(old);
  r->buffer = o.buf;
  r->rects = o.buf;
  r->capacity = o.cap;
  r->bytes = o.cap * static_cast<uint32_t>(sizeof(IRect));
  r->count = o.count;
  if (Bounds && o.count) r->extents = IRect{minLeft, o.buf[0].top, maxRight, o.buf[o.count - 1].bottom};
  return !o.failed;
}

bool contains(const IRect& outer, const IRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

}  // namespace

int RegionUnion(Region* result, const Region* a, const Region* b) {
  if (a == b || a->count == 0) return result == b ? 1 : RegionCopy(result, b);
  if (b->count == 0) return result == a ? 1 : RegionCopy(result, a);
  if (a->count == 1 && contains(a->extents, b->extents)) return result == a ? 1 : RegionCopy(result, a);
  if (b->count == 1 && contains(b->extents, a->extents)) return result == b ? 1 : RegionCopy(result, b);

  const IRect ext{std::min(a->extents.left, b->extents.left), std::min(a->extents.top, b->extents.top),
                       std::max(a->extents.right, b->extents.right),
                       std::max(a->extents.bottom, b->extents.bottom)};
  const bool ok = bandOp<unionOverlap, false>(result, a, b, true, true, kNameUnion);
  if (result->rects) {
    result->extents = ext;
    // After a lost growth the bounds are those of what was written.
    if (!ok) RegionExtents(result);
  }
  return ok ? 1 : 0;
}

int RegionSubtract(Region* result, const Region* m, const Region* s) {
  const IRect& me = m->extents;
  const IRect& se = s->extents;
  if (m->count && s->count && me.right > se.left && me.left < se.right && me.bottom > se.top && me.top < se.bottom) {
    const bool ok = bandOp<subtractOverlap, true>(result, m, s, true, false, kNameSubtract);
    // After a lost growth the bounds are those of what was written.
    if (!ok) RegionExtents(result);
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

int RegionAddRect(Region* r, const IRect& rect) {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return 1;  // an empty operand adds nothing
  Region one;
  one.count = 1;
  one.rects = const_cast<IRect*>(&rect);
  one.extents = rect;
  return RegionUnion(r, r, &one);
}
