// Helpers of the processing-cell tests: a source cell that serves a known image through its
// process slot (standing in for the input cell), consumers that record what they hear, and a
// board with the processing services registered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graph/board.h"
#include "graph/services.h"
#include "io/desc.h"
#include "support_log.h"

namespace proctest {

// How the source answers a pull.
enum class Serve {
  Fill,     // fills the consumer's block with the requested area, clipped to the image
  Own,      // hands over its own block (the whole image) with the area as its region
  Nothing,  // nothing to deliver (1)
};

struct SourceCell : Cell {
  const double* img = nullptr;
  int32_t W = 0, H = 0;
  Serve mode = Serve::Fill;
  FrmDataDesc description{};
  CellDataBlock whole;  // the block handed over in Own mode
  uint32_t channels = 1;  // Own mode: interleaved samples per pixel in img
  int calls = 0;
  bool sawNullRequest = false;
  CellAreaRequest last;  // the last request, as it arrived
};

// A source over the image (row by row, W x H doubles), listed on the board.
SourceCell* makeSource(Board* board, const std::vector<double>& img, int32_t W, int32_t H, Serve mode = Serve::Fill);

// The area of the image a request asks for, clipped as the source clips it: a block of the
// source's own, as a stage's input (for the kernels called directly). `user` is the source.
CellDataBlock* pullFrom(void* user, CellAreaRequest* request);

// What a consumer heard.
struct Heard {
  Cell* cell;
  CellEventCode code;
  double value;
  int32_t level;
};
extern std::vector<Heard> gHeard;

// A consumer: takes the formats in `takes` (any of them offered is answered with the offer),
// records notifications.
struct ConsumerCell : Cell {
  uint32_t takes = 0;
  std::vector<uint32_t>* offers = nullptr;  // what it was offered, when set
};
ConsumerCell* makeConsumer(Board* board, uint32_t takes, bool withAccept = true);

// A ramp with values below, inside and above [lo, hi].
std::vector<double> ramp(int32_t W, int32_t H, double lo, double hi);

// The board, a stream, the services (processing ones registered, the draw layer's stubbed)
// and a log capture; everything is freed at the end.
class ProcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Connection* connection();  // made on first use, registered on the board at the end
  zolktest::LogCapture log_;
  Board board_;
  Stream stream_;
  GraphServices saved_{};
  Connection* conn_ = nullptr;
};

}  // namespace proctest
