// DSV descriptors and text tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "io/formats/readers.h"
#include "io/iofile.h"
#include "io/numtext.h"
#include "io/request.h"
#include "support_io.h"
#include "support_log.h"
#include "util/name_marks.h"

using namespace iotest;

TEST(Dsv, NamesRawFileWithSizes) {
  std::string raw(640 * 480 * 2, '\0');
  raw[2] = 5;
  writeFile("dsvsub.raw", raw);
  writeFile("dsvsub.%raw", "  0 0\n 0 0\n BITPIX=16 \n");
  const std::string d = writeFile("img.dsv", "File Name: \"dsvsub.raw\"\nData Format: 640 480\nCamera: north dome\n");
  Opened o;
  open(d, o);
  ASSERT_EQ(o.sets.size(), 1u) << o.result;
  EXPECT_EQ(o.sets[0].desc.core.sizeX, 640);
  EXPECT_EQ(o.sets[0].desc.core.sizeY, 480);
  ASSERT_NE(o.sets[0].header, nullptr);
  const HdrCard* c = __hdr_Find(&o.sets[0].header->cards, "camera");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->value.c_str(), "north dome");
  EXPECT_EQ(values(o.sets[0])[1], 5.0);

  // Hexadecimal sizes; a name with '\' separators from another system.
  std::string sub(256 * 128 * 2, '\0');
  const std::string dir = tempDir() + "/sub";
  run("mkdir -p " + dir);
  writeFile("sub/hex.raw", sub);
  Opened h;
  open(writeFile("hex.dsv", "File Name: sub\\hex.raw\nData Format: 0x100 0x80\n"), h);
  ASSERT_EQ(h.sets.size(), 1u) << h.result;
  EXPECT_EQ(h.sets[0].desc.core.sizeX, 256);
  EXPECT_EQ(h.sets[0].desc.core.sizeY, 128);

  // Descriptors that name no data file: a known key was handled (0), or none was (-1).
  const struct {
    const char* name;
    const char* text;
    int result;
  } refusals[] = {{"none.dsv", "Data Format: 4 4\n", 0}, {"bad.dsv", "just words\n", -1}};
  for (const auto& r : refusals) {
    Opened o;
    open(writeFile(r.name, r.text), o, "DSV");
    EXPECT_EQ(o.result, r.result) << r.name;
  }
}

// Only the first 257 lines are looked at: a key on line 257 is read, one on line 258 is not.
// The data of 96 bytes fit 6 x 8 16-bit values as the key says, and no key: the raw reader's guess.
TEST(Dsv, OnlyTheFirst257LinesAreRead) {
  writeFile("lines96.raw", std::string(96, '\x03'));
  for (int at : {257, 258}) {
    SCOPED_TRACE(at);
    std::string text = "File Name: lines96.raw\n";
    for (int line = 2; line < at; ++line) text += "Note" + std::to_string(line) + ": filler\n";
    text += "Data Format: 6 8\n";
    Opened o;
    open(writeFile("lines" + std::to_string(at) + ".dsv", text), o, "DSV");
    ASSERT_EQ(o.sets.size(), 1u) << o.result;
    const bool read = at == 257;
    EXPECT_EQ(o.sets[0].desc.core.sizeX == 6 && o.sets[0].desc.core.sizeY == 8, read)
        << o.sets[0].desc.core.sizeX << " x " << o.sets[0].desc.core.sizeY;
    // The lines before it are kept as cards, the 257th among them when it is one.
    ASSERT_NE(o.sets[0].header, nullptr);
    EXPECT_NE(__hdr_Find(&o.sets[0].header->cards, "Note256"), nullptr);
  }
}

// A data file the descriptor names that cannot be opened (missing, a folder) or is empty is the
// reason given, by its name.
TEST(Dsv, ADataFileThatCannotBeOpenedIsNamed) {
  run("mkdir -p " + tempDir() + "/dsvfolder.raw");
  writeFile("dsvempty.raw", "");
  for (const char* named : {"dsvmissing.raw", "dsvfolder.raw", "../dsvmissing.raw", "dsvempty.raw"}) {
    SCOPED_TRACE(named);
    const char* why = std::strcmp(named, "dsvempty.raw") == 0 ? "is empty" : "cannot be opened";
    const std::string path = writeFile("named.dsv", "File Name: " + std::string(named) + "\nData Format: 4 4\n");
    Opened o;
    __cell_input_RefusalTake(nullptr, 0);
    open(path, o, "DSV");
    EXPECT_TRUE(o.sets.empty());
    char said[kIoRefusalMax] = "";
    EXPECT_TRUE(__cell_input_RefusalTake(said, sizeof said));
    EXPECT_EQ(std::string(said),
              "\"" + __nameMarked(path) + "\": the data file it names, \"" + __nameMarked(tempDir() + "/" + named) +
                  "\", " + why);
  }
}

