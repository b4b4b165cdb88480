// Helpers of the interpolator tests: a sink that records what a curve operation emits.
#pragma once

#include <cstdint>
#include <vector>

#include "view/interp/filter1d.h"

namespace interptest {

struct Vertex {
  float x, y;
};

struct Capture {
  int begins = 0, ends = 0;
  uint32_t mode = 0;
  std::vector<Vertex> v;
  Filter1DSink sink();
};

// The record a curve operation reads: the whole array visible from first.
Filter1DCurveIn curveIn(const std::vector<double>& y, float h, float step, uint32_t first = 0);

// Runs a curve operation into a fresh capture.
Capture draw(Filter1DCurveFn fn, const Filter1DCurveIn& in);

}  // namespace interptest
