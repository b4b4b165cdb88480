// Polyline tracing, path sampling and the stepped line.
#include "sobj/region/path.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sobj/region/path_blocks.h"
#include "util/checked.h"
#include "util/log.h"
#include "util/numconv.h"

namespace {

// Points per segment: the integer part of the longer component.
uint32_t unitCount(float dx, float dy) {
  // Truncates the larger magnitude. Example: (3.7, -5.2) gives 5; a segment under one unit on both
  // axes gives 0.
  const float m = std::fmax(std::fabs(dx), std::fabs(dy));
  return satTrunc<uint32_t>(static_cast<double>(m));
}

// Writes the n unit-step points of (dx, dy), offset by (ox, oy), from `at` on.
void unitSteps(DataBlockE* b, uint64_t at, uint32_t n, float dx, float dy, float ox, float oy) {
  // The block must already hold at+n points. Example: dx 4, dy 2, n 4 writes (0, 0), (1, 0.5), (2,
  // 1), (3, 1.5) before adding the offset.
  float* p = __sobj_point_at(b, at);
  // elemSize is used raw here; callers reserve or grow first, and that raises it to at least 2.
  const uint32_t stride = b->elemSize;
  p[0] = ox;
  p[1] = oy;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float major = xMajor ? dx : dy;
  const float minor = xMajor ? dy : dx;
  const float sign = major < 0 ? -1.0f : 1.0f;
  for (uint32_t k = 1; k < n; ++k) {
    p += stride;
    const float u = sign * static_cast<float>(k);
    const float v = minor == 0.0f ? 0.0f : u * minor / major;
    p[0] = (xMajor ? u : v) + ox;
    p[1] = (xMajor ? v : u) + oy;
  }
}

double segmentLength(double dx, double dy) {
  // Axis-aligned segments skip the square root and stay exact.
  if (dx == 0.0) return std::fabs(dy);
  if (dy == 0.0) return std::fabs(dx);
  return std::sqrt(dx * dx + dy * dy);
}

// Samples at distances r, r + s, ... along (dx, dy), offset by (ox, oy).
void samplesAlong(float* p, uint32_t stride, uint32_t n, double dx, double dy, double length, double r, double s,
                  double ox, double oy) {
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const double major = xMajor ? dx : dy;
  const double minor = xMajor ? dy : dx;
  const double perUnit = major / length;  // signed major-axis advance per unit of length
  const double slope = minor / major;
  for (uint32_t i = 0; i < n; ++i, p += stride) {
    // Each distance becomes a signed major-axis offset, and the minor offset follows the slope.
    // Example: dx 3, dy 4 (length 5, y-major, perUnit 0.8, slope 0.75) puts distance 2.5 at (1.5,
    // 2).
    const double u = (r + i * s) * perUnit;
    const double v = minor == 0.0 ? 0.0 : u * slope;
    p[0] = static_cast<float>((xMajor ? u : v) + ox);
    p[1] = static_cast<float>((xMajor ? v : u) + oy);
  }
}

// n = L * k rounded up; no samples for a non-positive product.
uint32_t sampleCount(double length, int32_t perUnit) {
  // Example: length 2.5 with perUnit 2 gives 5. A NaN product fails v > 0 and also gives 0.
  const double v = std::ceil(length * perUnit);
  return v > 0 ? satTrunc<uint32_t>(v) : 0;
}

// Counts are written only when both parallel areas exist.
bool hasSegmentCounts(const DataBlock3* path) { return path->area2 && path->area3; }

}  // namespace

uint32_t __sobj_segment_points(DataBlockE* block, float dx, float dy) {
  // The count is reset first, so any early return leaves an empty block.
  block->count = 0;
  const uint32_t n = unitCount(dx, dy);
  if (n == 0 || !__sobj_points_reserve(block, n)) return 0;
  unitSteps(block, 0, n, dx, dy, 0.0f, 0.0f);
  block->count = n;
  return n;
}

