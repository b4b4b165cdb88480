// Helpers of the graph tests: a source that delivers a curve of doubles (and, when asked, the
// slice cell's statistics event with it), and a draw cell that shows it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "support_view.h"
#include "util/block.h"
#include "view/graph.h"

namespace graphtest {

struct CurveSource : Cell {
  std::vector<double> values;
  uint32_t channels = 1;
  uint32_t flags = 0;
  const CellHandover* event = nullptr;  // handed over with the data
  int pulls = 0;
};

inline int curveProcess(Cell* cell, CellTarget* target, void*) {
  auto* s = static_cast<CurveSource*>(cell);
  if (!target) return 0;
  ++s->pulls;
  target->event = s->event;
  CellDataBlock* b = target->block;
  if (!b) return 0;
  if (s->values.empty()) {
    target->block = nullptr;
    return 1;
  }
  if (!__BlockAlloc(b, s->values.size() * sizeof(double))) return -3;
  b->data = b->base;
  std::memcpy(b->data, s->values.data(), s->values.size() * sizeof(double));
  b->count = static_cast<uint32_t>(s->values.size() / s->channels);
  b->channels = s->channels;
  b->changed = s->flags;
  b->ready = 1;
  return 3;
}

inline uint32_t curveQuery(Cell*, Cell* consumer) {
  return consumer && consumer->accept ? consumer->accept(consumer, 0x100000) : 0x100000;
}

inline void curveDestroy(Cell* cell) { static_cast<CurveSource*>(cell)->~CurveSource(); }

inline CurveSource* makeCurve(Board* board, std::vector<double> values) {
  void* mem = __cell_alloc(sizeof(CurveSource));
  auto* s = new (mem) CurveSource();
  s->type = kCellConv;
  s->process = curveProcess;
  s->query = curveQuery;
  s->destroy = curveDestroy;
  s->values = std::move(values);
  EXPECT_EQ(__cell_add(board, s), 1);
  return s;
}

// A ramp 0, 1, ..., n - 1.
inline std::vector<double> ramp(size_t n) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = double(i);
  return v;
}

// Pulls and builds the view's curve as a draw event does.
inline int load(CellDraw* c) {
  DrawLayer* a = __drawActive(c);
  if (!a) return 0;
  const int r = __drawLayerCheck(c, a);
  if (r >= kCheckRebuild && a->build) a->build(c, a);
  if (r >= 1 && a->finish) a->finish(c, a);
  return r;
}

}  // namespace graphtest
