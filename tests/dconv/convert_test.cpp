// Every converter against a plain element-by-element model of the conversion rules.
#include <emmintrin.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dconv/dconv.h"
#include "dconv/dconv_fit8.h"
#include "support_dconv.h"
#include "support_simd.h"
#include "support_tmpdir.h"

namespace {

using dconvtest::Type;

// ---- The model -------------------------------------------------------------------------

using dconvtest::modelInvalid;
using dconvtest::modelRead;

// Which members filter invalid floats: all from 32-bit floats; from 64-bit floats all but
// the 32-bit float and the signed 32-, 16- and 8-bit destinations.
bool modelHasFilter(const Type& s, const Type& d) {
  if (!s.isFloat) return false;
  if (s.size == 4) return true;
  const std::string n = dconvtest::plainName(d);
  return !(n == "F32" || n == "S32" || n == "S16" || n == "S8");
}

uint64_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
uint64_t doubleBits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

// The narrowing table, with 64-bit destinations saturating like the others.
uint64_t modelNarrow(const Type& d, double y) {
  const double fmax = 3.4028234663852886e38;
  if (d.isFloat && d.size == 8) return doubleBits(y);
  if (d.isFloat) {
    const double v = (y < -fmax || std::isnan(y)) ? -fmax : std::min(fmax, y);
    return floatBits(static_cast<float>(v));
  }
  if (d.size == 8 && !d.isUnsigned) {
    if (std::isnan(y) || y < -9223372036854775808.0) return 0x8000000000000000ull;
    if (y >= 9223372036854775808.0) return 0x7fffffffffffffffull;
    return static_cast<uint64_t>(static_cast<int64_t>(y));
  }
  if (d.size == 8) {
    if (!(y > 0)) return 0;
    if (y >= 18446744073709551616.0) return ~0ull;
    if (y >= 9223372036854775808.0) return static_cast<uint64_t>(y - 9223372036854775808.0) + 0x8000000000000000ull;
    return static_cast<uint64_t>(y);
  }
  const int bits = 8 * d.size;
  const uint64_t mask = (1ull << bits) - 1;
  if (!d.isUnsigned) {
    const double lo = -std::ldexp(1.0, bits - 1), hi = std::ldexp(1.0, bits - 1) - 1;
    if (y < lo || std::isnan(y)) return static_cast<uint64_t>(static_cast<int64_t>(lo)) & mask;
    return static_cast<uint64_t>(static_cast<int64_t>(std::min(hi, y))) & mask;
  }
  if (!(y > 0)) return 0;
  const double v = std::min(std::ldexp(1.0, bits) - 1, y);
  if (v >= 2147483648.0) return (static_cast<uint64_t>(v - 2147483648.0) + 0x80000000u) & mask;
  return static_cast<uint64_t>(v) & mask;
}

// A rejected element: the offset through the machine's own conversion, without the clamp.
uint64_t modelReplacement(const Type& d, double offset) {
  if (d.isFloat && d.size == 8) return doubleBits(offset);
  if (d.isFloat) return floatBits(_mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(offset))));
  if (d.size == 8 && !d.isUnsigned) return static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(offset)));
  if (d.size == 8) {
    if (offset >= 9223372036854775808.0)
      return static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(offset - 9223372036854775808.0))) +
             0x8000000000000000ull;
    return static_cast<uint64_t>(_mm_cvttsd_si64(_mm_set_sd(offset)));
  }
  const uint64_t mask = d.size == 4 ? 0xffffffffull : (1ull << (8 * d.size)) - 1;
  if (d.size == 4 && d.isUnsigned && offset >= 2147483648.0)
    return (static_cast<uint32_t>(_mm_cvttsd_si32(_mm_set_sd(offset - 2147483648.0))) + 0x80000000u) & mask;
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm_cvttsd_si32(_mm_set_sd(offset)))) & mask;
}

void modelConvert(const Type& s, const Type& d, const uint8_t* src, int n, const DConvParam& p, uint8_t* out) {
  const bool filter = modelHasFilter(s, d) && p.validity;
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = src + i * s.size;
    uint64_t bits;
    if (filter && modelInvalid(s, e))
      bits = modelReplacement(d, p.offset);
    else
      bits = modelNarrow(d, modelRead(s, e) * p.scale + p.offset);
    dconvtest::putBits(d, bits, out + i * d.size);
  }
}

void modelDefault(const Type& d, int n, uint8_t* out) {
  if (n == 1) {
    dconvtest::putBits(d, modelNarrow(d, 127.0), out);
    return;
  }
  const double step = 127.0 / (n - 1);
  for (int i = 0; i < n; ++i) dconvtest::putBits(d, modelNarrow(d, i * step), out + i * d.size);
}

// ---- Probe values ----------------------------------------------------------------------

