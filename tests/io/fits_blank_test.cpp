// BLANK at the edges of its integer type, in files astropy wrote (fits_blank_range_peer.py beside
// this file): the last stored value of each end marks its pixels undefined; the first value past
// it is no stored value, is said on the status line, and the pixel that holds the same low bits
// stays a number.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "io/request.h"
#include "support_io.h"
#include "support_run.h"
#include "util/name_marks.h"

using namespace iotest;

namespace {

std::vector<std::string> gShown;
void keepShown(const char* text) {
  gShown.push_back(text);
  __cell_input_StatusStandIn()(text);
}

}  // namespace

TEST(FitsBlank, OnlyAStoredValueOfTheTypeMarksPixelsUndefined) {
  const std::string dir = tempDir() + "/blank_range";
  ASSERT_EQ(run("mkdir -p " + dir), 0);
  int rc = -1;
  const std::string listed = zolktest::runCapture(
      std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_blank_range_peer.py " + dir, &rc);
  ASSERT_EQ(rc, 0) << listed;
  std::istringstream lines(listed);
  std::string name;
  int bitpix = 0;
  long long blank = 0;
  int undefined = 0, files = 0;
  while (lines >> name >> bitpix >> blank >> undefined) {
    SCOPED_TRACE(name);
    ++files;
    const std::string path = dir + "/" + name + ".fits";
    gShown.clear();
    __cell_input_StatusHookSet(keepShown);
    Opened o;
    open(path, o);
    __cell_input_StatusHookSet(__cell_input_StatusStandIn());
    ASSERT_EQ(o.sets.size(), 1u) << o.result;
    const std::vector<double> want = readF64(dir + "/" + name + ".f64");
    const std::vector<double> got = values(o.sets[0]);
    ASSERT_EQ(got.size(), want.size());
    int nans = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      nans += std::isnan(got[i]);
      EXPECT_TRUE(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i])))
          << "value " << i << ": " << got[i] << ", not " << want[i];
    }
    EXPECT_EQ(nans, undefined);
    // A BLANK that marks nothing says so; one that marks pixels says nothing.
    const std::vector<std::string> said =
        undefined ? std::vector<std::string>{}
                  : std::vector<std::string>{"\"" + __nameMarked(path) + "\": BLANK = " + std::to_string(blank) +
                                             " is no stored value of BITPIX " + std::to_string(bitpix) +
                                             ": no pixel is taken as undefined"};
    EXPECT_EQ(gShown, said);
  }
  EXPECT_EQ(files, 13);
}
