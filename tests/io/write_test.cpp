// The output engine and the writers, fed from memory: blocks, pass-through, channel picks,
// the large-file guard, the text, vectors, raw and FITS layouts, and failures that must not
// leave a file behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "flow/workbuf.h"
#include "io/formats/fits.h"
#include "io/formats/fits_out.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/output.h"
#include "plat/core/file.h"
#include "support_io.h"
#include "support_log.h"
#include "support_run.h"
#include "util/name_marks.h"

using namespace iotest;

namespace {

// A source of doubles in memory: whole rows, cut at its edges; it can stop early and, when it
// does not tell its height, mark its last block.
struct MemSource {
  std::vector<double> v;
  int32_t w = 0, h = 0, ch = 1;
  int32_t failFromRow = -1;   // rows from here on are not delivered
  bool heightUnknown = false;
  CellDataBlock block;
  int fetches = 0;

  static int fetch(void* ctx, CellAreaRequest* r, CellDataBlock** out) {
    auto* s = static_cast<MemSource*>(ctx);
    ++s->fetches;
    if (r->y >= s->h || r->x >= s->w || (s->failFromRow >= 0 && r->y >= s->failFromRow)) return 1;
    CellDataBlock& b = s->block;
    b.data = s->v.data();
    b.fullW = s->w;
    b.fullH = s->h;
    b.pitch = 0;
    b.regionX = r->x;
    b.regionY = r->y;
    b.regionW = std::min(r->width, s->w - r->x);
    b.regionH = std::min(r->height, s->h - r->y);
    if (b.regionW < r->width) r->clip |= kOutWidthShrank;
    if (b.regionH < r->height && !s->heightUnknown) r->clip |= kOutHeightShrank;
    if (s->heightUnknown && r->y + b.regionH >= s->h) r->clip |= kOutLastBlock;
    *out = &b;
    return 3;
  }
};

struct Writing {
  MemSource src;
  IOWriteCell cell;
  IOWriteJob job;
  // A job over the whole source into `out` (scale 1, offset 0).
  Writing(std::vector<double> values, int32_t w, int32_t h, DataTypeCode out, int32_t ch = 1) {
    src.v = std::move(values);
    src.w = w, src.h = h, src.ch = ch;
    cell.source = IOWriteSource{MemSource::fetch, &src, kDtFloat64, ch, 8, w, h};
    job.cell = &cell;
    job.outType = out;
    job.conv.channels = ch;
    job.conv.scale = 1.0;
    job.conv.offset = 0.0;
    job.srcWidth = w;
    job.srcHeight = src.heightUnknown ? 0 : h;
    __output_JobWhole(&job);
  }
  ~Writing() { __output_CellFree(&cell); }
};

std::string tempFile(const std::string& name) { return tempDir() + "/" + name; }

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

std::vector<double> ramp(size_t n, double step = 1.0, double from = 0.0) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = from + step * static_cast<double>(i);
  return v;
}

}  // namespace

TEST(OutputEngine, BlocksPassThroughAndChannels) {
  // Doubles to doubles without scaling go out of the source's own memory.
  {
    Writing w(ramp(12), 4, 3, kDtFloat64);
    IOWriteBlock b;
    ASSERT_EQ(__output_ExpectedSize(&b, &w.job), kOutGo);
    ASSERT_EQ(__output_Convert(&b, &w.job), kOutMore);
    EXPECT_EQ(b.data, w.src.v.data());
    EXPECT_EQ(b.blockWidth, 4);
    EXPECT_EQ(b.blockRows, 3);
    EXPECT_EQ(__output_Convert(&b, &w.job), kOutNoBlock);
    EXPECT_EQ(w.job.ended, 1);
    __output_BlockFree(&b);
  }
  // One channel of a three-channel byte source: number 2 takes the middle byte, 4 the first.
  for (const auto& c : {std::pair<int, uint8_t>{2, 20}, {4, 10}, {0, 10}}) {
    Writing w({10, 20, 30, 11, 21, 31}, 2, 1, kDtInt8 | kDtUnsigned, 3);
    w.cell.source.type = kDtInt8 | kDtUnsigned;
    w.cell.source.elemBytes = 1;
    std::vector<uint8_t> bytes{10, 20, 30, 11, 21, 31};
    w.src.block.data = nullptr;
    w.src.v.clear();
    // The byte source hands its bytes over as they are.
    struct ByteSource {
      static int fetch(void* ctx, CellAreaRequest* r, CellDataBlock** out) {
        auto* b = static_cast<CellDataBlock*>(ctx);
        b->regionX = r->x, b->regionY = r->y, b->regionW = 2, b->regionH = 1;
        *out = b;
        return 3;
      }
    };
    CellDataBlock bb;
    bb.data = bytes.data();
    bb.fullW = 2, bb.fullH = 1;
    w.cell.source.fetch = ByteSource::fetch;
    w.cell.source.context = &bb;
    w.job.conv.channels = 1;
    w.job.channel = c.first;
    IOWriteBlock b;
    ASSERT_EQ(__output_ExpectedSize(&b, &w.job), kOutGo);
    ASSERT_GE(__output_Convert(&b, &w.job), 0);
    EXPECT_EQ(static_cast<const uint8_t*>(b.data)[0], c.second) << c.first;
    EXPECT_EQ(static_cast<const uint8_t*>(b.data)[1], c.second + 1) << c.first;
    __output_BlockFree(&b);
  }
}

TEST(OutputEngine, WideRowsSplitAndHeightFromTheLastBlock) {
  // A row wider than the block budget goes out in pieces of budget / sample size samples.
  const int32_t wide = static_cast<int32_t>(kOutBlockBudget / 8) + 100;
  Writing w(ramp(static_cast<size_t>(wide) * 2), wide, 2, kDtFloat64);
  w.job.conv.scale = 2.0;  // no pass-through: the engine converts into its own block
  IOWriteBlock b;
  ASSERT_EQ(__output_ExpectedSize(&b, &w.job), kOutGo);
  std::vector<std::pair<int32_t, int32_t>> pieces;
  int r;
  while ((r = __output_Convert(&b, &w.job)) >= 0) {
    pieces.push_back({w.job.posY, b.blockWidth});
    EXPECT_EQ(static_cast<const double*>(b.data)[0], 2.0 * (double(w.job.posY) * wide + w.job.posX));
  }
  const std::vector<std::pair<int32_t, int32_t>> want{
      {0, wide - 100}, {0, 100}, {1, wide - 100}, {1, 100}};
  EXPECT_EQ(pieces, want);
  __output_BlockFree(&b);

  // A source that does not know its height ends with its last-block flag.
  Writing c(ramp(10), 5, 2, kDtFloat64);
  c.src.heightUnknown = true;
  c.job.srcHeight = 0;
  __output_JobWhole(&c.job);
  EXPECT_EQ(c.job.reqY1, kOutHeightUnknown);
  IOWriteBlock cb;
  ASSERT_EQ(__output_ExpectedSize(&cb, &c.job), kOutGo);
  EXPECT_EQ(__output_Convert(&cb, &c.job), kOutLast);
  EXPECT_EQ(c.job.height, 2);
  EXPECT_EQ(__output_JobBytes(&c.job), 80u);
  __output_BlockFree(&cb);
}

