// FITS BLANK on the program's road: a pixel of integer data whose stored value is BLANK holds
// no value, as a float NaN holds none. Files written by astropy (blank_peer.py beside this file)
// for every integer BITPIX, with and without BSCALE and BZERO, a float file with a BLANK card
// (which stays unread) and a BLANK no stored number has: the values the input cell reads (whole
// and reduced) and those a plain read gives, the statistics its display range comes from and
// those of a box against numpy, and a save as FITS read back by astropy and by the program with
// the same pixels undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "graph/board.h"
#include "io/cell/cellio.h"
#include "io/cell/save.h"
#include "io/collect.h"
#include "io/input.h"
#include "io/registry.h"
#include "io/request.h"
#include "support_iocell.h"
#include "support_run.h"
#include "util/block.h"
#include "util/name_marks.h"

using namespace iocelltest;

namespace {

constexpr int32_t kW = 23, kH = 17;

struct Fixture {
  std::string name;
  uint32_t count = 0;  // defined values
  double min = 0, max = 0, mean = 0, dev = 0;
};

class BlankRoad : public RoadTest {
 protected:
  // The peer's files in the test's folder, with its numbers.
  std::vector<Fixture> fixtures() {
    std::string out;
    EXPECT_EQ(peer("make " + tempDir(), "blank_peer.py", &out), 0) << out;
    std::vector<Fixture> all;
    std::istringstream lines(out);
    for (Fixture f; lines >> f.name >> f.count >> f.min >> f.max >> f.mean >> f.dev;) all.push_back(f);
    EXPECT_EQ(all.size(), 10u) << out;
    return all;
  }
  std::string path(const Fixture& f, const char* ext = ".fits") const { return tempDir() + "/" + f.name + ext; }
};

}  // namespace

TEST_F(BlankRoad, BlankPixelsReadAsUndefinedAndStayOutOfTheStatistics) {
  const std::vector<Fixture> all = fixtures();
  const StatusShown shown;
  for (const Fixture& f : all) {
    SCOPED_TRACE(f.name);
    const std::vector<double> want = readDoubles(path(f, ".f64"));
    ASSERT_EQ(want.size(), size_t{kW} * kH);
    Stream* s = openOne(path(f));
    ASSERT_NE(s, nullptr);
    CellIO* c = __cell_io(s->input);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(differs(inputValues(c, 1), want), "");
    // A reduced picture: of each 2 x 2 cell the pixel at column and row 1.
    std::vector<double> reduced;
    for (int32_t y = 1; y < kH; y += 2)
      for (int32_t x = 1; x < kW; x += 2) reduced.push_back(want[size_t(y) * kW + x]);
    EXPECT_EQ(differs(inputValues(c, 2), reduced), "");
    // The plain read that tools use.
    std::vector<IODataSet> sets;
    ASSERT_GE(__io_ProbeRead(path(f).c_str(), nullptr, 0, &sets), 2);
    std::vector<double> plain;
    EXPECT_EQ(__io_FrameReadF64(sets[0], 0, &plain), int64_t{kW} * kH);
    EXPECT_EQ(differs(plain, want), "");
    for (IODataSet& set : sets) __io_DataSetFree(&set);
    // The statistics are those of the defined values.
    const FrmStatSet& st = c->in.desc.stat;
    EXPECT_EQ(st.valid, 1);
    EXPECT_EQ(st.min, f.min);
    EXPECT_EQ(st.max, f.max);
    EXPECT_NEAR(st.mean, f.mean, 1e-12 * std::fabs(f.mean));
    // The automatic display range runs from two spreads below the mean; data without negative
    // values start it at 0 where it would reach below.
    if (f.min >= 0.0 && f.mean - 2.0 * f.dev < 0.0) {
      EXPECT_EQ(st.statLow, 0.0);
    } else {
      EXPECT_NEAR(st.dev, f.dev, 1e-9 * f.dev);
      EXPECT_NEAR(st.statLow, f.mean - 2.0 * f.dev, 1e-9 * f.dev);
    }
  }
  // A BLANK that marks nothing is said on the status line at each opening of that file, of no
  // other file.
  const std::string wide = "\"" + __nameMarked(tempDir() + "/i16wide.fits") +
                           "\": BLANK = 40000 is no stored value of BITPIX 16: no pixel is taken as undefined";
  size_t said = 0;
  for (const std::string& s : shown.texts()) {
    if (s.find("BLANK") == std::string::npos) continue;
    EXPECT_EQ(s, wide);
    ++said;
  }
  EXPECT_GE(said, 1u);
}

