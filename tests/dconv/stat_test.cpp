// Statistics functions against a plain model of the accumulation, the named cases, and
// numpy as a peer on random data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dconv/dconv.h"
#include "support_dconv.h"
#include "support_simd.h"
#include "support_tmpdir.h"
#include "support_run.h"

namespace {

using dconvtest::Type;

// The ceiling the model saturates sums and squares at, and the start value freshRecord gives every
// minimum (its negation every maximum), so the first value seen replaces both.
constexpr double kMax = DBL_MAX;

// ---- The model: lane i % 4, lanes combined (0,2) and (1,3), then the two --------------

struct Acc {
  // One block's totals with the lanes already combined, before they are merged into a record's
  // set; min and max already include the record's earlier extremes because accumulation starts
  // from them.
  double sum, sumSq, min, max;
};

// Adds v squared to a guarded square sum q. A q that is already kMax stays, and so does NaN, which
// fails the test. A v whose magnitude is under the lower bound adds nothing. A v at or above the
// upper bound sends the sum straight to kMax without squaring. Example: q = 10 and v = 3 give 19,
// v = 1e200 gives kMax, and v = 1e-310 leaves 10.
double guardedSquares(double q, double v) {
  if (!(q < kMax && std::fabs(v) >= 1.49166814624e-154)) return q;
  if (std::fabs(v) >= 1.3407807929942597e154) return kMax;
  const double t = q + v * v;
  // The sum may reach the ceiling even when the term itself is in range, so it is clamped too: q =
  // 1e308 and v = 1e154 overflow to infinity and come back as kMax.
  return t >= kMax ? kMax : t;
}

// Repeats the kernels' order of addition so results can be compared bit for bit. Element i goes to
// lane i % 4, lanes 0 and 2 and lanes 1 and 3 are added, then the two pairs. Example: {1, 2, 3, 4,
// 5} puts 1 and 5 in lane 0, giving (6 + 3) + (2 + 4) = 15. min and max seed every lane, so an
// empty input returns them unchanged.
Acc modelAccumulate(const std::vector<double>& v, double min, double max, bool guarded) {
  double s[4] = {}, q[4] = {}, mn[4] = {min, min, min, min}, mx[4] = {max, max, max, max};
  for (size_t i = 0; i < v.size(); ++i) {
    const int k = static_cast<int>(i % 4);
    s[k] += v[i];
    // Only modelInfo on 8-byte float sources asks for guarding; elsewhere squares may overflow to
    // infinity, which the saturating merge, where used, keeps out of the record.
    q[k] = guarded ? guardedSquares(q[k], v[i]) : q[k] + v[i] * v[i];
    // Strict comparisons: a value equal to the current extreme changes nothing, while an infinity
    // produced by scaling can still become an extreme.
    if (v[i] < mn[k]) mn[k] = v[i];
    if (v[i] > mx[k]) mx[k] = v[i];
  }
  auto lo = [](double a, double b) { return a < b ? a : b; };
  auto hi = [](double a, double b) { return a > b ? a : b; };
  // Under guarding, a partial sum that is not below kMax, infinity and NaN included, is read as
  // kMax, both before and after the final addition.
  auto sat = [&](double a) { return guarded && !(a < kMax) ? kMax : a; };
  Acc r;
  // The plain sum is never clamped here; an infinite block sum is left for the merge to handle.
  r.sum = (s[0] + s[2]) + (s[1] + s[3]);
  r.sumSq = sat(sat(q[0] + q[2]) + sat(q[1] + q[3]));
  r.min = lo(lo(mn[0], mn[2]), lo(mn[1], mn[3]));
  r.max = hi(hi(mx[0], mx[2]), hi(mx[1], mx[3]));
  return r;
}

// Merge for integer sources: min and max are overwritten because the block's extremes were seeded
// from the record's, and sum and sumSq are added with no limit.
void modelMergePlain(DConvStatSet& set, const Acc& a) {
  set.min = a.min;
  set.max = a.max;
  set.sum += a.sum;
  set.sumSq += a.sumSq;
}

// Merge for float sources and 8-byte dual sets. Non-finite block extremes become 0, and a
// non-finite block sum or square sum leaves the record's value untouched. A record sum already at
// plus or minus kMax stays, and a sum that would reach the ceiling stops there. Example: a record
// sum of 1.5e308 plus a block sum of 1e308 gives kMax.
void modelMergeSaturating(DConvStatSet& set, const Acc& a) {
  set.min = std::isfinite(a.min) ? a.min : 0.0;
  set.max = std::isfinite(a.max) ? a.max : 0.0;
  if (std::isfinite(a.sum) && std::fabs(set.sum) != kMax) {
    if (a.sum > 0 && set.sum + a.sum >= kMax)
      set.sum = kMax;
    else if (a.sum < 0 && set.sum + a.sum <= -kMax)
      set.sum = -kMax;
    else
      set.sum += a.sum;
  }
  // A square sum is never negative, so only the upper ceiling is checked.
  if (std::isfinite(a.sumSq) && set.sumSq != kMax) {
    if (a.sumSq > 0 && set.sumSq + a.sumSq >= kMax)
      set.sumSq = kMax;
    else
      set.sumSq += a.sumSq;
  }
}

// Each element as the kernels see it, value times scale plus offset. A float that the validity
// filter rejects enters as 0, scaled and offset, and sets *bad. Example: F32 {1, NaN, 3} with
// scale 2 and offset 1 gives {3, 1, 7}.
std::vector<double> modelValues(const Type& t, const uint8_t* src, int n, const DConvParam& p, bool* bad) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = src + i * t.size;
    if (t.isFloat && dconvtest::modelInvalid(t, e)) {
      *bad = true;
      v.push_back(0.0 * p.scale + p.offset);
    } else {
      v.push_back(dconvtest::modelRead(t, e) * p.scale + p.offset);
    }
  }
  return v;
}

