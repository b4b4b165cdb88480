// Polygon scan conversion: an edge table of floored vertices, stepped row by row with integer
// Bresenham increments, under the even-odd or the non-zero winding rule.
#include <algorithm>
#include <cmath>
#include <limits>

#include "sobj/region/region.h"
#include "sobj/region/region_heap.h"
#include "util/checked.h"
#include "util/log.h"
#include "util/numconv.h"

namespace {

constexpr const char* kNameFill = "RegionFillPolygon";
constexpr uint32_t kListsPerBlock = 25;
constexpr uint32_t kPointsPerBlock = 200;

// Steps are 64-bit: 32-bit differences of far-apart vertices overflow when doubled.
struct Edge {
  // Edges cover rows ystart through lower.y - 1, so the bottom vertex's row belongs to the next
  // edge or to none.
  int64_t ymax;  // last row the edge covers
  int64_t x;     // current x
  // Each row x moves by m or m1 = m ± 1, with d choosing; for upper (0,0) and lower (5,2), m is 2,
  // m1 3, incr1 -2, incr2 2 and d starts at 2, so the next row steps 3 to x = 3.
  int64_t d, m, m1, incr1, incr2;
  Edge* next;
  Edge* prev;
  // Links the active edges where the winding sum enters or leaves the inside; only the non-zero
  // rule uses it.
  Edge* nextWinding;
  // 1 for an edge whose vertices run downward in the given order, 0 otherwise.
  int32_t clockwise;
  int64_t ystart;  // first row
  uint32_t seq;    // creation order: later edges go first among equal x
};

struct ScanLine {
  int64_t row;
  Edge* edges;
  ScanLine* next;
};

struct ScanBlock {
  ScanLine lists[kListsPerBlock];
  ScanBlock* next;
};

struct PointXY {
  int32_t x, y;
};

struct PointBlock {
  PointXY pts[kPointsPerBlock];
  PointBlock* next;
};

struct IPoint {
  int64_t x, y;
};

// Frees what one call allocated, on every way out.
struct Scratch {
  Edge* edges = nullptr;
  // The first scan and point blocks live inline, so up to 25 row lists and 200 points need no
  // allocation; the destructor frees only blocks chained after them.
  ScanBlock firstScan{};
  ScanBlock* lastScan = &firstScan;
  uint32_t scanUsed = 0;
  PointBlock firstPts{};
  PointBlock* curPts = &firstPts;
  uint32_t ptsUsed = 0;
  uint64_t totalPts = 0;

  ~Scratch() {
    __region_free(edges);
    for (ScanBlock* b = firstScan.next; b;) {
      ScanBlock* n = b->next;
      __region_free(b);
      b = n;
    }
    for (PointBlock* b = firstPts.next; b;) {
      PointBlock* n = b->next;
      __region_free(b);
      b = n;
    }
  }

  // Room for one more entry in the chain's last block: a new block joins when it is full.
  template <class Block>
  static bool room(Block*& last, uint32_t& used, uint32_t perBlock) {
    if (used < perBlock) return true;
    // A fresh block's entries are left unset; only next is cleared before it joins the chain.
    auto* b = static_cast<Block*>(__region_alloc(sizeof(Block)));
    if (!b) return false;
    b->next = nullptr;
    last->next = b;
    last = b;
    used = 0;
    return true;
  }

  ScanLine* newList() { return room(lastScan, scanUsed, kListsPerBlock) ? &lastScan->lists[scanUsed++] : nullptr; }

