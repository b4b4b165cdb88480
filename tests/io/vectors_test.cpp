// The binary vectors reader: each record a frame of one row after its row number, its length
// and type from the side file; without one, one curve of everything after the first number.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/request.h"
#include "support_io.h"
#include "support_log.h"
#include "util/name_marks.h"

using namespace iotest;

namespace {

// Little-endian bytes of 16-bit values.
std::string words(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
  }
  return s;
}

TEST(Vectors, RecordsAreFramesByTheSideFileElseOneCurveOfEverythingAfterTheFirstNumber) {
  // Float samples described by the service file: one row of five.
  std::string one = words({7});
  for (float f : {0.5f, 1.5f, -2.0f, 3.25f, 1e6f}) one.append(reinterpret_cast<const char*>(&f), 4);
  writeFile("curve.%bvc", "  0 0\n 0 0\n BITPIX=-32 \n");
  Opened f;
  open(writeFile("curve.bvc", one), f);
  ASSERT_EQ(f.sets.size(), 1u) << f.result;
  EXPECT_EQ(f.sets[0].desc.core.sizeX, 5);
  EXPECT_EQ(f.sets[0].desc.core.sizeY, 1);
  EXPECT_EQ(f.sets[0].desc.kind, 16);
  EXPECT_EQ(values(f.sets[0]), (std::vector<double>{0.5, 1.5, -2.0, 3.25, 1e6}));

  // Three saved rows of two 16-bit samples, no side file: nothing tells the row length, and
  // the 16-bit default reads one row that takes the later row numbers as samples; a side file
  // asking for 4 rows of 4 still gets rows of 1.
  const std::string rows = words({0, 10, 11, 1, 20, 21, 2, 30, 31});
  const std::vector<double> spanned{10, 11, 1, 20, 21, 2, 30, 31};
  Opened r;
  open(writeFile("rows.bvc", rows), r);
  ASSERT_EQ(r.sets.size(), 1u) << r.result;
  EXPECT_EQ(r.sets[0].desc.core.sizeX, 8);
  EXPECT_EQ(r.sets[0].desc.core.sizeY, 1);
  EXPECT_EQ(values(r.sets[0]), spanned);

  writeFile("rows4.%bvc", "  4 4\n 0 0\n BITPIX=16 \n");
  Opened four;
  open(writeFile("rows4.bvc", rows), four);
  ASSERT_EQ(four.sets.size(), 1u) << four.result;
  EXPECT_EQ(four.sets[0].desc.core.sizeY, 1);
  EXPECT_EQ(values(four.sets[0]), (std::vector<double>{10, 11, 1, 20}));

  // With the side file the writer leaves (rows of 2, 3 frames), each record is a frame.
  writeFile("rows2.%bvc", "  2  1\n 0 0\n FRAMES=3\n BITPIX=16 \n");
  Opened two;
  open(writeFile("rows2.bvc", rows), two);
  ASSERT_EQ(two.sets.size(), 1u) << two.result;
  EXPECT_EQ(two.sets[0].desc.core.sizeX, 2);
  EXPECT_EQ(two.sets[0].desc.core.sizeY, 1);
  EXPECT_EQ(two.sets[0].desc.core.frames, 3);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(values(two.sets[0], k), (std::vector<double>{10.0 * (k + 1), 10.0 * (k + 1) + 1})) << k;
}

TEST(Vectors, ASavedCurveWithItsServiceFileReadsBackExactly) {
  // The layout the writer leaves (row number, then the samples) with the service file the save
  // path writes beside it: 300 floats come back bit for bit.
  std::string saved = words({3});
  std::vector<float> curve;
  for (int i = 0; i < 300; ++i) curve.push_back(static_cast<float>(i) * 0.25f - 10.0f);
  saved.append(reinterpret_cast<const char*>(curve.data()), curve.size() * 4);
  writeFile("saved.%bvc", "  300  1  \n  0.0  0.0 \n  BITPIX=-32 \n");
  Opened o;
  open(writeFile("saved.bvc", saved), o);
  ASSERT_EQ(o.sets.size(), 1u) << o.result;
  const std::vector<double> got = values(o.sets[0]);
  ASSERT_EQ(got.size(), curve.size());
  for (size_t i = 0; i < curve.size(); ++i) EXPECT_EQ(got[i], curve[i]) << i;

  // Nothing after the row number: no samples.
  Opened empty;
  open(writeFile("empty.bvc", words({0})), empty);
  for (const IODataSet& s : empty.sets) EXPECT_TRUE(values(s).empty()) << s.desc.core.sizeX << " x " << s.desc.core.sizeY;
}

}  // namespace

// A file too short for one record of a row number and a sample is refused with that reason,
// never opened as an empty source; a row length of the side file that the data cannot hold is
// said with the one shown.
TEST(Vectors, NoRecordIsRefusedAndARowTheDataCannotHoldIsSaid) {
  formatsReady();
  for (const char* bytes : {"\x01", "\x01\x02\x03"}) {
    const std::string path = writeFile("short.bvc", bytes);
    Opened o;
    __cell_input_RefusalTake(nullptr, 0);
    open(path, o, "Vectors [Binary]");
    EXPECT_TRUE(o.sets.empty()) << std::strlen(bytes);
    char said[kIoRefusalMax] = "";
    EXPECT_TRUE(__cell_input_RefusalTake(said, sizeof said));
    EXPECT_EQ(std::string(said), "\"" + __nameMarked(path) + "\": its " + std::to_string(std::strlen(bytes)) +
                                     " bytes hold no record of a row number and samples");
  }
  const std::string path = writeFile("long.bvc", std::string(2 + 2 * 10, '\x01'));
  writeFile("long.fs", "SELECT ( URL = \"long.bvc\" ) { SIZEX=100000; BITPIX=16; }\n");
  zolktest::LogCapture log;
  Opened o;
  open(path, o, "Vectors [Binary]");
  ASSERT_EQ(o.sets.size(), 1u);
  EXPECT_EQ(o.sets[0].desc.core.sizeX, 10);
  EXPECT_NE(log.text().find("\"" + path +
                            "\": the row of 100000 samples of its keys does not fit the data: rows of 10 "
                            "are shown"),
            std::string::npos)
      << log.text();
}
