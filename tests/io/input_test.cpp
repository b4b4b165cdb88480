// The input record of an I/O cell: the validation scan with its signedness test and display
// range, the clipping and reading of rectangles, and the moving of the frame marks.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "flow/workbuf.h"
#include "io/datafit.h"
#include "io/input.h"
#include "io/iofile.h"
#include "io/settings.h"
#include "support_io.h"
#include "support_log.h"
#include "support_wait.h"

using namespace iotest;

namespace {

std::string le16(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  return s;
}

std::string repeat(const std::string& unit, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

std::string f32(float v, int times) {
  std::string one(4, '\0');
  std::memcpy(one.data(), &v, 4);
  return repeat(one, times);
}

std::string f64(std::initializer_list<double> values, int times) {
  std::string unit;
  for (double v : values) unit.append(reinterpret_cast<const char*>(&v), sizeof v);
  return repeat(unit, times);
}

// An input over a file, described as a reader would leave it (declared range from the type).
struct Input {
  IOInput in;
  Input(const std::string& path, DataTypeCode type, int32_t x, int32_t y, uint32_t setFlags = 0,
        int64_t dataOffset = 0) {
    EXPECT_EQ(__IOCreate(&in.file, kIoBinary, path.c_str()), 2) << path;
    FrmDescCore& c = in.desc.core;
    c.type = type | kDtPixel;
    c.bits = __frm_DefaultBits(type);
    c.sizeX = x, c.sizeY = y, c.sizeZ = 1, c.channels = 1, c.layers = 1, c.frames = 1;
    c.scale = 1.0, c.zero = 0.0;
    c.dataOffset = dataOffset;
    c.available = in.file ? in.file->length : 0;
    in.desc.setFlags = setFlags;
    __frm_DescMaxValue(&in.desc);
    EXPECT_EQ(__cell_input_SampleSize(&in), 1);
    __io_InputSelectConv(&in);
  }
  ~Input() { __io_InputRelease(&in); }
};

// While it lives (when asked), no new thread can start: the default stack is larger than the
// address space, so std::thread throws std::system_error.
struct ThreadsFail {
  pthread_attr_t saved{};
  bool held = false, on = false;
  explicit ThreadsFail(bool want) {
    if (!want || pthread_getattr_default_np(&saved)) return;
    held = true;
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    on = pthread_attr_setstacksize(&huge, size_t{1} << 47) == 0 && pthread_setattr_default_np(&huge) == 0;
    pthread_attr_destroy(&huge);
    EXPECT_TRUE(on) << "cannot make thread starts fail";
    bool threw = false;
    try {
      std::thread t([] {});
      t.join();
    } catch (const std::system_error&) {
      threw = true;
    }
    EXPECT_TRUE(threw) << "a thread still starts";
  }
  ~ThreadsFail() {
    if (on) pthread_setattr_default_np(&saved);
    if (held) pthread_attr_destroy(&saved);
  }
};

}  // namespace

// What the validation makes of data whose file did not say whether they are signed.
TEST(InputValidate, SignednessVerdictsAndDisplayRanges) {
  std::string ramp;
  for (int i = 0; i < 100; ++i) ramp += static_cast<char>(i);
  struct Case {
    const char* what;
    std::string bytes;
    DataTypeCode type;
    int32_t x, y;
    uint32_t setFlags;
    int minimumMethod;      // "Use Minimum" instead of "Average"
    int64_t dataOffset;
    const char* said;       // the verdict's log line after the path, or null: no "Test type data"
    DataTypeCode verdict;   // unsigned bit of the verdict when there is one
    int prob;
    bool unsignedAfter;
    int32_t rangeMode;
    double low, high;
    uint32_t samples;
  };
  const double kDev8 = 24.75;  // the ramp's spread once its low is held at 0
  const Case cases[] = {
      {"8-bit below 128", ramp, kDtInt8, 10, 10, 0, 0, 0, " - probably 90% : type unsigned (changed)...", kDtUnsigned,
       90, true, kRangeStat, 0.0, 49.5 + 4 * kDev8, 100},
      {"8-bit all 255", std::string(100, '\xFF'), kDtInt8, 10, 10, 0, 0, 0, nullptr, 0, 100, false, kRangeDeclared, 0.0,
       127.0, 100},
      {"16-bit all 7", repeat(le16({7}), 100), kDtInt16, 10, 10, 0, 0, 0,
       " - probably 90% : type unsigned (changed)...", kDtUnsigned, 90, true, kRangeDeclared, 0.0, 32767.0, 100},
      {"float all 7", f32(7.0f, 100), kDtFloat32, 10, 10, 0, 0, 0, nullptr, 0, 0, false, kRangeStat, 7.0, 8.0, 100},
      {"16-bit -1 and 1", repeat(le16({-1, 1}), 50), kDtInt16, 10, 10, 0, 0, 0, " - probably 70% : type signed...", 0,
       70, false, kRangeStat, -2.0, 4.0, 100},
      {"minimum: 16-bit 1 and 32768", repeat(le16({1, 32768}), 50), kDtInt16, 10, 10, 0, 1, 0,
       " - probably 80% : type unsigned (changed)...", kDtUnsigned, 80, true, kRangeStat, 0.0, 0.0, 100},
      {"minimum: 8-bit 5 and 255", repeat("\x05\xFF", 50), kDtInt8, 10, 10, 0, 1, 0,
       " - probably 55% : type unsigned (changed)...", kDtUnsigned, 55, true, kRangeStat, 0.0, 0.0, 100},
      {"signedness given", std::string(100, '\xFF'), kDtInt8, 10, 10, kSetSigned, 0, 0, nullptr, 0, 0, false,
       kRangeStat, -1.0, 0.0, 100},
      {"no data after the offset", std::string(10, '\x01'), kDtInt16, 4, 4, 0, 0, 10, nullptr, 0, 0, false,
       kRangeDeclared, 0.0, 32767.0, 0},
      // Values whose spread overflows (squares past the largest double, or a mean past its
      // root): the range is their minimum and maximum, never a flat range of the largest doubles.
      {"squares overflow", f64({1e160, 2e160}, 50), kDtFloat64, 10, 10, 0, 0, 0, nullptr, 0, 0, false, kRangeStat,
       1e160, 2e160, 100},
      {"mean past its root", f64({-1e300, 1e300, 3e300}, 33), kDtFloat64, 9, 11, 0, 0, 0, nullptr, 0, 0, false,
       kRangeStat, -1e300, 3e300, 99},
      {"shorter than a row", repeat(le16({3}), 7), kDtInt16, 10, 10, 0, 0, 0,
       " - probably 90% : type unsigned (changed)...", kDtUnsigned, 90, true, kRangeDeclared, 0.0, 32767.0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    __io_SettingsDefaults();
    g_ioSettings.unsignedMinimum = c.minimumMethod;
    const std::string path = writeFile("validate.dat", c.bytes);
    Input input(path, c.type, c.x, c.y, c.setFlags, c.dataOffset);
    zolktest::LogCapture log;
    ASSERT_EQ(__io_InputValidate(&input.in, path.c_str()), 1);
    const FrmDataDesc& d = input.in.desc;
    EXPECT_EQ(d.validated, 1);
    EXPECT_EQ(d.validatedCore.sizeX, c.x);
    EXPECT_EQ(d.sampleCount, c.samples);
    const std::string text = log.text();
    if (c.said) {
      EXPECT_NE(text.find("Test type data:\n\tfile " + path + c.said), std::string::npos) << text;
      EXPECT_EQ(d.verdict & kDtUnsigned, c.verdict);
    } else {
      EXPECT_EQ(text.find("Test type data"), std::string::npos) << text;
      EXPECT_EQ(d.verdict, 0u);
    }
    EXPECT_EQ(d.verdictProb, c.prob);
    EXPECT_EQ((d.core.type & kDtUnsigned) != 0, c.unsignedAfter);
    EXPECT_EQ(text.find(kMsgValidateNoInfo) != std::string::npos, c.samples == 0) << text;
    EXPECT_EQ(d.rangeMode, c.rangeMode);
    if (c.low != c.high) {
      EXPECT_DOUBLE_EQ(d.displayLow, c.low);
      EXPECT_DOUBLE_EQ(d.displayHigh, c.high);
    }
    // The current set is the reading of the type as it stands now.
    if (c.samples) {
      const FrmStatSet& now = (d.core.type & kDtUnsigned) ? d.statUnsigned : d.statSigned;
      EXPECT_EQ(d.stat.min, now.min);
      EXPECT_EQ(d.stat.max, now.max);
    }
  }
  __io_SettingsDefaults();
}

// A block of many chunks is scanned on several threads; the statistics must be those of one
// pass that hands the chunks over one after the other, to the last bit, short files included.
TEST(InputValidate, LargeBlocksGiveTheStatisticsOfOnePassInOrder) {
  std::string floats, shorts;
  for (int i = 0; i < 2048 * 1024; ++i) {
    float f = static_cast<float>((i % 7919) * 0.37 - 1000.0 + (i >> 12));
    if (i % 100003 == 17) f = -INFINITY;
    if (i % 65537 == 3) f = NAN;
    if (i == 2048 * 1024 - 3 || i == 2048 * 1024 / 3 - 9) f = -INFINITY;  // in the last chunk of each case
    if ((i >> 16) == 5) f = 0.0f;    // a chunk of zeros
    if ((i >> 16) == 6) f = -0.0f;   // and one of negative zeros
    floats.append(reinterpret_cast<const char*>(&f), 4);
  }
  // The same floats with every value defined: the statistics of the gathered chunks alone.
  std::string defined = floats;
  for (size_t at = 0; at < defined.size(); at += 4) {
    float f;
    std::memcpy(&f, defined.data() + at, 4);
    if (!std::isfinite(f)) f = 12.5f;
    std::memcpy(defined.data() + at, &f, 4);
  }
  for (int i = 0; i < 2048 * 2048; ++i) shorts += le16({(i * 37) % 65536 - 20000});
  // Bytes before the block of a later frame: read as data they would show as the extremes.
  const std::string header = f32(1e30f, 720);
  struct Case {
    const char* what;
    std::string bytes;
    DataTypeCode type;
    int32_t x, y;
    int64_t offset = 0;
    bool noThreads = false;  // no helper thread can start
  };
  const Case cases[] = {
      {"float, whole", floats, kDtFloat32, 2048, 1024},
      {"float, every value defined", defined, kDtFloat32, 2048, 1024},
      {"float, cut in a chunk", floats.substr(0, floats.size() / 3 + 5), kDtFloat32, 2048, 1024},
      {"16-bit type test, whole", shorts, kDtInt16, 2048, 2048},
      {"16-bit type test, cut in a chunk", shorts.substr(0, shorts.size() / 2 + 1001), kDtInt16, 2048, 2048},
      {"float after other data", header + floats, kDtFloat32, 2048, 1024, 2880},
      {"float, no thread can start", header + floats, kDtFloat32, 2048, 1024, 2880, true},
      {"16-bit type test, no thread can start", shorts, kDtInt16, 2048, 2048, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    __io_SettingsDefaults();
    const std::string path = writeFile("large.dat", c.bytes);
    Input input(path, c.type, c.x, c.y, 0, c.offset);
    // The pass in order, chunk by chunk as the scan reads.
    IOInput& in = input.in;
    const bool dual = in.conv.dual != nullptr;
    const DConvFn fn = dual ? in.conv.dual : in.conv.info;
    const uint64_t eb = static_cast<uint64_t>(in.elemBytes), lineElems = in.line.capacity / eb;
    ASSERT_GE(static_cast<uint64_t>(c.x) * c.y / lineElems, 16u) << "too few chunks to be gathered apart";
    DConvStat want{};
    for (DConvStatSet& set : want.set) set = DConvStatSet{DBL_MAX, -DBL_MAX, 0, 0, 0, 0, 0};
    DConvParam param = in.conv.param;
    std::vector<uint8_t> buf(lineElems * eb);
    const uint64_t total = static_cast<uint64_t>(c.x) * c.y;
    for (uint64_t done = 0; done < total;) {
      const uint64_t n = std::min(lineElems, total - done);
      const int64_t got = __IOReadAt(in.file, buf.data(), n * eb, static_cast<uint64_t>(c.offset) + done * eb);
      if (got < static_cast<int64_t>(eb)) break;
      fn(buf.data(), static_cast<int>(got / eb), &param, &want);
      done += static_cast<uint64_t>(got) / eb;
      if (static_cast<uint64_t>(got) / eb < n) break;
    }
    // Undefined floats (NaN, infinities) stay out of the statistics: where the function replaced
    // any, the finite values in order.
    uint64_t counted = want.count;
    if (!dual && param.validity) {
      DConvStatSet& w = want.set[0];
      w = DConvStatSet{DBL_MAX, -DBL_MAX, 0, 0, 0, 0, 0};
      counted = 0;
      for (uint64_t k = 0; k < want.count; ++k) {
        float f;
        std::memcpy(&f, c.bytes.data() + c.offset + 4 * k, 4);
        if (!std::isfinite(f)) continue;
        const double y = f;
        w.min = y < w.min ? y : w.min;
        w.max = y > w.max ? y : w.max;
        w.sum += y;
        w.sumSq += y * y;
        ++counted;
      }
    }
    {
      ThreadsFail fail(c.noThreads);
      ASSERT_EQ(dual ? __cell_input_TypeTest(&in) : __cell_input_ImageInfo(&in), 1);
    }
    const FrmDataDesc& d = in.desc;
    ASSERT_EQ(d.sampleCount, want.count);
    const double inv = 1.0 / static_cast<double>(counted);
    auto same = [&](const FrmStatSet& got, const DConvStatSet& w, const char* which) {
      EXPECT_EQ(std::memcmp(&got.min, &w.min, 8), 0) << which << " min " << got.min << " vs " << w.min;
      EXPECT_EQ(std::memcmp(&got.max, &w.max, 8), 0) << which << " max " << got.max << " vs " << w.max;
      const double mean = w.sum * inv;
      EXPECT_EQ(std::memcmp(&got.mean, &mean, 8), 0) << which << " mean " << got.mean << " vs " << mean;
    };
    if (dual) {
      same(d.statSigned, want.set[1], "signed");
      same(d.statUnsigned, want.set[2], "unsigned");
    } else {
      same(d.stat, want.set[0], "plain");
    }
    EXPECT_EQ(in.conv.param.validity, param.validity);  // values replaced
  }
  __io_SettingsDefaults();
}

// Undefined floats (NaN, infinities: a masked border) hold no value: the minimum, maximum, mean and
// spread, and so the automatic display range, are those of the defined values alone, in either
// byte order and both widths.
TEST(InputValidate, UndefinedFloatsStayOutOfTheStatistics) {
  constexpr int32_t kW = 64, kH = 8;
  std::vector<double> values;  // row by row: 16 NaN, 4 +inf, 4 -inf, then 1000 + column
  std::vector<double> defined;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const double v = x < 16 ? NAN : x < 20 ? INFINITY : x < 24 ? -INFINITY : 1000.0 + x + y;
      values.push_back(v);
      if (std::isfinite(v)) defined.push_back(v);
    }
  double sum = 0.0, sumSq = 0.0;
  for (double v : defined) sum += v;
  const double mean = sum / static_cast<double>(defined.size());
  for (double v : defined) sumSq += (v - mean) * (v - mean);
  const double dev = std::sqrt(sumSq / static_cast<double>(defined.size()));
  struct Case {
    const char* what;
    DataTypeCode type;
    int bytes;
    bool swapped;
  };
  const Case cases[] = {
      {"32-bit", kDtFloat32, 4, false},
      {"32-bit, swapped", kDtFloat32 | kDtSwapped, 4, true},
      {"64-bit", kDtFloat64, 8, false},
      {"64-bit, swapped", kDtFloat64 | kDtSwapped, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    __io_SettingsDefaults();
    std::string bytes;
    for (double v : values) {
      char b[8];
      if (c.bytes == 4) {
        const float f = static_cast<float>(v);
        std::memcpy(b, &f, 4);
      } else {
        std::memcpy(b, &v, 8);
      }
      if (c.swapped) std::reverse(b, b + c.bytes);
      bytes.append(b, c.bytes);
    }
    const std::string path = writeFile("undefined.dat", bytes);
    Input input(path, c.type, kW, kH);
    ASSERT_EQ(__cell_input_ImageInfo(&input.in), 1);
    const FrmDataDesc& d = input.in.desc;
    EXPECT_EQ(d.sampleCount, static_cast<uint32_t>(kW * kH));
    EXPECT_EQ(d.stat.min, 1024.0);
    EXPECT_EQ(d.stat.max, 1000.0 + (kW - 1) + (kH - 1));
    EXPECT_NEAR(d.stat.mean, mean, 1e-9);
    EXPECT_NEAR(d.stat.dev, dev, 1e-6);
    EXPECT_NEAR(d.stat.statLow, mean - 2.0 * dev, 1e-6);
    EXPECT_NEAR(d.stat.statHigh, mean + 4.0 * dev, 1e-6);
  }
  __io_SettingsDefaults();
}

// An all-equal picture has that value as its mean and no spread, whatever its size: the rounding
// of 1/count must not make a display range of a few 1e-8 around the value (49 and 13184 samples
// did), which showed such a picture grey where others of its kind show black.
TEST(InputValidate, AllEqualValuesHaveNoSpread) {
  struct Case {
    const char* what;
    std::string bytes;
    DataTypeCode type;
    int32_t x, y;
  };
  const Case cases[] = {
      {"7 x 7 floats", f32(7.0f, 49), kDtFloat32, 7, 7},
      {"206 x 64 floats", f32(7.0f, 206 * 64), kDtFloat32, 206, 64},
      {"206 x 64 floats after a NaN border", repeat(f32(NAN, 50) + f32(7.0f, 206), 64), kDtFloat32, 256, 64},
      {"7 x 7 doubles", f64({7.0}, 49), kDtFloat64, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    __io_SettingsDefaults();
    const std::string path = writeFile("equal.dat", c.bytes);
    Input input(path, c.type, c.x, c.y);
    ASSERT_EQ(__cell_input_ImageInfo(&input.in), 1);
    const FrmStatSet& st = input.in.desc.stat;
    EXPECT_EQ(st.min, 7.0);
    EXPECT_EQ(st.max, 7.0);
    EXPECT_EQ(st.mean, 7.0);
    EXPECT_EQ(st.dev, 0.0);
    EXPECT_EQ(st.statLow, 7.0);
    EXPECT_EQ(st.statHigh, 8.0);
  }
  __io_SettingsDefaults();
}

// A range mode that no longer applies after a new scan falls back: an external range to the
// statistics, anything else to the declared range.
// A block that declares more than the scan takes (here 65536 x 4096 bytes, sparse on disk) is
// scanned by whole rows spread evenly from the first: every fourth row, each read whole, so that a
// header declaring gigabytes opens in a moment. Values of rows between them are not seen.
TEST(InputValidate, AHugeBlockIsScannedByRowsSpreadOverIt) {
  constexpr int32_t kW = 65536, kH = 4096;
  const std::string path = writeFile("huge.dat", "");
  ASSERT_EQ(truncate(path.c_str(), int64_t{kW} * kH), 0);
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  auto put = [&](int64_t row, int64_t col, unsigned char v) {
    std::fseek(f, row * kW + col, SEEK_SET);
    std::fputc(v, f);
  };
  put(0, 5, 7);          // the first row is scanned
  put(4092, kW - 1, 9);  // so is the last of every fourth
  put(4093, 0, 200);     // a row between them is not
  std::fclose(f);
  Input input(path, kDtInt8 | kDtUnsigned, kW, kH, kSetSigned);
  ASSERT_EQ(__io_InputValidate(&input.in, path.c_str()), 1);
  const FrmDataDesc& d = input.in.desc;
  EXPECT_EQ(d.sampleCount, uint32_t{kW} * (kH / 4));
  EXPECT_EQ(d.stat.min, 0.0);
  EXPECT_EQ(d.stat.max, 9.0);
}

TEST(InputValidate, RangeModesAndTheirFallbacks) {
  const std::string path = writeFile("modes.dat", repeat(le16({10, 20, 30, 40}), 25));
  Input input(path, kDtInt16, 10, 10, kSetSigned);
  ASSERT_EQ(__io_InputValidate(&input.in, path.c_str()), 1);
  FrmDataDesc& d = input.in.desc;
  EXPECT_EQ(__io_InputRangeMode(&input.in, kRangeData), 1);
  EXPECT_EQ(d.displayLow, 10.0);
  EXPECT_EQ(d.displayHigh, 40.0);
  EXPECT_EQ(__io_InputRangeMode(&input.in, kRangeExternal), 0);  // no keys
  EXPECT_EQ(__io_InputRangeMode(&input.in, 7), 0);
  EXPECT_EQ(d.rangeMode, kRangeData);
  EXPECT_EQ(__io_InputRangeMode(&input.in, kRangeDeclared), 1);
  EXPECT_EQ(d.displayHigh, 32767.0);

  // Keys with an external range win the choice; without them a stale mode 3 falls to the
  // statistics.
  d.keys = __rawkeys_Alloc();
  d.keys->min = -5.0, d.keys->max = 50.0, d.keys->rangeKnown = 1;
  __cell_input_RangeSelect(&input.in);
  EXPECT_EQ(d.rangeMode, kRangeExternal);
  EXPECT_EQ(d.displayLow, -5.0);
  __rawkeys_Free(d.keys);
  d.keys = nullptr;
  ASSERT_EQ(__io_InputReadInfo(&input.in), 1);
  EXPECT_EQ(d.rangeMode, kRangeStat);
  EXPECT_EQ(d.displayLow, d.stat.statLow);
  // Without statistics a mode 0 falls to the declared range.
  d.stat.valid = 0;
  d.core.dataOffset = 1 << 20;
  zolktest::LogCapture log;
  EXPECT_EQ(__io_InputReadInfo(&input.in), 0);
  EXPECT_NE(log.text().find(kMsgReadInfoNo), std::string::npos);
  EXPECT_EQ(d.rangeMode, kRangeDeclared);
}

// Requests outside the image are clipped and said in the status word; the rows that the file
// holds are delivered, a cut row padded with zeros.
TEST(InputRead, RectanglesAreClippedAndShortFilesDeliverWhatTheyHold) {
  std::vector<int> v(80);
  for (int i = 0; i < 80; ++i) v[static_cast<size_t>(i)] = 100 + i;
  std::string bytes;
  for (int x : v) bytes += le16({x});
  struct Case {
    const char* what;
    size_t fileBytes;          // of the 160-byte block of 8 x 10 samples
    CellAreaRequest req;       // x, y, -, -, width, height
    int result;
    int32_t clip;
    int32_t x, y, width, height;  // the request afterwards
  };
  const Case cases[] = {
      {"whole", 160, {0, 0, 0, 0, 8, 10, 0}, kReadDelivered, 0, 0, 0, 8, 10},
      {"x at the row end", 160, {8, 0, 0, 0, 2, 1, 0}, kReadNothing, kClipXBeyond, 7, 0, 2, 1},
      {"y past the last row", 160, {0, 12, 0, 0, 8, 1, 0}, kReadNothing, kClipYBeyond, 0, 9, 8, 1},
      {"height past the end", 160, {0, 5, 0, 0, 8, 20, 0}, kReadDelivered, kClipHeightCut, 0, 5, 8, 5},
      {"width past the end", 160, {6, 1, 0, 0, 4, 2, 0}, kReadDelivered, kClipWidthCut, 6, 1, 2, 2},
      {"negative start", 160, {-3, -1, 0, 0, 2, 1, 0}, kReadDelivered, 0, 0, 0, 2, 1},
      {"empty", 160, {1, 1, 0, 0, 0, -2, 0}, kReadNothing, kClipEmpty, 1, 1, 0, 0},
      // 100 bytes short of the block: three rows and six samples of the fourth.
      {"short file", 60, {0, 0, 0, 0, 8, 10, 0}, kReadDelivered, 0, 0, 0, 8, 4},
      {"start beyond the file", 60, {0, 5, 0, 0, 8, 1, 0}, kReadNothing, kReadBeyondFile, 0, 5, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = writeFile("rows.dat", bytes.substr(0, c.fileBytes));
    Input input(path, kDtInt16, 8, 10, kSetSigned);
    CellDataBlock block;
    CellAreaRequest req = c.req;
    EXPECT_EQ(__io_InputProcess(&input.in, &block, &req), c.result);
    EXPECT_EQ(req.clip, c.clip);
    EXPECT_EQ(req.x, c.x);
    EXPECT_EQ(req.y, c.y);
    EXPECT_EQ(req.width, c.width);
    EXPECT_EQ(req.height, c.height);
    if (c.result == kReadDelivered) {
      ASSERT_EQ(block.count, static_cast<uint32_t>(c.width * c.height));
      const auto* got = static_cast<const double*>(block.data);
      for (int32_t r = 0; r < c.height; ++r)
        for (int32_t col = 0; col < c.width; ++col) {
          const size_t at = static_cast<size_t>((req.y + r) * 8 + req.x + col);
          const double want = at * 2 < c.fileBytes ? v[at] : 0.0;
          EXPECT_EQ(got[r * c.width + col], want) << r << "," << col;
        }
      // A rectangle inside the one just read is served from it.
      CellAreaRequest inner{req.x, req.y, 0, 0, 1, 1, 0};
      EXPECT_EQ(__io_InputProcess(&input.in, &block, &inner), kReadCached);
    }
    __BlockFree(&block);
  }
}

// A request with a step reads, of every stepX x stepY cell, the middle pixel: the cells whose
// middle pixel lies outside are cut off like pixels beyond the image, a file cut short delivers
// the sampled rows it holds whole, and the block (it holds no pixels of the image's own) never
// serves a later pixel request.
TEST(InputRead, ReducedRequestsTakeTheMiddlePixelOfEachCell) {
  std::string bytes;
  for (int i = 0; i < 80; ++i) bytes += le16({100 + i});
  struct Case {
    const char* what;
    size_t fileBytes;
    CellAreaRequest req;  // x, y, -, -, width, height (in cells)
    int32_t stepX, stepY;
    int result;
    int32_t clip;
    int32_t x, y, width, height;  // the request afterwards
  };
  const Case cases[] = {
      // 8 x 10 pixels: cells of 3 x 4 have middles at columns 1, 4, 7 and rows 2, 6.
      {"whole", 160, {0, 0, 0, 0, 3, 2, 0}, 3, 4, kReadDelivered, 0, 0, 0, 3, 2},
      {"past the last cell", 160, {1, 1, 0, 0, 5, 4, 0}, 3, 4, kReadDelivered, kClipWidthCut | kClipHeightCut, 1, 1, 2, 1},
      {"x at the last cell", 160, {3, 0, 0, 0, 1, 1, 0}, 3, 4, kReadNothing, kClipXBeyond, 2, 0, 1, 1},
      {"rows only", 160, {2, 0, 0, 0, 3, 3, 0}, 1, 3, kReadDelivered, 0, 2, 0, 3, 3},
      {"negative start", 160, {-2, -1, 0, 0, 2, 1, 0}, 2, 2, kReadDelivered, 0, 0, 0, 2, 1},
      // 60 bytes: rows 0 to 2 and six samples of row 3; sampled rows 1, 3, 5 ...
      {"short file", 60, {0, 0, 0, 0, 4, 5, 0}, 2, 2, kReadDelivered, 0, 0, 0, 4, 1},
      {"start beyond the file", 60, {0, 3, 0, 0, 4, 1, 0}, 2, 2, kReadNothing, kReadBeyondFile | kReadNoRow, 0, 3, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = writeFile("cells.dat", bytes.substr(0, c.fileBytes));
    Input input(path, kDtInt16, 8, 10, kSetSigned);
    CellDataBlock block;
    CellAreaRequest req = c.req;
    req.stepX = c.stepX, req.stepY = c.stepY;
    EXPECT_EQ(__io_InputProcess(&input.in, &block, &req), c.result);
    EXPECT_EQ(req.clip, c.clip);
    EXPECT_EQ(req.x, c.x);
    EXPECT_EQ(req.y, c.y);
    EXPECT_EQ(req.width, c.width);
    EXPECT_EQ(req.height, c.height);
    if (c.result == kReadDelivered) {
      EXPECT_EQ(block.stepX, c.stepX);
      EXPECT_EQ(block.stepY, c.stepY);
      EXPECT_EQ(block.x0, c.x);
      EXPECT_EQ(block.fullW, c.width);
      EXPECT_EQ(block.fullH, c.height);
      ASSERT_EQ(block.count, static_cast<uint32_t>(c.width * c.height));
      const auto* got = static_cast<const double*>(block.data);
      for (int32_t r = 0; r < c.height; ++r)
        for (int32_t col = 0; col < c.width; ++col) {
          const int32_t px = (c.x + col) * c.stepX + c.stepX / 2, py = (c.y + r) * c.stepY + c.stepY / 2;
          EXPECT_EQ(got[r * c.width + col], 100 + py * 8 + px) << r << "," << col;
        }
      CellAreaRequest pixel{0, 0, 0, 0, 1, 1, 0};
      EXPECT_EQ(__io_InputProcess(&input.in, &block, &pixel), kReadDelivered);
      EXPECT_EQ(static_cast<const double*>(block.data)[0], 100.0);
    }
    __BlockFree(&block);
  }
}

// Reduced pictures against a pixel read of the same frame, bit for bit: every element type the
// reader converts (8-bit unsigned to 64-bit, floats, either byte order) with a scale and zero,
// one and three channels, the second frame of a file whose data start at an odd offset, steps
// alike and different per axis, one of a whole side and one past it.
TEST(InputRead, ReducedPicturesAreThePixelReadsMiddlePixelsForEveryLayout) {
  struct Type {
    const char* name;
    DataTypeCode type;
  };
  const Type types[] = {{"u8", kDtInt8 | kDtUnsigned},  {"s8", kDtInt8},
                        {"s16 swapped", kDtInt16 | kDtSwapped},
                        {"u16", kDtInt16 | kDtUnsigned}, {"s32", kDtInt32},
                        {"u32 swapped", kDtInt32 | kDtUnsigned | kDtSwapped},
                        {"s64", kDtInt64},              {"u64 swapped", kDtInt64 | kDtUnsigned | kDtSwapped},
                        {"f32 swapped", kDtFloat32 | kDtSwapped}, {"f64", kDtFloat64}};
  const int32_t steps[][2] = {{2, 2}, {3, 5}, {13, 1}, {1, 11}, {14, 12}, {5, 2}};
  constexpr int32_t kW = 13, kH = 11;
  constexpr int64_t kOffset = 7;
  uint32_t seed = 12345;
  for (const Type& t : types) {
    for (const int32_t channels : {1, 3}) {
      const std::string what = std::string(t.name) + " x" + std::to_string(channels);
      SCOPED_TRACE(what);
      const size_t frame = size_t(kW) * kH * channels * __frm_ElemBytes(t.type, 0);
      std::string bytes(size_t(kOffset) + 2 * frame, '\0');
      for (char& b : bytes) b = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
      const std::string path = writeFile("layouts.dat", bytes);
      Input input(path, t.type, kW, kH, kSetSigned, kOffset);
      FrmDescCore& c = input.in.desc.core;
      c.channels = channels, c.frames = 2, c.scale = 0.5, c.zero = 3.25;
      input.in.curFrame = 1;
      ASSERT_EQ(__cell_input_SampleSize(&input.in), 1);
      ASSERT_EQ(__io_InputSelectConv(&input.in), 1);
      CellDataBlock px;
      CellAreaRequest all{0, 0, 0, 0, kW, kH, 0};
      ASSERT_EQ(__io_InputProcess(&input.in, &px, &all), kReadDelivered);
      const auto* d = static_cast<const double*>(px.data);
      // The second frame, not the first, and scaled.
      EXPECT_NE(std::memcmp(bytes.data() + kOffset, bytes.data() + kOffset + frame, 8), 0);
      for (const auto& s : steps) {
        const int32_t nx = s[0] / 2 < kW ? (kW - 1 - s[0] / 2) / s[0] + 1 : 0;
        const int32_t ny = s[1] / 2 < kH ? (kH - 1 - s[1] / 2) / s[1] + 1 : 0;
        for (const int32_t at : {0, 1}) {
          SCOPED_TRACE("step " + std::to_string(s[0]) + "x" + std::to_string(s[1]) + " from " + std::to_string(at));
          CellDataBlock block;
          CellAreaRequest req{at, at, at, at, kW, kH, 0};
          req.stepX = s[0], req.stepY = s[1];
          const int r = __io_InputProcess(&input.in, &block, &req);
          if (at >= nx || at >= ny) {
            EXPECT_EQ(r, kReadNothing);
            __BlockFree(&block);
            continue;
          }
          ASSERT_EQ(r, kReadDelivered);
          ASSERT_EQ(req.width, nx - at);
          ASSERT_EQ(req.height, ny - at);
          ASSERT_EQ(block.channels, uint32_t(channels));
          ASSERT_EQ(block.pitch, uint32_t(req.width * channels * 8));
          const auto* got = static_cast<const double*>(block.data);
          for (int32_t j = 0; j < req.height; ++j)
            for (int32_t i = 0; i < req.width; ++i) {
              const int32_t x = (at + i) * s[0] + s[0] / 2, y = (at + j) * s[1] + s[1] / 2;
              ASSERT_EQ(std::memcmp(got + (size_t(j) * req.width + i) * channels, d + (size_t(y) * kW + x) * channels,
                                    sizeof(double) * channels),
                        0)
                  << i << "," << j;
            }
          __BlockFree(&block);
        }
      }
      __BlockFree(&px);
    }
  }
}

// A file cut under the reader (shorter than when it was opened): the sampled rows it still
// holds whole are delivered, the cut is said once, and nothing is read past what is there.
TEST(InputRead, AReducedReadOfAFileCutUnderItDeliversTheRowsLeft) {
  constexpr int32_t kW = 40, kH = 30;
  std::string bytes;
  for (int i = 0; i < kW * kH; ++i) bytes += le16({i});
  const std::string path = writeFile("cut.dat", bytes);
  Input input(path, kDtInt16, kW, kH, kSetSigned);
  ASSERT_EQ(input.in.file->length, int64_t(bytes.size()));
  // Rows 0 to 9 and half of row 10: sampled rows (step 4) 2, 6 and 10 are there, 10 only to
  // column 19 — of it the cells whose middle pixels are at columns 2 ... 38 are not all there.
  ASSERT_EQ(::truncate(path.c_str(), (10 * kW + 20) * 2), 0);
  zolktest::LogCapture log;
  CellDataBlock block;
  CellAreaRequest req{0, 0, 0, 0, 100, 100, 0};
  req.stepX = req.stepY = 4;
  ASSERT_EQ(__io_InputProcess(&input.in, &block, &req), kReadDelivered);
  EXPECT_EQ(req.width, 10);
  EXPECT_EQ(req.height, 2);
  EXPECT_EQ(block.fullH, 2);
  const auto* got = static_cast<const double*>(block.data);
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(got[j * 10 + i], (j * 4 + 2) * kW + i * 4 + 2) << i << "," << j;
  EXPECT_NE(log.text().find("the file is shorter than when it was opened"), std::string::npos) << log.text();
  // Now the reader knows the file's length: rows past it are not asked for.
  CellAreaRequest late{0, 3, 0, 0, 10, 2, 0};
  late.stepX = late.stepY = 4;
  EXPECT_EQ(__io_InputProcess(&input.in, &block, &late), kReadNothing);
  EXPECT_EQ(late.clip, kReadBeyondFile | kReadNoRow);
  __BlockFree(&block);
}

// Offsets past 4 GiB: a sparse file of 65536 x 40000 16-bit samples whose sampled pixels alone
// are written.
TEST(InputRead, ReducedReadsReachPastFourGibibytes) {
  constexpr int32_t kW = 65536, kH = 40000, kStep = 4096;
  const std::string path = writeFile("sparse.dat", "");
  ASSERT_EQ(::truncate(path.c_str(), int64_t(kW) * kH * 2), 0);
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  const int32_t nx = (kW - 1 - kStep / 2) / kStep + 1, ny = (kH - 1 - kStep / 2) / kStep + 1;
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i) {
      const int64_t at = (int64_t(j) * kStep + kStep / 2) * kW + i * kStep + kStep / 2;
      const std::string v = le16({j * 100 + i + 1});
      ASSERT_EQ(fseeko(f, at * 2, SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(v.data(), 1, 2, f), 2u);
    }
  std::fclose(f);
  Input input(path, kDtInt16, kW, kH, kSetSigned);
  CellDataBlock block;
  CellAreaRequest req{0, 0, 0, 0, nx, ny, 0};
  req.stepX = req.stepY = kStep;
  ASSERT_EQ(__io_InputProcess(&input.in, &block, &req), kReadDelivered);
  ASSERT_EQ(req.height, ny);
  ASSERT_GT((int64_t(ny - 1) * kStep + kStep / 2) * kW * 2, int64_t{1} << 32);
  const auto* got = static_cast<const double*>(block.data);
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i) EXPECT_EQ(got[j * nx + i], j * 100 + i + 1) << i << "," << j;
  __BlockFree(&block);
}

// Sizes, steps and places no picture has: the request is cut or refused, and nothing is read
// past the file, the line or the block (the sanitizer build watches the reads).
TEST(InputRead, HostileSizesAndStepsAreCutOrRefused) {
  constexpr int32_t kMax = INT32_MAX;
  struct Case {
    const char* what;
    DataTypeCode type;
    int32_t sizeX, sizeY;
    int32_t grownX;  // a width set after the line was reserved (0: none)
    CellAreaRequest req;
    int32_t stepX, stepY;
    int result;
    int32_t clip;
  };
  const Case cases[] = {
      {"more cells than a block holds", kDtInt16, 1000, kMax, 0, {0, 0, 0, 0, kMax, kMax, 0}, 2, 2, kReadNoBuffer,
       kClipWidthCut | kClipHeightCut},
      {"the last of 2^30 rows", kDtInt16, 1000, kMax, 0, {0, kMax / 2 - 1, 0, 0, 4, 9, 0}, 2, 2, kReadNothing,
       kClipHeightCut | kReadBeyondFile | kReadNoRow},
      {"steps of the whole range", kDtInt16, 8, 8, 0, {0, 0, 0, 0, 1, 1, 0}, kMax, kMax, kReadNothing, kClipXBeyond},
      {"a step of a side", kDtInt16, 8, 8, 0, {0, 0, 0, 0, kMax, kMax, 0}, 8, 8, kReadDelivered,
       kClipWidthCut | kClipHeightCut},
      {"x and width at the end of the range", kDtInt16, 8, 8, 0, {kMax, 0, 0, 0, kMax, 1, 0}, 2, 2, kReadNothing,
       kClipXBeyond},
      {"a start before the range", kDtInt16, 8, 8, 0, {-kMax, -kMax, 0, 0, 1, 1, 0}, 3, 3, kReadDelivered, 0},
      {"a row longer than the line", kDtInt16, 8, 8, 10000000, {0, 0, 0, 0, kMax, 1, 0}, 2, 2, kReadNothing,
       kClipWidthCut | kReadNoRow},
      {"elements the converter takes as a ramp", kDtInt24, 8, 8, 0, {0, 0, 0, 0, 2, 2, 0}, 2, 2, kReadNothing,
       kReadNoRow},
  };
  std::string bytes;
  for (int i = 0; i < 64; ++i) bytes += le16({i});
  const std::string path = writeFile("hostile.dat", bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Input input(path, c.type, c.sizeX, c.sizeY, kSetSigned);
    if (c.grownX) input.in.desc.core.sizeX = c.grownX;
    CellDataBlock block;
    CellAreaRequest req = c.req;
    req.stepX = c.stepX, req.stepY = c.stepY;
    zolktest::LogCapture log;
    EXPECT_EQ(__io_InputProcess(&input.in, &block, &req), c.result);
    EXPECT_EQ(req.clip, c.clip);
    if (c.result == kReadDelivered) {
      ASSERT_EQ(block.count, uint32_t(req.width) * uint32_t(req.height));
      const auto* got = static_cast<const double*>(block.data);
      for (int32_t j = 0; j < req.height; ++j)
        for (int32_t i = 0; i < req.width; ++i)
          EXPECT_EQ(got[j * req.width + i], ((req.y + j) * c.stepY + c.stepY / 2) * 8 + (req.x + i) * c.stepX + c.stepX / 2);
    }
    __BlockFree(&block);
  }
}

namespace firstrow {

// Holds the first reader inside its conversion until the second reader has read: the two
// readers' calls then overlap the same way on every run.
std::mutex gLock;
std::condition_variable gChanged;
bool gInside = false, gOtherDone = false;
DConvFn gConvert = nullptr;

void heldConvert(const void* src, int count, DConvParam* param, void* out) {
  {
    std::unique_lock<std::mutex> lock(gLock);
    gInside = true;
    gChanged.notify_all();
    EXPECT_TRUE(gChanged.wait_for(lock, std::chrono::milliseconds(zolktest::kWaitBoundMs), [] { return gOtherDone; }));
  }
  gConvert(src, count, param, out);
}

}  // namespace firstrow

// Two readers without a request, each on its own thread, the second reading its wider picture
// while the first converts: each gets the first row of its own picture, as wide as it.
TEST(InputRead, ReadersWithoutARequestEachGetTheirOwnFirstRow) {
  struct Reader {
    int32_t width, height;
    int32_t base;  // sample (x, y) holds base + 100 y + x
  };
  const Reader readers[2] = {{7, 3, 1000}, {13, 2, 5000}};
  std::unique_ptr<Input> inputs[2];
  for (int i = 0; i < 2; ++i) {
    const Reader& r = readers[i];
    std::string bytes;
    for (int32_t y = 0; y < r.height; ++y)
      for (int32_t x = 0; x < r.width; ++x) bytes += le16({r.base + 100 * y + x});
    inputs[i] = std::make_unique<Input>(writeFile("first_row_" + std::to_string(i) + ".dat", bytes), kDtInt16, r.width,
                                        r.height, kSetSigned);
  }
  firstrow::gInside = firstrow::gOtherDone = false;
  firstrow::gConvert = inputs[0]->in.conv.convert;
  ASSERT_NE(firstrow::gConvert, nullptr);
  inputs[0]->in.conv.convert = firstrow::heldConvert;

  CellDataBlock blocks[2];
  int results[2] = {0, 0};
  std::thread first([&] { results[0] = __io_InputProcess(&inputs[0]->in, &blocks[0], nullptr); });
  {
    std::unique_lock<std::mutex> lock(firstrow::gLock);
    EXPECT_TRUE(firstrow::gChanged.wait_for(lock, std::chrono::milliseconds(zolktest::kWaitBoundMs),
                                            [] { return firstrow::gInside; }));
  }
  std::thread second([&] { results[1] = __io_InputProcess(&inputs[1]->in, &blocks[1], nullptr); });
  second.join();
  {
    std::lock_guard<std::mutex> lock(firstrow::gLock);
    firstrow::gOtherDone = true;
  }
  firstrow::gChanged.notify_all();
  first.join();

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i ? "the second reader" : "the first reader");
    const Reader& r = readers[i];
    const CellDataBlock& b = blocks[i];
    EXPECT_EQ(results[i], kReadDelivered);
    EXPECT_EQ(b.request.x, 0);
    EXPECT_EQ(b.request.y, 0);
    EXPECT_EQ(b.request.width, r.width);
    EXPECT_EQ(b.request.height, 1);
    EXPECT_EQ(b.fullH, 1);
    ASSERT_EQ(b.fullW, r.width);
    ASSERT_EQ(b.count, static_cast<uint32_t>(r.width));
    const auto* got = static_cast<const double*>(b.data);
    for (int32_t x = 0; x < r.width; ++x) EXPECT_EQ(got[x], r.base + x) << x;
  }
  for (CellDataBlock& b : blocks) __BlockFree(&b);
}

// The frame marks (last L, first F, current C, start E) from O blocks to N.
TEST(InputFrames, MarksFollowANewBlockCount) {
  struct Case {
    const char* what;
    int32_t L, F, C, E, N, O;
    int32_t wantL, wantF, wantC, wantE;
  };
  const Case cases[] = {
      {"same count", 2, 0, 1, 0, 3, 3, 2, 0, 1, 0},
      {"grown, last at the end", 2, 0, 1, 2, 6, 3, 5, 0, 3, 5},
      {"grown, last inside", 4, 2, 3, 4, 20, 10, 9, 5, 7, 9},
      {"none left", 3, 0, 2, 1, 0, 4, 0, 0, 0, 0},
      {"shrunk", 9, 6, 8, 7, 2, 10, 1, 0, 1, 0},
      {"first reaches last", 3, 3, 3, 3, 2, 4, 1, 0, 0, 0},
      {"scaled last out of range", 0, 0, 0, 0, 3, 10, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IOInput in;
    in.lastFrame = c.L, in.firstFrame = c.F, in.curFrame = c.C, in.startFrame = c.E;
    __streamfile_BlocksAdjust(&in, c.N, c.O);
    EXPECT_EQ(in.lastFrame, c.wantL);
    EXPECT_EQ(in.firstFrame, c.wantF);
    EXPECT_EQ(in.curFrame, c.wantC);
    EXPECT_EQ(in.startFrame, c.wantE);
  }
}
