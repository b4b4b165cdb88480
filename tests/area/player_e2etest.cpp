// zolk32 plays a three-frame raw file under a private Xvfb (SDL's x11 driver, asserted through
// the log): each frame holds a bright band in its own third of the picture; Alt+Enter starts
// playback and the picture, read from the X server while it plays, shows the bands of the
// second and third frames in turn and then, as a stop returns to the frame playback started
// at, the first again.
// The watcher stops after four pictures or when the bound runs out; under load a frame that
// showed only while it was not scheduled may be missing from what it saw.
// The player page's fields take typing: a first or last frame typed there (Backspace taking
// back a digit) reaches the player, and a period typed there slows playback so that each played
// frame shows with its number in the frame counter and its place on the position slider.
// A frame count changed on the Input page is shown in the player's range.
// After a stop, with or without the return, the value read-out gives the value of the frame
// shown; a line's profile in the "Tools" window follows the frames as they play.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support_board.h"
#include "support_program.h"

namespace {

using areatest::Spot;

constexpr int kW = 120, kH = 90, kFrames = 3, kBand = kW / kFrames;

class PlayerE2E : public areatest::ProgramTest {
 protected:
  // Frame k: a dark ramp with a band of 4000 over columns [k * 40, k * 40 + 40), 16-bit
  // little-endian, described by its script file.
  std::string movie() {
    const std::string data = dir_.file("movie.raw");
    std::ofstream out(data, std::ios::binary);
    for (int k = 0; k < kFrames; ++k)
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const uint16_t v = (x / kBand == k) ? 4000 : static_cast<uint16_t>((x * 7 + y * 11) % 2000);
          out.put(static_cast<char>(v & 0xFF)).put(static_cast<char>(v >> 8));
        }
    std::ofstream(dir_.file("movie.fs")) << "SELECT ( URL = \"movie.raw\" )\n{\n  BITPIX=16; SIZEX=" << kW
                                         << "; SIZEY=" << kH << ";\n}\n";
    return data;
  }

  // Places in the board window (window coordinates): the player page under the canvas.
  using Box = zolktest::ScreenBox;
  static constexpr Spot kToFirst{403, 631};
  static constexpr Spot kPlay{456, 631};
  static constexpr Spot kForward{508, 631};
  static constexpr Spot kLoop{566, 631};
  static constexpr Spot kReturn{614, 631};
  static constexpr Spot kStepOn{412, 656};
  static constexpr Spot kStepField{412, 673};
  static constexpr Spot kValueLive{467, 656};
  static constexpr Spot kFirstField{465, 673};
  static constexpr Spot kLastField{535, 673};
  static constexpr Spot kPeriodField{589, 673};
  static constexpr Box kPlayCaption{446, 627, 20, 8};
  static constexpr Box kCounter{507, 651, 60, 12};
  static constexpr Box kSlider{393, 639, 100, 8};
  static constexpr Box kStepText{397, 668, 33, 11};
  static constexpr Box kFirstText{433, 668, 64, 11};
  static constexpr Box kLastText{503, 668, 64, 11};
  static constexpr Box kPeriodText{573, 668, 33, 11};
  static constexpr Box kValueText{290, 636, 92, 11};