int __sobj_polyline_trace(const DataBlockE* vertices, DataBlock3* path, DataBlockE* points) {
  path->count = 0;
  points->count = 0;
  if (!vertices || vertices->count < 2 || !vertices->data) return 0;
  const uint32_t n = vertices->count;
  // Vertices are read as doubles, so differences are taken before narrowing to float.
  auto vx = [&](uint32_t i) { return static_cast<double>(__sobj_point_at(vertices, i)[0]); };
  auto vy = [&](uint32_t i) { return static_cast<double>(__sobj_point_at(vertices, i)[1]); };

  if (!__sobj_points_reserve(path, n)) return 0;
  // With both areas cleared, a later __sobj_path_fill on this path writes no per-segment counts.
  path->area2 = nullptr;
  path->area3 = nullptr;
  const double x0 = vx(0), y0 = vy(0);
  float* p = __sobj_point_at(path, 0);
  p[0] = 0.0f;
  p[1] = 0.0f;
  p = __sobj_point_at(path, 1);
  p[0] = static_cast<float>(vx(1) - x0);
  p[1] = static_cast<float>(vy(1) - y0);
  path->count = 2;

  const float dx1 = p[0], dy1 = p[1];
  // The first segment replaces the point block's contents; a zero or sub-unit segment leaves it
  // empty, and a failed reserve returns 0.
  if ((dx1 != 0.0f || dy1 != 0.0f) && unitCount(dx1, dy1) && !__sobj_segment_points(points, dx1, dy1)) return 0;
  if (n == 2) return 1;

  for (uint32_t i = 2; i < n; ++i) {
    p = __sobj_point_at(path, i);
    p[0] = static_cast<float>(vx(i) - x0);
    p[1] = static_cast<float>(vy(i) - y0);
  }
  path->count = n;

  // Later segments are appended, each offset by its start in the path's frame, so all points share
  // the first vertex as origin. Deltas come from the original vertices, not the narrowed path
  // entries.
  for (uint32_t i = 1; i + 1 < n; ++i) {
    const float* a = __sobj_point_at(path, i);
    const float dx = static_cast<float>(vx(i + 1) - vx(i));
    const float dy = static_cast<float>(vy(i + 1) - vy(i));
    if (dx == 0.0f && dy == 0.0f) continue;
    const uint32_t k = unitCount(dx, dy);
    if (!k) continue;
    // Growth keeps the points already written; on failure they stay and 0 is returned.
    if (!__sobj_points_grow(points, uint64_t{points->count} + k)) {
      __clibError(kSobjRenderPolyline, kClibNoMemory);
      return 0;
    }
    unitSteps(points, points->count, k, dx, dy, a[0], a[1]);
    points->count += k;
  }
  return 1;
}

uint32_t __sobj_segment_samples(DataBlockE* block, float dx, float dy, const SobjStyle* style) {
  block->count = 0;
  const double length = segmentLength(dx, dy);
  // length != length rejects NaN.
  if (length == 0.0 || length != length) return 0;
  const double s = style->spacing;
  // A segment no longer than the spacing gets one sample at its start. Otherwise the count comes
  // from perUnit while the step comes from spacing.
  const uint32_t n = length <= s ? 1 : sampleCount(length, style->perUnit);
  if (n == 0 || !__sobj_points_reserve(block, n)) return 0;
  samplesAlong(__sobj_point_at(block, 0), block->elemSize, n, dx, dy, length, 0.0, n == 1 ? 0.0 : s, 0.0, 0.0);
  block->count = n;
  return n;
}

int __sobj_path_fill(DataBlockE* out, DataBlock3* path, const SobjStyle* style) {
  out->count = 0;
  // Read only where hasSegmentCounts holds.
  if (!path || path->count < 2 || !path->data) return 0;
  auto* counts = static_cast<uint32_t*>(path->area3);
  if (path->count == 2) {
    const float* a = __sobj_point_at(path, 0);
    const float* b = __sobj_point_at(path, 1);
    const uint32_t n = __sobj_segment_samples(out, b[0] - a[0], b[1] - a[1], style);
    if (hasSegmentCounts(path)) counts[0] = n;
    return 1;
  }
  const double s = style->spacing;
  double r = 0.0;  // how far the last step overshot the previous segment's end
  for (uint32_t i = 0; i + 1 < path->count; ++i) {
    const float* a = __sobj_point_at(path, i);
    const float* b = __sobj_point_at(path, i + 1);
    const double dx = static_cast<double>(b[0]) - a[0], dy = static_cast<double>(b[1]) - a[1];
    const double length = segmentLength(dx, dy);
    // Example with spacing 0.5 and perUnit 2: a segment of length 5 gets 10 samples (0 to 4.5) and
    // r becomes 0. A next segment of 3.2 gets ceil(6.4) = 7 samples (0 to 3), and r = 3.5 - 3.2 =
    // 0.3, so the following segment starts 0.3 in.
    const double rest = length - r;
    uint32_t n = 0;
    // When the overshoot covers the whole segment, n stays 0 and r carries over unchanged.
    if (rest > 0) {
      n = rest > s ? sampleCount(rest, style->perUnit) : 1;
      if (n) {
        if (!__sobj_points_grow(out, uint64_t{out->count} + n)) {
          __clibError(kSobjRenderPolyline, kClibNoMemory);
          return 0;
        }
        samplesAlong(__sobj_point_at(out, out->count), out->elemSize, n, dx, dy, length, r, s, a[0], a[1]);
        out->count += n;
      }
      r = n * s - rest;
      // Negative and NaN results both clamp to 0.
      if (!(r > 0)) r = 0;
    }
    if (hasSegmentCounts(path)) counts[i] = n;
  }
  return 1;
}

