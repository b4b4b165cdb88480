// The cursor read-out texts: coordinate rounding by the axis's whole-number flags, the value
// with and without rounding, the empty text for no sample, and the numbers the area keeps.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "area/readout.h"

namespace {

std::string coord(double x, uint32_t rounding, uint32_t flags = 0) {
  char buf[64];
  __drawCoordText(x, rounding, flags, buf, sizeof buf);
  return buf;
}

std::string value(double v, uint32_t rounding) {
  char buf[64];
  __drawValueText(v, rounding, buf, sizeof buf);
  return buf;
}

TEST(Readout, CoordinateTexts) {
  struct Case {
    double x;
    uint32_t rounding, flags;
    const char* text;
  };
  const Case cases[] = {
      {0.5, 1, 0, "1"},                // the 1-based pixel number
      {-0.5, 1, 0, "0"},
      {2.7, 1, 0, "3"},
      {2.5, 1, kAxisWhole, "2"},       // a whole-number axis rounds ties to even
      {3.5, 1, kAxisWhole, "4"},
      {3.5, 1, kAxisRangeSet, "4"},
      {12.0, 0, 0, "12"},              // the conversion's point is cut
      {12.25, 0, 0, "12.25"},
      {-0.125, 0, 0, "-0.125"},
      {1234567.891234567, 0, 0, "1234567.8912346"},  // 14 significant digits
      {1e20, 0, 0, "1.e+20"},
      {0.0, 0, 0, "0"},
      {6.0, 1, kAxisValues, "6"},          // a curve's value is shown as it is
      {-15.5, 1, kAxisValues, "-15.5"},
      {-DBL_MAX, 1, 0, ""},                // no sample under the marker
      {-DBL_MAX, 0, kAxisValues, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(coord(c.x, c.rounding, c.flags), c.text) << c.x;
}

TEST(Readout, ValueTexts) {
  struct Case {
    double v;
    uint32_t rounding;
    const char* text;
  };
  const Case cases[] = {
      {-DBL_MAX, 0, ""},   // no sample under the cursor
      {-DBL_MAX, 1, ""},
      {2.7, 1, "2."},      // truncated, and the point stays
      {-2.7, 1, "-2."},    // toward zero
      {2.7, 0, "2.7"},
      {100.0, 0, "100."},
      {0.1234567891234, 0, "0.1234567891"},  // 10 significant digits
      {-1.5e-7, 0, "-1.5e-07"},
  };
  for (const Case& c : cases) EXPECT_EQ(value(c.v, c.rounding), c.text) << c.v;
}

TEST(Readout, TheAreaKeepsTheLastNumbersWithoutPages) {
  CellDrawArea area;
  DrawCursor cur;
  cur.x = 4.5;
  cur.y = -3.0;
  cur.value = 17.25;
  __drawCoordUpdate(&area, &cur);
  EXPECT_EQ(area.lastX, 4.5);
  EXPECT_EQ(area.lastY, -3.0);
  EXPECT_EQ(area.lastValue, 17.25);
  cur.value = -DBL_MAX;
  __drawCoordUpdateXY(&area, &cur);
  EXPECT_EQ(area.lastValue, 17.25);  // X and Y only
  __drawValueUpdate(&area, &cur);
  EXPECT_EQ(area.lastValue, -DBL_MAX);
}

}  // namespace
