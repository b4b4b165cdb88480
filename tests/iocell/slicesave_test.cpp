// "Save As" of the slice stage on the program's board with the scripted dialogs: the slice cell
// makes its whole curve on every pull and takes no request; the save asks for all of it, cuts it
// into blocks where it is long, keeps its doubles and reads back as it was made.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "graph/board.h"
#include "graph/cell.h"
#include "io/cell/cellio.h"
#include "io/cell/save.h"
#include "io/registry.h"
#include "support_iocell.h"
#include "support_run.h"

using namespace iocelltest;

namespace {

// A curve as the slice cell delivers it: one row of doubles in a block of its own, whatever the
// consumer asks; it notes a third argument, which it would read as a view record.
struct CurveCell : Cell {
  std::vector<double> curve;
  CellDataBlock block;
  bool handedArgument = false;
  int pulls = 0;
};

int curveProcess(Cell* cell, CellTarget* target, void* third) {
  auto* c = static_cast<CurveCell*>(cell);
  ++c->pulls;
  c->handedArgument = c->handedArgument || third != nullptr;
  CellDataBlock& b = c->block;
  const auto n = static_cast<int32_t>(c->curve.size());
  b.data = c->curve.data();
  b.count = static_cast<uint32_t>(n);
  b.type = 0x900000;
  b.elemBytes = 8;
  b.channels = 1;
  b.fullW = b.width = b.regionW = n;
  b.fullH = b.height = b.regionH = 1;
  b.regionX = b.regionY = 0;
  b.rowSamples = static_cast<uint32_t>(n);
  b.pitch = static_cast<uint32_t>(n) * 8;
  target->block = &b;
  return 3;
}

uint32_t curveQuery(Cell*, Cell* consumer) { return consumer->accept ? consumer->accept(consumer, kDtFloat64) : 0; }

}  // namespace

TEST_F(RoadTest, ACurveOfAnyLengthIsSavedWholeAsDoublesAndReadsBack) {
  file("a.%dat", "  4  2\n  0  0\n  BITPIX=16\n");
  Stream* s = openOne(file("a.dat", std::string(16, '\x01')));
  ASSERT_NE(s, nullptr);
  // One value, a few, and more than one block of the writer holds (2^20 doubles).
  for (const size_t n : {size_t{1}, size_t{7}, size_t{2500001}}) {
    SCOPED_TRACE(n);
    CurveCell slice;
    slice.type = 8;
    slice.stream = s;
    slice.process = curveProcess;
    slice.query = curveQuery;
    for (size_t i = 0; i < n; ++i) slice.curve.push_back(static_cast<double>(i) * 0.125 - 3.0);
    s->slice = &slice;
    const std::string target = tempDir() + "/curve" + std::to_string(n) + ".bvc";
    dialogs().answerFiles({target});
    __cmd_SaveAs(kSourceSlice);
    EXPECT_EQ(dialogs().calls().back().request.filterIndex, saveEntry("Vectors [Binary]"));
    EXPECT_FALSE(slice.handedArgument);
    // The row number, then the curve as it was made.
    const std::string bytes = readBytes(target);
    ASSERT_EQ(bytes.size(), 2 + 8 * n);
    EXPECT_EQ(bytes.substr(0, 2), std::string(2, '\0'));
    EXPECT_EQ(std::memcmp(bytes.data() + 2, slice.curve.data(), 8 * n), 0);
    int rc = -1;
    const std::string dumped = target + ".f64";
    zolktest::zprobe({"dump", target, dumped}, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(readDoubles(dumped), slice.curve);
    s->slice = nullptr;
    __cell_io(__board_projectCell(&AppState.board))->source = nullptr;
  }
}
