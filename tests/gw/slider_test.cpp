// Sliders on the null back-end: the thumb's travel between its ends, values from positions and
// positions from values in the three families, the control entry's silent and notifying sets,
// equal bounds, and the set-up that widens a track too short for its thumb.
#include <gtest/gtest.h>

#include "gw/input.h"
#include "gw/layout.h"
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
  static bool vertical(uint32_t kind) { return kind >= kGwSliderV1 && kind <= kGwSliderV3; }
  // A slider of the kind, `width` long with a thumb `thumb` wide, over lo..hi, anchored by the
  // window's layout selector (top-left unless given).
  gWgt* slider(uint32_t kind, float width, float thumb, double lo, double hi, uint32_t selector = 0) {
    if (selector) gwGrpSelectorSet(win_, selector);
    const bool v = vertical(kind);
    gWgtDesc d = gwtest::desc(kind, v ? -1 : width, v ? width : -1);
    gWgt* s = gWgtAdd(win_, nullptr, &d, 0);
    if (selector) gwGrpSelectorSet(win_, kGwSelectorDefault);
    if (!s) return nullptr;
    gWgt* t = gwSliderThumb(s);
    if (!t) return nullptr;
    (v ? t->outerH : t->outerW) += thumb - (v ? t->h : t->w);
    (v ? t->h : t->w) = thumb;
    return range(s, lo, hi) ? s : nullptr;
  }
  // Sets the range in the family's own pair type, runs the set-up and counts the callbacks.
  static bool range(gWgt* s, double lo, double hi) {
    gwSliderValue v{};
    const uint32_t kind = s->kind;
    if (kind == kGwSliderH1 || kind == kGwSliderV1) v.type = kGwSliderIntPair, v.ip[0] = int32_t(lo), v.ip[1] = int32_t(hi);
    else if (kind == kGwSliderH2 || kind == kGwSliderV2) v.type = kGwSliderFloatPair, v.fp[0] = float(lo), v.fp[1] = float(hi);
    else v.type = kGwSliderDoublePair, v.dp[0] = lo, v.dp[1] = hi;
    if (!gwSliderControl(s, kGwSliderSetRange, &v) || !gwSliderControl(s, kGwSliderSetup, nullptr)) return false;
    gwSliderValue cb{};
    cb.type = kGwSliderRoutine;
    cb.fn = counted;
    gwSliderControl(s, kGwSliderCallback, &cb);
    return true;
  }
  static float thumbAt(const gWgt* s) {
    return vertical(s->kind) ? gwSliderThumb(s)->y - s->y : gwSliderThumb(s)->x - s->x;
  }
  static float startOf(const gWgt* s) { return vertical(s->kind) ? s->y : s->x; }
  static void snap(gWgt* s) {
    gwSliderValue f{};
    f.type = kGwSliderInt;
    f.i = 0x100;
    ASSERT_EQ(gwSliderControl(s, kGwSliderFlags, &f), 1);
  }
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

// Vertical sliders run along y; a horizontal one anchored right and a vertical one not anchored
// top count from the far end. Positions are thumb origins along the slider's own axis.
TEST_F(Sliders, VerticalAndReversedSlidersMoveAlongTheirAxis) {
  struct Case {
    uint32_t kind, selector;
    double atLow, atMiddle, atHigh;  // values at the near end, 48 pixels in, and the far end
  };
  const Case cases[] = {
      {kGwSliderH1, 0, 0, 53, 100},          {kGwSliderH1, 0x30000, 100, 47, 0},
      {kGwSliderV1, 0x24000, 0, 53, 100},    {kGwSliderV1, 0x84000, 100, 47, 0},
      {kGwSliderV2, 0x24000, 0, 160.0 / 3, 100}, {kGwSliderV3, 0x84000, 100, 140.0 / 3, 0},
  };
  for (const Case& c : cases) {
    gCalls = 0;
    gWgt* s = slider(c.kind, 106, 10, 0, 100, c.selector);
    ASSERT_NE(s, nullptr) << c.kind;
    // The value's own place at the start: a reversed slider keeps its minimum at the far end.
    EXPECT_EQ(thumbAt(s), c.atLow == 0 ? 3.0f : 93.0f) << c.kind << " " << c.selector;
    const float at[3] = {-20, 3 + 48, 500};
    const double want[3] = {c.atLow, c.atMiddle, c.atHigh};
    const float thumb[3] = {3, 51, 93};
    for (int i = 0; i < 3; ++i) {
      gwSliderMoveToI(s, startOf(s) + at[i]);
      EXPECT_NEAR(gwSliderValueGet(s), want[i], 1e-5) << c.kind << " " << c.selector << " step " << i;
      EXPECT_EQ(thumbAt(s), thumb[i]) << c.kind << " " << c.selector << " step " << i;
    }
    EXPECT_EQ(gCalls, c.atLow == 0 ? 2 : 3) << c.kind;
    // Placing by value mirrors a reversed slider: the thumb of 25 stands where 75 would stand.
    gwSliderValue v{};
    v.type = kGwSliderInt;
    v.i = 26;  // the family's last fraction may be the one wanted: a silent set of it is ignored
    gwSliderControl(s, kGwSliderSetFraction, &v);
    v.i = 25;
    ASSERT_EQ(gwSliderControl(s, kGwSliderSetFraction, &v), 1);
    EXPECT_NEAR(thumbAt(s), c.atLow == 0 ? 3 + 22.5f : 3 + 67.5f, 0.5f) << c.kind << " " << c.selector;
  }
}

