// Sliders on the null back-end: the thumb's travel between its ends, values from positions and
// positions from values in the three families, the control entry's silent and notifying sets,
// equal bounds, and the set-up that widens a track too short for its thumb.
#include <gtest/gtest.h>

#include "gw/slider.h"
#include "gw/wgt.h"
#include "support_gw.h"

namespace {

int gCalls = 0;
int counted(gWgt*, void*) { return ++gCalls; }

class Sliders : public gwtest::NullToolkit {
 protected:
  void SetUp() override {
    NullToolkit::SetUp();
    win_ = openWindow();
    ASSERT_NE(win_, nullptr);
    gCalls = 0;
  }
  // A slider of the kind, `width` long with a thumb `thumb` wide, over lo..hi.
  gWgt* slider(uint32_t kind, float width, float thumb, double lo, double hi) {
    gWgtDesc d = gwtest::desc(kind, width, -1);
    gWgt* s = gWgtAdd(win_, nullptr, &d, 0);
    if (!s) return nullptr;
    gWgt* t = gwSliderThumb(s);
    if (!t) return nullptr;
    t->outerW += thumb - t->w;
    t->w = thumb;
    gwSliderValue v{};
    if (kind == kGwSliderH1) v.type = kGwSliderIntPair, v.ip[0] = int32_t(lo), v.ip[1] = int32_t(hi);
    else if (kind == kGwSliderH2) v.type = kGwSliderFloatPair, v.fp[0] = float(lo), v.fp[1] = float(hi);
    else v.type = kGwSliderDoublePair, v.dp[0] = lo, v.dp[1] = hi;
    if (!gwSliderControl(s, kGwSliderSetRange, &v) || !gwSliderControl(s, kGwSliderSetup, nullptr)) return nullptr;
    gwSliderValue cb{};
    cb.type = kGwSliderRoutine;
    cb.fn = counted;
    gwSliderControl(s, kGwSliderCallback, &cb);
    return s;
  }
  static float thumbAt(const gWgt* s) { return gwSliderThumb(s)->x - s->x; }
  gwWindow* win_ = nullptr;
};

TEST_F(Sliders, TheThumbTravelsBetweenItsEndsAndTheValueFollows) {
  gWgt* s = slider(kGwSliderH1, 106, 10, 0, 100);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(thumbAt(s), 3.0f);
  EXPECT_TRUE(gWgtShown(gwSliderThumb(s))) << "taller than its track, yet shown";
  struct Step {
    float to;         // position asked, from the slider's x
    double value;     // value after it
    float thumb;      // thumb's x after it, from the slider's x
    int calls;        // callbacks so far
  };
  const Step steps[] = {
      {500, 100, 93, 1},  // past the right end
      {93, 100, 93, 1},   // the end again: no change, no call
      {51, 53, 51, 2},    // 48 of 90 pixels: 53.3 rounds to 53
      {-40, 0, 3, 3},     // past the left end
  };
  for (const Step& st : steps) {
    gwSliderMoveToI(s, s->x + st.to);
    EXPECT_EQ(gwSliderValueGet(s), st.value) << st.to;
    EXPECT_EQ(thumbAt(s), st.thumb) << st.to;
    EXPECT_EQ(gCalls, st.calls) << st.to;
  }
}

TEST_F(Sliders, ASilentFractionSetCallsNothingAndAValueSetNotifies) {
  gWgt* s = slider(kGwSliderH1, 106, 10, 0, 100);
  ASSERT_NE(s, nullptr);
  gwSliderValue v{};
  v.type = kGwSliderInt;
  v.i = 25;
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetFraction, &v), 1);
  v.i = 50;
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetFraction, &v), 1);
  EXPECT_DOUBLE_EQ(gwSliderFractionI(s), 0.5);
  EXPECT_EQ(s->value.i32, 50);
  EXPECT_EQ(thumbAt(s), 48.0f);  // 3 + round(0.5 * 90)
  EXPECT_EQ(gwSliderControl(s, kGwSliderSetFraction, &v), 0) << "the same fraction again";
  EXPECT_EQ(gCalls, 0);
  v.i = 120;
  ASSERT_EQ(gwSliderControl(s, kGwSliderSet, &v), 1);
  EXPECT_EQ(s->value.i32, 100) << "clamped into the range";
  EXPECT_EQ(thumbAt(s), 93.0f);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gwSliderControl(s, kGwSliderSet, &v), 0) << "unchanged";
  EXPECT_EQ(gCalls, 1);
  // A fraction through the value entry of the integer family.
  gwSliderValue f{};
  f.type = kGwSliderDouble;
  f.d = 0.25;
  ASSERT_EQ(gwSliderControl(s, kGwSliderSet, &f), 1);
  EXPECT_EQ(s->value.i32, 25);
  EXPECT_EQ(gCalls, 2);
  // Reading back, with the family's own types only.
  gwSliderValue r{};
  r.type = kGwSliderInt;
  ASSERT_EQ(gwSliderControl(s, kGwSliderGetMax, &r), 1);
  EXPECT_EQ(r.i, 100);
  r.type = kGwSliderDouble;
  EXPECT_EQ(gwSliderControl(s, kGwSliderGetValue, &r), 0);
}

