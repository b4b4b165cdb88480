/*
 * Declares the curve interpolators as descriptor records and gathers them into two null-terminated
 * pointer lists. Each record pairs a function that emits a curve's vertices with one that gives
 * the value at a single position, plus class flags, order, sample count and menu names. Every
 * descriptor except Box reads single values through __filter1dLinearValue, so a readout between
 * samples is linear whichever curve is drawn.
 */
#include "view/interp/filter1d.h"

const Filter1DDesc kFilter1DBox = {
    .curve = __filter1dBoxCurve,
    .value = __filter1dBoxValue,
    .classFlags = kFilter1DKindA | kFilter1DInterpolating,
    .order = 0,
    .points = 1,
    .shortName = "Not interpolate",
    .longName = "Not interpolate [box]",
    .params = nullptr,
};

const Filter1DDesc kFilter1DLinear = {
    .curve = __filter1dLinearCurve,
    .value = __filter1dLinearValue,
    .classFlags = kFilter1DKindA | kFilter1DInterpolating,
    .order = 1,
    .points = 2,
    .shortName = "Linear interpolate",
    .longName = "Linear interpolate",
    .params = nullptr,
};

// From Square through Least Squares, points is the sample count below which the curve function
// hands the drawing to a simpler one: Square to Linear under 3, the four-point curves and B-spline
// to Square under 4, Least Squares to B-spline under 5.
const Filter1DDesc kFilter1DSquare = {
    .curve = __filter1dSquareCurve,
    .value = __filter1dLinearValue,
    .classFlags = kFilter1DKindB | kFilter1DKindA | kFilter1DInterpolating | kFilter1DHasAdaptive,
    .order = 2,
    .points = 3,
    .shortName = "Spline interpolate",
    .longName = "Spline interpolate [Square]",
    .params = nullptr,
};

const Filter1DDesc kFilter1DHermite = {
    .curve = __filter1dHermiteCurve,
    .value = __filter1dLinearValue,
    .classFlags = kFilter1DKindC | kFilter1DKindB | kFilter1DKindA | kFilter1DInterpolating | kFilter1DHasAdaptive,
    .order = 3,
    .points = 4,
    .shortName = "Hermite interpolate",
    .longName = "Hermite interpolate [cubic]",
    .params = nullptr,
};

// Shares its shortName with Square; only longName tells the two apart.
const Filter1DDesc kFilter1DCubic = {
    .curve = __filter1dCubicCurve,
    .value = __filter1dLinearValue,
    .classFlags = kFilter1DKindB | kFilter1DKindA | kFilter1DInterpolating | kFilter1DHasAdaptive,
    .order = 3,
    .points = 4,
    .shortName = "Spline interpolate",
    .longName = "Spline interpolate [cubic]",
    .params = nullptr,
};

const Filter1DDesc kFilter1DLagrange = {
    .curve = __filter1dLagrangeCurve,
    .value = __filter1dLinearValue,
    .classFlags = kFilter1DKindA | kFilter1DInterpolating | kFilter1DHasAdaptive,
    .order = 3,
    .points = 4,
    .shortName = "Lagrange interpolate",
    .longName = "Lagrange interpolate [cubic, polynomial]",
    .params = nullptr,
};

// There is no kFilter1DHasAdaptive flag here, and the B-spline curve function never reads the
// adaptive setting; every curve whose descriptor carries the flag checks it before drawing a
// segment's sub-steps.
const Filter1DDesc kFilter1DBSpline = {
    .curve = __filter1dBSplineCurve,
    .value = __filter1dLinearValue,
    .classFlags = kFilter1DKindB | kFilter1DKindA | kFilter1DApproximating,
    .order = 2,
    .points = 4,
    .shortName = "Spline approximate",
    .longName = "Spline approximate [Square 2rd]",
    .params = nullptr,
};

const Filter1DDesc kFilter1DLeastSquares = {
    .curve = __filter1dLeastSquaresCurve,
    .value = __filter1dLinearValue,
    .classFlags = kFilter1DKindC | kFilter1DKindB | kFilter1DKindA | kFilter1DApproximating | kFilter1DHasAdaptive,
    .order = 2,
    .points = 5,
    .shortName = "Least Squares",
    .longName = "Least Squares approximate [2rd] + hermite interpolation [3rd]",
    .params = nullptr,
};

// MainList holds all eight descriptors, with B-spline and Least Squares first; IndexList leaves
// out Square and holds seven. Both end in nullptr, so a walk stops at the terminator without
// needing a count.
const Filter1DDesc* const kFilter1DMainList[] = {
    &kFilter1DBSpline, &kFilter1DLeastSquares, &kFilter1DBox,      &kFilter1DLinear, &kFilter1DSquare,
    &kFilter1DHermite, &kFilter1DCubic,        &kFilter1DLagrange, nullptr,
};

const Filter1DDesc* const kFilter1DIndexList[] = {
    &kFilter1DBox,   &kFilter1DLinear,  &kFilter1DHermite, &kFilter1DCubic,
    &kFilter1DLagrange, &kFilter1DBSpline, &kFilter1DLeastSquares, nullptr,
};