// The coloured picture arrives as rows of RGB pixels (of bytes, or of 16-bit words) while the
// writing cell counts one sample a pixel: each pixel is written once, as its first component,
// and a row holds the whole row of pixels.
TEST(OutputEngine, TheColouredPictureIsWrittenPixelByPixel) {
  for (const uint32_t wide : {0u, 1u}) {
    const int32_t size[2] = {4, 2};
    CellDataBlock picture;
    ASSERT_GT(BitmapBufferAlloc(&picture, size, wide), 0);
    for (uint32_t i = 0; i < 4u * 2u * 3u; ++i) {
      const uint32_t v = 10 * (i / 3) + i % 3;  // pixel k holds 10k, 10k + 1, 10k + 2
      if (wide) static_cast<uint16_t*>(picture.data)[i] = static_cast<uint16_t>(v);
      else static_cast<uint8_t*>(picture.data)[i] = static_cast<uint8_t>(v);
    }
    picture.fullW = 4, picture.fullH = 2;
    struct PictureSource {
      static int fetch(void* ctx, CellAreaRequest* r, CellDataBlock** out) {
        auto* b = static_cast<CellDataBlock*>(ctx);
        b->regionX = r->x, b->regionY = r->y;
        b->regionW = std::min(r->width, b->fullW - r->x), b->regionH = std::min(r->height, b->fullH - r->y);
        *out = b;
        return 3;
      }
    };
    Writing w({}, 4, 2, kDtInt16);
    w.cell.source = IOWriteSource{PictureSource::fetch, &picture, (wide ? kDtInt16 : kDtInt8) | kDtUnsigned, 1,
                                  wide ? 2 : 1, 4, 2};
    IOWriteBlock b;
    ASSERT_EQ(__output_ExpectedSize(&b, &w.job), kOutGo);
    ASSERT_GE(__output_Convert(&b, &w.job), 0);
    ASSERT_EQ(b.blockWidth, 4);
    ASSERT_EQ(b.blockRows, 2);
    for (int32_t row = 0; row < 2; ++row) {
      const auto* got = reinterpret_cast<const int16_t*>(__output_BlockRow(&b, row));
      for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(got[x], 10 * (row * 4 + x)) << "wide " << wide << " at " << x << "," << row;
    }
    __output_BlockFree(&b);
    __BlockFree(&picture);
  }
}