std::vector<uint64_t> probes(const Type& t, std::mt19937_64& rng) {
  std::vector<uint64_t> v;
  if (t.isFloat && t.size == 4) {
    for (float f : std::initializer_list<float>{0.0f, -0.0f, -1.0f, 1.0f, FLT_MAX, -FLT_MAX, 0.5f, -0.5f, NAN, -NAN, INFINITY, -INFINITY,
                    FLT_TRUE_MIN, -1e-40f, FLT_MIN, 127.9f, 255.5f, -128.5f, 32767.5f, -32768.7f, 65535.5f,
                    2147483520.0f, -2147483904.0f, 4294967040.0f, 1e30f, -1e30f, 9.2233715e18f, 1.8446743e19f})
      v.push_back(floatBits(f));
  } else if (t.isFloat) {
    for (double d : std::initializer_list<double>{0.0, -0.0, -1.0, 1.0, DBL_MAX, -DBL_MAX, 0.5, -0.5, NAN, -NAN, INFINITY, -INFINITY,
                     DBL_TRUE_MIN, -1e-310, DBL_MIN, 127.9, 255.5, -128.5, 32767.5, -32768.7, 65535.5,
                     2147483647.5, -2147483648.5, 3000000000.7, 4294967295.7, 4294967296.0, 1e30, -1e30,
                     9223372036854775807.0, -9223372036854775808.0, 18446744073709551616.0, 1.2e19, 3.5e38,
                     -3.5e38, 3.4028235e38})
      v.push_back(doubleBits(d));
  } else {
    const int bits = 8 * t.size;
    const uint64_t mask = bits == 64 ? ~0ull : (1ull << bits) - 1;
    const uint64_t smax = mask >> 1;
    for (uint64_t u : std::initializer_list<uint64_t>{0, ~0ull, smax, smax + 1, 1, 2, 127, 128, 255, 32768, 0x80000000})
      v.push_back(u & mask);
  }
  // Random elements behind the probes, so that the vector loops see them at every position.
  while (v.size() < 45) {
    uint64_t u = rng();
    if (t.isFloat && t.size == 4) {
      v.push_back(floatBits(static_cast<float>(std::uniform_real_distribution<double>(-1e6, 1e6)(rng))));
    } else if (t.isFloat) {
      v.push_back(doubleBits(std::uniform_real_distribution<double>(-1e12, 1e12)(rng)));
    } else {
      v.push_back(t.size == 8 ? u : u & ((1ull << (8 * t.size)) - 1));
    }
  }
  return v;
}

struct Params {
  double scale, offset;
  uint32_t validity;
};

const Params kParams[] = {
    {1.0, 0.0, 0},       {1.0, 0.0, 1},    {2.5, -3.0, 0},    {1.0, 32768.0, 1}, {-1e10, 0.5, 0},
    {1.0, 5.0, 1},       {0.5, -0.0, 1},   {1.0, 1e40, 1},    {1.0, -3e9, 1},    {3.0, 2.5e9, 1},
    {1e-3, 1e19, 1},     {1.0, NAN, 1},    {7.0, -1e300, 1},
};