// A declared size that the data file cannot hold, not even a byte an element, is said (the
// raw reader then works the size out from the data); one that fits is not.
TEST(Dsv, ADeclaredSizeThatDoesNotFitTheDataIsSaid) {
  writeFile("small200.raw", std::string(200, '\x02'));
  const struct {
    const char* name;
    const char* format;
    const char* said;  // "" when nothing is said
  } cases[] = {
      {"max.dsv", "2147483647 2147483647", "the size 2147483647 x 2147483647 it declares does not fit the 200 bytes of"},
      {"big.dsv", "100000 100000", "the size 100000 x 100000 it declares does not fit the 200 bytes of"},
      {"fits.dsv", "10 10", ""},
  };
  for (const auto& c : cases) {
    zolktest::LogCapture log;
    const std::string path = writeFile(c.name, "File Name: small200.raw\nData Format: " + std::string(c.format) + "\n");
    Opened o;
    open(path, o, "DSV");
    ASSERT_EQ(o.sets.size(), 1u) << c.name;
    const size_t at = log.text().find("\"" + path + "\": the size ");
    if (*c.said) {
      ASSERT_NE(at, std::string::npos) << c.name << "\n" << log.text();
      EXPECT_EQ(log.text().find(c.said, at), at + path.size() + 4) << log.text();
    } else {
      EXPECT_EQ(at, std::string::npos) << c.name << "\n" << log.text();
    }
  }
}

TEST(TextTable, TablesOfNumbers) {
  {
    // 3 rows of 4 numbers: the first row reads fewer than asked.
    zolktest::LogCapture log;
    Opened o;
    open(writeFile("t1.txt", "1 2 3 4\n5 6 7 8\n9 10 11 12\n"), o);
    ASSERT_EQ(o.sets.size(), 1u) << o.result;
    EXPECT_NE(log.text().find("$ bad row 1: request read 1024, current 4;"), std::string::npos);
    EXPECT_EQ(o.sets[0].file->length, 96);
    EXPECT_EQ(o.sets[0].desc.core.sizeX, 4);
    EXPECT_EQ(o.sets[0].desc.core.sizeY, 3);
    EXPECT_EQ(o.sets[0].desc.core.type & kDtElemMask, kDtFloat64);
  }
  {
    Opened o;
    open(writeFile("t2.txt", "SIZEX=4\n# data\n1 2 3 4 / a comment\n# skipped\n5 6 7 8\n9 10 11 12\n"), o);
    ASSERT_EQ(o.sets.size(), 1u) << o.result;
    EXPECT_EQ(o.sets[0].desc.core.sizeX, 4);
    EXPECT_EQ(o.sets[0].desc.core.sizeY, 3);
    const auto v = values(o.sets[0]);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[11], 12.0);
  }
  {
    // A short second row is logged and still written, filled up with a blank; a SPLIT pattern
    // keeps the V columns.
    zolktest::LogCapture log;
    Opened o;
    open(writeFile("t3.txt", "SPLIT=S X V2\n1 100 0.5 1.5\n2 200 2.5\n"), o);
    ASSERT_EQ(o.sets.size(), 1u) << o.result;
    EXPECT_NE(log.text().find("$bad row 3: request read 2, current 1;"), std::string::npos);
    ASSERT_EQ(o.sets[0].file->length, 32);
    double v[4];
    ASSERT_EQ(__IOReadAt(o.sets[0].file, v, 32, 0), 32);
    EXPECT_EQ(v[0], 0.5);
    EXPECT_EQ(v[1], 1.5);
    EXPECT_EQ(v[2], 2.5);
    EXPECT_TRUE(std::isnan(v[3]));
  }
  double out[8];
  int over = 0;
  EXPECT_EQ(__text_RowValues("1.5 2.5 word", 0, 8, out, &over), 2);
  EXPECT_EQ(__text_RowValues("1,5", 0, 8, out, &over), -1);
  EXPECT_EQ(__text_RowValues("Infinity", 0, 8, out, &over), -1);
  EXPECT_EQ(__text_RowValues("1 2 3", 0, 2, out, &over), 2);
  EXPECT_EQ(over, 1);
  // Long lines are read whole: a number is never split at a buffer boundary.
  std::string longRow(5000, ' ');
  longRow += "123456.25";
  Opened l;
  open(writeFile("t4.txt", "7\n" + longRow + "\n"), l);
  ASSERT_EQ(l.sets.size(), 1u);
  double lv[2];
  ASSERT_EQ(__IOReadAt(l.sets[0].file, lv, 16, 0), 16);
  EXPECT_EQ(lv[0], 7.0);
  EXPECT_EQ(lv[1], 123456.25);
}

