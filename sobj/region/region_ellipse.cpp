// Rounded boxes and ellipses by the midpoint method. The rows come out in the order top row,
// bottom row, ... towards the middle; they are assembled top-down so that building grows
// linearly with the height, giving the same banded region as adding each row by union.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "sobj/region/region.h"
#include "sobj/region/region_heap.h"
#include "util/log.h"
#include "util/numconv.h"

namespace {

constexpr const char* kNameEllipse = "RegionEllipse";
// Below this size every step fits 64-bit integers with room to spare; larger boxes step in
// 128 bits (32-bit steps already overflow about 2100 pixels wide).
constexpr int64_t kWideSteps = int64_t{1} << 20;

// Emits the rows of the midpoint steps: row(l, t, r, b) for the top and bottom rows of every
// step and the middle rectangle last. Returns false when row() asks to stop.
template <typename I, typename Row>
bool ellipseRows(int64_t left, int64_t top, int64_t right, int64_t bottom, I w, I h, Row&& row) {
  const I a = w >> 1;
  const I b = h >> 1;
  const I asq = a * a;
  const I bsq = b * b;
  const I twoAsq = a * (w & ~I(1));
  const I twoBsq = b * (h & ~I(1));
  int64_t l = left + static_cast<int64_t>(a);
  int64_t r = right - static_cast<int64_t>(w >> 1);
  I d = (asq >> 2) - b * asq + bsq;
  I xd = 0;
  I yd = (h & ~I(1)) * asq;
  int64_t t = top, bt = bottom;
  if (yd > 0) {
    while (xd < yd) {
      if (d > 0) {
        if (!row(l, t, r, t + 1, true)) return false;
        ++t;
        if (!row(l, bt - 1, r, bt, false)) return false;
        --bt;
        yd -= twoAsq;
        d -= yd;
      }
      --l;
      ++r;
      xd += twoBsq;
      d += bsq + xd;
    }
  }
  d += (3 * (asq - bsq) / 2 - (xd + yd)) / 2;
  while (yd >= 0) {
    if (!row(l, t, r, t + 1, true)) return false;
    ++t;
    if (!row(l, bt - 1, r, bt, false)) return false;
    --bt;
    if (d < 0) {
      --l;
      ++r;
      xd += twoBsq;
      d += xd;
    }
    yd -= twoAsq;
    d += asq - yd;
  }
  if (t < bt) return row(l, t, r, bt, true);
  return true;
}

// Appends a band below everything written so far, merging it into an equal band above it.
bool appendRow(Region* reg, const IRect& rc) {
  if (rc.left >= rc.right || rc.top >= rc.bottom) return true;
  if (reg->count) {
    IRect& last = reg->buffer[reg->count - 1];
    if (last.left == rc.left && last.right == rc.right && last.bottom == rc.top) {
      last.bottom = rc.bottom;
      return true;
    }
  }
  if (uint64_t{reg->count} + 1 >= reg->capacity && !__region_grow(reg, 2 * (uint64_t{reg->count} + 1))) return false;
  reg->buffer[reg->count++] = rc;
  return true;
}

struct RowList {
  IRect* rows = nullptr;
  uint32_t count = 0;
  uint32_t cap = 0;
  ~RowList() { __region_free(rows); }
  bool push(const IRect& rc) {
    if (count == cap) {
      const uint64_t n = cap ? 2 * uint64_t{cap} : 64;
      void* p = n <= kRegionMaxRects ? __region_realloc(rows, static_cast<size_t>(n) * sizeof(IRect)) : nullptr;
      if (!p) return false;
      rows = static_cast<IRect*>(p);
      cap = static_cast<uint32_t>(n);
    }
    rows[count++] = rc;
    return true;
  }
};

// The union of two rows on one line: the rows of one ellipse share their centre, so one of them
// holds the other. False when they do not nest.
bool widerRow(const IRect& a, const IRect& b, IRect& out) {
  if (a.left <= b.left && a.right >= b.right) {
    out = a;
  } else if (b.left <= a.left && b.right >= a.right) {
    out = b;
  } else {
    return false;
  }
  return true;
}

template <typename I>
bool build(Region* reg, int64_t left, int64_t top, int64_t right, int64_t bottom, I w, I h) {
  // Top rows come top-down and bottom rows bottom-up, one of each per line at most; the last
  // steps may put a top and a bottom row on the same line.
  RowList upper, lower;
  const bool rows = ellipseRows<I>(left, top, right, bottom, w, h, [&](int64_t l, int64_t t, int64_t r, int64_t b, bool isUpper) {
    const IRect rc{satNarrow<int32_t>(l), satNarrow<int32_t>(t), satNarrow<int32_t>(r), satNarrow<int32_t>(b)};
    if (rc.left >= rc.right) return true;  // an empty row adds nothing
    return isUpper ? upper.push(rc) : lower.push(rc);
  });
  if (!rows) return false;
  uint32_t i = 0, j = lower.count;
  bool nested = true;
  while (nested && (i < upper.count || j > 0)) {
    IRect next;
    if (j == 0 || (i < upper.count && upper.rows[i].top < lower.rows[j - 1].top)) {
      next = upper.rows[i++];
    } else if (i == upper.count || lower.rows[j - 1].top < upper.rows[i].top) {
      next = lower.rows[--j];
    } else {
      nested = widerRow(upper.rows[i++], lower.rows[--j], next);
      if (!nested) break;
    }
    if (!appendRow(reg, next)) return false;
  }
  if (!nested) {
    // Not one ellipse's rows after all: only adding every row by union gives its region.
    RegionEmpty(reg);
    const bool ok = ellipseRows<I>(left, top, right, bottom, w, h, [&](int64_t l, int64_t t, int64_t r, int64_t b, bool) {
      return RegionAddRect(reg, IRect{satNarrow<int32_t>(l), satNarrow<int32_t>(t), satNarrow<int32_t>(r), satNarrow<int32_t>(b)}) != 0;
    });
    if (!ok) return false;
  }
  reg->rects = reg->buffer;
  RegionExtents(reg);
  return true;
}

}  // namespace

