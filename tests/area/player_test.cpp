// The frame player without a display: the start rule and the range ends, the end-of-range
// stop through the one-shot message, pause and resume, return on stop, hidden windows, the
// range edits and the texts of the player page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "graph/cell.h"
#include "area/player_page.h"
#include "gw/wgt.h"
#include "player_fixture.h"

namespace {

using playertest::PlayerBoard;
using playertest::Source;

AppTick& tick() { return AppState.tick; }

void range(Source& s, int32_t first, int32_t last, int32_t step, int32_t cur, uint32_t flags) {
  IOInput& in = s.input->in;
  in.firstFrame = first;
  in.lastFrame = last;
  in.step = step;
  in.curFrame = cur;
  in.frameFlags = flags;
}

TEST_F(PlayerBoard, AOneFrameSourceCannotPlay) {
  Source s = source(1, "/data/one.raw");
  EXPECT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 0);
  EXPECT_FALSE(playing());
  // Nor without a draw cell, a window or a running GUI loop.
  Source m = source(5, "/data/five.raw");
  EXPECT_EQ(__playerStart(m.stream, nullptr, &tick(), 0), 0);
  AppGuiRunning = 0;
  EXPECT_EQ(__playerStart(m.stream, m.draw, &tick(), 0), 0);
  AppGuiRunning = 1;
  m.draw->panelWindow = nullptr;
  EXPECT_EQ(__playerStart(m.stream, m.draw, &tick(), 0), 0);
  EXPECT_FALSE(playing());
}

TEST_F(PlayerBoard, AtTheRangeEndOnlyLoopStarts) {
  Source s = source(8, "/data/eight.raw");
  range(s, 2, 5, 1, 5, 0);
  EXPECT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 0);
  EXPECT_FALSE(playing());
  EXPECT_EQ(s.input->in.curFrame, 5);
  s.input->in.frameFlags = kFrameLoop;
  EXPECT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 1);
  EXPECT_TRUE(playing());
  EXPECT_EQ(s.input->in.curFrame, 2);
  EXPECT_EQ(s.input->in.startFrame, 5);
  EXPECT_EQ(tick().period, 40u);
  // A second start of the same pair is taken as it is; a toggle stops.
  EXPECT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 1);
  EXPECT_TRUE(playing());
  EXPECT_EQ(__playerStart(s.stream, s.draw, &tick(), 1), 1);
  EXPECT_FALSE(playing());
}

TEST_F(PlayerBoard, ARangeEndBeyondTheFramesIsPulledIn) {
  Source s = source(4, "/data/four.raw");
  range(s, 0, 9, 1, 1, 0);
  EXPECT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 1);
  EXPECT_EQ(s.input->in.lastFrame, 3);
  EXPECT_EQ(s.input->in.startFrame, 1);  // inside the range: playback starts where it stands
  EXPECT_EQ(s.input->in.curFrame, 1);
  __playerStop(&tick(), 0);
  range(s, 0, 3, 0, 1, 0);
  EXPECT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 0);  // no step
}

TEST_F(PlayerBoard, LeavingTheRangeStopsThroughTheEndMessage) {
  Source s = source(10, "/data/ten.raw");
  range(s, 0, 6, 3, 4, 0);
  ASSERT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 1);
  __playerStep0(&tick());  // 4 + 3 = 7 lies beyond 6
  EXPECT_FALSE(playing());
  EXPECT_EQ(s.input->in.curFrame, 4);
  // With loop the step goes to the first frame; backwards it wraps to the last.
  range(s, 1, 6, 3, 4, kFrameLoop);
  ASSERT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 1);
  __playerStep0(&tick());
  EXPECT_EQ(s.input->in.curFrame, 1);
  __playerStop(&tick(), 0);
  range(s, 1, 6, -2, 2, kFrameLoop | kFrameBackwards);
  ASSERT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 1);
  __playerStep0(&tick());
  EXPECT_EQ(s.input->in.curFrame, 6);
  __playerStep0(&tick());
  EXPECT_EQ(s.input->in.curFrame, 4);
  EXPECT_TRUE(playing());
}

