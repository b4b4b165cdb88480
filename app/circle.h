// Outline points of a circle or an axis-aligned ellipse centred at the origin, one point per
// pixel of the outline: drawn as one GL_POINTS block in the current colour and matrix, or
// collected in the order they are emitted.
#pragma once

#include <cstdint>
#include <vector>

struct CirclePoint {
  float x, y;
};
struct EllipsePoint {
  int32_t x, y;
};

// Outlines beyond these sizes are refused with a "large size" report (nothing appended).
constexpr int32_t kOutlineRadiusMax = 1 << 16;
constexpr int32_t kEllipseAxisMax = 1 << 14;

// Appends to out; R is the radius rounded up (0.2 gives 1).
void GLCirclePoints(float radius, std::vector<CirclePoint>* out);
// Half-axes |a| (x) and b (y).
void GLEllipsePoints(int32_t a, int32_t b, std::vector<EllipsePoint>* out);
void GLCirclePoints(float radius);
void GLEllipsePoints(int32_t a, int32_t b);
