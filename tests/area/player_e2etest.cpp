// zolk32 plays a three-frame raw file under a private Xvfb (SDL's x11 driver, asserted through
// the log): each frame holds a bright band in its own third of the picture; Alt+Enter starts
// playback and the picture, read from the X server while it plays, shows the bands of the
// second and third frames in turn and then, as a stop returns to the frame playback started
// at, the first again.
// The watcher stops after four pictures or when the bound runs out; under load a frame that
// showed only while it was not scheduled may be missing from what it saw.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support_program.h"

namespace {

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

}  // namespace
