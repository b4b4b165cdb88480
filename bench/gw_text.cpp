// Text drawing of a panel: 200 widgets with a label each (10 columns x 20 rows of 80 x 30
// pixels) in an 800 x 600 window, in the built-in bitmap font and in "Arial" at -12, drawn from
// the glyph texture and from the glyph lists. One iteration is one frame: clear, 200 labels,
// present. Runs on SDL's offscreen driver (llvmpipe) unless SDL_VIDEODRIVER says otherwise.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gw/font.h"
#include "gw/font_internal.h"
#include "gw/text.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "plat/window.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kColumns = 10, kRows = 20;

plat::LResult quietProc(plat::Window* w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  return plat::defWindowProc(w, m, wp, lp);
}

struct Scene {
  plat::Window* win = nullptr;
  gwFont* builtin = nullptr;
  gwFont* arial = nullptr;
  std::vector<std::string> labels;

  bool start() {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!plat::init(plat::kBackendSdl)) return false;
    win = plat::windowCreate(nullptr, "text", 0, 0, kWidth, kHeight, plat::kWinVisible, quietProc, nullptr);
    if (!win || !plat::glMakeCurrent(win)) return false;
    builtin = gwFontCreateStock(nullptr, nullptr, kGwFontSourceBuiltin);
    arial = gwFontCreate(nullptr, nullptr, kGwFontSourceFace, "Arial", -12, 0, kGwFontCharset);
    const char* words[] = {"Ready", "Open File...", "Save As...", "Exit", "Zoom 1:1", "Min 0.0", "Max 65535"};
    for (int i = 0; i < kColumns * kRows; ++i) labels.push_back(std::string(words[i % 7]) + " " + std::to_string(i));
    return builtin && builtin->built && arial && arial->built;
  }
  ~Scene() {
    gwFontRelease(builtin);
    gwFontRelease(arial);
    if (plat::isInitialized()) plat::shutdown();
  }

  void frame(const gwFont* font) {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.56f, 0.56f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kColumns * kRows; ++i) {
      const gwTextBox box{kGwSelectorPlain, float(i % kColumns * 80), float(i / kColumns * 30), 80.0f, 30.0f};
      gwTextBoxDraw(font, box, 4.0f, 9.0f, labels[size_t(i)].c_str(), -1, 0, nullptr);
    }
    plat::glPresent(win);
  }
};

Scene* gScene = nullptr;

void BM_Panel(benchmark::State& state) {
  if (!gScene) {
    state.SkipWithError("no GL window");
    return;
  }
  const gwFont* font = state.range(0) ? gScene->arial : gScene->builtin;
  gwFontAtlasEnable(int(state.range(1)));
  for (auto _ : state) gScene->frame(font);
  glFinish();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  gwFontAtlasEnable(1);
}
BENCHMARK(BM_Panel)->ArgNames({"arial", "texture"})->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  if (scene.start()) {
    gScene = &scene;
  } else {
    std::fprintf(stderr, "no GL window on driver %s\n", plat::isInitialized() ? plat::videoDriver() : "-");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
