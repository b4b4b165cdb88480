// Text drawing of a panel: 200 widgets with a label each (10 columns x 20 rows of 80 x 30
// pixels) in an 800 x 600 window, in the built-in bitmap font and in "Arial" at -12. One call is
// one frame: clear, 200 labels, present, and a wait for the renderer. Ours draws through the
// glyph texture; its peer is the same frame through the glyph display lists (glBitmap), which
// the texture stands in for. After the pairs, frames per second of ours over 200 frames
// (goal: 60). Runs on SDL's offscreen driver (llvmpipe) unless SDL_VIDEODRIVER says otherwise.
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/pairs.h"
#include "gw/font.h"
#include "gw/font_internal.h"
#include "gw/text.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "plat/window.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kColumns = 10, kRows = 20;
constexpr int kFpsFrames = 200;
constexpr double kFpsGoal = 60.0;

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

  void frame(const gwFont* font, bool texture) {
    gwFontAtlasEnable(texture);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.56f, 0.56f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kColumns * kRows; ++i) {
      const gwTextBox box{kGwSelectorPlain, float(i % kColumns * 80), float(i / kColumns * 30), 80.0f, 30.0f};
      gwTextBoxDraw(font, box, 4.0f, 9.0f, labels[size_t(i)].c_str(), -1, 0, nullptr);
    }
    plat::glPresent(win);
    glFinish();
    gwFontAtlasEnable(1);
  }

  void fps(const char* name, const gwFont* font) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFpsFrames; ++i) frame(font, true);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double f = kFpsFrames / s;
    std::printf("%-40s %.1f frames/s  goal >= %.0f %s\n", name, f, kFpsGoal, f >= kFpsGoal ? "met" : "MISSED");
  }
};

}  // namespace

int main(int argc, char** argv) {
  static Scene scene;
  if (!scene.start()) {
    std::fprintf(stderr, "no GL window on driver %s\n", plat::isInitialized() ? plat::videoDriver() : "-");
    return 1;
  }
  for (const bool arial : {false, true}) {
    const gwFont* font = arial ? scene.arial : scene.builtin;
    const std::string name = std::string("text/200 labels ") + (arial ? "Arial" : "built-in");
    bench::addPair(name, bench::side("own texture", [font] { scene.frame(font, true); }),
                   bench::side("own glBitmap", [font] { scene.frame(font, false); }));
    bench::around(nullptr, [name, font] { scene.fps((name + " fps").c_str(), font); });
  }
  std::printf("peer: the program's own glBitmap glyph lists, not an outside library\n");
  return bench::benchPairsMain(argc, argv);
}