  bool record(int64_t x, int64_t y) {
    if (!room(curPts, ptsUsed, kPointsPerBlock)) return false;
    // Points are kept in 32 bits, saturated, since the rectangles they become are 32-bit.
    curPts->pts[ptsUsed++] = PointXY{satNarrow<int32_t>(x), satNarrow<int32_t>(y)};
    ++totalPts;
    return true;
  }
};

// Callers pass upper.y < lower.y, so dy is positive and the division is defined.
void initEdge(Edge& e, IPoint upper, IPoint lower, int32_t clockwise, uint32_t seq) {
  e.ymax = lower.y - 1;
  e.x = upper.x;
  e.ystart = upper.y;
  e.clockwise = clockwise;
  e.seq = seq;
  const int64_t dy = lower.y - upper.y;
  const int64_t dx = lower.x - upper.x;
  // The quotient truncates toward zero, so for leftward edges the other candidate step is m - 1,
  // not m + 1.
  e.m = dx / dy;
  if (dx < 0) {
    e.m1 = e.m - 1;
    e.incr1 = -2 * dx + 2 * dy * e.m1;
    e.incr2 = -2 * dx + 2 * dy * e.m;
    e.d = 2 * e.m * dy - 2 * dx - 2 * dy;
  } else {
    e.m1 = e.m + 1;
    e.incr1 = 2 * dx - 2 * dy * e.m1;
    e.incr2 = 2 * dx - 2 * dy * e.m;
    e.d = -2 * e.m * dy + 2 * dx;
  }
  e.next = e.prev = e.nextWinding = nullptr;
}

void stepEdge(Edge& e) {
  // Ties at d == 0 take m for rightward-stepping edges and m1 otherwise.
  if (e.m1 > 0) {
    if (e.d > 0) {
      e.x += e.m1;
      e.d += e.incr1;
    } else {
      e.x += e.m;
      e.d += e.incr2;
    }
  } else if (e.d >= 0) {
    e.x += e.m1;
    e.d += e.incr1;
  } else {
    e.x += e.m;
    e.d += e.incr2;
  }
}

// Inserts the row's edges (sorted by x) into the active list, each before the first edge that
// does not lie left of it.
void loadActive(Edge& head, Edge* list) {
  // Both lists are sorted by x, so prev only moves forward and one pass merges them; an incoming
  // edge goes before existing ones of equal x.
  Edge* prev = &head;
  while (list) {
    Edge* e = list;
    list = list->next;
    while (prev->next && prev->next->x < e->x) prev = prev->next;
    e->next = prev->next;
    e->prev = prev;
    if (prev->next) prev->next->prev = e;
    prev->next = e;
    prev = e;
  }
}

bool sortActive(Edge& head) {
  // Insertion sort whose strict comparison keeps edges of equal x in their order; the result tells
  // whether anything moved, which in winding mode forces the chain to be rebuilt.
  bool changed = false;
  for (Edge* e = head.next; e;) {
    Edge* next = e->next;
    Edge* at = e->prev;
    while (at != &head && at->x > e->x) at = at->prev;
    if (at != e->prev) {
      e->prev->next = e->next;
      if (e->next) e->next->prev = e->prev;
      e->next = at->next;
      e->prev = at;
      at->next->prev = e;
      at->next = e;
      changed = true;
    }
    e = next;
  }
  return changed;
}

// Marks the edges where the running winding sum leaves or returns to zero.
void computeWinding(Edge& head) {
  // Clockwise edges add 1, others subtract 1; for four edges weighted +1, +1, -1, -1 the sum runs
  // 1, 2, 1, 0, so the chain is the first edge then the fourth and the inner two are passed over.
  Edge* last = &head;
  int inside = 0;
  bool lookingForEntry = true;
  for (Edge* e = head.next; e; e = e->next) {
    inside += e->clockwise ? 1 : -1;
    if ((lookingForEntry && inside != 0) || (!lookingForEntry && inside == 0)) {
      last->nextWinding = e;
      last = e;
      lookingForEntry = !lookingForEntry;
    }
  }
  last->nextWinding = nullptr;
}

void unlink(Edge* e) {
  // The removed edge keeps its own links; callers read next before unlinking.
  e->prev->next = e->next;
  if (e->next) e->next->prev = e->prev;
}

bool scanConvert(Scratch& s, ScanLine* lists, int64_t ymin, int64_t ymax, bool winding) {
  Edge head{};
  bool fix = false;
  ScanLine* sl = lists;
  // Rows run from ymin up to ymax - 1; a row list is taken only when the loop reaches its row, and
  // lists are in row order.
  for (int64_t y = ymin; y < ymax; ++y) {
    if (sl && sl->row == y) {
      loadActive(head, sl->edges);
      sl = sl->next;
      fix = true;
    }
    if (winding) {
      // The chain is rebuilt only after edges joined, left or changed order, since otherwise order
      // and membership are as before.
      if (fix) computeWinding(head);
      fix = false;
      Edge* mark = head.nextWinding;
      for (Edge* e = head.next; e;) {
        // Saved first because unlinking takes e out of the list.
        Edge* next = e->next;
        if (e == mark) {
          // Chain entries alternate entry and exit, so recorded points pair up into spans of this
          // row.
          if (!s.record(e->x, y)) return false;
          mark = e->nextWinding;
        }
        if (e->ymax == y) {
          unlink(e);
          fix = true;
        } else {
          stepEdge(*e);
        }
        e = next;
      }
      // Stepping can make edges cross; re-sorting restores x order for the next row.
      if (sortActive(head)) fix = true;
    } else {
      for (Edge* e = head.next; e;) {
        Edge* next = e->next;
        // Under even-odd every active edge is recorded, so consecutive points bound alternating
        // inside spans.
        if (!s.record(e->x, y)) return false;
        if (e->ymax == y)
          unlink(e);
        else
          stepEdge(*e);
        e = next;
      }
      sortActive(head);
    }
  }
  return true;
}

// Pairs of points become one-row rectangles; a single span that repeats the one above it
// lengthens that rectangle instead.
bool pointsToRegion(const Scratch& s, Region* reg) {
  // At most one rectangle per pair, plus one.
  if (!__region_reserve(reg, s.totalPts / 2 + 1)) return false;
  IRect* rects = reg->buffer;
  uint32_t count = 0;
  int32_t left = std::numeric_limits<int32_t>::max(), right = std::numeric_limits<int32_t>::min();
  for (const PointBlock* b = &s.firstPts; b; b = b->next) {
    // Full blocks hold 200 points, an even count, so a pair never straddles two blocks.
    const uint32_t used = b->next ? kPointsPerBlock : s.ptsUsed;
    const uint32_t pairs = used / 2;
    for (uint32_t k = 0; k < pairs; ++k) {
      const PointXY* p = &b->pts[2 * k];
      // Zero-width spans add nothing.
      if (p[0].x == p[1].x) continue;
      if (count) {
        IRect& last = rects[count - 1];
        // The previous rectangle is alone in its row band when the one before it has a different
        // top.
        const bool onlyInBand = count == 1 || rects[count - 2].top != last.top;
        // Merging needs the same x range on the next row and this span to be the only one on its
        // row, shown by the next pair starting lower; for example [2,8) alone on rows 5 and 6
        // becomes {2, 5, 8, 7}. The last pair of a block is never merged.
        if (p[0].x == last.left && p[0].y == last.bottom && p[1].x == last.right && onlyInBand && k + 1 < pairs &&
            p[2].y > p[1].y) {
          last.bottom = p[1].y + 1;
          continue;
        }
      }
      rects[count++] = IRect{p[0].x, p[0].y, p[1].x, p[0].y + 1};
      // Merged spans repeat an existing x range, so only new rectangles widen the bounds.
      left = std::min(left, p[0].x);
      right = std::max(right, p[1].x);
    }
  }
  reg->rects = reg->buffer;
  reg->count = count;
  // Rows are recorded top-down, so the first and last rectangles give the vertical extent.
  if (count)
    reg->extents = IRect{left, rects[0].top, right, rects[count - 1].bottom};
  else
    reg->extents = IRect{};
  return true;
}

}  // namespace