Region* RegionEllipse(Region* reg, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int64_t width, int64_t height) {
  const int32_t left = std::min(x0, x1), right = std::max(x0, x1);
  const int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
  const int64_t boxW = int64_t{right} - left, boxH = int64_t{bottom} - top;
  // |INT64_MIN| has no value; any magnitude beyond the box is cut to the box anyway.
  const int64_t absW = width == std::numeric_limits<int64_t>::min() ? boxW : std::llabs(width);
  const int64_t absH = height == std::numeric_limits<int64_t>::min() ? boxH : std::llabs(height);
  const int64_t w = std::min(absW, boxW);
  const int64_t h = std::min(boxH, absH);

  const uint32_t room = (w >= 2 && h >= 2) ? (h < 128 ? static_cast<uint32_t>((3 * h) >> 2) : 64u) : 1u;
  const bool made = !reg;
  if (!reg) {
    reg = __region_new(room);
    if (!reg) return nullptr;
  } else if (!__region_reserve(reg, room)) {
    return nullptr;
  }
  reg->count = 0;
  reg->rects = reg->buffer;

  if (!(w >= 2 && h >= 2)) {
    if (left == right || top == bottom) {
      RegionEmpty(reg);
      return reg;
    }
    reg->buffer[0] = IRect{left, top, right, bottom};
    reg->count = 1;
    reg->extents = reg->buffer[0];
    RegionSetShape(reg, kRegionShapeRect);
    return reg;
  }

  reg->extents = IRect{};
  const bool ok = (w < kWideSteps && h < kWideSteps) ? build<int64_t>(reg, left, top, right, bottom, w, h)
                                                     : build<__int128>(reg, left, top, right, bottom, w, h);
  if (!ok) {
    // Never a shape with rows left out.
    __clibError(kNameEllipse, kClibNoMemory);
    if (made)
      RegionFree(reg);
    else
      RegionEmpty(reg);
    return nullptr;
  }
  RegionSetShape(reg, kRegionShapeEllipse);
  return reg;
}