std::string show(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

// Runs one member on n elements at byte offsets so that no alignment is assumed, and checks
// the destination bytes element by element and that the source is left as it was.
void check(const Type& s, const Type& d, DConvFn fn, const std::vector<uint64_t>& values, int n,
           const Params& pr, int srcShift, int dstShift) {
  std::vector<uint8_t> src(n * s.size + 16), out(n * d.size + 16, 0xCD), want(n * d.size + 16, 0xCD);
  uint8_t* sp = src.data() + srcShift;
  for (int i = 0; i < n; ++i) dconvtest::putBits(s, values[i % values.size()], sp + i * s.size);
  const std::vector<uint8_t> before = src;
  DConvParam p{};
  p.swapped = s.swapped;
  p.scale = pr.scale;
  p.offset = pr.offset;
  p.validity = pr.validity;
  fn(sp, n, &p, out.data() + dstShift);
  modelConvert(s, d, sp, n, p, want.data() + dstShift);
  for (int i = 0; i < n; ++i) {
    const uint8_t* g = out.data() + dstShift + i * d.size;
    const uint8_t* w = want.data() + dstShift + i * d.size;
    if (std::memcmp(g, w, d.size) != 0) {
      ADD_FAILURE() << s.name << "->" << d.name << " element " << i << " scale " << pr.scale << " offset "
                    << pr.offset << " validity " << pr.validity << ": got " << show(g, d.size) << " want "
                    << show(w, d.size) << " (source " << show(sp + i * s.size, s.size) << ")";
      return;
    }
  }
  EXPECT_EQ(out[dstShift + n * d.size], 0xCD) << s.name << "->" << d.name << " wrote past the end";
  EXPECT_EQ(src, before) << s.name << "->" << d.name << " changed its source";
}

// Every level of the vector loops on the same data.
class ConvertLevels : public zolktest::SimdLevels {};
ZOLK_SIMD_LEVEL_SUITE(ConvertLevels);

TEST_P(ConvertLevels, EverySourceAndDestinationMatchTheModel) {
  std::mt19937_64 rng(12345);
  int members = 0;
  for (const Type& s : dconvtest::sources()) {
    const std::vector<uint64_t> values = probes(s, rng);
    for (const Type& d : dconvtest::destinations()) {
      const DConvCellFields cell = dconvtest::select(s.code, d.code);
      ASSERT_STREQ(__DConvFnName(cell.convert),
                   ("__DConv" + dconvtest::plainName(s) + "To" + std::string(d.name)).c_str());
      for (const Params& pr : kParams) check(s, d, cell.convert, values, static_cast<int>(values.size()), pr, 0, 0);
      // Tails and misaligned buffers: every length up to a few vector blocks.
      for (int n = 0; n <= 35; ++n) check(s, d, cell.convert, values, n, kParams[3], n % 3, (n * 5) % 7);
      ++members;
    }
  }
  EXPECT_EQ(members, 18 * 18);
}

TEST_P(ConvertLevels, DefaultMembersWriteARamp) {
  for (const Type& d : dconvtest::destinations()) {
    const DConvCellFields cell = dconvtest::select(0x10000, d.code);  // 24-bit: unknown source
    ASSERT_STREQ(__DConvFnName(cell.convert), ("__DConvDefaultTo" + std::string(d.name)).c_str());
    for (int n : {0, 1, 2, 3, 5, 8, 37, 50, 1000}) {
      std::vector<uint8_t> out(n * d.size + 8, 0xCD), want(n * d.size + 8, 0xCD);
      DConvParam p{};
      p.scale = 99.0;  // ignored, as are the source and both flags
      p.offset = -7.0;
      p.swapped = 1;
      p.validity = 1;
      cell.convert(nullptr, n, &p, out.data() + 1);
      if (n > 0) modelDefault(d, n, want.data() + 1);
      EXPECT_EQ(out, want) << d.name << " count " << n;
    }
  }
}

// An integer source with a blank: the elements whose stored bits are the blank's (cut to the
// element's width, whichever reading of the sign the type has) convert as NaN does, the others
// as without a blank. Blanks scattered, in a long run and at both ends, over more elements than
// one pass of the member takes; in place where the sizes allow it.
TEST_P(ConvertLevels, BlankElementsConvertAsNaN) {
  std::mt19937_64 rng(99);
  const int n = 5000;
  int members = 0;
  for (const Type& s : dconvtest::sources()) {
    if (s.isFloat) continue;
    const uint64_t mask = s.size == 8 ? ~0ull : (1ull << (8 * s.size)) - 1;
    const int64_t blank = -999;
    std::vector<uint64_t> values(n);
    for (int i = 0; i < n; ++i) {
      values[i] = rng() & mask;
      if (i % 7 == 3 || (i >= 2040 && i < 2300) || i == 0 || i == n - 1)
        values[i] = static_cast<uint64_t>(blank) & mask;
      // One bit off the blank's: a number.
      if (i % 11 == 5) values[i] = (static_cast<uint64_t>(blank) ^ 1) & mask;
    }
    std::vector<uint8_t> src(static_cast<size_t>(n) * s.size + 1);
    uint8_t* sp = src.data() + 1;
    for (int i = 0; i < n; ++i) dconvtest::putBits(s, values[i], sp + i * s.size);
    for (const Type& d : dconvtest::destinations()) {
      const DConvCellFields cell = dconvtest::select(s.code, d.code);
      DConvParam p{};
      p.swapped = s.swapped;
      p.scale = 2.5;
      p.offset = -3.0;
      p.blankSet = 1;
      p.blank = blank;
      std::vector<uint8_t> want(static_cast<size_t>(n) * d.size);
      for (int i = 0; i < n; ++i) {
        const uint8_t* e = sp + i * s.size;
        const double y =
            (values[i] == (static_cast<uint64_t>(blank) & mask)) ? NAN : dconvtest::modelRead(s, e) * 2.5 - 3.0;
        dconvtest::putBits(d, modelNarrow(d, y), want.data() + static_cast<size_t>(i) * d.size);
      }
      std::vector<uint8_t> out(want.size() + 3, 0xCD);
      cell.convert(sp, n, &p, out.data() + 3);
      EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin() + 3)) << s.name << "->" << d.name;
      if (s.size == d.size) {
        std::vector<uint8_t> inPlace(sp, sp + static_cast<size_t>(n) * s.size);
        cell.convert(inPlace.data(), n, &p, inPlace.data());
        EXPECT_EQ(inPlace, want) << s.name << "->" << d.name << " in place";
      }
      ++members;
    }
  }
  EXPECT_EQ(members, 14 * 18);
}

// Outputs large enough to be written past the caches, at 64-byte aligned, element-aligned
// and odd addresses, with an odd tail: the same bytes as the member run on small pieces
// (whose outputs stay below that size and match the model above), and nothing written
// outside the output.
TEST_P(ConvertLevels, LargeOutputsMatchSmallPieces) {
  std::mt19937_64 rng(777);
  int members = 0;
  for (const Type& s : dconvtest::sources()) {
    const std::vector<uint64_t> values = probes(s, rng);
    for (const Type& d : dconvtest::destinations()) {
      if (s.size >= d.size) continue;
      const DConvCellFields cell = dconvtest::select(s.code, d.code);
      const int n = static_cast<int>((size_t{4} << 20) / d.size) + 37;
      std::vector<uint8_t> src(static_cast<size_t>(n) * s.size);
      for (int i = 0; i < n; ++i) dconvtest::putBits(s, values[(i * 7 + i / 45) % values.size()], src.data() + i * s.size);
      const size_t bytes = static_cast<size_t>(n) * d.size;
      std::vector<uint8_t> out(bytes + 128), want(bytes + 128);
      // One set of parameters per address: the second has rejected elements take an offset
      // beyond the destination's range, which is stored after the pass; the fourth leaves the
      // values as they are read (unit scale, zero offset), which the loops may shorten; the
      // last has results no single float holds exactly.
      const std::pair<size_t, Params> cases[] = {{0, kParams[3]},
                                                 {size_t{3} * d.size, kParams[7]},
                                                 {1, kParams[4]},
                                                 {size_t{5} * d.size, kParams[0]},
                                                 {size_t{7} * d.size, Params{0.1, -3.3, 1}}};
      for (const auto& [shift, pr] : cases) {
        DConvParam p{};
        p.swapped = s.swapped;
        p.scale = pr.scale;
        p.offset = pr.offset;
        p.validity = pr.validity;
        uint8_t* o = out.data() + ((64 - (reinterpret_cast<uintptr_t>(out.data()) & 63)) & 63) + shift;
        uint8_t* w = want.data() + (o - out.data());
        std::memset(out.data(), 0xCD, out.size());
        std::memset(want.data(), 0xCD, want.size());
        cell.convert(src.data(), n, &p, o);
        for (int i = 0; i < n; i += 4093)
          cell.convert(src.data() + static_cast<size_t>(i) * s.size, std::min(4093, n - i), &p,
                       w + static_cast<size_t>(i) * d.size);
        ASSERT_TRUE(out == want) << s.name << "->" << d.name << " offset " << pr.offset << " at address offset "
                                 << shift;
      }
      ++members;
    }
  }
  EXPECT_EQ(members, 116);
}