// Files from another editor: a UTF-8 byte-order mark before the first line is no text of it, so
// the first row (or keyword line) is read as the rest; CRLF line ends change nothing. Only the
// whole mark at the very start is passed over.
TEST(TextTable, AByteOrderMarkIsNoTextOfTheFirstLine) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string text;
    int sizeX, sizeY;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"bom.txt", bom + "1 2 3\n4 5 6\n", 3, 2, {1, 2, 3, 4, 5, 6}},
      {"bomcrlf.txt", bom + "1 2 3\r\n4 5 6\r\n", 3, 2, {1, 2, 3, 4, 5, 6}},
      {"bomkeys.txt", bom + "SIZEX=2\r\n1 2\r\n3 4\r\n5 6\r\n", 2, 3, {1, 2, 3, 4, 5, 6}},
      // Two bytes of a mark are no mark: that line is passed over as a header line.
      {"halfbom.txt", "\xEF\xBB" "1 2 3\n4 5 6\n", 3, 1, {4, 5, 6}},
  };
  for (const Case& c : cases) {
    Opened o;
    open(writeFile(c.name, c.text), o);
    ASSERT_EQ(o.sets.size(), 1u) << c.name << " " << o.result;
    EXPECT_EQ(o.sets[0].desc.core.sizeX, c.sizeX) << c.name;
    EXPECT_EQ(o.sets[0].desc.core.sizeY, c.sizeY) << c.name;
    EXPECT_EQ(values(o.sets[0]), c.want) << c.name;
  }
  // A descriptor from the same editor names its data file on its first line.
  writeFile("bomsub.raw", std::string(4 * 2 * 2, '\x07'));  // 16-bit values without a service file
  Opened d;
  open(writeFile("bom.dsv", bom + "File Name: bomsub.raw\r\nData Format: 4 2\r\n"), d);
  ASSERT_EQ(d.sets.size(), 1u) << d.result;
  EXPECT_EQ(d.sets[0].desc.core.sizeX, 4);
  EXPECT_EQ(d.sets[0].desc.core.sizeY, 2);
}