TEST_F(PlayerBoard, APauseResumesItsOwnSource) {
  Source a = source(6, "/data/a.raw");
  Source b = source(6, "/data/b.raw");
  range(a, 0, 5, 1, 0, 0);
  ASSERT_EQ(__playerStart(a.stream, a.draw, &tick(), 0), 1);
  __playerStep0(&tick());
  __playerStep0(&tick());
  ASSERT_EQ(a.input->in.curFrame, 2);
  EXPECT_EQ(__playerStop(&tick(), 1), 1);
  EXPECT_FALSE(playing());
  EXPECT_EQ(tick().restart, 1);
  // The start names the other stream: the paused one plays on from where it paused.
  EXPECT_EQ(__playerStart(b.stream, b.draw, &tick(), 0), 1);
  EXPECT_EQ(tick().source.load(), a.input);
  EXPECT_EQ(a.input->in.curFrame, 2);
  EXPECT_EQ(a.input->in.startFrame, 0);  // a resume keeps the start frame
  // The hook: pause, then stop clears the pause.
  __playerCommand(0, &tick(), kPlayerCmdPause);
  EXPECT_FALSE(playing());
  EXPECT_EQ(tick().restart, 1);
  __playerCommand(0, &tick(), kPlayerCmdStop);
  EXPECT_EQ(tick().restart, 0);
  EXPECT_EQ(tick().saved.source, nullptr);
}

// In milliseconds the rate field is rewritten only when the rate changes: a run stopped before
// its first frame still rewrites the rate the run before it left there.
TEST_F(PlayerBoard, ARunStoppedBeforeItsFirstFrameRewritesTheRateItFound) {
  Source s = source(6, "/data/rate.raw");
  range(s, 0, 5, 1, 0, 0);
  tick().shownRate = 301;  // what the last run left in the field
  ASSERT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 1);
  char text[32] = "";
  EXPECT_EQ(__playerRateText(&tick(), kPlayerShowTime, text, sizeof text), 1);
  EXPECT_STREQ(text, "000");
  EXPECT_EQ(__playerRateText(&tick(), kPlayerShowTime, text, sizeof text), 0);  // then only changes
  __playerStop(&tick(), 0);
}

TEST_F(PlayerBoard, AStopWithReturnGoesBack) {
  Source s = source(9, "/data/nine.raw");
  const struct {
    uint32_t flags;
    int keep;
    int32_t after;
  } cases[] = {
      {kFrameReturn, 0, 3},                      // to the start frame
      {kFrameReturn | kFrameReturnFirst, 0, 1},  // to the first
      {0, 0, 6},                                 // stays
      {kFrameReturn, 1, 6},                      // a pause never returns
  };
  for (const auto& c : cases) {
    range(s, 1, 8, 1, 3, c.flags);
    ASSERT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 1);
    for (int i = 0; i < 3; ++i) __playerStep0(&tick());
    ASSERT_EQ(s.input->in.curFrame, 6);
    EXPECT_EQ(__playerStop(&tick(), c.keep), 1);
    EXPECT_EQ(s.input->in.curFrame, c.after) << c.flags << " " << c.keep;
    __playerStop(&tick(), 0);
  }
  EXPECT_EQ(__playerStop(&tick(), 0), 0);  // nothing left to stop
}

int gDrawMessages = 0;
void countDraw() { ++gDrawMessages; }

TEST_F(PlayerBoard, AHiddenWindowStepsWithoutTheDrawMessage) {
  Source s = source(5, "/data/hide.raw");
  range(s, 0, 4, 1, 0, kFrameLoop);
  tick().mmMode = 1;
  s.input->in.period = 1000000;  // the test steps by hand
  ASSERT_EQ(__playerStart(s.stream, s.draw, &tick(), 0), 1);
  gwUserMsg1HandlerSet(countDraw);
  gDrawMessages = 0;
  __playerStepMT(&tick());  // on the GUI thread the send is a direct call
  EXPECT_EQ(gDrawMessages, 1);
  EXPECT_EQ(s.input->in.curFrame, 1);
  win_->state |= kGwStateHidden;
  __playerStepMT(&tick());
  EXPECT_EQ(gDrawMessages, 1);
  EXPECT_EQ(s.input->in.curFrame, 2);
  win_->state &= ~kGwStateHidden;
  EXPECT_EQ(s.input->fill.block, nullptr);  // each step leaves the source's data stale
}