// The same bits, with the type's other reading (signed <-> unsigned).
Type otherReading(const Type& t, bool isUnsigned) {
  Type r = t;
  r.isUnsigned = isUnsigned;
  return r;
}

// Reference for an info function on one block. It fills set[0] starting from the record's current
// extremes and counts every element, invalid ones included. It raises validity to 1 when any
// element was invalid and never lowers it. An empty block changes nothing.
void modelInfo(const Type& t, const uint8_t* src, int n, DConvParam& p, DConvStat& st) {
  if (n <= 0) return;
  bool bad = false;
  const std::vector<double> v = modelValues(t, src, n, p, &bad);
  // Squares are guarded only for 8-byte floats.
  const Acc a = modelAccumulate(v, st.set[0].min, st.set[0].max, t.isFloat && t.size == 8);
  if (t.isFloat)
    modelMergeSaturating(st.set[0], a);
  else
    modelMergePlain(st.set[0], a);
  st.count += n;
  if (bad) p.validity = 1;
}

// Reference for a dual function: set[1] holds the signed reading and set[2] the unsigned reading
// of the same bits, both with unguarded squares. 8-byte types merge with saturation and narrower
// ones plainly. The count grows by n once, not once per set, and validity is left as it was.
void modelDual(const Type& t, const uint8_t* src, int n, DConvParam& p, DConvStat& st) {
  if (n <= 0) return;
  bool bad = false;
  for (int k = 1; k <= 2; ++k) {
    const std::vector<double> v = modelValues(otherReading(t, k == 2), src, n, p, &bad);
    const Acc a = modelAccumulate(v, st.set[k].min, st.set[k].max, false);
    if (t.size == 8)
      modelMergeSaturating(st.set[k], a);
    else
      modelMergePlain(st.set[k], a);
  }
  st.count += n;
}

// Seeds a record so the checks see exactly what the functions change. Extremes start at kMax and
// -kMax. low, high and valid hold marker values that must come back bit for bit. A count of 5
// shows that counting adds to what is already there.
DConvStat freshRecord() {
  DConvStat st{};
  for (auto& s : st.set) {
    s.min = kMax;
    s.max = -kMax;
    s.low = -7.25;  // the owner's fields: never touched here
    s.high = 7.25;
    s.valid = 77;
  }
  st.count = 5;
  return st;
}

// Compares representations, so 0.0 and -0.0 differ and a NaN matches an identical NaN, neither of
// which == would give.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

