// Helpers of the view tests: a source cell that delivers an RGB bitmap for the area it is
// asked for, and a draw cell connected to sources through a port of the graph.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graph/board.h"
#include "graph/services.h"
#include "io/desc.h"
#include "view/drawcell.h"

struct gwWindow;

namespace viewtest {

// Delivers the part of its bitmap that a request covers, placed at the request's corner.
struct BitmapSource : Cell {
  std::vector<uint8_t> pixels;  // rows of w * 3 (or 6) bytes, top row first
  int32_t w = 0, h = 0;
  uint32_t wide = 0;
  FrmDataDesc description{};
  int pulls = 0;
  CellAreaRequest last{};
};

// A grey-level ramp: (x * 4 + y * 3) & 0xff in red, its mirror in green, y in blue.
std::vector<uint8_t> gradient(int32_t w, int32_t h);
BitmapSource* makeSource(Board* board, std::vector<uint8_t> pixels, int32_t w, int32_t h, uint32_t wide = 0);
// A source that answers f64 samples: its pin is a curve layer.
Cell* makeCurveSource(Board* board);

// A board with the views' services in place, and a port from sources into one draw cell.
class ViewRig {
 public:
  ViewRig();
  ~ViewRig();
  Board board{};
  Connection* conn = nullptr;
  // A new port of the draw cell fed by the source (null when refused).
  Port* port(CellDraw* cell, Cell* source, uint32_t disabled = 0);
  // The stream every source of the rig belongs to (views draw only what comes from a stream).
  Stream stream{};

 private:
  GraphServices saved_;
};

// A test with the null platform, the toolkit and one open 400 x 300 window, and a rig.
class NullWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<ViewRig> rig_ = std::make_unique<ViewRig>();
  gwWindow* win_ = nullptr;
};

}  // namespace viewtest
