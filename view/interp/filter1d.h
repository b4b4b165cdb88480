// The 1-D interpolators and approximators that draw a curve's visible samples as a line.
// Each is a static descriptor with a curve operation (vertices into a sink) and a value
// operation (the curve's value at a sample position, for read-outs). The maths is headless:
// the graph view hands over the samples and the view's step, a sink turns the vertices
// into GL calls (view/interp/gl) or whatever a caller needs.
#pragma once

#include <cstdint>

// Primitive kinds a curve operation asks its sink for (the GL values).
constexpr uint32_t kFilter1DLines = 0x0001;      // pairs of vertices
constexpr uint32_t kFilter1DLineStrip = 0x0003;  // one connected line

// Where the vertices go. A curve operation with nothing to draw calls none of these.
struct Filter1DSink {
  void (*begin)(void* ctx, uint32_t mode);
  void (*vertex)(void* ctx, float x, float y);
  void (*end)(void* ctx);
  void* ctx;
};

// What a curve operation draws: the visible samples first .. first + count - 1 of the
// curve, sample k of the window at x = xOffset + k (the box line ignores the offset).
struct Filter1DCurveIn {
  const double* samples = nullptr;  // the whole curve
  uint32_t total = 0;               // samples in the curve; the window is cut to it
  uint32_t first = 0;               // first visible sample
  uint32_t count = 0;               // visible samples
  float xOffset = 0.5f;             // where sample points sit within their column
  float step = 1.0f;                // sub-step in samples, about one pixel's worth
  uint32_t adaptive = 0;            // nonzero: curve a segment only where its knot is even enough
  float threshold = 40.0f;          // the largest ratio of a knot's two differences still curved
  uint32_t tail = 0;                // nonzero: continue one sample interval past the last sample
};

using Filter1DCurveFn = void (*)(const Filter1DCurveIn* in, const Filter1DSink* sink);
// The curve's value at sample position x (absolute, 0 = the first sample's column).
using Filter1DValueFn = double (*)(const double* samples, uint32_t total, float xOffset, double x);

// Class bits of a descriptor (and of a curve's interpolation flags).
constexpr uint32_t kFilter1DInterpolating = 0x100000;  // passes through the samples
constexpr uint32_t kFilter1DApproximating = 0x200000;
constexpr uint32_t kFilter1DSmoothing = 0x400000;  // third class group
constexpr uint32_t kFilter1DOther = 0x800000;      // fourth class group
constexpr uint32_t kFilter1DSlow = 0x40000;
constexpr uint32_t kFilter1DHasAdaptive = 0x20000;  // the curve's adaptive flag applies
constexpr uint32_t kFilter1DKindA = 0x2000000;      // further class bits the searches match
constexpr uint32_t kFilter1DKindB = 0x4000000;
constexpr uint32_t kFilter1DKindC = 0x8000000;

struct Filter1DDesc {
  Filter1DCurveFn curve;
  Filter1DValueFn value;
  uint32_t classFlags;
  int32_t order;
  int32_t points;  // samples the operation needs
  const char* shortName;
  const char* longName;
  const void* params;  // parameter block whose first 32-bit word is its size in bytes; none for the built-in ones
};

extern const Filter1DDesc kFilter1DBox;
extern const Filter1DDesc kFilter1DLinear;
extern const Filter1DDesc kFilter1DSquare;
extern const Filter1DDesc kFilter1DHermite;
extern const Filter1DDesc kFilter1DCubic;
extern const Filter1DDesc kFilter1DLagrange;
extern const Filter1DDesc kFilter1DBSpline;
extern const Filter1DDesc kFilter1DLeastSquares;

// Both lists end with a null entry. The main list serves the searches and the default; the
// index list is what stepping walks through.
extern const Filter1DDesc* const kFilter1DMainList[];
extern const Filter1DDesc* const kFilter1DIndexList[];

// Curve operations.
void __filter1dBoxCurve(const Filter1DCurveIn* in, const Filter1DSink* sink);
void __filter1dLinearCurve(const Filter1DCurveIn* in, const Filter1DSink* sink);
void __filter1dSquareCurve(const Filter1DCurveIn* in, const Filter1DSink* sink);
void __filter1dHermiteCurve(const Filter1DCurveIn* in, const Filter1DSink* sink);
void __filter1dCubicCurve(const Filter1DCurveIn* in, const Filter1DSink* sink);
void __filter1dLagrangeCurve(const Filter1DCurveIn* in, const Filter1DSink* sink);
void __filter1dBSplineCurve(const Filter1DCurveIn* in, const Filter1DSink* sink);
void __filter1dLeastSquaresCurve(const Filter1DCurveIn* in, const Filter1DSink* sink);

// Value operations: the step value of the box, and the straight line between samples.
double __filter1dBoxValue(const double* samples, uint32_t total, float xOffset, double x);
double __filter1dLinearValue(const double* samples, uint32_t total, float xOffset, double x);

// Whether an adaptive segment is curved at a knot with its two neighbours: both differences
// non-zero and the larger over the smaller (by the approximate reciprocal) not above r.
bool __filter1dKnotCurved(float before, float knot, float after, float r);
// 1/d from the bit-pattern estimate and one Newton step.
float __filter1dRecip(float d);