TEST_F(Sliders, TheFloatFamiliesMoveWithoutRounding) {
  for (uint32_t kind : {kGwSliderH2, kGwSliderH3}) {
    gCalls = 0;
    gWgt* s = slider(kind, 106, 10, -1.0, 1.0);
    ASSERT_NE(s, nullptr);
    gwSliderMoveToD(s, s->x + 3 + 30);  // a third of the 90-pixel travel
    EXPECT_NEAR(gwSliderValueGet(s), -1.0 + 2.0 / 3.0, 1e-6) << kind;
    EXPECT_EQ(gCalls, 1);
    gwSliderMoveToD(s, s->x + 1000);
    EXPECT_EQ(gwSliderValueGet(s), 1.0);
    EXPECT_EQ(thumbAt(s), 93.0f);
    gwSliderValue v{};
    v.type = kind == kGwSliderH2 ? kGwSliderFloat : kGwSliderDouble;
    v.f = 0.5f;
    if (kind == kGwSliderH3) v.d = 0.5;
    ASSERT_EQ(gwSliderControl(s, kGwSliderSet, &v), 1) << kind;
    EXPECT_DOUBLE_EQ(gwSliderValueGet(s), 0.5);
    EXPECT_EQ(thumbAt(s), 3.0f + 68.0f);  // 3 + round(0.75 * 90)
  }
}

TEST_F(Sliders, EqualBoundsMakeTheSliderInactiveAtTheBound) {
  gWgt* s = slider(kGwSliderH1, 106, 10, 0, 100);
  ASSERT_NE(s, nullptr);
  gwSliderValue v{};
  v.type = kGwSliderIntPair;
  v.ip[0] = v.ip[1] = 7;
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetRange, &v), 1);
  EXPECT_EQ(s->active, 0);
  EXPECT_EQ(gwSliderThumb(s)->active, 0);
  EXPECT_EQ(s->value.i32, 7);
  gwSliderValue one{};
  one.type = kGwSliderInt;
  one.i = 50;
  EXPECT_EQ(gwSliderControl(s, kGwSliderSet, &one), 0);
  EXPECT_EQ(gwSliderControl(s, kGwSliderSetFraction, &one), 0);
  v.ip[0] = 9;
  v.ip[1] = -9;  // given the wrong way round
  ASSERT_EQ(gwSliderControl(s, kGwSliderSetRange, &v), 1);
  EXPECT_EQ(s->lower.i32, -9);
  EXPECT_EQ(s->upper.i32, 9);
  EXPECT_EQ(s->active, 1);
}

TEST_F(Sliders, ATrackTooShortForItsThumbGrows) {
  gWgt* s = slider(kGwSliderH1, 12, 10, 0, 10);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 7.0f + 12.0f + 10.0f);
  gwSliderMoveToI(s, s->x + 100);
  EXPECT_EQ(s->value.i32, 10);
  EXPECT_EQ(thumbAt(s), s->w - 13.0f);
}

}  // namespace
