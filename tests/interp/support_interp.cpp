/*
 * Builds the record a curve operation reads and a sink that records what it emits; draw runs one
 * operation into a fresh Capture and returns it, and the sink's context pointer is only used
 * during that call.
 */
#include "support_interp.h"

namespace interptest {

Filter1DSink Capture::sink() {
  return {[](void* c, uint32_t mode) {
            auto* self = static_cast<Capture*>(c);
            ++self->begins;
            self->mode = mode;
          },
          [](void* c, float x, float y) { static_cast<Capture*>(c)->v.push_back({x, y}); },
          [](void* c) { ++static_cast<Capture*>(c)->ends; }, this};
}

Filter1DCurveIn curveIn(const std::vector<double>& y, float h, float step, uint32_t first) {
  Filter1DCurveIn in;
  in.samples = y.data();
  in.total = static_cast<uint32_t>(y.size());
  in.first = first;
  // A first at or past the end gives a count of zero instead of a wrapped unsigned difference.
  in.count = in.total > first ? in.total - first : 0;
  in.xOffset = h;
  in.step = step;
  return in;
}

Capture draw(Filter1DCurveFn fn, const Filter1DCurveIn& in) {
  Capture c;
  const Filter1DSink s = c.sink();
  fn(&in, &s);
  return c;
}

}  // namespace interptest