// Checks all three sets field by field and names the set and field in each failure message.
void expectSame(const DConvStat& got, const DConvStat& want, const std::string& what) {
  for (int k = 0; k < 3; ++k) {
    const DConvStatSet &g = got.set[k], &w = want.set[k];
    const double gv[] = {g.min, g.max, g.low, g.high, g.sum, g.sumSq};
    const double wv[] = {w.min, w.max, w.low, w.high, w.sum, w.sumSq};
    const char* names[] = {"min", "max", "low", "high", "sum", "sumSq"};
    for (int f = 0; f < 6; ++f)
      EXPECT_TRUE(sameBits(gv[f], wv[f])) << what << " set " << k << " " << names[f] << ": " << gv[f] << " vs "
                                          << wv[f];
    EXPECT_EQ(g.valid, w.valid) << what;
  }
  EXPECT_EQ(got.count, want.count) << what;
}

// Random element bits per type. Integer types take 64 raw random bits, of which putBits keeps the
// low bytes. Floats are drawn in a range and, on fixed index patterns, replaced with NaN, a
// subnormal, an infinity, or (for doubles) magnitudes whose squares leave the range. Where two
// patterns coincide, the later assignment wins.
std::vector<uint64_t> randomBits(const Type& t, std::mt19937_64& rng, int n) {
  std::vector<uint64_t> v;
  for (int i = 0; i < n; ++i) {
    uint64_t u = rng();
    if (t.isFloat && t.size == 4) {
      float f = static_cast<float>(std::uniform_real_distribution<double>(-1e4, 1e4)(rng));
      if (i % 13 == 5) f = NAN;
      if (i % 17 == 3) f = 1e-40f;
      if (i % 19 == 7) f = -INFINITY;
      std::memcpy(&u, &f, 4);
      // memcpy wrote only the low four bytes of u, which still holds random upper bits from rng().
      u &= 0xffffffffu;
    } else if (t.isFloat) {
      double d = std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
      if (i % 13 == 5) d = NAN;
      if (i % 17 == 3) d = 1e-310;
      if (i % 23 == 9) d = 1e200;  // squares beyond the range
      if (i % 29 == 2) d = -1e160;
      std::memcpy(&u, &d, 8);
    }
    v.push_back(u);
  }
  return v;
}

struct Params {
  double scale, offset;
};
// Scale and offset pairs: identity, a plain affine pair, a negative scale that reverses the order
// of values, and a scale of 1e150 that drives values and squares past the double range.
const Params kParams[] = {{1.0, 0.0}, {2.0, 1.0}, {-0.003, 32768.0}, {1e150, -5.0}};

class StatLevels : public zolktest::SimdLevels {};
// Every TEST_P of the suite runs once per vector level.
ZOLK_SIMD_LEVEL_SUITE(StatLevels);

TEST_P(StatLevels, InfoAndDualMatchTheModel) {
  std::mt19937_64 rng(777);
  for (const Type& t : dconvtest::sources()) {
    const DConvCellFields cell = dconvtest::select(t.code, 0x100000);
    // Swapped sources share the plain type's info kernel, so S16X must select __DConvInfoS16.
    ASSERT_STREQ(__DConvFnName(cell.info), ("__DConvInfo" + dconvtest::plainName(t)).c_str());
    for (const Params& pr : kParams) {
      // Counts around the lane width of 4 and the wider vector strides, plus zero.
      for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100, 1001}) {
        const std::vector<uint64_t> bits = randomBits(t, rng, n);
        std::vector<uint8_t> src(n * t.size + 3);
        // The buffer has 3 spare bytes, so starting at n % 3 gives unaligned element addresses.
        uint8_t* sp = src.data() + n % 3;  // any alignment
        for (int i = 0; i < n; ++i) dconvtest::putBits(t, bits[i], sp + i * t.size);
        // Copy that proves afterwards the functions only read the source, swapped types included.
        const std::vector<uint8_t> before = src;
        // The kernel and the model get separate parameters, so each validity flag is set on its
        // own and the two are compared at the end. The model takes byte order from Type, so only p
        // needs swapped.
        DConvParam p{}, mp{};
        p.swapped = cell.param.swapped;
        p.scale = mp.scale = pr.scale;
        p.offset = mp.offset = pr.offset;
        DConvStat got = freshRecord(), want = freshRecord();
        // Two blocks into one record: the second starts from what the first left.
        for (int block = 0; block < 2; ++block) {
          // Info and dual are called in the same interleaved order on both sides; their sets are
          // distinct, but both add to count.
          cell.info(sp, n, &p, &got);
          modelInfo(t, sp, n, mp, want);
          if (cell.dual) {
            cell.dual(sp, n, &p, &got);
            modelDual(t, sp, n, mp, want);
          }
        }
        const std::string what = std::string(t.name) + " n=" + std::to_string(n) + " scale=" +
                                 std::to_string(pr.scale);
        expectSame(got, want, what);
        EXPECT_EQ(p.validity, mp.validity) << what;
        EXPECT_EQ(src, before) << what << ": source changed";
      }
    }
  }
}