  // The board window, and the picture's box in it with the frame counter and the position
  // slider: one read of the screen shows them as one frame put them there.
  bool findPicture() {
    if (!canvasColours(true)) return false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const std::string b = box();
    if (std::sscanf(b.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1) != 4 || x1 - x0 + 1 != kW || y1 - y0 + 1 != kH)
      return false;
    board_ = boardWindow();
    const Box at = zolktest::windowPlace(board_);
    if (board_.empty() || at.w == 0) return false;
    picture_ = Box{x0 - at.x, y0 - at.y, kW, kH};
    const int left = std::min({picture_.x, kCounter.x, kSlider.x});
    const int top = std::min({picture_.y, kCounter.y, kSlider.y});
    const int right = std::max({picture_.x + picture_.w, kCounter.x + kCounter.w, kSlider.x + kSlider.w});
    const int bottom = std::max({picture_.y + picture_.h, kCounter.y + kCounter.h, kSlider.y + kSlider.h});
    both_ = Box{left, top, right - left, bottom - top};
    click(board_, kBoardAside);  // the first click activates the window
    return true;
  }
  std::string read() { return zolktest::windowPixels(board_, both_); }
  // A part of a read.
  std::string part(const std::string& rgb, const Box& b) const {
    std::string out;
    if (rgb.size() != static_cast<size_t>(both_.w) * both_.h * 3) return out;
    for (int y = 0; y < b.h; ++y)
      out.append(rgb, (static_cast<size_t>(b.y - both_.y + y) * both_.w + (b.x - both_.x)) * 3,
                 static_cast<size_t>(b.w) * 3);
    return out;
  }
  // The frame a read shows: the third of the picture that holds the bright band, or -1.
  int frameIn(const std::string& rgb) const {
    const std::string p = part(rgb, picture_);
    if (p.empty()) return -1;
    double third[kFrames] = {};
    for (size_t i = 0; i < p.size(); ++i) third[(i / 3) % kW / kBand] += static_cast<unsigned char>(p[i]);
    int best = 0;
    for (int k = 1; k < kFrames; ++k)
      if (third[k] > third[best]) best = k;
    for (int k = 0; k < kFrames; ++k)
      if (k != best && third[best] < 1.5 * third[k]) return -1;
    return best;
  }
  // Waits until the screen shows the frame and holds still; that read.
  std::string settledOn(int frame) {
    std::string last, now;
    zolktest::waitUntil([&] {
      now = read();
      const bool still = now == last && frameIn(now) == frame;
      last = now;
      return still;
    });
    return now;
  }

  // The pointer onto a pixel of the picture: the cross-hair and the read-outs take it.
  bool pointAt(int x, int y) {
    const Box at = zolktest::windowPlace(board_);
    return at.w > 0 && pointTo(at.x + picture_.x + x, at.y + picture_.y + y);
  }
  std::string valueText() { return zolktest::windowPixels(board_, kValueText); }

  std::string board_;
  Box picture_, both_;
};

TEST_F(PlayerE2E, AThreeFrameFilePlaysFrameByFrame) {
  const std::string file = movie();
  start({file});
  ASSERT_TRUE(canvasColours(true)) << logText();
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const std::string first = box();
  ASSERT_EQ(std::sscanf(first.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1), 4) << first;
  ASSERT_EQ(x1 - x0 + 1, kW) << first;
  ASSERT_EQ(y1 - y0 + 1, kH) << first;
  const std::string win = boardWindow();
  ASSERT_FALSE(win.empty());

  const std::string out = dir_.file("frame");
  std::string watch = ZOLK_SOURCE_DIR;
  watch += "/tests/area/player_watch.py";
  int rc = -1;
  const std::string seen = zolktest::spawnCapture(
      {ZOLK_PYTHON, watch, std::to_string(x0),
       std::to_string(y0), std::to_string(kW), std::to_string(kH), "60", win, "alt+Return", out, "4"},
      &rc);
  ASSERT_EQ(rc, 0) << seen;
  // The bands as they showed, repeats of one picture folded.
  std::vector<std::string> bands;
  for (const auto& line : zolktest::splitLines(seen))
    if (!line.empty() && (bands.empty() || bands.back() != line)) bands.push_back(line);
  auto bandOf = [](int k) {
    char text[40];
    std::snprintf(text, sizeof text, "band %d %d", k * kBand, k * kBand + kBand - 1);
    return std::string(text);
  };
  // Frame 0, then the later frames in order (a frame shown while the watcher was not scheduled
  // may be missed under load), then frame 0 again after the stop.
  ASSERT_GE(bands.size(), 3u) << seen << "\n" << logText();
  EXPECT_EQ(bands.front(), bandOf(0)) << seen;
  EXPECT_EQ(bands.back(), bandOf(0)) << seen;
  int last = 0;
  for (size_t i = 1; i + 1 < bands.size(); ++i) {
    int k = -1;
    for (int f = 1; f < kFrames; ++f)
      if (bands[i] == bandOf(f)) k = f;
    EXPECT_GT(k, last) << seen;
    last = k;
  }
  EXPECT_TRUE(alive());
}

