// One integer rectangle for pixels and windows: left <= x < right, top <= y < bottom.
#pragma once

#include <algorithm>
#include <cstdint>

struct IRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;

  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
  constexpr bool empty() const { return right <= left || bottom <= top; }
  constexpr bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  friend constexpr bool operator==(const IRect&, const IRect&) = default;
};

// The common part of two rectangles; an empty result is {0, 0, 0, 0}.
constexpr IRect rectIntersect(const IRect& a, const IRect& b) {
  IRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.empty() ? IRect{} : r;
}

// The part of r inside an image of width x height.
constexpr IRect rectClip(const IRect& r, int32_t width, int32_t height) {
  return rectIntersect(r, IRect{0, 0, width, height});
}

// Grows (positive) or shrinks (negative) every side by margin; never inverts the rectangle.
constexpr IRect rectMargin(const IRect& r, int32_t margin) {
  IRect g{r.left - margin, r.top - margin, r.right + margin, r.bottom + margin};
  if (g.right < g.left) g.left = g.right = r.left + r.width() / 2;
  if (g.bottom < g.top) g.top = g.bottom = r.top + r.height() / 2;
  return g;
}

// The smallest rectangle holding both (an empty operand adds nothing).
constexpr IRect rectUnion(const IRect& a, const IRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return IRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