Region* RegionFillPolygon(Region* reg, const float* points, const uint32_t* counts, uint32_t polygons, int mode) {
  uint64_t total = 0;
  // Null counts count as no points.
  for (uint32_t i = 0; counts && i < polygons; ++i) total += counts[i];
  // Empty input clears a given region's rectangles without changing its shape and still returns
  // null.
  if (total == 0 || !points) {
    if (reg) {
      reg->count = 0;
      reg->extents = IRect{};
    }
    return nullptr;
  }

  bool made = false;
  // Reports the allocation failure, then frees a region made here or empties the caller's.
  auto fail = [&]() -> Region* {
    __clibError(kNameFill, kClibNoMemory);
    if (!reg) return nullptr;
    if (made)
      RegionFree(reg);
    else
      RegionEmpty(reg);
    return nullptr;
  };
  if (!reg) {
    reg = __region_new(polygons);
    if (!reg) return fail();
    made = true;
  } else if (!__region_reserve(reg, polygons)) {
    return fail();
  }

  // The origin is subtracted after flooring, in 64 bits.
  const int64_t ox = reg->originX, oy = reg->originY;
  auto pt = [&](uint64_t i) {
    const double x = std::floor(static_cast<double>(points[2 * i]));
    const double y = std::floor(static_cast<double>(points[2 * i + 1]));
    // Floored coordinates far outside 32 bits stand at the limit (NaN at 0).
    return IPoint{satNarrow<int32_t>(satTrunc<int64_t>(x) - ox), satNarrow<int32_t>(satTrunc<int64_t>(y) - oy)};
  };

  if (polygons == 1) {
    // Two points are opposite corners; four points, or five closing on the first, that trace an
    // axis-aligned box starting along either axis have their opposite corner at index 2. Floats
    // are compared exactly, before flooring.
    const uint32_t n = counts[0];
    const float* p = points;
    int corner = -1;
    if (n == 2) {
      corner = 1;
    } else if (n == 4 || (n == 5 && p[8] == p[0] && p[9] == p[1])) {
      const bool a = p[1] == p[3] && p[2] == p[4] && p[5] == p[7] && p[6] == p[0];
      const bool b = p[0] == p[2] && p[3] == p[5] && p[4] == p[6] && p[7] == p[1];
      if (a || b) corner = 2;
    }
    if (corner > 0) {
      const IPoint p0 = pt(0), p1 = pt(static_cast<uint64_t>(corner));
      // pt already saturates to 32 bits, so these casts lose nothing.
      const IRect rc{static_cast<int32_t>(std::min(p0.x, p1.x)), static_cast<int32_t>(std::min(p0.y, p1.y)),
                          static_cast<int32_t>(std::max(p0.x, p1.x)), static_cast<int32_t>(std::max(p0.y, p1.y))};
      // A box that floors to zero width or height gives an empty region.
      if (rc.left == rc.right || rc.top == rc.bottom) {
        RegionEmpty(reg);
        return reg;
      }
      reg->rects = reg->buffer;
      reg->buffer[0] = rc;
      reg->count = 1;
      reg->extents = rc;
      RegionSetShape(reg, kRegionShapeRect);
      return reg;
    }
  }

  Scratch s;
  uint64_t bytes = 0;
  // Guards the edge table size against overflowing 64 bits or size_t.
  if (!checkedMul(total, sizeof(Edge), bytes) || bytes > std::numeric_limits<size_t>::max()) return fail();
  s.edges = static_cast<Edge*>(__region_alloc(static_cast<size_t>(bytes)));
  if (!s.edges) return fail();

  uint32_t ne = 0;
  int64_t ymin = std::numeric_limits<int64_t>::max(), ymax = std::numeric_limits<int64_t>::min();
  uint64_t offset = 0;
  for (uint32_t k = 0; k < polygons; ++k) {
    const uint32_t n = counts[k];
    // Polygons under two points give no edges, but their points are still skipped through offset.
    if (n >= 2) {
      // Starting from the last vertex includes the closing edge.
      IPoint prev = pt(offset + n - 1);
      for (uint32_t i = 0; i < n; ++i) {
        const IPoint cur = pt(offset + i);
        // Horizontal edges are dropped; they lie on no row between vertices.
        if (prev.y != cur.y) {
          const bool down = prev.y < cur.y;
          const IPoint upper = down ? prev : cur, lower = down ? cur : prev;
          // seq is the creation index, used to order edges of equal start row and x.
          initEdge(s.edges[ne], upper, lower, down ? 1 : 0, ne);
          ++ne;
          ymin = std::min(ymin, upper.y);
          ymax = std::max(ymax, lower.y);
        }
        prev = cur;
      }
    }
    offset += n;
  }

  // Scan-line lists by first row, each sorted by x; an edge goes before those of equal x that
  // came earlier.
  std::sort(s.edges, s.edges + ne, [](const Edge& a, const Edge& b) {
    if (a.ystart != b.ystart) return a.ystart < b.ystart;
    if (a.x != b.x) return a.x < b.x;
    return a.seq > b.seq;
  });
  ScanLine* lists = nullptr;
  ScanLine* tail = nullptr;
  Edge* lastEdge = nullptr;
  for (uint32_t i = 0; i < ne; ++i) {
    Edge* e = &s.edges[i];
    // Consecutive edges of one start row chain through next into one list; each edge's next was
    // cleared by initEdge, so each list ends on its last edge.
    if (!tail || tail->row != e->ystart) {
      ScanLine* sl = s.newList();
      if (!sl) return fail();  // an edge left out would leave the polygon open
      sl->row = e->ystart;
      sl->edges = e;
      sl->next = nullptr;
      if (tail)
        tail->next = sl;
      else
        lists = sl;
      tail = sl;
    } else {
      lastEdge->next = e;
    }
    lastEdge = e;
  }

  // With no edges, as when every edge is horizontal, scanning is skipped and the region comes out
  // empty.
  if (ne && !scanConvert(s, lists, ymin, ymax, mode == kRegionWinding)) return fail();
  if (!pointsToRegion(s, reg)) return fail();
  // No rectangles gives the algebra shape, one the rectangle shape.
  RegionSetShape(reg, reg->count == 0 ? kRegionShapeAlgebra : reg->count == 1 ? kRegionShapeRect : kRegionShapePolygon);
  return reg;
}