constexpr double kF32Max = 3.4028234663852886e38;

// Sources of at most 16 bits into wider 2- and 4-byte destinations, whose loops may take
// single floats or 16-bit integers where every result is exact in them: every source value, at odd addresses and
// a length that is no multiple of a vector, against the model. Scales and offsets give results
// at the saturation edges, fractions just below zero, signed zeros, and bits just inside and
// just outside what a float holds exactly.
TEST_P(ConvertLevels, NarrowSourcesTakeEveryValueAsTheModel) {
  const Params cases[] = {
      {0.5, 1.0, 0},          {2.0, -100.0, 0},        {-1.0, -0.0, 0},   {0.0, -0.0, 0},
      {0.25, -1.0, 0},        {1.0, 32767.5, 0},       {300.0, -40000.0, 0}, {16384.0, 0.0, 0},
      {1.0078125, 0.25, 0},   {1.001953125, 0.25, 0},  {256.0, 0.5, 0},   {0.1, 0.0, 0},
      {1.0, 0.1, 0},          {-65536.0, 1073741823.0, 0}, {128.0, -16384.0, 0}, {257.0, 0.0, 0},
      {-257.0, 65535.0, 0},   {128.0, -16385.0, 0},    {-257.0, 65534.0, 0},
      // Inexact scales into 4-byte destinations, which 16-bit sources take in doubles without
      // the range clamp where no result reaches it: a cancellation that only the double
      // product's rounding decides (-3 * 0.1 + 0.3), fractions just below zero, -0 results,
      // denormal single results, results up to the largest single (a signed source reaches
      // it, an unsigned one goes beyond), results just inside and beyond the 32-bit range,
      // and scales and offsets that are not finite.
      {0.1, 0.3, 0},          {0.1, -0.05, 0},         {-0.1, -0.0, 0},   {1e-300, 1e-310, 0},
      {3.3e-42, 0.0, 0},      {-7e-45, 1e-45, 0},      {kF32Max / 32768.0, 0.0, 0},
      {-kF32Max / 65536.0, -0.3, 0}, {1e35, 0.0, 0},   {65535.9, 0.1, 0}, {32767.9, 1.0e9, 0},
      {NAN, 0.0, 0},          {INFINITY, 1.0, 0},      {0.1, NAN, 0},     {0.1, -INFINITY, 0},
  };
  int members = 0;
  for (const Type& s : dconvtest::sources()) {
    if (s.isFloat || s.size > 2) continue;
    std::vector<uint64_t> values(size_t{1} << (8 * s.size));
    for (size_t i = 0; i < values.size(); ++i) values[i] = i;
    const int n = static_cast<int>(values.size()) + 13;
    for (const Type& d : dconvtest::destinations()) {
      if (d.isFloat ? d.size != 4 : (d.size != 2 && d.size != 4)) continue;
      if (d.size <= s.size) continue;
      const DConvCellFields cell = dconvtest::select(s.code, d.code);
      for (const Params& pr : cases) check(s, d, cell.convert, values, n, pr, 1, 3);
      ++members;
    }
  }
  // 8-bit sources into ten destinations, 16-bit ones (plain and swapped) into six.
  EXPECT_EQ(members, 2 * 10 + 4 * 6);
}