// Without SIZEX or SIZEY the table's rows are the image's rows: its width is what its first row
// holds, every row is kept, a short row is filled up with blanks.
TEST(TextTable, WithoutSizesTheTablesRowsAreTheImagesRows) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<std::vector<double>> rows;
    int32_t x, y;
    std::vector<double> want;  // empty: the rows one after another
  };
  std::vector<std::vector<double>> ten;
  for (int r = 0; r < 10; ++r) {
    ten.emplace_back();
    for (int c = 0; c < 8; ++c) ten.back().push_back(r * 8 + c + 0.25);
  }
  const Case cases[] = {
      {"eight_by_ten", ten, 8, 10, {}},
      {"one_row", {{1.5, -2, 3e10, 4, 5}}, 5, 1, {}},
      {"one_column", {{1}, {2}, {3}, {4}, {5}, {6}, {7}}, 1, 7, {}},
      {"ragged", {{1, 2, 3}, {4, 5}, {6, 7, 8}}, 3, 3, {1, 2, 3, 4, 5, nan, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::vector<double> want = c.want;
    for (const auto& row : c.rows) {
      for (double v : row) {
        char num[40];
        std::snprintf(num, sizeof num, "%.17g ", v);
        text += num;
        if (c.want.empty()) want.push_back(v);
      }
      text += "\n";
    }
    Opened o;
    open(writeFile(std::string(c.name) + ".txt", text), o);
    ASSERT_EQ(o.sets.size(), 1u) << o.result;
    EXPECT_EQ(o.sets[0].desc.core.sizeX, c.x);
    EXPECT_EQ(o.sets[0].desc.core.sizeY, c.y);
    const std::vector<double> got = values(o.sets[0]);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_TRUE(got[i] == want[i] || (std::isnan(got[i]) && std::isnan(want[i]))) << i << ": " << got[i];
  }
}

// The reading rules stop a row at a field that is no number that fits, and a row longer than
// the first ends the table: values left so are never dropped without a word, and a table refused
// names the value that does not fit.
TEST(TextTable, ValuesLeftUnreadAreSaid) {
  const struct {
    const char* name;
    const char* text;
    const char* said;
  } cases[] = {
      {"nan_ends_row.txt", "1 2 -nan\n4 5 6\n",
       "row 1, column 3: \"-nan\" is no number that fits: the row ends before it; values of 1 more rows were not read"},
      {"longer_row.txt", "1 2\n4 5 6\n7 8\n",
       "row 2, column 3: \"6\" is past the width of the first row: the table ends before it"},
      {"bad_row.txt", "1 2\n-nan inf\n3 4\n", "row 2, column 1: \"-nan\" is no number that fits: the row is not read"},
      {"too_large.txt", "1e308 2e308\n", "row 1, column 2: \"2e308\" is no number that fits: the table is not read"},
      {"overflow.txt", "1e999\n", "row 1, column 1: \"1e999\" is no number that fits: the table is not read"},
  };
  for (const auto& c : cases) {
    zolktest::LogCapture log;
    const std::string path = writeFile(c.name, c.text);
    Opened o;
    open(path, o);
    EXPECT_NE(log.text().find("\"" + path + "\": " + c.said), std::string::npos) << c.name << "\n" << log.text();
  }
  // A table read whole says nothing of the kind.
  zolktest::LogCapture log;
  Opened o;
  open(writeFile("whole.txt", "1 2 3\n4 5\n"), o);
  EXPECT_EQ(log.text().find("no number that fits"), std::string::npos) << log.text();
  EXPECT_EQ(log.text().find("past the width"), std::string::npos) << log.text();
}

namespace {
std::vector<std::string> gStatus;
void keepStatus(const char* text) { gStatus.push_back(text); }
}  // namespace

// What the open shows: a refused table's reason (the status line shows it in place of "is empty"),
// or the line a table that opened left on the status line. Tables read with a SPLIT pattern and
// a first line of words that read as numbers are said as the others are, and so is a shape that
// the table's SIZEX and SIZEY did not give.
TEST(TextTable, WhatIsNotReadIsShownOnTheStatusLine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  std::string wide;
  for (int i = 0; i < 1030; ++i) wide += std::to_string(i) + " ";
  std::vector<double> first1024;
  for (int i = 0; i < 1024; ++i) first1024.push_back(i);
  const struct {
    const char* name;
    std::string text;
    const char* shown;  // after the quoted path; "" when nothing is said
    std::vector<double> data;  // empty: refused
  } cases[] = {
      {"big.txt", "1e308 2e308\n", "row 1, column 2: \"2e308\" is no number that fits: the table is not read", {}},
      {"inf.txt", "1e999\n", "row 1, column 1: \"1e999\" is no number that fits: the table is not read", {}},
      {"words.txt", "Infinity nan\n",
       "row 1, column 1: \"Infinity\" is no number that fits: the line is passed over as a header line, and no "
       "row of numbers follows",
       {}},
      {"header.txt", "-nan inf\n1 2\n",
       "row 1, column 1: \"-nan\" is no number that fits: the line is passed over as a header line", {1, 2}},
      {"writer_words.txt", "nan inf\n-INF +Inf\n", "", {nan, kInf, -kInf, kInf}},
      {"minus.txt", "  -Infinity 3\n# data\n1 2\n",
       "row 1, column 1: \"-Infinity\" is no number that fits: the line is passed over as a header line", {1, 2}},
      {"title.txt", "Counts of the night\n1 2\n", "", {1, 2}},
      {"first_wide.txt", wide + "\n1 2\n",
       "row 1, column 1025: \"1024\" is past the values a row may hold: the table ends before it", first1024},
      {"split_bad.txt", "SPLIT=V2\n1 2\n3 -nan\n5 6\n",
       "row 3, column 2: \"-nan\" is no number that fits: the row is not read", {1, 2, 5, 6}},
      {"split_words.txt", "SPLIT=S1 V2\n1 NAN -inf\n2 3 INF\n", "", {nan, -kInf, 3, kInf}},
      {"split_longer.txt", "SPLIT=S1 V3\n10 1 2\n20 3 4 5\n30 6 7\n",
       "row 3, column 4: \"5\" is past the width of the first row: the table ends before it", {1, 2, 3, 4}},
      {"split_ends.txt", "SPLIT=S2 V1\n1 2 3\n4 5 6\n7\n8 9 10\n", "row 5, column 1: \"8\" follows the end of the table at row 4",
       {3, 6}},
      {"split_refused.txt", "SPLIT=V1\n1e999 2\n",
       "row 2, column 1: \"1e999\" is no number that fits: the table is not read", {}},
      {"split_none.txt", "SPLIT=S3 V1\n1 2\n", "row 2, column 1: \"1\" gives no value to read: the table is not read",
       {}},
      {"split_whole.txt", "SPLIT=S1 V2\n9 1 2 x\n9 3\n", "", {1, 2, 3, nan}},
      {"keys_large.txt", "SIZEX=100000\nSIZEY=100000\n# DATA\n1 2 3\n4 5 6\n",
       "the size 100000 x 100000 of its keys does not fit the 6 values of the table: 6 x 1 is shown",
       {1, 2, 3, 4, 5, 6}},
      {"keys_tall.txt", "SIZEX=3\nSIZEY=5\n# DATA\n1 2 3\n4 5 6\n",
       "the size 3 x 5 of its keys does not fit the 6 values of the table: 3 x 2 is shown", {1, 2, 3, 4, 5, 6}},
      {"keys_fit.txt", "SIZEX=2\n# DATA\n1 2 3\n4 5 6\n", "", {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = writeFile(c.name, c.text);
    gStatus.clear();
    __cell_input_StatusHookSet(keepStatus);
    __cell_input_RefusalTake(nullptr, 0);
    Opened o;
    open(path, o, "Text");
    __cell_input_StatusHookSet(__cell_input_StatusStandIn());
    char refusal[kIoRefusalMax] = "";
    const bool refused = __cell_input_RefusalTake(refusal, sizeof refusal);
    const std::string shown = "\"" + __nameMarked(path) + "\": " + c.shown;
    if (c.data.empty()) {
      EXPECT_TRUE(o.sets.empty());
      EXPECT_TRUE(refused) << "nothing but the generic refusal";
      EXPECT_EQ(refusal, shown);
      continue;
    }
    EXPECT_FALSE(refused) << refusal;
    EXPECT_EQ(o.sets.size(), 1u) << o.result;
    if (o.sets.size() != 1u) continue;
    EXPECT_EQ(gStatus, *c.shown ? std::vector<std::string>{shown} : std::vector<std::string>{});
    const std::vector<double> got = values(o.sets[0]);
    EXPECT_EQ(got.size(), c.data.size());
    if (got.size() != c.data.size()) continue;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(got[i] == c.data[i] || (std::isnan(got[i]) && std::isnan(c.data[i]))) << i << ": " << got[i];
  }
}

// A table of many short rows goes to its raw file in large pieces, not a system call per row
// (millions of one-value rows took seconds of system time that way).
TEST(TextTable, ManyShortRowsAreWrittenInLargePieces) {
  constexpr int kRows = 200000;
  std::string text;
  for (int i = 0; i < kRows; ++i) text += std::to_string(i % 1000) + ".5\n";
  const std::string path = writeFile("rows.txt", text);
  const int64_t before = writeCalls();
  ASSERT_GE(before, 0) << "no write count in /proc/self/io";
  Opened o;
  open(path, o);
  const int64_t calls = writeCalls() - before;
  ASSERT_EQ(o.sets.size(), 1u) << o.result;
  EXPECT_LT(calls, 64) << "writes for " << kRows << " rows";
  ASSERT_EQ(o.sets[0].file->length, int64_t{kRows} * 8);
  // Every row is there, the last piece included.
  double v[2];
  ASSERT_EQ(__IOReadAt(o.sets[0].file, v, 16, (kRows - 2) * 8), 16);
  EXPECT_EQ(v[0], 998.5);
  EXPECT_EQ(v[1], 999.5);
  ASSERT_EQ(__IOReadAt(o.sets[0].file, v, 8, 131072 * 8), 8);
  EXPECT_EQ(v[0], 72.5);  // 131072 % 1000, the first value after a full piece
}

// The words the Text writer puts for undefined and infinite values read as those values, in any
// case and alone as a field, in the data part and as the very first value (no keyword line then);
// every other spelling stays refused as before.
TEST(TextTable, TheWritersWordsReadAsUndefinedAndInfiniteValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* row;
    int count;  // values read, or -1 for a refused row
    std::vector<double> values;
  } rows[] = {
      {"NAN INF -INF +INF", 4, {nan, inf, -inf, inf}},
      {"nan Inf -inf +iNF", 4, {nan, inf, -inf, inf}},
      {"1.5 NaN\t-2", 3, {1.5, nan, -2}},
      {"INF\r", 1, {inf}},
      {"-NAN", -1, {}},
      {"+NAN", -1, {}},
      {"Infinity", -1, {}},
      {"-Infinity 1", -1, {}},
      {"nan(1)", -1, {}},
      {"INF5", -1, {}},
      {"NANA", -1, {}},
      {"IN", -1, {}},
      {"1 2 -nan 3", 2, {1, 2}},    // the row ends at what is no value
      {"1 INF, 3", 1, {1}},          // "INF," is no word alone
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    double out[8];
    int over = 0;
    ASSERT_EQ(__text_RowValues(r.row, 0, 8, out, &over), r.count);
    for (size_t i = 0; i < r.values.size(); ++i)
      EXPECT_TRUE(std::isnan(r.values[i]) ? std::isnan(out[i]) : out[i] == r.values[i]) << i << ": " << out[i];
  }
  // As the first value of a file, and after a keyword line.
  const struct {
    const char* name;
    const char* text;
    int32_t x, y;
    std::vector<double> values;
  } files[] = {
      {"first_nan.txt", "NAN\n1\n2\n", 1, 3, {nan, 1, 2}},
      {"first_inf.txt", "  -inf 4\n+INF 5\n", 2, 2, {-inf, 4, inf, 5}},
      {"keyed.txt", "SIZEX=2\nnan\nINF\n3\n-INF\n", 2, 2, {nan, inf, 3, -inf}},
      {"commented.txt", "inf / the first\n# a row passed over\n7 ; and a comment\n", 1, 2, {inf, 7}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    Opened o;
    open(writeFile(f.name, f.text), o, "Text");
    ASSERT_EQ(o.sets.size(), 1u) << o.result;
    EXPECT_EQ(o.sets[0].desc.core.sizeX, f.x);
    EXPECT_EQ(o.sets[0].desc.core.sizeY, f.y);
    const std::vector<double> got = values(o.sets[0]);
    ASSERT_EQ(got.size(), f.values.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(std::isnan(f.values[i]) ? std::isnan(got[i]) : got[i] == f.values[i]) << i << ": " << got[i];
  }
}

// A number ends where its digits, fraction and exponent end; whatever follows is not looked at.
TEST(NumText, NumberExtents) {
  const struct {
    const char* text;
    int used;
    double value;
    bool inf;
  } cases[] = {
      {"1e5x", 3, 1e5, false},  {"1.5e", 3, 1.5, false},  {"1e+", 1, 1.0, false},   {"-.5 7", 3, -0.5, false},
      {"2.e3;", 4, 2e3, false}, {"1e400", 5, 0, true},    {"1e-400", 6, 0.0, false}, {"+7E-1", 5, 0.7, false},
      {"12,5", 2, 12.0, false}, {".e1", 0, 0, false},     {"nan", 0, 0, false},      {"0x10", 1, 0.0, false},
  };
  for (const auto& c : cases) {
    double v = 0;
    bool inf = false;
    EXPECT_EQ(__numReadReal(c.text, &v, &inf), c.used) << c.text;
    EXPECT_EQ(inf, c.inf) << c.text;
    if (c.used && !c.inf) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}