TEST_F(PlayerBoard, TheStepFollowsTheRequestAndTheDirection) {
  Source s = source(20, "/data/step.raw");
  range(s, 0, 19, 1, 0, kFrameStepField);
  EXPECT_EQ(__playerStepRequestSet(s.input, -3), 1);
  EXPECT_EQ(s.input->in.step, -3);
  EXPECT_TRUE(s.input->in.frameFlags & kFrameBackwards);
  EXPECT_EQ(__playerStepRequestSet(s.input, 0), 1);  // 0 keeps the direction: -1
  EXPECT_EQ(s.input->in.reqStep, -1);
  EXPECT_EQ(s.input->in.step, -1);
  s.input->in.frameFlags = 0;
  EXPECT_EQ(__playerStepRequestSet(s.input, 5), 0);  // the step field is off: only the request
  EXPECT_EQ(s.input->in.reqStep, 5);
}

TEST_F(PlayerBoard, TypedRangeEnds) {
  Source s = source(10, "/data/range.raw");
  range(s, 0, 9, 1, 5, 0);
  uint32_t v = 4;  // 1-based
  EXPECT_EQ(__playerLastSet(s.input, &v, 0), 2);
  EXPECT_EQ(s.input->in.lastFrame, 3);
  v = 4;
  EXPECT_EQ(__playerLastSet(s.input, &v, 0), 0);
  v = 100;
  EXPECT_EQ(__playerLastSet(s.input, &v, 0), 1);
  EXPECT_EQ(s.input->in.lastFrame, 9);
  v = 8;
  EXPECT_EQ(__playerFirstSet(s.input, &v, 0), 2);
  EXPECT_EQ(s.input->in.firstFrame, 7);
  v = 50;  // beyond the last: the last
  __playerFirstSet(s.input, &v, 0);
  EXPECT_EQ(s.input->in.firstFrame, 8);
  v = 1;
  __playerLastSet(s.input, &v, 0);  // at or below first + 1: first + 1 (1-based first + 2)
  EXPECT_EQ(s.input->in.lastFrame, 9);
  // Milliseconds at 40 ms a frame: 160 ms is the fifth frame, 200 ms the sixth.
  s.input->in.firstFrame = 0;
  v = 160;
  EXPECT_EQ(__playerLastSet(s.input, &v, 1), 2);
  EXPECT_EQ(s.input->in.lastFrame, 4);
  v = 200;
  EXPECT_EQ(__playerLastSet(s.input, &v, 1), 1);
  EXPECT_EQ(s.input->in.lastFrame, 5);
}

TEST(PlayerText, TimeCodes) {
  char text[261];
  const struct {
    int64_t frames;
    uint32_t period;
    const char* want;
  } cases[] = {
      {0, 40, "00:00:00:000"},
      {90000, 40, "01:00:00:000"},
      {45000, 40, "00:30:00:000"},
      {1, 1, "00:00:00:001"},
      {3661001, 1, "01:01:01:001"},
      {90000 * 30, 40, "30:00:00:000"},
      {12, 100, "00:00:01:200"},
      {116, 10, "00:00:01:160"},
      {7, 333, "00:00:02:331"},
  };
  for (const auto& c : cases) {
    __playerTimeCode(c.frames, c.period, text, sizeof text);
    EXPECT_STREQ(text, c.want) << c.frames;
  }
}

TEST(PlayerText, FrameFieldByDisplayModeAndStep) {
  CellIO s{};
  s.in.firstFrame = 10;
  s.in.curFrame = 10;
  s.in.period = 40;
  s.in.step = 1;
  s.in.displayMode = kPlayerShowTime;
  char text[261] = "";
  ASSERT_EQ(__playerFrameText(&s, text, sizeof text), 1);
  EXPECT_STREQ(text, kPlayerTimeZero);
  s.in.curFrame = 10 + 90000;
  __playerFrameText(&s, text, sizeof text);
  EXPECT_STREQ(text, "01:00:00:000");
  s.in.step = -2;
  __playerFrameText(&s, text, sizeof text);
  EXPECT_STREQ(text, "00:30:00:000");
  s.in.displayMode = kPlayerShowFrames;
  __playerFrameText(&s, text, sizeof text);
  EXPECT_STREQ(text, "90001");
  s.in.displayMode = 2;
  std::strcpy(text, "kept");
  EXPECT_EQ(__playerFrameText(&s, text, sizeof text), 0);
  EXPECT_STREQ(text, "kept");
}

