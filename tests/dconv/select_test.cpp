/*
 * Checks how __DConvInfoSelect and __DConvSelectDefault fill a DConvCellFields cell from a source
 * and destination type code. The cell gets its convert, info and dual routines, the normalised
 * type codes, the swapped flag and the destination cache. Routine pointers are compared through
 * __DConvFnName, so each expectation is a name string. Known pairs come from the dconvtest source
 * and destination lists, and hand-written codes cover normalisation, unknown sources, unknown
 * destinations and cache reuse. Log output is captured so tests can count the lines that a failed
 * lookup writes.
 */
#include <gtest/gtest.h>

#include <string>

#include "dconv/dconv.h"
#include "support_dconv.h"
#include "support_log.h"

namespace {

using dconvtest::Type;

// Turns a routine pointer into its registered name so failures print readable text; a pointer
// without a name compares as "null".
std::string nameOf(DConvFn fn) {
  const char* n = __DConvFnName(fn);
  return n ? n : "null";
}

// Gives the expected dual routine for a source: floats have none, and integers use the one named
// by their bit width, e.g. a 2-byte source gives __DConvInfoDual16.
std::string dualFor(const Type& s) {
  if (s.isFloat) return "null";
  return "__DConvInfoDual" + std::to_string(8 * s.size);
}

TEST(Select, EveryKnownPair) {
  zolktest::LogCapture cap;
  for (const Type& s : dconvtest::sources()) {
    for (const Type& d : dconvtest::destinations()) {
      // Kind bits and the 20/24-bit bits play no part.
      for (DataTypeCode kind : {0u, 0x400000u, 0x800000u}) {
        DConvCellFields cell{};
        // Preset to a value that selection never produces, so the check below shows the flag was
        // written rather than left over.
        cell.param.swapped = 7;
        __DConvInfoSelect(&cell, &cell.param, s.code | kind, d.code | kind);
        const std::string what = std::string(s.name) + "->" + d.name;
        // The expected convert name joins the source's plain name with the destination's full
        // name.
        EXPECT_EQ(nameOf(cell.convert), "__DConv" + dconvtest::plainName(s) + "To" + d.name) << what;
        EXPECT_EQ(nameOf(cell.info), "__DConvInfo" + dconvtest::plainName(s)) << what;
        EXPECT_EQ(nameOf(cell.dual), dualFor(s)) << what;
        // The stored codes are the table codes without the extra kind bits ORed in above.
        EXPECT_EQ(cell.convSrcType, s.code) << what;
        EXPECT_EQ(cell.convDstType, d.code) << what;
        EXPECT_EQ(cell.param.swapped, s.swapped ? 1u : 0u) << what;
        ASSERT_NE(cell.destCache, nullptr);
        EXPECT_EQ(cell.destCache->type, d.code);
      }
    }
  }
  // Every known pair must select without logging.
  EXPECT_EQ(cap.lines().size(), 0u) << cap.text();
}

TEST(Select, NormalisedCodes) {
  struct Case {
    DataTypeCode src, dst;
    const char* convert;
    uint32_t swapped;
    DataTypeCode srcType, dstType;
  };
  // Each row pairs raw codes with what selection normalises them to; e.g. 0x2800 becomes 0x2000
  // with swapped 0, while 0x100800 keeps its code and sets swapped 1.
  const Case cases[] = {
      {0x100800, 0x100000, "__DConvF64ToF64", 1, 0x100800, 0x100000},
      {0x2800, 0x100000, "__DConvS8ToF64", 0, 0x2000, 0x100000},  // single bytes have no order
      {0x3800, 0x2800, "__DConvU8ToS8", 0, 0x3000, 0x2000},
      {0x404000, 0x100000, "__DConvS16ToF64", 0, 0x4000, 0x100000},
      {0x41800, 0x100000, "__DConvF32ToF64", 1, 0x40800, 0x100000},  // floats are never unsigned
      {0x14800, 0x4800, "__DConvS16ToS16X", 1, 0x4800, 0x4800},       // the 24-bit bit drops out
  };
  for (const auto& c : cases) {
    const DConvCellFields cell = dconvtest::select(c.src, c.dst);
    EXPECT_EQ(nameOf(cell.convert), c.convert) << std::hex << c.src;
    EXPECT_EQ(cell.param.swapped, c.swapped) << std::hex << c.src;
    EXPECT_EQ(cell.convSrcType, c.srcType) << std::hex << c.src;
    EXPECT_EQ(cell.convDstType, c.dstType) << std::hex << c.src;
  }
}

TEST(Select, UnknownSourceGivesTheRampAndLogs) {
  // Cleared so the first lookup misses and both selectors log; the line counts below depend on it.
  __DConvResetCaches();
  zolktest::LogCapture cap;
  DConvCellFields cell = dconvtest::select(0x10000, 0x100000);
  EXPECT_EQ(nameOf(cell.convert), "__DConvDefaultToF64");
  EXPECT_EQ(nameOf(cell.info), "__DConvInfoDefault");
  EXPECT_EQ(nameOf(cell.dual), "__DConvInfoDualDefault");
  EXPECT_EQ(cell.convSrcType, 0u);
  EXPECT_EQ(cell.convDstType, 0x100000u);
  auto lines = cap.lines();
  // A miss logs once from __DConvInfoSelect and once from __DConvSelectIn.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "__DConvInfoSelect(): unkn. types...");
  EXPECT_EQ(lines[1], "__DConvSelectIn(): unkn. types...");
  // Again: the destination's entry cache now holds the default entry, whose code matches.
  cell = dconvtest::select(0x10000, 0x100000);
  EXPECT_EQ(nameOf(cell.convert), "__DConvDefaultToF64");
  lines = cap.lines();
  // The repeat adds only one line, since the cached default entry answers for the destination
  // side.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "__DConvInfoSelect(): unkn. types...");
  // A bare swap flag is unknown too, in the swapped table.
  cell = dconvtest::select(0x10800, 0x4000);
  EXPECT_EQ(nameOf(cell.convert), "__DConvDefaultToS16");
  EXPECT_EQ(cell.param.swapped, 1u);
  // A different destination misses again, so two more lines are written, as on the first miss.
  EXPECT_EQ(cap.lines().size(), 5u);
}

TEST(Select, UnknownDestinationIsAlwaysEmpty) {
  zolktest::LogCapture cap;
  DConvCellFields cell{};
  __DConvInfoSelect(&cell, &cell.param, 0x4800, 0x10000);
  EXPECT_EQ(cell.convert, __DConvNone);
  EXPECT_EQ(cell.info, __DConvNone);
  EXPECT_EQ(cell.dual, __DConvNone);
  EXPECT_EQ(cell.convSrcType, 0u);
  EXPECT_EQ(cell.convDstType, 0u);
  // The swapped flag is still set from the source code even though nothing is selected.
  EXPECT_EQ(cell.param.swapped, 1u);
  // After a known destination, an unknown one must not reuse it: a writer asking for a
  // 3-byte type would otherwise get 8-byte elements.
  __DConvInfoSelect(&cell, &cell.param, 0x4000, 0x100000);
  EXPECT_EQ(cell.convDstType, 0x100000u);
  __DConvInfoSelect(&cell, &cell.param, 0x4000, 0x10000);
  EXPECT_EQ(cell.convert, __DConvNone);
  EXPECT_EQ(cell.convDstType, 0u);
  EXPECT_EQ(cell.convSrcType, 0u);
  // Destination code zero is handled like any unknown destination, and none of these selections
  // log.
  __DConvInfoSelect(&cell, &cell.param, 0x4000, 0);
  EXPECT_EQ(cell.convert, __DConvNone);
  EXPECT_EQ(cap.lines().size(), 0u);
}

TEST(Select, CachedSelectionGivesTheSameResult) {
  DConvCellFields a{}, b{};
  __DConvInfoSelect(&a, &a.param, 0x5800, 0x40800);
  DConvDest* dest = a.destCache;
  __DConvInfoSelect(&a, &a.param, 0x5800, 0x40800);
  __DConvInfoSelect(&b, &b.param, 0x5800, 0x40800);
  // Repeating the same pair keeps the same destination cache, and a fresh cell gets the same
  // routines.
  EXPECT_EQ(a.destCache, dest);
  EXPECT_EQ(a.convert, b.convert);
  EXPECT_EQ(a.info, b.info);
  EXPECT_EQ(a.dual, b.dual);
  EXPECT_EQ(nameOf(a.convert), "__DConvU16ToF32X");
  // The same destination, another source: the entry cache must not answer for it.
  __DConvInfoSelect(&a, &a.param, 0x5000, 0x40800);
  EXPECT_EQ(nameOf(a.convert), "__DConvU16ToF32X");
  // 0x5000 differs from 0x5800 here only in giving swapped 0, while the convert routine stays the
  // same.
  EXPECT_EQ(a.param.swapped, 0u);
  EXPECT_EQ(a.convSrcType, 0x5000u);
}

TEST(Select, DefaultSelectionTouchesNothingElse) {
  DConvCellFields cell{};
  __DConvInfoSelect(&cell, &cell.param, 0x4800, 0x4000);
  DConvDest* cache = cell.destCache;
  // Set after selection so the checks show that __DConvSelectDefault leaves param and destCache
  // alone.
  cell.param.swapped = 5;
  __DConvSelectDefault(&cell);
  EXPECT_EQ(cell.convSrcType, 0u);
  EXPECT_EQ(cell.convDstType, 0x100000u);
  EXPECT_EQ(nameOf(cell.convert), "__DConvDefaultToF64");
  EXPECT_EQ(nameOf(cell.info), "__DConvInfoDefault");
  EXPECT_EQ(nameOf(cell.dual), "__DConvInfoDualDefault");
  EXPECT_EQ(cell.param.swapped, 5u);
  EXPECT_EQ(cell.destCache, cache);
  std::vector<double> out(3);
  // The default converter runs with a null source and fills three doubles with an even ramp: 0,
  // 63.5 and 127.
  cell.convert(nullptr, 3, &cell.param, out.data());
  EXPECT_EQ(out, (std::vector<double>{0.0, 63.5, 127.0}));
}

}  // namespace
