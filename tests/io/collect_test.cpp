// Reading a whole block as doubles (io/collect.h): every way a stored element reaches a double,
// against a plain element-by-element model, through the three entry points alike.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "io/collect.h"
#include "io/iofile.h"
#include "support_tmpdir.h"
#include "util/dtype.h"

namespace {

// Stored elements and what each must become.
struct Case {
  const char* what;
  DataTypeCode type;
  int32_t bits;
  // Each case's expected double is the stored value times scale plus zero, as its element function
  // computes it.
  double scale, zero;
  int elemBytes;
  uint64_t count;
  // Called once per element: it writes the element's stored bytes at the given pointer and the
  // double that element must read as, so the file and the expected vector come from one place.
  std::function<void(uint64_t i, uint8_t* stored, double* want)> element;
};

// Writes the low n bytes of v most significant first, so n = 3 and v = 0x123456 give the bytes 12
// 34 56.
void putBe(uint8_t* p, uint64_t v, int n) {
  for (int k = 0; k < n; ++k) p[k] = static_cast<uint8_t>(v >> (8 * (n - 1 - k)));
}
// Comparisons go through the bit pattern so that -0.0 differs from 0.0 and a NaN equals itself,
// which == would get wrong both ways.
uint64_t bitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

// A data set over a file of `bytes`, its first block starting after a 16-byte prefix.
struct DataSetFile {
  zolktest::TempDir dir;
  IODataSet set{};
  // The 16 bytes of 'x' written first are why dataOffset is 16; callers pass available only for
  // the short file, where it is the declared length.
  DataSetFile(const Case& c, const std::string& bytes, int64_t available = 0) {
    const std::string path = dir.file("data.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(std::string(16, 'x').data(), 1, 16, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_GE(__IOCreate(&set.file, kIoRead, path.c_str()), 2);
    FrmDescCore& k = set.desc.core;
    k.type = c.type, k.bits = c.bits, k.scale = c.scale, k.zero = c.zero;
    k.sizeX = static_cast<int32_t>(c.count), k.sizeY = 1, k.sizeZ = 1, k.channels = 1, k.layers = 1;
    k.dataOffset = 16, k.frames = 1;
    k.available = available;
  }
  // The body frees the data set before the members are destroyed, and dir, declared first, is
  // destroyed last, so the file is closed before its directory goes.
  ~DataSetFile() { __io_DataSetFree(&set); }
};

// Only the first differing element is reported, so a wholly wrong vector of 70001 elements gives
// one failure, not thousands.
void expectSame(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    if (bitsOf(got[i]) != bitsOf(want[i])) {
      ADD_FAILURE() << what << " element " << i << ": " << got[i] << " want " << want[i] << " (bits " << std::hex
                    << bitsOf(got[i]) << " vs " << bitsOf(want[i]) << ")";
      return;
    }
}

TEST(Collect, EveryStoredTypeBecomesItsDoubles) {
  // Built through memcpy so this exact bit pattern reaches the stored bytes and the expected
  // vector alike.
  const double sNaN = [] {
    const uint64_t u = 0x7ff0000000000001ull;
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }();
  const std::vector<Case> cases = {
      // Plain doubles keep every bit, -0.0 and a signalling NaN included, in either byte order.
      {"F64X plain", kDtFloat64 | kDtSwapped, 64, 1.0, 0.0, 8, 70001,
       [&](uint64_t i, uint8_t* s, double* w) {
         *w = i % 3 == 0 ? -0.0 : (i == 7 ? sNaN : static_cast<double>(i) * -0.25);
         // The swapped cases store their elements big-endian through putBe.
         putBe(s, bitsOf(*w), 8);
       }},
      {"F64 plain", kDtFloat64, 64, 1.0, 0.0, 8, 9,
       [&](uint64_t i, uint8_t* s, double* w) {
         *w = i == 4 ? sNaN : -0.0;
         const uint64_t b = bitsOf(*w);
         // The unswapped case copies the host's own byte order.
         std::memcpy(s, &b, 8);
       }},
      {"F64X scaled", kDtFloat64 | kDtSwapped, 64, 2.0, 1.0, 8, 70001,
       [](uint64_t i, uint8_t* s, double* w) {
         // For i = 2, x = -4.0, stored as is and expected as -4 * 2 + 1 = -7.
         const double x = static_cast<double>(i) * 1.5 - 7.0;
         putBe(s, bitsOf(x), 8);
         *w = x * 2.0 + 1.0;
       }},
      // Floats through the staging buffer, across its chunks; -0.0 stays -0.0 when plain.
      {"F32X plain", kDtFloat32 | kDtSwapped, 32, 1.0, 0.0, 4, 200003,
       [](uint64_t i, uint8_t* s, double* w) {
         // Every fifth element is -0.0f; i = 3 stores -1.5.
         const float f = i % 5 == 0 ? -0.0f : static_cast<float>(i) * 0.5f - 3.0f;
         uint32_t u;
         std::memcpy(&u, &f, 4);
         putBe(s, u, 4);
         *w = f;
       }},
      {"F32X scaled", kDtFloat32 | kDtSwapped, 32, -0.5, 3.0, 4, 1000,
       [](uint64_t i, uint8_t* s, double* w) {
         const float f = static_cast<float>(i) - 500.0f;
         uint32_t u;
         std::memcpy(&u, &f, 4);
         putBe(s, u, 4);
         *w = static_cast<double>(f) * -0.5 + 3.0;
       }},
      {"S16X bzero", kDtInt16 | kDtSwapped, 16, 1.0, 32768.0, 2, 140001,
       [](uint64_t i, uint8_t* s, double* w) {
         // The product wraps to 16 bits: i = 5 gives 39595, stored as -25941, expected as -25941 +
         // 32768 = 6827.
         const int16_t v = static_cast<int16_t>(i * 7919);
         putBe(s, static_cast<uint16_t>(v), 2);
         *w = static_cast<double>(v) + 32768.0;
       }},
      {"U16X", kDtInt16 | kDtUnsigned | kDtSwapped, 16, 1.0, 0.0, 2, 33,
       [](uint64_t i, uint8_t* s, double* w) {
         const uint16_t v = static_cast<uint16_t>(65535 - i);
         putBe(s, v, 2);
         *w = v;
       }},
      {"S32X", kDtInt32 | kDtSwapped, 32, 0.001, -5.0, 4, 77,
       [](uint64_t i, uint8_t* s, double* w) {
         // The multiplication wraps in 32 unsigned bits before the cast, spreading values over
         // both signs.
         const int32_t v = static_cast<int32_t>(i * 2654435761u);
         putBe(s, static_cast<uint32_t>(v), 4);
         *w = static_cast<double>(v) * 0.001 + -5.0;
       }},
      // 64-bit integers are read into place and converted there.
      {"S64X", kDtInt64 | kDtSwapped, 64, 1.0, 0.0, 8, 40000,
       [](uint64_t i, uint8_t* s, double* w) {
         // Values beyond 2^53 round when converted; the expected value uses the same conversion,
         // so the rounding matches bit for bit.
         const int64_t v = static_cast<int64_t>(i * 0x9E3779B97F4A7C15ull);
         putBe(s, static_cast<uint64_t>(v), 8);
         *w = static_cast<double>(v);
       }},
      {"U64X", kDtInt64 | kDtUnsigned | kDtSwapped, 64, 1.0, 0.0, 8, 3,
       [](uint64_t i, uint8_t* s, double* w) {
         const uint64_t v = ~0ull - i;
         putBe(s, v, 8);
         *w = static_cast<double>(v);
       }},
      {"S8", kDtInt8, 8, 2.0, 0.5, 1, 300,
       [](uint64_t i, uint8_t* s, double* w) {
         // i = 200 is stored as the byte 0xC8, read as -56 and expected as -56 * 2 + 0.5 = -111.5.
         s[0] = static_cast<uint8_t>(i);
         *w = static_cast<double>(static_cast<int8_t>(i)) * 2.0 + 0.5;
       }},
      // Packed 24- and 20-bit integers, which the converters lack.
      {"S24X", kDtInt24 | kDtSwapped, 24, 1.0, 0.0, 3, 1000,
       [](uint64_t i, uint8_t* s, double* w) {
         // Sign extension by hand: 0xFFFFFF is expected as -1, 0x7FFFFF as 8388607.
         const uint32_t v = static_cast<uint32_t>(i * 40503u) & 0xffffff;
         putBe(s, v, 3);
         *w = static_cast<double>(v >= 0x800000 ? static_cast<int32_t>(v) - 0x1000000 : static_cast<int32_t>(v));
       }},
      {"U20", kDtInt20 | kDtUnsigned, 20, 3.0, 1.0, 3, 100,
       [](uint64_t i, uint8_t* s, double* w) {
         const uint32_t v = static_cast<uint32_t>(i * 10007u) & 0xfffff;
         // Without the swapped flag the three bytes go lowest first: v = 0x12345 is stored as 45
         // 23 01.
         s[0] = static_cast<uint8_t>(v), s[1] = static_cast<uint8_t>(v >> 8), s[2] = static_cast<uint8_t>(v >> 16);
         *w = static_cast<double>(v) * 3.0 + 1.0;
       }},
  };
  for (const Case& c : cases) {
    std::string bytes(c.count * c.elemBytes, '\0');
    std::vector<double> want(c.count);
    for (uint64_t i = 0; i < c.count; ++i)
      c.element(i, reinterpret_cast<uint8_t*>(bytes.data()) + i * c.elemBytes, &want[i]);
    DataSetFile f(c, bytes);
    ASSERT_EQ(__io_FrameCount(f.set, 0), static_cast<int64_t>(c.count)) << c.what;
    std::vector<double> v;
    EXPECT_EQ(__io_FrameReadF64(f.set, 0, &v), static_cast<int64_t>(c.count)) << c.what;
    expectSame(v, want, std::string(c.what) + " (vector)");
    F64Frame frame;
    EXPECT_EQ(__io_FrameReadF64(f.set, 0, &frame), static_cast<int64_t>(c.count)) << c.what;
    expectSame(std::vector<double>(frame.data(), frame.data() + frame.count()), want, std::string(c.what) + " (frame)");
    // Into caller memory: nothing past the room asked for is touched.
    std::vector<double> room(c.count + 1, 42.0);
    // One element fewer than the block holds is asked for, so the read must stop at the limit;
    // with 3 elements only room[0] and room[1] change and room[2] must stay 42.
    EXPECT_EQ(__io_FrameReadF64Into(f.set, 0, room.data(), c.count - 1), static_cast<int64_t>(c.count - 1)) << c.what;
    EXPECT_EQ(room[c.count - 1], 42.0) << c.what;
    room.resize(c.count - 1);
    want.resize(c.count - 1);
    expectSame(room, want, std::string(c.what) + " (into)");
  }
}

TEST(Collect, AShortFileDeliversItsWholeElements) {
  // 100000 16-bit elements declared, the file ends in the middle of element 70000.
  const Case c{"S16", kDtInt16, 16, 1.0, 0.0, 2, 100000, nullptr};
  // Every byte is 0x01, so each whole element reads 0x0101 = 257; the odd last byte is half an
  // element and is not delivered.
  std::string bytes(70000 * 2 + 1, '\x01');
  // The declared length covers all 100000 elements, though the file holds only 70000 and a half.
  DataSetFile f(c, bytes, 16 + 100000 * 2);
  std::vector<double> v;
  EXPECT_EQ(__io_FrameReadF64(f.set, 0, &v), 70000);
  ASSERT_EQ(v.size(), 70000u);
  EXPECT_EQ(v.back(), 257.0);
  EXPECT_EQ(__io_FrameReadF64(f.set, 1, &v), kIoBadArgument);  // one block only
  EXPECT_EQ(__io_FrameReadF64(f.set, -1, &v), kIoBadArgument);
}

}  // namespace