TEST(PlayerText, RateAndPeriod) {
  AppTick t{};
  AppTickDefaults(&t);
  char text[32];
  const struct {
    uint32_t elapsed, steps;
    const char* ms;
    const char* fps;
  } cases[] = {
      {70, 10, "007", "142.86"},
      {400, 10, "040", "25.00"},
      {1230, 10, "123", "8.13"},
      {0, 0, "000", "0.00"},
  };
  for (const auto& c : cases) {
    t.startTime = 1000;
    t.lastTime = 1000 + c.elapsed;
    t.steps = c.steps;
    t.shownRate = -1;
    ASSERT_EQ(__playerRateText(&t, kPlayerShowTime, text, sizeof text), 1);
    EXPECT_STREQ(text, c.ms);
    EXPECT_EQ(__playerRateText(&t, kPlayerShowTime, text, sizeof text), 0);  // unchanged: not rewritten
    ASSERT_EQ(__playerRateText(&t, kPlayerShowFrames, text, sizeof text), 1);
    EXPECT_STREQ(text, c.fps);
  }
  EXPECT_EQ(__playerPeriodFromValue(25.0, kPlayerShowFrames), 40u);
  EXPECT_EQ(__playerPeriodFromValue(0.0, kPlayerShowFrames), 2147483647u);
  EXPECT_EQ(__playerPeriodFromValue(-5.0, kPlayerShowFrames), 2147483647u);
  EXPECT_EQ(__playerPeriodFromValue(0.4, kPlayerShowTime), 1u);
  EXPECT_EQ(__playerPeriodFromValue(39.5, kPlayerShowTime), 40u);
  EXPECT_EQ(__playerPeriodFromValue(1e12, kPlayerShowTime), 2147483647u);
  __playerPeriodText(40, kPlayerShowFrames, text, sizeof text);
  EXPECT_STREQ(text, "25.00");
  __playerPeriodText(0, kPlayerShowFrames, text, sizeof text);
  EXPECT_STREQ(text, "0.00");
  __playerPeriodText(7, kPlayerShowTime, text, sizeof text);
  EXPECT_STREQ(text, "007");
  uint32_t ms = 0;
  EXPECT_EQ(__playerTimeParse("1:02:03:004", &ms), 1);
  EXPECT_EQ(ms, 3723004u);
  EXPECT_EQ(__playerTimeParse("5:300", &ms), 1);
  EXPECT_EQ(ms, 5300u);
  EXPECT_EQ(__playerTimeParse("x", &ms), 0);
}

// The time fields read their parts with the utility library's reader of colon-separated
// integers: blanks and a leading sign skipped, an empty part 0, fewer parts the last ones.
TEST(Player, TimeFieldsReadTheirPartsWithTheLibrarysReader) {
  const struct {
    const char* text;
    uint32_t ms;
  } cases[] = {{"1::2", 60002u}, {" 3 : 4 ", 3004u}, {"+7", 7u}, {"-7", 7u}};
  for (const auto& t : cases) {
    uint32_t ms = 0;
    EXPECT_EQ(__playerTimeParse(t.text, &ms), 1) << t.text;
    EXPECT_EQ(ms, t.ms) << t.text;
  }
}

TEST_F(PlayerBoard, TheModeButtonShowsFOrT) {
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = 37;
  d.style = kGwStyleInGroup;
  d.width = 10.0f;
  d.height = 14.0f;
  d.color = kGwColorClassDefault;
  d.text = "F";
  gWgt* b = gWgtAdd(win_, nullptr, &d, 0);
  ASSERT_NE(b, nullptr);
  const struct {
    uint32_t mode;
    const char* want;
  } cases[] = {{kPlayerShowTime, "T"}, {kPlayerShowFrames, "F"}, {2, "S"}, {7, "F"}};
  for (const auto& c : cases) {
    __playerModeCaptionSet(b, c.mode);
    EXPECT_STREQ(b->text.str.c_str(), c.want);
  }
}

}  // namespace