// A frame typed into the first- or last-frame field, with Backspace taking back a digit and
// Enter ending the edit, reaches the player: a first frame 2 is shown; from the third frame, a
// last frame of "23" less its 3 brings the second back (a last frame of 23 or 3 would leave
// the third shown).
TEST_F(PlayerE2E, AFrameTypedIntoTheFirstOrLastFieldReachesThePlayer) {
  struct Case {
    const char* name;
    int forwards;  // step button clicks before the typing
    Spot field;
    std::vector<std::string> keys;  // typed after select-all, before Enter
    int shown;                      // the frame then shown (from 0)
  };
  const Case cases[] = {
      {"first 2", 0, kFirstField, {"2"}, 1},
      {"last 23, Backspace", 2, kLastField, {"2", "3", "BackSpace"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({movie()});
    ASSERT_TRUE(findPicture()) << logText();
    EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    ASSERT_EQ(frameIn(settledOn(0)), 0);
    for (int k = 1; k <= c.forwards; ++k) {
      click(board_, kForward);
      ASSERT_EQ(frameIn(settledOn(k)), k);
    }
    click(board_, c.field);
    std::vector<std::string> keys{"key", "--window", board_, "ctrl+a"};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    keys.push_back("Return");
    ASSERT_TRUE(xdo(keys));
    int shown = -1;
    EXPECT_TRUE(zolktest::waitUntil([&] { return (shown = frameIn(read())) == c.shown; }))
        << "frame " << shown << " shown";
    EXPECT_TRUE(alive());
  }
}

// One frame a second typed into the period field, loop on: every played frame shows with its
// own number in the frame counter and its own place on the position slider, as the step button
// showed them.
TEST_F(PlayerE2E, EachPlayedFrameShowsWithItsNumberAndPlace) {
  start({movie()});
  ASSERT_TRUE(findPicture()) << logText();
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  const std::string period = zolktest::settledWindowPixels(board_, kPeriodText);
  type(board_, kPeriodField, "1");
  // 20.00 frames a second became 1.00.
  ASSERT_TRUE(zolktest::waitUntil([&] { return zolktest::windowPixels(board_, kPeriodText) != period; }));
  std::string counter[kFrames], slider[kFrames];
  for (int k = 0; k < kFrames; ++k) {
    const std::string shown = settledOn(k);
    ASSERT_EQ(frameIn(shown), k);
    counter[k] = part(shown, kCounter);
    slider[k] = part(shown, kSlider);
    if (k + 1 < kFrames) click(board_, kForward);
  }
  ASSERT_NE(counter[1], counter[2]);
  ASSERT_NE(slider[0], slider[1]);
  ASSERT_NE(slider[1], slider[2]);
  click(board_, kToFirst);
  settledOn(0);
  click(board_, kLoop);
  click(board_, kPlay);
  for (int k = 1; k < kFrames; ++k) {
    const bool numbered = zolktest::waitUntil([&] {
      const std::string now = read();
      return frameIn(now) == k && part(now, kCounter) == counter[k] && part(now, kSlider) == slider[k];
    });
    EXPECT_TRUE(numbered) << "frame " << k + 1 << " did not show with its number and place";
  }
  click(board_, kPlay);
  EXPECT_TRUE(alive());
}

// The pointer rests on a pixel of the third frame's band, whose value the first two frames do
// not have. Played at two frames a second from the first frame to the end: with return off the
// stop stays on the third frame and the value read-out, which did not follow the played frames,
// gives the third frame's value; with return on and the read-out following the played frames,
// the stop goes back to the first frame and the read-out gives the first frame's value again.
// Each value is the one the read-out showed when the step button brought that frame.
// The third frame's value shows for one period only before such a stop: a loaded machine may
// not read the screen within it, so the read-out is first seen following the frames played in a
// loop, and the loop is then switched off to let the run end.
TEST_F(PlayerE2E, AfterAStopTheValueReadOutIsOfTheFrameShown) {
  struct Case {
    const char* name;
    Spot toggle;  // clicked before playing
    bool valueLive;
    int stoppedOn;
  };
  const Case cases[] = {
      {"return off", kReturn, false, 2},
      {"return on, value live", kValueLive, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start({movie()});
    ASSERT_TRUE(findPicture()) << logText();
    EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    ASSERT_TRUE(pointAt(kBand * 2 + kBand / 2, kH / 2));
    std::string value[kFrames];
    for (int k = 0; k < kFrames; ++k) {
      ASSERT_EQ(frameIn(settledOn(k)), k);
      value[k] = zolktest::settledWindowPixels(board_, kValueText);
      if (k + 1 < kFrames) click(board_, kForward);
    }
    ASSERT_NE(value[0], value[2]);
    click(board_, kToFirst);
    ASSERT_EQ(frameIn(settledOn(0)), 0);
    ASSERT_TRUE(zolktest::waitUntil([&] { return valueText() == value[0]; }));
    click(board_, c.toggle);
    const std::string period = zolktest::settledWindowPixels(board_, kPeriodText);
    type(board_, kPeriodField, "2");
    ASSERT_TRUE(zolktest::waitUntil([&] { return zolktest::windowPixels(board_, kPeriodText) != period; }));
    const std::string idle = zolktest::settledWindowPixels(board_, kPlayCaption);
    if (c.valueLive) click(board_, kLoop);
    click(board_, kPlay);
    // The read-out that follows the frames shows the third one's value while they play. The
    // first frame with its value shows while they play too: the run has ended only when the
    // play button, down while the loop lasts, is up again.
    if (c.valueLive) {
      ASSERT_TRUE(zolktest::waitUntil([&] { return zolktest::windowPixels(board_, kPlayCaption) != idle; }));
      ASSERT_TRUE(zolktest::waitUntil([&] { return valueText() == value[2]; }));
      click(board_, kLoop);
      ASSERT_TRUE(zolktest::waitUntil([&] { return zolktest::windowPixels(board_, kPlayCaption) == idle; }));
    }
    const bool shown = zolktest::waitUntil(
        [&] { return frameIn(read()) == c.stoppedOn && valueText() == value[c.stoppedOn]; });
    const std::string now = valueText();
    EXPECT_TRUE(shown) << "frame " << frameIn(read()) + 1 << " shown, the value read-out "
                       << (now == value[0] ? "of the first" : now == value[2] ? "of the third" : "of neither");
    EXPECT_TRUE(alive());
  }
}

// A line drawn with F5 along the middle row of the picture gives its profile in the "Tools"
// window: the plateau of each frame's band, in the first, second or last third of the line.
// With loop on and a step of three frames over the three, a play started on the third frame
// goes to the first and shows it over and over: the profile, the third frame's before, shows
// the first frame's while it plays. A check made while the player holds one frame cannot fall
// in step with frames that change; no stop comes before it (a stop draws the profile of the
// frame it goes back to by itself).
TEST_F(PlayerE2E, TheProfileOfALineFollowsThePlayedFrames) {
  start({movie()});
  ASSERT_TRUE(findPicture()) << logText();
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  // A field typed into, once it shows the new text.
  auto typed = [&](Spot field, const Box& text, const std::string& digits) {
    const std::string was = zolktest::settledWindowPixels(board_, text);
    type(board_, field, digits);
    return zolktest::waitUntil([&] { return zolktest::windowPixels(board_, text) != was; });
  };
  for (int k = 1; k < kFrames; ++k) {
    click(board_, kForward);
    ASSERT_EQ(frameIn(settledOn(k)), k);
  }
  click(board_, kLoop);
  click(board_, kStepOn);
  ASSERT_TRUE(typed(kStepField, kStepText, "3"));

  const Box at = zolktest::windowPlace(board_);
  const int y = at.y + picture_.y + kH / 2, ax = at.x + picture_.x + 2, bx = at.x + picture_.x + kW - 3;
  // A click on the picture gives it the keyboard that the clicks on the player page took.
  ASSERT_TRUE(pointTo(ax, y));
  ASSERT_TRUE(click(ax, y));
  ASSERT_TRUE(input().key("F5", zolktest::toWindow(board_)));
  ASSERT_TRUE(input().press());
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(input().move(ax + (bx - ax) * i / 10, y));
  ASSERT_TRUE(input().release());
  ASSERT_TRUE(input().key("Escape", zolktest::toWindow(board_)));
  // A click aside takes the keyboard off the gliph: F4 is then the board's.
  std::string tools;
  const Box board = zolktest::windowPlace(board_);
  ASSERT_TRUE(zolktest::toolsByF4(input(), board_, {board.x + kBoardAside.x, board.y + kBoardAside.y}, &tools,
                                  areatest::kWaitMs / 4))
      << logText();
  const Box t = zolktest::windowPlace(tools);
  ASSERT_GT(t.w, 0);

  // The frame whose band makes the profile's plateau, by where the plateau begins along the
  // line (at its start, a third or two thirds of it); -1 without a curve.
  const std::string peer = std::string(ZOLK_SOURCE_DIR) + "/tests/view/graph_shot.py";
  auto profile = [&] {
    int l, tp, r, b, px, py, base;
    const std::string said = ask(peer, {"curve", shot("profile.png"), std::to_string(t.x), std::to_string(t.y),
                                        std::to_string(t.w), std::to_string(t.h)});
    if (std::sscanf(said.c_str(), "curve %d %d %d %d %d %d %d", &l, &tp, &r, &b, &px, &py, &base) != 7 || r <= l)
      return -1;
    return std::min(2, (6 * (px - l) + (r - l)) / (2 * (r - l)));
  };
  int seen = -1;
  auto profileOf = [&](int k) { return waitFor([&] { return (seen = profile()) == k; }, areatest::kWaitMs / 4); };
  ASSERT_TRUE(profileOf(2)) << "frame " << seen + 1 << " profiled at the start";

  // Alt+Enter on the picture, which the Tools window leaves free, starts the play (a click on
  // the line's first point gives the picture the keyboard and leaves the line as it is; the key
  // goes behind the click in the server's queue). The frame played shows only once the player
  // has drawn it: the start moves to it unshown.
  ASSERT_TRUE(click(ax, y));
  ASSERT_TRUE(input().key("alt+Return", zolktest::toWindow(board_)));
  ASSERT_TRUE(zolktest::waitUntil([&] { return frameIn(read()) == 0; }, areatest::kWaitMs / 4))
      << "frame " << frameIn(read()) + 1 << " shown after the start";
  EXPECT_TRUE(profileOf(0)) << "frame " << seen + 1 << " profiled while frame 1 plays";
  // Still playing: a stop would have gone back to the third frame.
  EXPECT_EQ(frameIn(read()), 0);
  keep("profile.png");
  EXPECT_TRUE(alive());
}

// Five frames of 64 x 48 described by a service file; "Axis Y: 240" on the Input page (its
// known sizes unlocked) leaves one frame, and the player's last frame reads 1 as its first.
TEST_F(PlayerE2E, AFrameCountChangedOnTheInputPageReachesThePlayer) {
  const std::string data = dir_.file("five.raw");
  {
    std::ofstream out(data, std::ios::binary);
    for (int i = 0; i < 64 * 48 * 5; ++i) out.put(static_cast<char>(i % 251)).put(static_cast<char>(i % 7));
  }
  std::ofstream(dir_.file("five.%raw")) << "64 48\n0 0\nBITPIX=16\nFRAMES=5\n";
  start({data});
  ASSERT_TRUE(waitLog("Input: \"Binary\".")) << logText();
  board_ = boardWindow();
  ASSERT_FALSE(board_.empty());
  EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  const std::string first = zolktest::settledWindowPixels(board_, kFirstText);
  ASSERT_FALSE(first.empty());
  ASSERT_NE(zolktest::settledWindowPixels(board_, kLastText), first);  // 5 and 1

  constexpr Spot kOptionsButton{40, 158}, kPanelAside{315, 525}, kLockKnown{44, 70}, kAxisY{70, 205};
  std::string panel;
  // The board may still be laying itself out: click until the window comes.
  ASSERT_TRUE(zolktest::waitUntil([&] {
    click(board_, kOptionsButton);
    return zolktest::waitUntil([&] { return !(panel = zolktest::shownWindow("^IO Options$")).empty(); }, 1000);
  }));
  click(panel, kPanelAside);
  click(panel, kLockKnown);
  type(panel, kAxisY, "240");
  EXPECT_TRUE(zolktest::waitUntil([&] { return zolktest::windowPixels(board_, kLastText) == first; }));
  EXPECT_TRUE(alive());
}

}  // namespace