// A scan may gather its blocks apart (at the same time) and add them in order afterwards: the
// record must hold the bits that handing the blocks over one after the other leaves, with
// zero blocks, negative zeros and infinite extremes (scaled past the range) among them.
TEST_P(StatLevels, BlocksGatheredApartAddUpToTheBitsOfOneAfterTheOther) {
  // Seeded so that the blocks, and the bits compared, are the same on every run.
  std::mt19937_64 rng(4242);
  for (const Type& t : dconvtest::sources()) {
    const DConvCellFields cell = dconvtest::select(t.code, 0x100000);
    for (const Params& pr : kParams) {
      std::vector<std::vector<uint8_t>> blocks;
      // Block sizes in mixed order, with an empty block among them.
      for (int n : {1001, 0, 3, 64, 257, 1000}) {
        const std::vector<uint64_t> bits = randomBits(t, rng, n);
        blocks.emplace_back(n * t.size);
        for (int i = 0; i < n; ++i) dconvtest::putBits(t, bits[i], blocks.back().data() + i * t.size);
      }
      // Two 40-element zero blocks; for floats the second is then rewritten as negative zeros, so
      // integer types keep two identical zero blocks.
      blocks.emplace_back(40 * t.size, 0);  // zeros only
      blocks.emplace_back(40 * t.size, 0);
      if (t.isFloat) {  // negative zeros only
        std::vector<uint8_t>& z = blocks.back();
        for (int i = 0; i < 40; ++i) dconvtest::putBits(t, t.size == 4 ? 0x80000000u : 0x8000000000000000u,
                                                        z.data() + i * t.size);
      }
      for (DConvFn fn : {cell.info, cell.dual}) {
        if (!fn) continue;
        // Every info and dual function selected here must support gathering apart.
        ASSERT_TRUE(__DConvStatGathers(fn)) << __DConvFnName(fn);
        const std::string what = std::string(__DConvFnName(fn)) + " scale=" + std::to_string(pr.scale);
        // p drives the one-after-other record and q the gathered one; q itself goes to Gather and
        // its address to Add, and q.validity must end equal to p's.
        DConvParam p{}, q{};
        p.swapped = q.swapped = cell.param.swapped;
        p.scale = q.scale = pr.scale;
        p.offset = q.offset = pr.offset;
        DConvStat one = freshRecord(), added = freshRecord();
        std::vector<DConvStatPart> parts(blocks.size());
        // Gathered last block first: the order of gathering does not matter, that of adding does.
        for (size_t b = blocks.size(); b-- > 0;)
          ASSERT_TRUE(__DConvStatGather(fn, blocks[b].data(), static_cast<int>(blocks[b].size() / t.size), q,
                                        &parts[b]));
        // Blocks go to fn, and their parts are added, in the same ascending order, since the order
        // of adding decides the bits.
        for (size_t b = 0; b < blocks.size(); ++b) {
          fn(blocks[b].data(), static_cast<int>(blocks[b].size() / t.size), &p, &one);
          __DConvStatAdd(fn, parts[b], &q, &added);
        }
        expectSame(added, one, what);
        EXPECT_EQ(q.validity, p.validity) << what;
      }
    }
  }
  // The defaults (a ramp whatever the data) are not gathered apart.
  EXPECT_FALSE(__DConvStatGathers(__DConvInfoDefault));
  EXPECT_FALSE(__DConvStatGathers(__DConvInfoDualDefault));
  DConvStatPart part{};
  // A default refuses to gather even before there is data to read.
  EXPECT_FALSE(__DConvStatGather(__DConvInfoDefault, nullptr, 5, DConvParam{}, &part));
}

