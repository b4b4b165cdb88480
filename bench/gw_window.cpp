// Clear and present of an 800 x 600 toolkit window with three child windows on the software GL
// (SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise): each frame paints the parent
// and the three children, presents the composite and waits for the renderer to finish.
// Frames per second over 200 frames.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gw/gw.h"
#include "gw/window.h"
#include "plat/platform.h"

namespace {

void BM_ClearPresent800x600With3Children(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "offscreen", 1);
  gwObject* gw = gwInit(nullptr);
  if (!gw || !plat::isInitialized()) {
    state.SkipWithError("no GL");
    return;
  }
  gwWindow* top = gwWindowCreate(0, 0, 800, 600, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
  gwWindow* kids[3];
  for (int i = 0; i < 3; ++i)
    kids[i] = gwWindowCreate(20 + 250 * i, 20, 230, 400, top, nullptr, kGwStyleChild | kGwStyleShown);
  gwWindowOpen(top, "bench", kGwStyleShown);
  for (gwWindow* k : kids) gwWindowOpen(k, nullptr, kGwStyleShown);
  gwWindow* all[4] = {top, kids[0], kids[1], kids[2]};
  for (auto _ : state) {
    for (int frame = 0; frame < 200; ++frame) {
      for (gwWindow* w : all)
        if (gwWindowMakeCurrentIfDrawable(w)) gwWindowPaint(w);
      gwWindowPresent(top);
      glFinish();  // count frames the renderer has finished, not ones it has queued
    }
  }
  state.counters["fps"] = benchmark::Counter(200.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(plat::videoDriver());
  gwExit();
}
BENCHMARK(BM_ClearPresent800x600With3Children)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