// The drag reads the pointer in the window: a reversed slider measures it from the far edge.
TEST_F(Sliders, DraggingMeasuresAReversedSliderFromTheFarEdge) {
  struct Case {
    uint32_t kind, selector;
    double want;
  };
  const Case cases[] = {{kGwSliderH1, 0, 53}, {kGwSliderH1, 0x30000, 47}, {kGwSliderV1, 0x24000, 53},
                        {kGwSliderV1, 0x84000, 47}};
  for (const Case& c : cases) {
    gWgt* s = slider(c.kind, 106, 10, 0, 100, c.selector);
    ASSERT_NE(s, nullptr);
    const bool v = vertical(c.kind), rev = c.selector == 0x30000 || c.selector == 0x84000;
    // The pointer on the thumb's centre, 48 pixels into the travel.
    const float along = startOf(s) + 3 + 48 + 5;
    const float extent = float(v ? win_->height : win_->width);
    const int32_t p = int32_t(rev ? extent - along : along);
    gwInput().x = v ? 0 : p;
    gwInput().y = v ? p : 0;
    ASSERT_EQ(gwSliderDragI(s), 1);
    EXPECT_EQ(gwSliderValueGet(s), c.want) << c.kind << " " << c.selector;
    EXPECT_EQ(thumbAt(s), 51.0f) << c.kind << " " << c.selector;
  }
}

// With fewer values than pixels and snapping on, the thumb lands on the value's own pixel:
// a move towards the far end rounds the value up, one back truncates it.
TEST_F(Sliders, SnappingPutsTheThumbOnTheValuesPixel) {
  struct Step {
    float to;     // position asked, from the slider's start
    int value;
    float thumb;  // from the slider's start
  };
  struct Case {
    uint32_t kind, selector;
    Step steps[4];
  };
  // Range 0..7 over 90 pixels: 90 / 7 = 12.857 pixels a value.
  const Case cases[] = {
      {kGwSliderH1, 0, {{43, 4, 54}, {33, 2, 29}, {3 + 89, 7, 93}, {-5, 0, 3}}},
      {kGwSliderV1, 0x24000, {{43, 4, 54}, {33, 2, 29}, {3 + 89, 7, 93}, {-5, 0, 3}}},
      {kGwSliderH1, 0x30000, {{43, 4, 42}, {63, 2, 67}, {33, 5, 29}, {500, 0, 93}}},
      {kGwSliderV1, 0x84000, {{43, 4, 42}, {63, 2, 67}, {33, 5, 29}, {500, 0, 93}}},
  };
  for (const Case& c : cases) {
    gWgt* s = slider(c.kind, 106, 10, 0, 7, c.selector);
    ASSERT_NE(s, nullptr);
    snap(s);
    for (const Step& st : c.steps) {
      gwSliderMoveToI(s, startOf(s) + st.to);
      EXPECT_EQ(s->value.i32, st.value) << c.kind << " " << c.selector << " to " << st.to;
      EXPECT_EQ(thumbAt(s), st.thumb) << c.kind << " " << c.selector << " to " << st.to;
    }
  }
  // Without the snap flag the thumb stays where it was put and the value is the nearest.
  gWgt* s = slider(kGwSliderH1, 106, 10, 0, 7);
  ASSERT_NE(s, nullptr);
  gwSliderMoveToI(s, s->x + 43);
  EXPECT_EQ(s->value.i32, 3);
  EXPECT_EQ(thumbAt(s), 43.0f);
}

// A slider set up without a thumb takes the range and the fraction that its family's sliders
// set last; each bound is remembered on its own.
TEST_F(Sliders, ASliderWithoutThumbTakesTheFamilysLastRangeAndFraction) {
  gWgt* c = slider(kGwSliderH1, 106, 10, 0, 1);
  gWgt* a = slider(kGwSliderH1, 106, 10, 0, 50);
  gWgt* b = slider(kGwSliderH1, 106, 10, 0, 100);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  gwSliderValue v{};
  v.type = kGwSliderInt;
  v.i = 80;
  ASSERT_EQ(gwSliderControl(b, kGwSliderSetMax, &v), 1);
  v.i = 10;
  ASSERT_EQ(gwSliderControl(a, kGwSliderSetMin, &v), 1);
  v.i = 50;
  ASSERT_EQ(gwSliderControl(a, kGwSliderSetFraction, &v), 1);
  gWgt* thumb = c->chainNext;
  c->chainNext = nullptr;
  ASSERT_EQ(gwSliderControl(c, kGwSliderSetup, nullptr), 1);
  EXPECT_EQ(c->lower.i32, 10);
  EXPECT_EQ(c->upper.i32, 80);
  EXPECT_EQ(c->value.i32, 45);  // 10 + round(70 * 0.5)
  EXPECT_EQ(gwSliderDragI(c), 0) << "no thumb, no drag";
  c->chainNext = thumb;
}

}  // namespace