// With a blank, the elements whose stored bits are the blank's hold no value: the info and dual
// functions count, sum and bound only the others, to the bits the same functions give on a block
// of those alone; a block of blanks alone leaves the record as it was. Gathered apart and added,
// blocks give the bits of one after the other.
TEST_P(StatLevels, BlankElementsStayOutOfTheStatistics) {
  std::mt19937_64 rng(31);
  // The blank as a 64-bit value; mark is its bits cut to the element width, for example 0x8000 for
  // 16-bit types and 0x00 for 8-bit ones.
  const int64_t blank = -32768;
  for (const Type& t : dconvtest::sources()) {
    if (t.isFloat) continue;
    const DConvCellFields cell = dconvtest::select(t.code, 0x100000);
    // All 64 bits for 8-byte types, because shifting 1 by 64 is undefined.
    const uint64_t mask = t.size == 8 ? ~0ull : (1ull << (8 * t.size)) - 1;
    const uint64_t mark = static_cast<uint64_t>(blank) & mask;
    DConvParam p{}, plain{};
    p.swapped = plain.swapped = cell.param.swapped;
    p.scale = plain.scale = 2.0;
    p.offset = plain.offset = 1.0;
    p.blankSet = 1;
    p.blank = blank;
    std::vector<std::vector<uint8_t>> blocks;
    // Block sizes including zero; the last, of 40, holds blanks alone.
    for (int n : {0, 1, 5, 33, 1000, 5000, 40}) {
      std::vector<uint8_t> src(static_cast<size_t>(n) * t.size), kept;
      for (int i = 0; i < n; ++i) {
        uint64_t bits = rng() & mask;
        // The block of 40 is blanks alone; the others have blanks among the values and in a run.
        if (n == 40 || i % 3 == 1 || (i >= 1100 && i < 1400)) bits = mark;
        dconvtest::putBits(t, bits, src.data() + static_cast<size_t>(i) * t.size);
        // kept collects, in stored byte order, every element whose bits differ from the mark, so a
        // random draw equal to it is left out as well; the run from 1100 to 1399 exists only in
        // the 5000 block.
        if (bits != mark) kept.insert(kept.end(), src.begin() + i * t.size, src.begin() + (i + 1) * t.size);
      }
      const int m = static_cast<int>(kept.size() / t.size);
      for (DConvFn fn : {cell.info, cell.dual}) {
        if (!fn) continue;
        const std::string what = std::string(__DConvFnName(fn)) + " n=" + std::to_string(n);
        DConvStat got = freshRecord(), want = freshRecord();
        // The same function on the full block with the blank set, and on the kept elements alone
        // without it, must leave identical records, count included; for the all-blank block m is
        // 0, so the record must stay fresh.
        fn(src.data(), n, &p, &got);
        fn(kept.data(), m, &plain, &want);
        expectSame(got, want, what);
      }
      blocks.push_back(std::move(src));
    }
    for (DConvFn fn : {cell.info, cell.dual}) {
      if (!fn) continue;
      DConvStat one = freshRecord(), added = freshRecord();
      DConvParam q = p;
      for (const std::vector<uint8_t>& b : blocks) {
        const int n = static_cast<int>(b.size() / t.size);
        DConvStatPart part{};
        // Each block is gathered, handed over directly and added in turn, in ascending order, with
        // the blank in force on both sides.
        ASSERT_TRUE(__DConvStatGather(fn, b.data(), n, q, &part));
        fn(b.data(), n, &p, &one);
        __DConvStatAdd(fn, part, &q, &added);
      }
      expectSame(added, one, std::string(__DConvFnName(fn)) + " gathered");
    }
  }
}