// 8-bit sources into 16-bit destinations, plain and swapped, with scales and offsets that are
// not whole: outputs long enough for the 16-bit lane steps (dconv_fit8.h) where they fit, at
// odd addresses with a tail, then a short call with the plan already made, and an output
// written past the caches. Every source value at every lane position, against the model. The
// cases have results a hair off whole numbers, at and across the saturation edges, beyond the
// 16-bit range, huge and tiny scales, NaN and infinite scales or offsets, and signed zeros:
// where no steps fit, the other paths must still give the model's results.
TEST_P(ConvertLevels, EightBitSourcesWithInexactScalesTakeEveryValueAsTheModel) {
  const Params cases[] = {
      {0.1, -3.3, 0},        {-0.1, -3.3, 0},       {-0.1, 3.3, 0},         {0.1, -0.0, 0},
      {-0.1, -0.0, 0},       {0.3, -0.9, 0},        {0.01, -1.27, 0},       {1.0 / 3.0, 0.0, 0},
      {0.37, 1000.2, 0},     {-0.37, 1000.2, 0},    {0.999, -128.5, 0},     {0.5000001, -0.0, 0},
      {1.7, -200.1, 0},      {1e-9, 5.5, 0},        {1e-300, -0.0, 0},      {-1e-300, 0.0, 0},
      {0.0, 7.5, 0},         {0.1, 32767.5, 0},     {0.1, 32760.2, 0},      {-0.1, 32760.2, 0},
      {0.1, -32770.9, 0},    {0.1, -32755.1, 0},    {0.3, -20.1, 0},        {-0.3, 20.1, 0},
      {0.3, 65500.7, 0},     {-0.3, 65500.7, 0},    {0.3, 65529.9, 0},      {100.7, -10000.5, 0},
      {250.3, 0.2, 0},       {-129.1, 0.5, 0},      {1e10, 0.5, 0},         {-1e10, 0.5, 0},
      {1e300, -1e300, 0},    {NAN, 0.0, 0},         {0.1, NAN, 0},          {INFINITY, 0.0, 0},
      {-INFINITY, 1.0, 0},   {0.1, -INFINITY, 0},   {0.1, INFINITY, 0},     {3.0000001, 0.5, 0},
  };
  // Every value, then every value again in another order: an odd count, so that each one
  // meets every lane.
  std::vector<uint64_t> values(511);
  for (size_t i = 0; i < values.size(); ++i) values[i] = i < 256 ? i : (i * 97 + 11) & 0xff;
  const int n = 16384 + 13;
  int members = 0;
  for (const Type& s : dconvtest::sources()) {
    if (s.size != 1) continue;
    for (const Type& d : dconvtest::destinations()) {
      if (d.isFloat || d.size != 2) continue;
      const DConvCellFields cell = dconvtest::select(s.code, d.code);
      for (const Params& pr : cases) {
        check(s, d, cell.convert, values, n, pr, 1, 3);
        check(s, d, cell.convert, values, 37, pr, 2, 1);
      }
      ++members;
    }
  }
  EXPECT_EQ(members, 2 * 4);
  // Several owners taking turns on one thread: each short call gets its own results, whether
  // the plan for its scale and offset was kept or not.
  {
    const Type& s = dconvtest::sources()[1];  // U8
    const Type& d = dconvtest::destinations()[12];  // S16
    ASSERT_STREQ(s.name, "U8");
    ASSERT_STREQ(d.name, "S16");
    const DConvFn fn = dconvtest::select(s.code, d.code).convert;
    for (int k = 0; k < 6; ++k) check(s, d, fn, values, n, cases[k], 0, 0);
    for (int round = 0; round < 2; ++round)
      for (int k = 5; k >= 0; --k) check(s, d, fn, values, 300, cases[k], 1, 1);
  }
  // Outputs written past the caches.
  const int big = static_cast<int>((size_t{4} << 20) / 2) + 45;
  for (const char* name : {"U8", "S8"})
    for (const char* dname : {"S16X", "U16"})
      for (const Params& pr : {cases[0], cases[9], cases[22]}) {
        const Type s = *std::find_if(dconvtest::sources().begin(), dconvtest::sources().end(),
                                     [&](const Type& t) { return std::string(t.name) == name; });
        const Type d = *std::find_if(dconvtest::destinations().begin(), dconvtest::destinations().end(),
                                     [&](const Type& t) { return std::string(t.name) == dname; });
        check(s, d, dconvtest::select(s.code, d.code).convert, values, big, pr, 0, 2);
      }
}

