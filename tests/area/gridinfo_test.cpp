// The grid page's spacing, presets and master switches, and the information page's size line.
#include <gtest/gtest.h>

#include <string>

#include "area/gridinfo.h"

namespace {

TEST(GridPage, TypedSpacing) {
  struct Case {
    uint32_t typed, stored;
  };
  const Case cases[] = {{37, 40}, {801, 800}, {102, 100}, {800, 800}, {40, 40}, {0, 40}, {0xFFFFFFFF, 800}, {43, 40}};
  for (const Case& c : cases) EXPECT_EQ(__drawGridSpacingValue(c.typed), c.stored) << c.typed;
}

int gResets = 0;
void countReset(Cell*, AxisRecord* r) {
  ++gResets;
  r->step = r->spacing;
}

TEST(GridPage, SpacingRunsTheResetOnlyWhenItChanges) {
  AxisRecord r;
  r.reset = countReset;
  gResets = 0;
  EXPECT_EQ(__drawGridSpacingSet(nullptr, &r, 0, 203), 1);
  EXPECT_EQ(r.spacing, 200);
  EXPECT_EQ(r.step, 200.0);
  EXPECT_EQ(__drawGridSpacingSet(nullptr, &r, 0, 201), 0);  // still 200
  EXPECT_EQ(gResets, 1);
  // The area's own Y record has no reset: the word is stored, the step stays.
  AxisRecord y;
  const double step = y.step;
  EXPECT_EQ(__drawGridSpacingSet(nullptr, &y, 1, 37), 1);
  EXPECT_EQ(y.curveSpacing, 40);
  EXPECT_EQ(y.step, step);
}

TEST(GridPage, PresetsAndMasters) {
  AxisRecord r;
  __drawGridStyleSet(&r, 1, 1);  // Color and Bold: row 3
  EXPECT_FLOAT_EQ(r.gridColor[0], 0.85f);
  EXPECT_FLOAT_EQ(r.secondColor[2], 0.37f);
  __drawGridStyleSet(&r, 1, 0);
  EXPECT_FLOAT_EQ(r.gridColor[2], 0.92f);

  AxisStatePair p;
  __drawGridMasterSet(&p, 1);  // both off: both on
  EXPECT_EQ(p.x.gridOn, 1u);
  EXPECT_EQ(p.y.gridOn, 1u);
  AxisStatePair q;
  q.x.gridOn = 1;
  __drawGridMasterSet(&q, 1);  // X on: Y as it was
  EXPECT_EQ(q.y.gridOn, 0u);
  __drawGridAxisSet(&q, 0, 0);  // X off with Y off: the master goes off
  EXPECT_EQ(q.gridMaster, 0u);
  __drawGridAxisSet(&q, 1, 1);
  EXPECT_EQ(q.gridMaster, 1u);
}

TEST(InfoPage, HeaderSizes) {
  struct Case {
    int32_t x, y;
    const char* text;
  };
  const Case cases[] = {
      {640, 1, "X: 640"}, {0, 1, "XY: 0 x 1"}, {0, 0, "Axis: unknow"}, {640, 480, "XY: 640 x 480"},
      {5, 0, "X: 5"},     {-3, 1, "XY: -3 x 1"},
  };
  for (const Case& c : cases) {
    char buf[64];
    __drawInfoSizesText(c.x, c.y, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.text) << c.x << " x " << c.y;
  }
}

}  // namespace