TEST(Stat, NamedCases) {
  DConvParam p{};
  p.scale = 2.0;
  p.offset = 1.0;
  const float f32[] = {1.0f, NAN, 3.0f};
  DConvStat st = freshRecord();
  st.count = 0;
  // The NaN enters as 0, scaled and offset. The values 3, 1 and 7 give min 1, max 7, sum 11 and
  // squares 9 + 1 + 49 = 59. The NaN is still counted and sets validity.
  __DConvInfoF32(f32, 3, &p, &st);
  EXPECT_EQ(st.set[0].min, 1.0);
  EXPECT_EQ(st.set[0].max, 7.0);
  EXPECT_EQ(st.set[0].sum, 11.0);
  EXPECT_EQ(st.set[0].sumSq, 59.0);
  EXPECT_EQ(st.count, 3u);
  EXPECT_EQ(p.validity, 1u);

  DConvParam unit{};
  unit.scale = 1.0;
  const int16_t m1 = -1;
  st = freshRecord();
  st.count = 0;
  // One 16-bit element of all ones reads -1 signed in set[1] and 65535 unsigned in set[2].
  __DConvInfoDual16(&m1, 1, &unit, &st);
  EXPECT_EQ(st.set[1].min, -1.0);
  EXPECT_EQ(st.set[1].max, -1.0);
  EXPECT_EQ(st.set[2].min, 65535.0);
  EXPECT_EQ(st.set[2].max, 65535.0);
  EXPECT_EQ(st.count, 1u);

  // Unsigned 64-bit values are read exactly, as the converters read them.
  const uint64_t allOnes = ~0ull;
  st = freshRecord();
  // 2^64 - 1 has no exact double, and the maximum comes out as 2^64.
  __DConvInfoU64(&allOnes, 1, &unit, &st);
  EXPECT_EQ(st.set[0].max, 18446744073709551616.0);

  st = freshRecord();
  // The default ignores the data pointer and gives a ramp. Three elements are 0, 63.5 and 127, so
  // the sum is 190.5; a single element is 127 alone.
  __DConvInfoDefault(nullptr, 3, &unit, &st);
  EXPECT_EQ(st.set[0].min, 0.0);
  EXPECT_EQ(st.set[0].max, 127.0);
  EXPECT_EQ(st.set[0].sum, 190.5);
  EXPECT_EQ(st.set[0].sumSq, 63.5 * 63.5 + 127.0 * 127.0);
  st = freshRecord();
  __DConvInfoDefault(nullptr, 1, &unit, &st);
  EXPECT_EQ(st.set[0].min, 127.0);
  EXPECT_EQ(st.set[0].sumSq, 16129.0);
  st = freshRecord();
  st.set[1].valid = 3;
  // The dual default puts 255 in set[1] and copies that whole set over set[2], the valid field
  // included.
  __DConvInfoDualDefault(nullptr, 1, &unit, &st);
  EXPECT_EQ(st.set[1].max, 255.0);
  EXPECT_EQ(st.set[1].sumSq, 65025.0);
  EXPECT_EQ(std::memcmp(&st.set[1], &st.set[2], sizeof st.set[1]), 0);
  st.set[1].low = 42.0;
  __DConvInfoDualDefault(nullptr, 0, &unit, &st);  // still copies
  EXPECT_EQ(st.set[2].low, 42.0);
  // freshRecord's 5, plus 1 from the one-element call, plus nothing from the empty one.
  EXPECT_EQ(st.count, 6u);

  // A saturated sum stays; one that would pass the limit stops there.
  const double big[] = {1e308, 1e308};
  st = freshRecord();
  st.set[0].sum = kMax;
  // Both values are at least the upper bound of guardedSquares, so sumSq goes straight to kMax,
  // and the sum, already kMax, stays.
  __DConvInfoF64(big, 2, &unit, &st);
  EXPECT_EQ(st.set[0].sum, kMax);
  EXPECT_EQ(st.set[0].sumSq, kMax);
  st = freshRecord();
  st.set[0].sum = 1.5e308;
  const double half[] = {1e308};
  // 1.5e308 + 1e308 would overflow, so the sum stops at kMax.
  __DConvInfoF64(half, 1, &unit, &st);
  EXPECT_EQ(st.set[0].sum, kMax);
  // An overflowing block sum leaves the record's sum alone; extremes that are not finite read 0.
  const double over[] = {1.7e308, 1.7e308, 1.7e308, 1.7e308};
  st = freshRecord();
  // Each 1.7e308 sits in its own lane, and adding two lanes overflows to infinity, so the block
  // sum is dropped and the record's 0 remains.
  __DConvInfoF64(over, 4, &unit, &st);
  EXPECT_EQ(st.set[0].sum, 0.0);
  EXPECT_EQ(st.set[0].sumSq, kMax);
  DConvParam huge = unit;
  huge.scale = 1e300;
  st = freshRecord();
  // 1.7e308 times 1e300 is infinite: it never lowers the minimum from kMax, it makes the maximum
  // infinite and so 0, and the infinite sum is dropped.
  __DConvInfoF64(over, 1, &huge, &st);
  EXPECT_EQ(st.set[0].min, kMax);  // infinity is never below the start value
  EXPECT_EQ(st.set[0].max, 0.0);
  EXPECT_EQ(st.set[0].sum, 0.0);
}