// The statistics of a box over the picture (the slice stage's, as zprobe runs them on the values
// a plain read gives) leave the undefined pixels out: those of the defined pixels in the box,
// across the undefined row and scattered ones, against numpy. A few widths: the statistics see
// only the values read.
TEST_F(BlankRoad, BoxStatisticsLeaveTheUndefinedPixelsOut) {
  for (const Fixture& f : fixtures()) {
    if (f.name != "i16" && f.name != "u16" && f.name != "i64lowest") continue;
    SCOPED_TRACE(f.name);
    const std::string values = path(f, ".dump.f64");
    int rc = -1;
    const std::string dumped = zolktest::zprobe({"dump", path(f), values}, &rc);
    ASSERT_EQ(rc, 0) << dumped;
    const std::string stats = zolktest::zprobe({"stats", "--rect", "3,2,11,9", values, "23", "17"}, &rc);
    ASSERT_EQ(rc, 0) << stats;
    std::string said;
    ASSERT_EQ(peer("box " + path(f) + " 3 2 11 9", "blank_peer.py", &said), 0) << said;
    double count = 0, min = 0, max = 0, flux = 0;
    ASSERT_EQ(std::sscanf(said.c_str(), "%lf %lf %lf %lf", &count, &min, &max, &flux), 4) << said;
    auto line = [&](const char* label) {
      for (const std::string& l : zolktest::splitLines(stats))
        if (l.rfind(std::string(label) + ":\t", 0) == 0) return std::strtod(l.c_str() + std::strlen(label) + 2, nullptr);
      ADD_FAILURE() << "no " << label << " in\n" << stats;
      return 0.0;
    };
    EXPECT_EQ(line("Count"), count);
    EXPECT_NEAR(line("Min"), min, 1e-9 * std::fabs(min));
    EXPECT_NEAR(line("Max"), max, 1e-9 * std::fabs(max));
    EXPECT_NEAR(line("Flux"), flux, 1e-9 * std::fabs(flux));
  }
}

// Saved as FITS (the type and scaling the save proposes), the file marks the same pixels
// undefined, as astropy reads it and as the program reads it again.
TEST_F(BlankRoad, ASaveAsFitsKeepsTheUndefinedPixels) {
  const IOFilterRecord* filters = IOFormatSaveFilter();
  uint32_t fits = 0;
  for (uint32_t i = 0; i < filters->entries; ++i)
    if (filters->byEntry[i] && std::strcmp(filters->byEntry[i]->name, "FITS") == 0) fits = i + 1;
  ASSERT_GT(fits, 0u);
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    Stream* s = openOne(path(f));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(__output_SetSource(s, kSourceInput, 0), kSourceInput);
    ASSERT_NE(__output_Prepare(s), 0);
    const std::string out = tempDir() + "/" + f.name + ".saved.fits";
    ASSERT_EQ(__output_SetTarget(s, out.c_str(), fits), 1);
    std::string said;
    EXPECT_EQ(peer("check " + path(f) + " " + out, "blank_peer.py", &said), 0) << said;
    EXPECT_EQ(said, "same\n");
    Stream* again = openOne(out);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(differs(inputValues(__cell_io(again->input), 1), readDoubles(path(f, ".f64"))), "");
  }
}
