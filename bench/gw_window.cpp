// Clear and present of an 800 x 600 toolkit window with three child windows on the software GL
// (SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise): one call is one frame that
// paints the parent and the three children, presents the composite and waits for the renderer
// to finish. Ours alone (there is no peer to draw the same frame), then frames per second over
// 200 frames.
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/support/pairs.h"
#include "gw/gw.h"
#include "gw/window.h"
#include "plat/platform.h"

namespace {

constexpr int kFpsFrames = 200;

gwWindow* gAll[4] = {};

void frame() {
  for (gwWindow* w : gAll)
    if (gwWindowMakeCurrentIfDrawable(w)) gwWindowPaint(w);
  gwWindowPresent(gAll[0]);
  glFinish();  // count frames the renderer has finished, not ones it has queued
}

void fps() {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kFpsFrames; ++i) frame();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%-40s %.1f frames/s (%s)\n", "window/clear+present fps", kFpsFrames / s, plat::videoDriver());
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!gwInit(nullptr) || !plat::isInitialized()) {
    std::fprintf(stderr, "no GL\n");
    return 1;
  }
  gwWindow* top = gwWindowCreate(0, 0, 800, 600, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  gAll[0] = top;
  for (int i = 0; i < 3; ++i)
    gAll[i + 1] = gwWindowCreate(20 + 250 * i, 20, 230, 400, top, nullptr, kGwStyleChild | kGwStyleShown);
  for (gwWindow* w : gAll)
    if (!w || gwWindowOpen(w, w == top ? "bench" : nullptr, kGwStyleShown) != 1) {
      std::fprintf(stderr, "no window\n");
      gwExit();
      return 1;
    }
  bench::addSolo("window/clear+present 800x600, 3 children", bench::side("ours", frame));
  bench::around(nullptr, fps);
  const int rc = bench::benchPairsMain(argc, argv);
  gwExit();
  return rc;
}