// numpy as a peer: the same random data, its sums in its own order.
TEST(Stat, AgreesWithNumpy) {
  // Writes little-endian floats, and raw bytes read as big-endian 16-bit integers, to temporary
  // files. Runs the peer script on both with their own scale and offset. Expects one line per file
  // holding min, max, sum, square sum and count.
  zolktest::TempDir dir;
  const std::string f32Path = dir.file("f32.bin"), s16Path = dir.file("s16.bin");
  std::mt19937 rng(99);
  std::vector<float> f32(100003);
  std::vector<uint8_t> s16be(2 * 77777);
  for (auto& f : f32) f = std::normal_distribution<float>(3.0f, 20.0f)(rng);
  for (auto& b : s16be) b = static_cast<uint8_t>(rng());
  std::ofstream(f32Path, std::ios::binary).write(reinterpret_cast<const char*>(f32.data()), f32.size() * 4);
  std::ofstream(s16Path, std::ios::binary).write(reinterpret_cast<const char*>(s16be.data()), s16be.size());
  const std::string cmd = std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/dconv/stat_numpy_peer.py " +
                          f32Path + " '<f4' 0.5 -1.0 " + s16Path + " '>i2' 1.5 100.0";
  int rc = -1;
  const std::vector<std::string> lines = zolktest::splitLines(zolktest::runCapture(cmd, &rc));
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(lines.size(), 2u);

  struct Run {
    DataTypeCode type;
    const void* data;
    int n;
    double scale, offset;
  };
  // The type codes match the peer's '<f4' and '>i2' readings: plain F32 and byte-swapped S16.
  const Run runs[] = {{0x40000, f32.data(), static_cast<int>(f32.size()), 0.5, -1.0},
                      {0x4800, s16be.data(), static_cast<int>(s16be.size() / 2), 1.5, 100.0}};
  for (int r = 0; r < 2; ++r) {
    std::istringstream in(lines[r]);
    double mn, mx, sum, sq;
    int n;
    in >> mn >> mx >> sum >> sq >> n;
    DConvCellFields cell = dconvtest::select(runs[r].type, 0x100000);
    cell.param.scale = runs[r].scale;
    cell.param.offset = runs[r].offset;
    DConvStat st = freshRecord();
    st.count = 0;
    // In row-sized blocks, as the input side reads.
    const int size = r == 0 ? 4 : 2;
    // 1000 elements per call, with the last call taking the remainder through std::min.
    for (int i = 0; i < runs[r].n; i += 1000)
      cell.info(static_cast<const uint8_t*>(runs[r].data) + i * size, std::min(1000, runs[r].n - i), &cell.param, &st);
    EXPECT_EQ(static_cast<int>(st.count), n);
    // Extremes are exact in any order; the sums differ from numpy's order only by rounding, hence
    // the relative tolerances.
    EXPECT_EQ(st.set[0].min, mn);
    EXPECT_EQ(st.set[0].max, mx);
    EXPECT_NEAR(st.set[0].sum, sum, std::fabs(sum) * 1e-12 + 1e-6);
    EXPECT_NEAR(st.set[0].sumSq, sq, sq * 1e-12);
    EXPECT_EQ(cell.param.validity, 0u);
  }
}

}  // namespace