// The engine keeps the extremes of the values it delivers, in the output type and order
// (before BSCALE and BZERO): what a save's side files give as the range of a file.
TEST(OutputEngine, TheWrittenRangeIsThatOfTheValuesDelivered) {
  const double inf = INFINITY;
  struct Case {
    DataTypeCode type;
    double scale, offset;
    std::vector<double> values;
    double min, max;
  };
  const Case cases[] = {
      {kDtFloat64, 1.0, 0.0, {3.5, -inf, -2.25, NAN, 7.0, inf}, -2.25, 7.0},  // not finite: passed over
      {kDtFloat32 | kDtSwapped, 1.0, 0.0, {1.5, -8.0, NAN, 4.0}, -8.0, 4.0},
      {kDtInt16 | kDtSwapped, 0.5, 50.0, {-100.0, -98.0, 300.0}, 0.0, 200.0},  // stored values
      {kDtInt16 | kDtUnsigned, 1.0, 0.0, {40000.0, 7.0, 65535.0}, 7.0, 65535.0},
      {kDtInt32 | kDtSwapped, 1.0, 0.0, {-70000.0, 12.0, 69999.0}, -70000.0, 69999.0},
      {kDtInt8 | kDtUnsigned, 1.0, 0.0, {12.0, 157.0, 200.0}, 12.0, 200.0},
      {kDtInt8, 1.0, 0.0, {-5.0, 100.0, 3.0}, -5.0, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const int32_t n = static_cast<int32_t>(c.values.size());
    Writing w(c.values, n, 1, c.type);
    w.job.conv.scale = c.scale;
    w.job.conv.offset = c.offset;
    IOWriteBlock b;
    ASSERT_EQ(__output_ExpectedSize(&b, &w.job), kOutGo);
    EXPECT_GT(w.job.writtenMin, w.job.writtenMax);  // nothing delivered yet
    while (__output_Convert(&b, &w.job) >= 0) {
    }
    EXPECT_EQ(w.job.writtenMin, c.min);
    EXPECT_EQ(w.job.writtenMax, c.max);
    __output_BlockFree(&b);
  }
  // With a BLANK, an undefined sample (NaN) is delivered as it and is no value of the range.
  Writing w({NAN, 5.0, 12.0}, 3, 1, kDtInt16 | kDtSwapped);
  w.job.blankSet = true;
  w.job.blankValue = -999.0;
  IOWriteBlock b;
  ASSERT_EQ(__output_ExpectedSize(&b, &w.job), kOutGo);
  ASSERT_GE(__output_Convert(&b, &w.job), kOutLast);
  const uint8_t* row = __output_BlockRow(&b, 0);
  EXPECT_EQ(row[0] << 8 | row[1], 0xFC19);  // -999, big-endian
  EXPECT_EQ(w.job.writtenMin, 5.0);
  EXPECT_EQ(w.job.writtenMax, 12.0);
  __output_BlockFree(&b);
}

namespace {

// One row of stored integers in memory, in machine order, as the input serves them.
struct StoredRow {
  std::vector<uint8_t> bytes;
  int32_t n = 0;
  CellDataBlock block;
  static int fetch(void* ctx, CellAreaRequest* r, CellDataBlock** out) {
    auto* s = static_cast<StoredRow*>(ctx);
    if (r->y >= 1 || r->x >= s->n) return 1;
    CellDataBlock& b = s->block;
    b.data = s->bytes.data();
    b.fullW = s->n, b.fullH = 1;
    b.regionX = r->x, b.regionY = 0;
    b.regionW = std::min(r->width, s->n - r->x), b.regionH = 1;
    if (r->height > 1) r->clip |= kOutHeightShrank;
    *out = &b;
    return 3;
  }
};

// The low `size` bytes of each bit pattern, in machine order.
std::vector<uint8_t> elements(const std::vector<uint64_t>& bits, uint32_t size) {
  std::vector<uint8_t> out(bits.size() * size);
  for (size_t i = 0; i < bits.size(); ++i) std::memcpy(out.data() + i * size, &bits[i], size);
  return out;
}

}  // namespace

// The input's stored integers go out by integer arithmetic: 64-bit values a double would round,
// the sign flip of unsigned data (BZERO 2^63) either way, and values beyond the output type held
// to its range as the converters hold them. Their range (value - offset) is those integers,
// where doubles would give 2^63 and 2^64, outside the types.
TEST(OutputEngine, StoredIntegersAreWrittenExactly) {
  constexpr uint64_t kMin64 = 0x8000000000000000ull, kMax64 = 0x7fffffffffffffffull;
  constexpr double k2p63 = 9223372036854775808.0;
  constexpr IOInt128 kLow64 = -static_cast<IOInt128>(kMin64), kHigh64 = kMax64, kHighU64 = ~0ull;
  const DataTypeCode s64 = kDtInt64, u64 = kDtInt64 | kDtUnsigned;
  struct Case {
    const char* name;
    DataTypeCode stored;
    std::vector<uint64_t> bits;
    double zero;  // value = element + zero
    DataTypeCode out;
    double offset;
    std::vector<uint64_t> want;  // the output's elements, machine order
    IOInt128 low, high;          // the written range less the offset
  };
  const Case cases[] = {
      {"64-bit, big-endian", s64, {(1ull << 62) + 1, kMin64, kMax64}, 0, s64 | kDtSwapped, 0,
       {(1ull << 62) + 1, kMin64, kMax64}, kLow64, kHigh64},
      {"near 2^62", s64, {(1ull << 62) + 142, (1ull << 62) - 999}, 0, s64, 0, {(1ull << 62) + 142, (1ull << 62) - 999},
       (IOInt128{1} << 62) - 999, (IOInt128{1} << 62) + 142},
      {"unsigned 64", s64, {kMin64, kMin64 + 1, kMax64}, k2p63, u64, 0, {0, 1, ~0ull}, 0, kHighU64},
      {"unsigned 64 less 2^63", s64, {kMin64, kMin64 + 1, kMax64}, k2p63, s64, -k2p63, {kMin64, kMin64 + 1, kMax64}, 0,
       kHighU64},
      {"unsigned to signed 64", u64, {~0ull, 5}, 0, s64, 0, {kMax64, 5}, 5, kHigh64},
      {"32 to 16 bits", kDtInt32, {0x80000000u, 5, 0x7fffffffu}, 0, kDtInt16 | kDtSwapped, 0, {0x8000, 5, 0x7fff},
       -32768, 32767},
      {"unsigned 16", kDtInt16, {0x8000, 0, 0x7fff}, 32768, kDtInt16 | kDtUnsigned, 0, {0, 32768, 65535}, 0, 65535},
      {"signed bytes", kDtInt8 | kDtUnsigned, {0, 255}, -128, kDtInt8, 0, {0x80, 0x7f}, -128, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = static_cast<int32_t>(c.bits.size());
    const uint32_t inSize = __dtypeElemSize(c.stored), outSize = __dtypeElemSize(c.out);
    StoredRow row{elements(c.bits, inSize), n, {}};
    Writing w(std::vector<double>(size_t(n), 0.0), n, 1, c.out);
    w.cell.stored.source = IOWriteSource{StoredRow::fetch, &row, c.stored, 1, int32_t(inSize), n, 1};
    w.cell.stored.zero = c.zero;
    w.job.conv.offset = c.offset;
    IOWriteBlock b;
    ASSERT_EQ(__output_ExpectedSize(&b, &w.job), kOutGo);
    EXPECT_TRUE(w.job.exact);
    ASSERT_GE(__output_Convert(&b, &w.job), kOutLast);
    ASSERT_EQ(b.blockWidth, n);
    std::vector<uint64_t> got(size_t(n), 0);
    for (int32_t i = 0; i < n; ++i) {
      uint8_t e[8] = {};
      std::memcpy(e, __output_BlockRow(&b, 0) + size_t(i) * outSize, outSize);
      if (c.out & kDtSwapped) std::reverse(e, e + outSize);
      std::memcpy(&got[size_t(i)], e, outSize);
    }
    EXPECT_EQ(got, c.want);
    IOIntRange range;
    ASSERT_TRUE(__output_WrittenIntRange(&w.job, &range));
    EXPECT_EQ(__io_IntText(range.low), __io_IntText(c.low));
    EXPECT_EQ(__io_IntText(range.high), __io_IntText(c.high));
    __output_BlockFree(&b);
  }
  // Rescaled, or into floats, they go through doubles; beyond 2^53 those of 64-bit data are said
  // to be rounded.
  struct Through {
    DataTypeCode out;
    double scale;
    double value;  // as the source's doubles give it
    bool rounded;
  };
  const Through through[] = {{s64, 2, 5, false}, {kDtFloat64, 1, 4611686018427387904.0, true}, {s64, 0.5, 1e16, true}};
  for (const Through& t : through) {
    SCOPED_TRACE(t.value);
    FrmDataDesc desc{};
    desc.core.type = kDtInt64 | kDtSwapped;
    StoredRow row{elements({5}, 8), 1, {}};
    Writing w({t.value}, 1, 1, t.out);
    w.job.sourceDesc = &desc;
    w.cell.stored.source = IOWriteSource{StoredRow::fetch, &row, s64, 1, 8, 1, 1};
    w.job.conv.scale = t.scale;
    IOWriteBlock b;
    ASSERT_EQ(__output_ExpectedSize(&b, &w.job), kOutGo);
    EXPECT_FALSE(w.job.exact);
    ASSERT_GE(__output_Convert(&b, &w.job), kOutLast);
    EXPECT_EQ(w.job.rounded, t.rounded);
    __output_BlockFree(&b);
  }
}

TEST(OutputEngine, LargeFileGuardAsksAboveSixtyFourMiB) {
  struct Case {
    int32_t side;
    int answer;  // -1: no question expected
    int want;
  };
  const Case cases[] = {{2000, -1, kOutGo}, {3000, 0, kOutCancelled}, {3000, 1, kOutGo}};
  for (const Case& c : cases) {
    static int answer;
    static std::string asked;
    answer = c.answer;
    asked.clear();
    Writing w({}, c.side, c.side, kDtFloat64);
    w.job.path = "/data/big.fits";
    w.job.ask = [](IOWriteJob*, const char* text, const char*) {
      asked = text;
      return answer;
    };
    IOWriteBlock b;
    EXPECT_EQ(__output_ExpectedSize(&b, &w.job), c.want) << c.side;
    if (c.answer < 0) EXPECT_TRUE(asked.empty());
    else EXPECT_EQ(asked, "Expected file size (" + __nameMarked("/data/big.fits") + ") 72 Mb") << c.side;
    __output_BlockFree(&b);
  }
}

TEST(Writers, TextVectorsAndRawLayouts) {
  {
    Writing w({-1, 2, 3, 4}, 2, 2, kDtInt16 | kDtSwapped);
    const std::string p = tempFile("t.txt");
    ASSERT_EQ(__frm_WriteText(&w.job, p.c_str()), kIoDone);
    EXPECT_EQ(readFile(p), "-1\n2\n3\n4\n");
  }
  {
    Writing w({200, 1}, 2, 1, kDtInt8 | kDtUnsigned);
    const std::string p = tempFile("u8.txt");
    ASSERT_EQ(__frm_WriteText(&w.job, p.c_str()), kIoDone);
    EXPECT_EQ(readFile(p), "200\n1\n");
  }
  {
    // Floats in G form with 20 significant digits, a float32 as the double it widens to (the
    // text reader reads doubles); signed bytes keep their sign; a byte-swapped type is written
    // as native numbers.
    struct Case {
      std::vector<double> v;
      DataTypeCode type;
      const char* text;
    };
    const Case cases[] = {
        {{0.1, 1e-5, 3e38}, kDtFloat32 | kDtSwapped,
         "0.10000000149011611938\n9.9999997473787516356E-06\n3.0000000054977557578E+38\n"},
        {{-NAN, INFINITY, -INFINITY}, kDtFloat32, "NAN\nINF\n-INF\n"},
        {{-NAN, INFINITY, -INFINITY}, kDtFloat64, "NAN\nINF\n-INF\n"},
        {{0.1, 1e300}, kDtFloat64, "0.10000000000000000555\n1.0000000000000000525E+300\n"},
        {{-56, 127}, kDtInt8, "-56\n127\n"},
        {{-70000, 4000000000.0}, kDtInt64 | kDtSwapped, "-70000\n4000000000\n"},
    };
    for (const Case& c : cases) {
      Writing w(c.v, static_cast<int32_t>(c.v.size()), 1, c.type);
      const std::string p = tempFile("g.txt");
      ASSERT_EQ(__frm_WriteText(&w.job, p.c_str()), kIoDone) << c.text;
      EXPECT_EQ(readFile(p), c.text);
    }
  }
  {
    // N float32 samples: the row number, then 4 N bytes.
    Writing w(ramp(5, 0.5), 5, 1, kDtFloat32);
    const std::string p = tempFile("v.bvc");
    ASSERT_EQ(__frm_WriteVectors(&w.job, p.c_str()), kIoDone);
    const std::string bytes = readFile(p);
    ASSERT_EQ(bytes.size(), 2u + 4 * 5);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\0\0", 2));
    float f;
    std::memcpy(&f, bytes.data() + 2 + 4 * 3, 4);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(w.job.height, 1);
    EXPECT_EQ(w.job.frames, 1);
  }
  {
    // Three rows: each after its own number.
    Writing w(ramp(6), 2, 3, kDtInt16);
    const std::string p = tempFile("v3.bvc");
    ASSERT_EQ(__frm_WriteVectors(&w.job, p.c_str()), kIoDone);
    const std::string bytes = readFile(p);
    ASSERT_EQ(bytes.size(), 3u * (2 + 4));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(static_cast<int>(bytes[static_cast<size_t>(r) * 6]), r);
    EXPECT_EQ(w.job.frames, 3);
  }
  {
    // Row numbers past 65535 keep their low 16 bits.
    Writing w(std::vector<double>(70000, 5.0), 1, 70000, kDtInt8 | kDtUnsigned);
    const std::string p = tempFile("v70000.bvc");
    ASSERT_EQ(__frm_WriteVectors(&w.job, p.c_str()), kIoDone);
    const std::string bytes = readFile(p);
    ASSERT_EQ(bytes.size(), 70000u * 3);
    for (const int r : {65535, 65536, 69999}) {
      const auto at = static_cast<size_t>(r) * 3;
      EXPECT_EQ((static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8), r & 0xFFFF) << r;
      EXPECT_EQ(bytes[at + 2], 5) << r;
    }
  }
  {
    // A 100 x 50 region of 16-bit samples is 50 rows of 200 bytes.
    Writing w(ramp(5000), 100, 50, kDtInt16 | kDtSwapped);
    const std::string p = tempFile("r.raw");
    ASSERT_EQ(__frm_WriteBinary(&w.job, p.c_str()), kIoDone);
    const std::string bytes = readFile(p);
    ASSERT_EQ(bytes.size(), 10000u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[2 * 300 + 1]), 300 & 0xff);  // big-endian
  }
}

// An undefined value of an integer output (NaN in the doubles, the BLANK among the stored
// integers): Text writes it as a float NaN is written, Binary as the source's BLANK. Either way
// it is no value of the written range, which the side files give.
TEST(Writers, UndefinedIntegersInTextAndBinary) {
  FrmDataDesc desc{};
  desc.core.type = kDtInt16 | kDtSwapped;
  desc.core.scale = 1.0;
  desc.blank = -999;
  desc.blankBytes = 2;
  Writing floats({NAN}, 1, 1, kDtFloat64);
  ASSERT_EQ(__frm_WriteText(&floats.job, tempFile("nan.txt").c_str()), kIoDone);
  const std::string floatNaN = readFile(tempFile("nan.txt"));
  ASSERT_FALSE(floatNaN.empty());
  using WriteFn = int (*)(IOWriteJob*, const char*);
  for (const WriteFn write : {WriteFn{__frm_WriteText}, WriteFn{__frm_WriteBinary}}) {
    for (const bool stored : {false, true}) {
      SCOPED_TRACE(stored ? "stored integers" : "doubles");
      StoredRow row{elements({uint64_t(-999), 5, uint64_t(-2)}, 2), 3, {}};
      Writing w({NAN, 5, -2}, 3, 1, kDtInt16);
      w.job.sourceDesc = &desc;
      if (stored) {
        w.cell.stored.source = IOWriteSource{StoredRow::fetch, &row, kDtInt16, 1, 2, 3, 1};
        w.cell.stored.blankSet = true;
        w.cell.stored.blankBits = uint64_t(-999);
      }
      const std::string p = tempFile("u.out");
      ASSERT_EQ(write(&w.job, p.c_str()), kIoDone);
      EXPECT_EQ(w.job.exact, stored);
      const int16_t values[3] = {-999, 5, -2};
      if (write == __frm_WriteText) EXPECT_EQ(readFile(p), floatNaN + "5\n-2\n");
      else EXPECT_EQ(readFile(p), std::string(reinterpret_cast<const char*>(values), sizeof values));
      EXPECT_EQ(w.job.writtenMin, -2.0);
      EXPECT_EQ(w.job.writtenMax, 5.0);
      IOIntRange range;
      ASSERT_TRUE(__output_WrittenIntRange(&w.job, &range));
      EXPECT_TRUE(range.low == -2 && range.high == 5) << __io_IntText(range.low) << " " << __io_IntText(range.high);
    }
  }
}

TEST(Writers, FailuresLeaveNoFile) {
  struct Case {
    const char* what;
    int (*write)(IOWriteJob*, const char*);
    int want;
  };
  const Case cases[] = {
      {"fits", __frm_WriteFits, kIoNoAccess},
      {"raw", __frm_WriteBinary, kIoNothing},
      {"text", __frm_WriteText, kIoNothing},
      {"vectors", __frm_WriteVectors, kIoNothing},
  };
  for (const Case& c : cases) {
    // The source stops after the first of three bands of rows.
    Writing w(ramp(3 * 400000), 400000, 3, kDtFloat64);
    w.src.failFromRow = 2;
    const std::string p = tempFile(std::string("fail.") + c.what);
    EXPECT_EQ(c.write(&w.job, p.c_str()), c.want) << c.what;
    EXPECT_FALSE(exists(p)) << c.what;
    // A cancel at the size question makes no file at all.
    Writing big({}, 3000, 3000, kDtFloat64);
    big.job.ask = [](IOWriteJob*, const char*, const char*) { return 0; };
    EXPECT_EQ(c.write(&big.job, p.c_str()), kOutCancelled) << c.what;
    EXPECT_FALSE(exists(p)) << c.what;
  }
  // Complex output is refused with a line that says so.
  zolktest::LogCapture log;
  Writing w(ramp(4), 2, 2, kDtComplex | kDtFloat64);
  EXPECT_EQ(__frm_WriteFits(&w.job, tempFile("c.fits").c_str()), kIoBadArgument);
  EXPECT_NE(log.text().find("complex data"), std::string::npos);
}

// Rows go to the file through a large buffer, not a system call each.
TEST(Writers, TextOfManyShortRowsGoesOutInLargePieces) {
  constexpr int32_t kRows = 200000;
  Writing w(ramp(kRows, 0.25), 1, kRows, kDtFloat64);
  const std::string p = tempFile("rows.txt");
  const int64_t before = writeCalls();
  ASSERT_GE(before, 0) << "no write count in /proc/self/io";
  ASSERT_EQ(__frm_WriteText(&w.job, p.c_str()), kIoDone);
  EXPECT_LT(writeCalls() - before, 64);
  const std::string text = readFile(p);
  EXPECT_EQ(text.substr(0, 16), "0\n0.25\n0.5\n0.75\n");
  EXPECT_EQ(text.substr(text.size() - 9), "49999.75\n");
}

// Past the process's file-size limit a write fails with EFBIG once the signal is ignored: every
// writer stops, leaves no file and hands the reason to its caller.
TEST(Writers, ASizeLimitFailsTheWriteWithTheSystemsReason) {
  struct Case {
    const char* what;
    int (*write)(IOWriteJob*, const char*);
  };
  const Case cases[] = {
      {"fits", __frm_WriteFits},
      {"raw", __frm_WriteBinary},
      {"text", __frm_WriteText},
      {"vectors", __frm_WriteVectors},
  };
  for (const Case& c : cases) {
    const std::string p = tempFile(std::string("limit.") + c.what);
    Writing w(ramp(400000), 1000, 400, kDtFloat64);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      plat::fileLimitSignalIgnore();
      const rlimit limit{65536, 65536};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
      const int r = c.write(&w.job, p.c_str());
      _exit(r >= kIoDone ? 11 : w.job.sysError != EFBIG ? 12 : exists(p) ? 13 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what << " (11 written, 12 no reason, 13 file left)";
  }
}

TEST(FitsCards, FormsOfValuesAndComments) {
  struct Real {
    double v;
    const char* text;
  };
  // Decimal whenever it fits the 20 columns of a fixed value, a whole number as its exact
  // integer; else the fewest digits with an exponent.
  for (const Real& r : {Real{1.0, "1"},
                        {0.1, "0.1"},
                        {-0.0, "0"},
                        {1000.0, "1000"},
                        {100.0, "100"},
                        {0.25, "0.25"},
                        {32768.0, "32768"},
                        {1.0 / 3.0, "0.3333333333333333"},
                        {-2.5e17, "-250000000000000000"},
                        {9223372036854775808.0, "9223372036854775808"},
                        {1e19, "10000000000000000000"},
                        {-1e19, "-1E+19"},
                        {1e20, "1E+20"},
                        {1e-7, "0.0000001"},
                        {1.25e-15, "0.00000000000000125"},
                        {-1.25e-18, "-1.25E-18"},
                        {1.2345678901234568e-5, "1.2345678901234568E-05"},
                        {1e-300, "1E-300"},
                        {1.5e-300, "1.5E-300"},
                        {-1.7976931348623157e308, "-1.7976931348623157E+308"}})
    EXPECT_EQ(__fits_RealText(r.v), r.text) << r.v;

  std::string h;
  EXPECT_EQ(__fits_PutInt(&h, "NAXIS1  = ", 70), 30);
  EXPECT_EQ(__fits_PutComment(&h, "short"), 50);
  EXPECT_EQ(h, "NAXIS1  =                   70 /short" + std::string(43, ' '));
  // A long comment is cut after a blank and goes on in commentary cards.
  h.clear();
  __fits_PutInt(&h, "BITPIX  = ", 16);
  const std::string longComment = "a comment that is longer than the forty-eight columns it may take here";
  EXPECT_EQ(__fits_PutComment(&h, longComment.c_str()), 130);
  ASSERT_EQ(h.size(), 160u);
  EXPECT_EQ(h.substr(32, 48), "a comment that is longer than the forty-eight   ");
  EXPECT_EQ(h.substr(80), "        columns it may take here" + std::string(48, ' '));
  // Values: right-justified to column 30 up to 20 columns, whole from column 11 beyond.
  h.clear();
  EXPECT_EQ(__fits_PutKeyValue(&h, "OBJECT", "'M31'", nullptr), 80);
  EXPECT_EQ(h.substr(0, 30), "OBJECT  =                'M31'");
  h.clear();
  const std::string longValue = "'a name of forty characters, quotes in''s'";
  EXPECT_EQ(__fits_PutKeyValue(&h, "TITLE", longValue.c_str(), "c"), 80);
  EXPECT_EQ(h.substr(10, longValue.size()), longValue);
  EXPECT_EQ(h.size(), 80u);
  EXPECT_EQ(__fits_PutKeyValue(&h, "", "1", nullptr), 0);
}

namespace {

// A FITS source header with the given value cards.
struct CardHeader {
  FitsHeader h;
  CardHeader() { __frm_FitsHeaderInit(&h, kKindFits); }
  ~CardHeader() { __hdr_ListFree(&h.cards); }
  void add(const char* k, const char* v, const char* c = nullptr) { __hdr_CardAppend(&h.cards, k, v, c); }
};

}  // namespace

TEST(FitsWriter, HeaderBlocksAndPadding) {
  // Seven cards of its own and END: 28 copied cards fill one block, 29 need a second.
  for (const auto& c : {std::pair<int, size_t>{28, 2880}, {29, 5760}}) {
    CardHeader src;
    for (int i = 0; i < c.first; ++i) src.add(("KEY" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    Writing w(ramp(2880), 48, 60, kDtInt8 | kDtUnsigned);
    w.job.sourceHeader = &src.h;
    const std::string p = tempFile("cards.fits");
    ASSERT_EQ(__frm_WriteFits(&w.job, p.c_str()), kIoDone);
    // The data are a multiple of 2880 bytes: no padding after them.
    EXPECT_EQ(readFile(p).size(), c.second + 2880) << c.first;
  }
}

TEST(FitsWriter, CopiedCardsAndScalingReadByPeers) {
  CardHeader src;
  src.add("SIMPLE", nullptr);
  src.add("NAXIS3", "7");
  src.add("CHECKSUM", "'abc'");
  src.add("BLANK", "-32768");
  src.add("DATE-OBS", "'2024-01-02T03:04:05'", "when");
  src.add("OBJECT", "'a name far longer than twenty columns'", "kept whole");
  src.add("COMMENT", nullptr, "a line of commentary");
  src.add("HISTORY", nullptr, "made by a test");
  src.add("BZERO", nullptr, "the zero");
  // Unsigned 16-bit values with scale 1/2: stored signed with BZERO, physical values kept.
  std::vector<double> v{0, 1, 65534, 65535, 40000, 123};
  Writing w(v, 3, 2, kDtInt16 | kDtUnsigned | kDtSwapped);
  w.job.sourceHeader = &src.h;
  FrmDataDesc desc{};
  desc.stat.valid = 1;
  w.job.sourceDesc = &desc;
  const std::string p = tempFile("peer.fits");
  ASSERT_EQ(__frm_WriteFits(&w.job, p.c_str()), kIoDone);
  int rc = -1;
  const std::string verify = zolktest::runCapture("fitsverify -q " + p + " 2>&1", &rc);
  EXPECT_NE(verify.find("verification OK"), std::string::npos) << verify;
  const std::string script = std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_header_peer.py " + p;
  const std::string out = zolktest::runCapture(script, &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out,
            "BITPIX=16\nBZERO=32768\nBZERO.comment=the zero\nDATAMAX=65535\nDATAMIN=0\nDATE-OBS=2024-01-02T03:04:05\n"
            "OBJECT=a name far longer than twenty columns\nCOMMENT=a line of commentary\nHISTORY=made by a test\n"
            "absent=NAXIS3 CHECKSUM BLANK\ndata=0 1 65534 65535 40000 123\n");
}

// The source's BLANK names a physical value; the written file marks the same pixels with the
// stored number that value takes there (read by astropy as the standard says), also when the
// source's scaling comes back in BSCALE and BZERO or the output's scaling is another, and writes
// the source's undefined pixels (NaN) as that number. A value the output cannot store exactly, a
// float output, the coloured picture's levels and data read as floats or as integers of another
// width get none.
TEST(FitsWriter, BlankMarksTheSamePixelsAsInTheSource) {
  struct Case {
    const char* name;
    DataTypeCode srcType;      // the source's stored type
    double srcScale, srcZero;  // its BSCALE and BZERO
    int64_t blank;             // its BLANK
    double scale, offset;      // the output's: stored = physical * scale + offset
    DataTypeCode type;
    bool levels;
    std::vector<double> values;  // as the source delivers them, physical; NaN where undefined
    const char* want;
  };
  const DataTypeCode i16 = kDtInt16 | kDtSwapped, i32 = kDtInt32 | kDtSwapped, i64 = kDtInt64 | kDtSwapped;
  const double nan = NAN;
  const Case cases[] = {
      {"plain 16", i16, 1, 0, -999, 1, 0, i16, false, {nan, 5, -32768}, "-999 | -32768 5 | nan 5 -32768"},
      // Unsigned 16-bit data (BZERO 32768): BLANK -32768 is the physical 0.
      {"unsigned 16", i16, 1, 32768, -32768, 1, -32768, i16, false, {nan, 1, 65535}, "-32768 | 1 65535 | nan 1 65535"},
      {"scaled 16", i16, 2, 10, -32768, 0.5, -5, i16, false, {nan, 12, 20}, "-32768 | 12 20 | nan 12 20"},
      // Written unscaled into 32 bits: the physical -65526 is stored as it is.
      {"unscaled 32", i16, 2, 10, -32768, 1, 0, i32, false, {nan, 12, -32768}, "-65526 | -32768 12 | nan 12 -32768"},
      // The lowest 64-bit number, beyond what a double names one by one.
      {"lowest 64", i64, 1, 0, INT64_MIN, 1, 0, i64, false, {nan, 7, -5}, "-9.22337e+18 | -5 7 | nan 7 -5"},
      // Unsigned 64-bit data (BZERO 2^63): BLANK 1 - 2^63 is the physical 1, which a double
      // sum of the two would make 0.
      {"unsigned 64", i64, 1, 9223372036854775808.0, INT64_MIN + 1, 1, 0, i64, false, {nan, 7, 5}, "1 | 5 7 | nan 7 5"},
      {"between two numbers", i16, 1, 0, 3, 0.5, 0, i16, false, {3, 4}, "none | 2 4 | 2 4"},
      {"out of range", i16, 2, 10, -32768, 1, 0, i16, false, {5, 6}, "none | 5 6 | 5 6"},
      // A negative BSCALE: BLANK -32768 is the physical 65543, which 16 bits stored less 7 can't hold.
      {"negative scale", i16, -2, 7, -32768, 1, -7, i16, false, {5, 6}, "none | 5 6 | 5 6"},
      // Stored values four apart in the source land on one number in the output: a BLANK there
      // would take real pixels (32765 stored as 8191) for undefined.
      {"squeezed", i16, 1, 0, 32764, 0.25, 0, i16, false, {32764, 32765, 32766}, "none | 32764 32764 | 32764 32764 32764"},
      {"float output", i16, 1, 0, 0, 1, 0, kDtFloat32 | kDtSwapped, false, {nan, 0, 6}, "none | 0 6 | nan 0 6"},
      {"display levels", i16, 1, 0, 0, 1, 0, i16, true, {0, 255}, "none | 0 255 | 0 255"},
      // 32-bit integers retyped to floats on the Input page have no undefined pixels of BLANK.
      {"read as floats", kDtFloat32 | kDtSwapped, 1, 0, 0, 1, 0, i16, false, {0, 6}, "none | 0 6 | 0 6"},
      // 16-bit integers read as 32-bit ones: the BLANK's number is a value like any other.
      {"read wider", i32, 1, 0, -999, 1, 0, i16, false, {-999, 6}, "none | -999 6 | -999 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrmDataDesc desc{};
    desc.stat.valid = 1;
    desc.core.type = c.srcType;
    desc.core.scale = c.srcScale;
    desc.core.zero = c.srcZero;
    desc.blank = c.blank;
    // The element size the file's BLANK was given for: 16 bits, but for 64-bit data and the
    // 32-bit integers read as floats.
    desc.blankBytes = (c.srcType & kDtInt64) ? 8 : (c.srcType & kDtFloat32) ? 4 : 2;
    Writing w(c.values, static_cast<int32_t>(c.values.size()), 1, c.type);
    w.job.sourceDesc = &desc;
    w.job.conv.scale = c.scale;
    w.job.conv.offset = c.offset;
    w.job.levels = c.levels;
    const std::string p = tempFile("blank.fits");
    ASSERT_EQ(__frm_WriteFits(&w.job, p.c_str()), kIoDone);
    int rc = -1;
    const std::string out = zolktest::runCapture(
        std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_blank_peer.py " + p, &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, std::string(c.want) + "\n");
  }
}

// A header is text: a byte outside 32-126 that a source card brought (a TAB, DEL, a Latin-1
// letter), in a value, a comment or commentary, is written as a blank, each card so changed
// is named in the log, and fitsverify and astropy read the file.
TEST(FitsWriter, BytesThatAreNotTextBecomeBlanks) {
  CardHeader src;
  src.add("SIMPLE", nullptr, "conforms\tto FITS");
  src.add("OBSERVER", "'Ann\tLee'", "who");
  src.add("NOTE", "'caf\xe9'");
  src.add("COMMENT", nullptr, "a \x7f in commentary");
  src.add("PLAIN", "1", "a clean card");
  Writing w(ramp(4), 2, 2, kDtInt16 | kDtSwapped);
  w.job.sourceHeader = &src.h;
  const std::string p = tempFile("text.fits");
  zolktest::LogCapture log;
  ASSERT_EQ(__frm_WriteFits(&w.job, p.c_str()), kIoDone);
  const std::string header = readFile(p).substr(0, 2880);
  for (const char b : header) ASSERT_TRUE(b >= 0x20 && b <= 0x7E) << static_cast<int>(static_cast<unsigned char>(b));
  std::vector<std::string> named;
  for (const std::string& l : log.lines())
    if (l.find("held bytes that are not text") != std::string::npos) named.push_back(l);
  const char* tail = "held bytes that are not text, written as blanks...";
  EXPECT_EQ(named, std::vector<std::string>({std::string("FITS output: card 1 (\"SIMPLE\") ") + tail,
                                             std::string("FITS output: card 8 (\"OBSERVER\") ") + tail,
                                             std::string("FITS output: card 9 (\"NOTE\") ") + tail,
                                             std::string("FITS output: card 10 (\"COMMENT\") ") + tail}))
      << log.text();
  int rc = -1;
  const std::string verify = zolktest::runCapture("fitsverify -q " + p + " 2>&1", &rc);
  EXPECT_NE(verify.find("verification OK"), std::string::npos) << verify;
  const std::string out = zolktest::runCapture(
      std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_cards_peer.py " + p + " OBSERVER NOTE PLAIN",
      &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "OBSERVER=Ann Lee\nNOTE=caf\nPLAIN=1\n");
}

// A long string goes on in CONTINUE cards and a long keyword stands in a HIERARCH card: both are
// copied, so that the string reads whole again; a CONTINUE after a card that is not copied
// is not copied either.
TEST(FitsWriter, LongStringsAndLongKeywordsAreCopiedWhole) {
  CardHeader src;
  src.add("LONGSTR", ("'" + std::string(67, 'x') + "&'").c_str());
  src.add("CONTINUE", nullptr, "  'yyyEND'");
  src.add("HIERARCH", nullptr, " ESO DET CHIP NAME = 'chip1'");
  src.add("CHECKSUM", "'abc&'");
  src.add("CONTINUE", nullptr, "  'def'");
  src.add("AFTER", "1");
  Writing w(ramp(4), 2, 2, kDtInt16 | kDtSwapped);
  w.job.sourceHeader = &src.h;
  const std::string p = tempFile("cards.fits");
  ASSERT_EQ(__frm_WriteFits(&w.job, p.c_str()), kIoDone);
  EXPECT_EQ(readFile(p).find("'def'"), std::string::npos);
  int rc = -1;
  const std::string out =
      zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_cards_peer.py " + p +
                               " LONGSTR 'ESO DET CHIP NAME' CHECKSUM AFTER",
                           &rc);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "LONGSTR=" + std::string(67, 'x') + "yyyEND\nESO DET CHIP NAME=chip1\nCHECKSUM absent\nAFTER=1\n");
}

// A scaling whose shortest exact form takes more than the 20 columns of a fixed value goes whole
// from column 11: cut to the fixed field the card was left out, and the stored numbers read
// as the physical values.
TEST(FitsWriter, ScalingCardsOfAnyLengthAreWritten) {
  struct Case {
    double bscale, bzero;
    DataTypeCode type;
    std::vector<double> stored;
    const char* want;
  };
  const Case cases[] = {
      {3.3333333333333335e-07,
       1.2345678901234568e-05,
       kDtInt16 | kDtSwapped,
       {-1500, 0, 2999},
       "BSCALE=3.3333333333333335e-07 BZERO=1.2345678901234566e-05 DATAMIN=-0.00048765432109876543 "
       "DATAMAX=0.0010120123455679012\n-0.000487654321099 1.23456789012e-05 0.00101201234557\n"},
      // A bare integer and an exponent without a point are reals too.
      {0.25,
       100,
       kDtInt16 | kDtSwapped,
       {-4, 0, 8},
       "BSCALE=0.25 BZERO=100.0 DATAMIN=99.0 DATAMAX=102.0\n99 100 102\n"},
      {0x1p-1000,
       0,
       kDtInt16 | kDtSwapped,
       {-4, 0, 8},
       "BSCALE=9.332636185032189e-302 BZERO=0.0 DATAMIN=-3.7330544740128755e-301 DATAMAX=7.466108948025751e-301\n"
       "-3.73305447401e-301 0 7.46610894803e-301\n"},
      // Unsigned 64-bit data: BZERO 2^63.
      {1,
       9223372036854775808.0,
       kDtInt64 | kDtSwapped,
       {-9223372036854775807.0, 0, 4096},
       "BSCALE=1.0 BZERO=9.223372036854776e+18 DATAMIN=0.0 DATAMAX=9.22337203685478e+18\n"
       "0 9.22337203685e+18 9.22337203685e+18\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bscale);
    std::vector<double> physical;
    for (double v : c.stored) physical.push_back(v * c.bscale + c.bzero);
    Writing w(physical, static_cast<int32_t>(physical.size()), 1, c.type);
    FrmDataDesc desc{};
    desc.stat.valid = 1;
    w.job.sourceDesc = &desc;
    w.job.conv.scale = 1.0 / c.bscale;
    w.job.conv.offset = -c.bzero / c.bscale;
    const std::string p = tempFile("scaling.fits");
    ASSERT_EQ(__frm_WriteFits(&w.job, p.c_str()), kIoDone);
    int rc = -1;
    const std::string out = zolktest::runCapture(
        std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_scaling_peer.py " + p, &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, c.want);
    const std::string verify = zolktest::runCapture("fitsverify -q " + p + " 2>&1", &rc);
    EXPECT_NE(verify.find("verification OK"), std::string::npos) << verify;
  }
}

// 64-bit integers written as they are get the range cards of those integers, which astropy
// reads back as the same integers: through doubles 2^62 + 142 becomes 2^62, below the highest
// value, and 2^64 - 1 becomes 2^64, beyond the type; and a BLANK at the lowest value would take
// its neighbour, the same double, out of the range.
TEST(FitsWriter, TheRangeOfIntegersWrittenAsTheyAreIsExact) {
  constexpr uint64_t kMin64 = 0x8000000000000000ull, kMax64 = 0x7fffffffffffffffull;
  struct Case {
    const char* name;
    std::vector<uint64_t> bits;  // stored signed 64-bit elements
    double zero;                 // value = element + zero (BZERO)
    bool blank;                  // the lowest element is the BLANK
    const char* want;
  };
  const Case cases[] = {
      {"near 2^62", {(1ull << 62) + 142, (1ull << 62) - 999, 1ull << 62}, 0, false,
       "DATAMIN=4611686018427386905\nDATAMAX=4611686018427388046\n"},
      {"unsigned 64", {kMax64, kMin64 + 5, 0}, 9223372036854775808.0, false,
       "DATAMIN=5\nDATAMAX=18446744073709551615\n"},
      {"BLANK at the lowest", {kMin64, kMin64 + 1, 7}, 0, true, "DATAMIN=-9223372036854775807\nDATAMAX=7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = static_cast<int32_t>(c.bits.size());
    FrmDataDesc desc{};
    desc.stat.valid = 1;
    desc.core.type = kDtInt64 | kDtSwapped;
    desc.core.scale = 1.0;
    desc.core.zero = c.zero;
    desc.blank = static_cast<int64_t>(kMin64);
    desc.blankBytes = c.blank ? 8 : 0;
    StoredRow row{elements(c.bits, 8), n, {}};
    Writing w(std::vector<double>(size_t(n), 0.0), n, 1, kDtInt64 | kDtSwapped);
    w.job.sourceDesc = &desc;
    w.cell.stored.source = IOWriteSource{StoredRow::fetch, &row, kDtInt64, 1, 8, n, 1};
    w.cell.stored.zero = c.zero;
    w.cell.stored.blankSet = c.blank;
    w.cell.stored.blankBits = kMin64;
    w.job.conv.offset = -c.zero;  // the automatic scaling: the values as the input holds them
    const std::string p = tempFile("range64.fits");
    ASSERT_EQ(__frm_WriteFits(&w.job, p.c_str()), kIoDone);
    EXPECT_TRUE(w.job.exact);
    int rc = -1;
    const std::string out = zolktest::runCapture(
        std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/io/fits_cards_peer.py " + p + " DATAMIN DATAMAX", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, c.want);
  }
}

TEST(TextWriter, DoublesReadBackBitEqualByNumpy) {
  std::vector<double> v{0.1, -1.0 / 3.0, 1e-310, 6.02214076e23, -0.0, 1.7976931348623157e308, 4.9e-324, 12345.678};
  Writing w(v, 4, 2, kDtFloat64 | kDtSwapped);
  const std::string p = tempFile("d.txt");
  ASSERT_EQ(__frm_WriteText(&w.job, p.c_str()), kIoDone);
  const std::string raw = writeFile("d.f64", std::string(reinterpret_cast<const char*>(v.data()), v.size() * 8));
  int rc = -1;
  const std::string out = zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR +
                                                   "/tests/io/text_peer.py " + p + " " + raw,
                                               &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "equal 8\n");
}