uint32_t __sobj_stepped_line(DataBlockMask* block, float x0, float y0, float dx, float dy, int32_t step,
                             uint32_t extra) {
  const double adx = std::fabs(static_cast<double>(dx)), ady = std::fabs(static_cast<double>(dy));
  const double major = adx >= ady ? adx : ady;
  uint64_t m = 0;
  if (major >= 2147483648.0) {
    m = 2147483647;
  } else if (major > 0) {
    const double whole = std::floor(major);
    // The major length is rounded up unless its fraction is at most 1.1920929e-07. Example: 5.3
    // gives 6, 5.0 gives 5. Lengths from 2^31 on clamp to 2147483647.
    m = static_cast<uint64_t>(whole) + (major - whole > 1.1920929e-07 ? 1 : 0);
  }
  // Widening before llabs keeps INT32_MIN from overflowing.
  const uint64_t t = step == 0 ? 1 : static_cast<uint64_t>(std::llabs(int64_t{step}));
  const uint64_t per = uint64_t{extra} + 1;  // records per point

  // Records of elemSize floats, each with its mask byte behind the records.
  const uint64_t unit = __sobj_point_bytes(block) + 1;
  // Points sit at offsets 0, t, 2t, ... up to m, each taking per records. Example: m 10, t 3 asks
  // for 4 points.
  uint64_t want = (m / t + 1) * per;
  const uint64_t room = block->base ? block->capacity / unit : 0;
  const uint64_t total = block->count + want;
  if (total > room) {
    uint64_t need = 0, more = 0;
    const bool fits = total <= 0xFFFFFFFFu && checkedMul(total, unit, need) && need <= kBlockMaxBytes;
    // Asks for 128 records of slack unless that exceeds kBlockMaxBytes.
    const uint64_t bytes = checkedMul(total + 128, unit, more) && more <= kBlockMaxBytes ? more : need;
    if (!fits || !__BlockGrowMask(block, bytes, 4)) {
      // Cut to what fits the block as it stands.
      want = (room > block->count ? room - block->count : 0) / per * per;
    }
  }
  uint64_t points = want / per;
  // Only offsets below m are written. Example: m 10, t 3 gives 0, 3, 6, 9; m 9, t 3 gives 0, 3, 6.
  const uint64_t below = (m + t - 1) / t;  // points with an offset below m
  if (points > below) points = below;
  // With no data or nothing to write, 0 is returned and the count is unchanged.
  if (!block->data || points == 0) return 0;

  const bool xMajor = adx >= ady;
  const double sx = dx < 0 ? -1.0 : 1.0, sy = dy < 0 ? -1.0 : 1.0;
  float* p = __sobj_point_at(block, block->count);
  // The step skips the extra records, whose floats are not written.
  const uint64_t stride = uint64_t{block->elemSize} * per;
  for (uint64_t k = 0; k < points; ++k, p += stride) {
    const double i = static_cast<double>(k * t);
    if (xMajor) {
      p[0] = static_cast<float>(x0 + sx * i);
      // The x-major minor offset is floored, while the y-major one keeps its fraction. Example: dx
      // 10, dy 3, t 1, k 5 gives (x0 + 5, y0 + 1).
      p[1] = dy == 0.0f ? y0 : static_cast<float>(y0 + std::floor(sx * i * dy / dx));
    } else {
      p[0] = dx == 0.0f ? x0 : static_cast<float>(x0 + sy * i * dx / dy);
      p[1] = static_cast<float>(y0 + sy * i);
    }
  }
  // The mask bytes of every record appended, extras included, are zeroed.
  if (block->mask) std::memset(block->mask + block->count, 0, points * per);
  block->count += static_cast<uint32_t>(points * per);
  return static_cast<uint32_t>(points);
}
