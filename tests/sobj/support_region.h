// Helpers for the region tests: band checks, pixel masks and a heap that fails on request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sobj/region/region.h"

namespace regiontest {

// Empty when the region keeps the band invariant; else what breaks it. Without `strict`, spans
// that touch and vertically repeated bands are allowed (what polygon scan conversion may give),
// overlaps are not.
std::string bandCheck(const Region& r, bool strict = true);

// Pixels of [x0, x0 + w) x [y0, y0 + h) as rows of '#' and '.', one row per line.
std::string maskText(const Region& r, int x0, int y0, int w, int h);

// Number of pixels the region covers.
int64_t area(const Region& r);

// Makes the n-th allocation or reallocation from now on (1-based) fail; 0 fails none. Counts
// calls while installed.
class FailingHeap {
 public:
  explicit FailingHeap(int failAt);
  ~FailingHeap();
  int calls() const;
};

}  // namespace regiontest
