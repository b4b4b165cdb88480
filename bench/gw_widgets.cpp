// A panel of 200 widgets with text (labels, edit fields, push, text and side buttons, 10
// columns of 20) in an 800 x 600 toolkit window, once in the built-in bitmap font and once in
// "Arial" at -12. One call is one frame: the window's whole repaint, present, and a wait for the
// renderer. Ours draws the text through the glyph texture; its peer is the same frame through
// the glyph display lists (glBitmap), which the texture stands in for. After the pairs, frames
// per second of ours over 200 frames (goal: 60). Runs on SDL's offscreen driver (llvmpipe)
// unless SDL_VIDEODRIVER says otherwise.
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/pairs.h"
#include "gw/font.h"
#include "gw/font_internal.h"
#include "gw/gw.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/gl.h"
#include "plat/platform.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kColumns = 10, kRows = 20;
constexpr int kFpsFrames = 200;
constexpr double kFpsGoal = 60.0;
constexpr uint32_t kKinds[] = {3, 4, 6, 0x9, 0x25, 0x2A, 0x2D, 0x31, 0x36, 0x39};
const char* const kWords[] = {"Ready", "Open File", "Save As...", "Exit", "Zoom 1:1", "Min 0.0", "Max 65535"};

struct Panel {
  gwWindow* win = nullptr;
  gwFont* font = nullptr;  // the font the widgets take (one reference)

  bool make(bool arial) {
    win = gwWindowCreate(0, 0, kWidth, kHeight, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    if (!win) return false;
    if (arial) {
      font = gwFontCreate(win, nullptr, kGwFontSourceFace, "Arial", -12, 0, kGwFontCharset);
      if (!font || !font->built) return false;
      ++font->refs;
      gWgtSetCurrent(win, font);
    }
    gwGrpFlagsSet(win, 2 | 8);  // columns side by side
    gwGrp* g = gwGrpGetDefault(win, 0);
    if (!g) return false;
    g->x = 2;
    g->y = 2;
    g->p.spacingX = 4;
    g->p.spacingY = 4;
    for (int c = 0; c < kColumns; ++c) {
      for (int r = 0; r < kRows; ++r) {
        const int i = c * kRows + r;
        const std::string text = std::string(kWords[i % 7]) + " " + std::to_string(i);
        gWgtDesc d{};
        d.version = kGwDescVersion;
        d.kind = kKinds[(c + r) % 10];
        d.style = kGwStyleInGroup;
        d.width = 72;
        d.height = 21;
        d.color = kGwColorClassDefault;
        d.shade = kGwShadeDefault;
        d.align = 0x44001;  // fit, left, middle
        d.text = text.c_str();
        if (!gWgtAdd(win, nullptr, &d, 0)) return false;
      }
      gwGrpRowEnd(win);
    }
    return gwWindowOpen(win, arial ? "panel Arial" : "panel", kGwStyleShown) == 1;
  }

  void frame(bool texture) {
    gwFontAtlasEnable(texture);
    gwWindowMakeCurrent(win);
    gwWindowPaint(win);
    gwWindowPresent(win);
    glFinish();
    gwFontAtlasEnable(1);
  }

  void fps(const char* name) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFpsFrames; ++i) frame(true);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double f = kFpsFrames / s;
    std::printf("%-40s %.1f frames/s  goal >= %.0f %s\n", name, f, kFpsGoal, f >= kFpsGoal ? "met" : "MISSED");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!gwInit(nullptr)) return 1;
  static Panel panels[2];
  for (int arial = 0; arial < 2; ++arial) {
    if (!panels[arial].make(arial)) {
      std::fprintf(stderr, "no panel on driver %s\n", plat::isInitialized() ? plat::videoDriver() : "-");
      gwExit();
      return 1;
    }
  }
  for (int arial = 0; arial < 2; ++arial) {
    Panel* p = &panels[arial];
    const std::string name = std::string("widgets/200 with text ") + (arial ? "Arial" : "built-in");
    bench::addPair(name, bench::side("own texture", [p] { p->frame(true); }),
                   bench::side("own glBitmap", [p] { p->frame(false); }));
    bench::around(nullptr, [name, p] { p->fps((name + " fps").c_str()); });
  }
  std::printf("peer: the program's own glBitmap glyph lists, not an outside library\n");
  const int rc = bench::benchPairsMain(argc, argv);
  gwExit();
  gwFontRelease(panels[1].font);
  return rc;
}