// 8-bit sources into the 4-byte destinations, plain and swapped, with scales and offsets that
// single floats do not hold: a short call, an output long enough for the lookups (one result per
// source value) at odd addresses, and outputs written past the caches at a 64-byte aligned
// start, after a head of ordinary stores, and at an odd address; each with a tail no multiple
// of a vector, every source value at every position, against the model. The cases have NaN and infinite scales or offsets, huge and tiny scales, results
// past the destination's range and at its edges, negative zeros and denormal float results.
TEST_P(ConvertLevels, EightBitSourcesIntoFourByteOutputsTakeEveryValueAsTheModel) {
  const Params cases[] = {
      {0.1, 0.3, 0},          {-0.1, 0.3, 0},          {0.1, -0.0, 0},           {-0.1, -0.0, 0},
      {1.0 / 3.0, 0.0, 0},    {0.7, -90.3, 0},         {-2.5e-7, 0.0, 0},        {1e-40, 0.0, 0},
      {-3e-44, -0.0, 0},      {1e-46, 1e-45, 0},       {1e37, 0.1, 0},           {-1e37, 0.1, 0},
      {1e8 + 0.1, -0.5, 0},   {-1e8 - 0.1, 0.3, 0},    {3e7 + 0.1, 0.0, 0},      {0.1, 2147483647.5, 0},
      {-0.1, -2147483648.3, 0}, {0.3, 4294967290.1, 0}, {1.0 / 3.0, 2147483600.2, 0}, {1e300, -1e300, 0},
      {1e-300, 0.1, 0},       {NAN, 0.0, 0},           {0.1, NAN, 0},            {INFINITY, 0.0, 0},
      {-INFINITY, 1.0, 0},    {0.1, INFINITY, 0},      {0.1, -INFINITY, 0},      {1.0, 1e40, 0},
  };
  // Every value, then every value again in another order: an odd count, so that each one
  // meets every lane.
  std::vector<uint64_t> values(511);
  for (size_t i = 0; i < values.size(); ++i) values[i] = i < 256 ? i : (i * 97 + 11) & 0xff;
  const int n = static_cast<int>((size_t{4} << 20) / 4) + 13;
  std::vector<uint8_t> src(static_cast<size_t>(n)), out(static_cast<size_t>(n) * 4 + 192);
  for (int i = 0; i < n; ++i) src[i] = static_cast<uint8_t>(values[i % values.size()]);
  int members = 0;
  for (const Type& s : dconvtest::sources()) {
    if (s.size != 1) continue;
    for (const Type& d : dconvtest::destinations()) {
      if (d.size != 4) continue;
      const DConvFn fn = dconvtest::select(s.code, d.code).convert;
      for (size_t k = 0; k < std::size(cases); ++k) {
        const Params& pr = cases[k];
        check(s, d, fn, values, 37, pr, 1, 3);
        check(s, d, fn, values, 6000 + 13, pr, 1, 3);
        DConvParam p{};
        p.scale = pr.scale;
        p.offset = pr.offset;
        // The model's bytes for each source value.
        uint8_t model[256][4];
        for (int x = 0; x < 256; ++x) {
          const uint8_t b = static_cast<uint8_t>(x);
          dconvtest::putBits(d, modelNarrow(d, modelRead(s, &b) * pr.scale + pr.offset), model[x]);
        }
        const size_t shift = size_t{64} + (k % 3 == 0 ? 0 : k % 3 == 1 ? 12 : 1);
        uint8_t* o = out.data() + ((64 - (reinterpret_cast<uintptr_t>(out.data()) & 63)) & 63) + shift;
        std::memset(out.data(), 0xCD, out.size());
        fn(src.data(), n, &p, o);
        for (int i = 0; i < n; ++i) {
          if (std::memcmp(o + 4 * static_cast<size_t>(i), model[src[i]], 4) != 0) {
            ADD_FAILURE() << s.name << "->" << d.name << " scale " << pr.scale << " offset " << pr.offset
                          << " at address offset " << shift << " element " << i << ": got "
                          << show(o + 4 * static_cast<size_t>(i), 4) << " want " << show(model[src[i]], 4);
            break;
          }
        }
        const auto untouched = [](const uint8_t* a, const uint8_t* b) {
          return std::all_of(a, b, [](uint8_t c) { return c == 0xCD; });
        };
        EXPECT_TRUE(untouched(out.data(), o)) << s.name << "->" << d.name << " wrote before the output";
        EXPECT_TRUE(untouched(o + 4 * static_cast<size_t>(n), out.data() + out.size()))
            << s.name << "->" << d.name << " wrote past the end";
      }
      ++members;
    }
  }
  EXPECT_EQ(members, 2 * 6);
}

// The plan behind those lane steps: whatever it accepts gives every one of the 256 results
// the element rules give; it accepts every scale up to a half with any offset (the fast path
// stays in use), and refuses results that no such steps give.
TEST(Convert, EightBitLaneStepsFitOnlyWhereEveryResultAgrees) {
  using dconv::Dst;
  using dconv::Src;
  std::mt19937_64 rng(99);
  int fitted = 0, tried = 0;
  auto run = [&](auto s, auto d, double scale, double offset, bool mustFit) {
    constexpr Src S = decltype(s)::value;
    constexpr Dst D = decltype(d)::value;
    uint16_t want[256];
    dconv::fit8Targets<S, D>(scale, offset, want);
    dconv::Fit8 f{};
    const bool ok = dconv::fit8<S, D>(scale, offset, f);
    ++tried, fitted += ok;
    EXPECT_TRUE(ok || !mustFit) << "scale " << scale << " offset " << offset;
    if (!ok) return;
    for (int x = 0; x < 256; ++x) {
      ASSERT_EQ(dconv::fit8Apply(f, D == Dst::U16, static_cast<uint8_t>(x)), want[x])
          << "scale " << scale << " offset " << offset << " byte " << x;
    }
  };
  auto both = [&](double scale, double offset, bool mustFit) {
    run(std::integral_constant<Src, Src::U8>{}, std::integral_constant<Dst, Dst::S16>{}, scale, offset, mustFit);
    run(std::integral_constant<Src, Src::S8>{}, std::integral_constant<Dst, Dst::S16>{}, scale, offset, mustFit);
    run(std::integral_constant<Src, Src::U8>{}, std::integral_constant<Dst, Dst::U16>{}, scale, offset, mustFit);
    run(std::integral_constant<Src, Src::S8>{}, std::integral_constant<Dst, Dst::U16>{}, scale, offset, mustFit);
  };
  both(0.1, -3.3, true);
  for (int k = 0; k < 500; ++k) {
    const double scale = std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(rng), -(k % 12) - 1);
    both(scale, std::uniform_real_distribution<double>(-300.0, 300.0)(rng), true);
  }
  // Any scale and offset: whatever fits must agree.
  for (int k = 0; k < 500; ++k) {
    const double scale = std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(rng), k % 40 - 20);
    both(scale, std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(rng), k % 18), false);
  }
  EXPECT_LT(fitted, tried);
  // Results that fall and rise again, and results 40000 apart, which no 16-bit w holds.
  uint16_t vee[256], wide[256];
  for (int x = 0; x < 256; ++x) {
    vee[x] = static_cast<uint16_t>(std::abs(x - 100));
    wide[x] = static_cast<uint16_t>(x < 128 ? 1000 : 41000);
  }
  dconv::Fit8 f{};
  EXPECT_FALSE(dconv::fit8Search(vee, false, false, f));
  EXPECT_FALSE(dconv::fit8Search(wide, false, true, f));
}

// 16-bit sources into large 4-byte outputs with scales no single float holds, which go past
// the caches in doubles: every source value in a mixed order, at a 64-byte aligned, an
// element-aligned and an odd address, and short runs of every length up to a few vector steps,
// against the model.
TEST_P(ConvertLevels, SixteenBitSourcesIntoLargeFourByteOutputsMatchTheModel) {
  const Params cases[] = {{0.1, 0.3, 0}, {-3.7e-3, 12.5, 0}, {1234.567, -0.0, 0}};
  const int n = static_cast<int>((size_t{4} << 20) / 4) + 37;
  int members = 0;
  for (const Type& s : dconvtest::sources()) {
    if (s.isFloat || s.size != 2) continue;
    std::vector<uint8_t> src(static_cast<size_t>(n) * 2);
    // An odd step visits every 16-bit value once in each 65536 elements.
    for (int i = 0; i < n; ++i) dconvtest::putBits(s, (static_cast<uint32_t>(i) * 40503u) & 0xffff, src.data() + 2 * i);
    for (const Type& d : dconvtest::destinations()) {
      if (d.size != 4) continue;
      const DConvCellFields cell = dconvtest::select(s.code, d.code);
      const size_t bytes = static_cast<size_t>(n) * 4;
      std::vector<uint8_t> out(bytes + 128), want(bytes);
      uint8_t* aligned = out.data() + ((64 - (reinterpret_cast<uintptr_t>(out.data()) & 63)) & 63);
      for (const Params& pr : cases) {
        DConvParam p{};
        p.swapped = s.swapped;
        p.scale = pr.scale;
        p.offset = pr.offset;
        modelConvert(s, d, src.data(), n, p, want.data());
        for (const size_t shift : {size_t{0}, size_t{4}, size_t{1}}) {
          uint8_t* o = aligned + shift;
          std::memset(out.data(), 0xCD, out.size());
          cell.convert(src.data(), n, &p, o);
          const auto outside = [&](uint8_t b) { return b != 0xCD; };
          ASSERT_TRUE(std::memcmp(o, want.data(), bytes) == 0 && std::none_of(out.data(), o, outside) &&
                      std::none_of(o + bytes, out.data() + out.size(), outside))
              << s.name << "->" << d.name << " scale " << pr.scale << " offset " << pr.offset << " at address offset "
              << shift;
        }
        for (int k = 0; k <= 40; ++k) check(s, d, cell.convert, {0x8000, 0x7fff, 0xfffd, 0, 1, 0xffff, 0x1234}, k, pr,
                                            k % 2, k % 3);
      }
      ++members;
    }
  }
  EXPECT_EQ(members, 4 * 6);
}

// The cases the conversion rules call out, read as values.
TEST(Convert, NamedCases) {
  auto convert = [](DataTypeCode s, DataTypeCode d, const void* src, DConvParam p, void* out) {
    DConvCellFields cell = dconvtest::select(s, d);
    p.swapped = cell.param.swapped;
    cell.convert(src, 1, &p, out);
  };
  DConvParam unit{};
  unit.scale = 1.0;
  const int16_t s16 = INT16_MIN;
  double f64 = 0;
  uint16_t u16 = 1;
  convert(0x4000, 0x100000, &s16, unit, &f64);
  EXPECT_EQ(f64, -32768.0);
  convert(0x4000, 0x5000, &s16, unit, &u16);
  EXPECT_EQ(u16, 0);

  const float nanF = NAN;
  int16_t s16out = 0;
  DConvParam filt = unit;
  filt.offset = 5.0;
  filt.validity = 1;
  convert(0x40000, 0x4000, &nanF, filt, &s16out);
  EXPECT_EQ(s16out, 5);
  filt.validity = 0;
  convert(0x40000, 0x4000, &nanF, filt, &s16out);
  EXPECT_EQ(s16out, INT16_MIN);  // NaN goes to the lower limit without the filter

  const double nanD = NAN;
  int32_t s32 = 0;
  uint32_t u32 = 1;
  filt.validity = 1;
  convert(0x100000, 0x20000, &nanD, filt, &s32);  // this member has no filter
  EXPECT_EQ(s32, INT32_MIN);
  convert(0x100000, 0x21000, &nanD, unit, &u32);
  EXPECT_EQ(u32, 0u);

  const double big = 3000000000.7;
  convert(0x100000, 0x21000, &big, unit, &u32);
  EXPECT_EQ(u32, 3000000000u);
  convert(0x100000, 0x20000, &big, unit, &s32);
  EXPECT_EQ(s32, INT32_MAX);

  const double m15 = -1.5;
  uint8_t u8 = 9;
  int8_t s8 = 0;
  convert(0x100000, 0x3000, &m15, unit, &u8);
  EXPECT_EQ(u8, 0);
  convert(0x100000, 0x2000, &m15, unit, &s8);
  EXPECT_EQ(s8, -1);

  const int64_t m5 = -5;
  const uint64_t m5x = __builtin_bswap64(static_cast<uint64_t>(m5));
  convert(0x80000, 0x100000, &m5, unit, &f64);
  EXPECT_EQ(f64, -5.0);
  convert(0x80800, 0x100000, &m5x, unit, &f64);
  EXPECT_EQ(f64, -5.0);

  // Unsigned 64-bit values are read exactly, and 64-bit destinations saturate.
  const uint64_t allOnes = ~0ull;
  convert(0x81000, 0x100000, &allOnes, unit, &f64);
  EXPECT_EQ(f64, 18446744073709551616.0);
  const double e30 = 1e30, me30 = -1e30, two64 = 18446744073709551616.0;
  int64_t s64 = 0;
  uint64_t u64 = 0;
  convert(0x100000, 0x80000, &e30, unit, &s64);
  EXPECT_EQ(s64, INT64_MAX);
  convert(0x100000, 0x80000, &me30, unit, &s64);
  EXPECT_EQ(s64, INT64_MIN);
  convert(0x100000, 0x81000, &e30, unit, &u64);
  EXPECT_EQ(u64, UINT64_MAX);
  convert(0x100000, 0x81000, &two64, unit, &u64);
  EXPECT_EQ(u64, UINT64_MAX);
  convert(0x100000, 0x80000, &nanD, unit, &s64);
  EXPECT_EQ(s64, INT64_MIN);

  const double one = 1.0;
  uint8_t bytes[8];
  convert(0x100000, 0x100800, &one, unit, bytes);
  const uint8_t want[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, want, 8), 0);
  DConvCellFields def = dconvtest::select(0x10000, 0x81800);
  def.convert(nullptr, 1, &unit, bytes);
  const uint8_t want127[8] = {0, 0, 0, 0, 0, 0, 0, 0x7F};
  EXPECT_EQ(std::memcmp(bytes, want127, 8), 0);
}

// A 16-bit swapped block converted twice, or read by the statistics first, gives the same
// result every time: the source is never swapped in place.
TEST(Convert, SwappedSixteenBitSourceIsReadAgainAlike) {
  std::vector<uint8_t> src(2 * 1000);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + 11);
  const std::vector<uint8_t> before = src;
  DConvCellFields cell = dconvtest::select(0x4800, 0x100000);
  cell.param.scale = 1.0;
  std::vector<double> a(1000), b(1000);
  cell.convert(src.data(), 1000, &cell.param, a.data());
  DConvStat st{};
  cell.info(src.data(), 1000, &cell.param, &st);
  cell.dual(src.data(), 1000, &cell.param, &st);
  cell.convert(src.data(), 1000, &cell.param, b.data());
  EXPECT_EQ(a, b);
  EXPECT_EQ(src, before);
  EXPECT_EQ(a[0], static_cast<double>(static_cast<int16_t>(before[0] << 8 | before[1])));
}

TEST(Convert, NothingHappensForCountZeroOrBelow) {
  DConvCellFields cell = dconvtest::select(0x4800, 0x4000);
  uint8_t src[4] = {1, 2, 3, 4};
  uint8_t out[4] = {9, 9, 9, 9};
  cell.convert(src, 0, &cell.param, out);
  cell.convert(src, -5, &cell.param, out);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(src[0], 1);
  __DConvNone(src, 2, &cell.param, out);
  EXPECT_EQ(out[0], 9);
}

}  // namespace

namespace {

// numpy as a peer for the file byte orders: the same bytes read with numpy's big-endian
// dtypes, widened and scaled in float64, must give the same doubles bit for bit.
TEST(Convert, BigEndianReadsAgreeWithNumpy) {
  struct Case {
    const char* dtype;
    DataTypeCode type;
    int size;
  };
  const Case cases[] = {{">i2", 0x4800, 2}, {">u2", 0x5800, 2}, {">i4", 0x20800, 4}, {">u4", 0x21800, 4},
                        {">i8", 0x80800, 8}, {">u8", 0x81800, 8}, {">f4", 0x40800, 4}, {">f8", 0x100800, 8},
                        {"<i2", 0x4000, 2},  {"i1", 0x2000, 1},   {"u1", 0x3000, 1}};
  const double scale = 0.37, offset = -1234.5;
  const int n = 4099;
  zolktest::TempDir dir;
  std::mt19937_64 rng(4242);
  std::string cmd = std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/dconv/convert_numpy_peer.py " +
                    std::to_string(scale) + " " + std::to_string(offset);
  std::vector<std::vector<uint8_t>> inputs;
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * c.size);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    const std::string in = dir.file(std::to_string(inputs.size()) + ".in");
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    cmd += " " + in + " '" + c.dtype + "'";
    inputs.push_back(std::move(bytes));
  }
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const std::string in = dir.file(std::to_string(k) + ".in");
    std::vector<double> want(n);
    std::ifstream(in + ".out", std::ios::binary).read(reinterpret_cast<char*>(want.data()), n * 8);
    DConvCellFields cell = dconvtest::select(cases[k].type, 0x100000);
    cell.param.scale = scale;
    cell.param.offset = offset;
    std::vector<double> got(n);
    cell.convert(inputs[k].data(), n, &cell.param, got.data());
    int mismatches = 0;
    for (int i = 0; i < n; ++i) {
      const bool same = std::isnan(want[i]) ? std::isnan(got[i]) : std::memcmp(&got[i], &want[i], 8) == 0;
      if (!same && mismatches++ < 3) ADD_FAILURE() << cases[k].dtype << " element " << i << ": " << got[i] << " vs " << want[i];
    }
    EXPECT_EQ(mismatches, 0) << cases[k].dtype;
  }
}

}  // namespace
