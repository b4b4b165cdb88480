// Redraw of 1000 vector objects of mixed kinds with their labels over an 800 x 600 window: one
// call is one frame (clear, every object's draw operation, present, a wait for the renderer).
// Ours draws the label texts through the font's glyph and run textures; its peer is the same
// frame with the glyph display lists (glBitmap), which the textures stand in for. After the
// pairs, frames per second of ours over 100 frames (goal: 30) with the processor time of a
// frame in the drawing thread and in all threads (the renderer's own threads rasterise), which
// a loaded machine changes less than the frame rate. Runs on SDL's offscreen driver (llvmpipe)
// unless SDL_VIDEODRIVER says otherwise.
#include <GL/gl.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/pairs.h"
#include "gw/font.h"
#include "gw/font_internal.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/platform.h"
#include "sobj/draw/draw.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kObjects = 1000;
constexpr int kFpsFrames = 100;
constexpr double kFpsGoal = 30.0;

int frameOf(const SobjRecord*, SobjDrawFrame* f) {
  *f = SobjDrawFrame{0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0};
  return 1;
}

struct Scene {
  gwWindow* win = nullptr;
  gwFont* font = nullptr;
  SobjSet set;
  std::vector<gWgt> widgets = std::vector<gWgt>(kObjects);
  std::vector<SobjRecord*> objects;

  bool make() {
    win = gwWindowCreate(0, 0, kWidth, kHeight, nullptr, nullptr, kGwStyleCaption | kGwStyleShown);
    if (!win || gwWindowOpen(win, "objects", kGwStyleShown) != 1) return false;
    gwWindowMakeCurrent(win);
    font = gwFontCreateStock(win, nullptr, kGwFontSourceBuiltin);
    if (!font || !font->built) return false;
    __sobjDrawFrameSet(frameOf);
    set.enabled = 1;
    set.editing = 1;
    set.labelMode = 2;
    constexpr int32_t kinds[] = {kSobjPolyLine, kSobjRect, kSobjCurve, kSobjEllipse, kSobjPolygon, kSobjCircle, kSobjPoint};
    uint32_t seed = 12345;
    const auto rnd = [&seed](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int i = 0; i < kObjects; ++i) {
      const int32_t kind = kinds[i % 7];
      SobjRecord* o = __sobj_create(kind);
      if (!o) return false;
      const float x = rnd(kWidth - 80), y = rnd(kHeight - 80);
      std::vector<float> pts = {x, y, x + 10 + rnd(60), y + 5 + rnd(60), x + rnd(70), y + 10 + rnd(60),
                                x + 5 + rnd(60), y + rnd(30)};
      DataBlockE data;
      data.count = kind == kSobjPolyLine ? 3 : 4;
      data.data = pts.data();
      data.elemSize = 2;
      SobjInput in;
      in.kind = kind;
      in.data = &data;
      in.components = 2;
      in.x0 = x;
      in.y0 = y;
      in.x1 = x + 1;
      in.y1 = y + 1;
      if (!__sobj_rebuild(o, &in, nullptr)) return false;
      o->set = &set;
      gWgt& w = widgets[i];
      w.user = o;
      w.window = win;
      w.font = font;
      o->widget = &w;
      objects.push_back(o);
    }
    set.current = objects[0];
    return true;
  }

  void frame(bool texture) {
    gwFontAtlasEnable(texture);
    gwWindowMakeCurrent(win);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.25f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    for (gWgt& w : widgets) {
      glLoadIdentity();
      __sobj_draw_func(static_cast<SobjRecord*>(w.user))(&w);
    }
    glLoadIdentity();
    gwWindowPresent(win);
    glFinish();
    gwFontAtlasEnable(1);
  }

  static double msOf(const timespec& a, const timespec& b) {
    return (double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6) / kFpsFrames;
  }

  void fps(const char* name) {
    timespec thread0, process0, thread1, process1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread0);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process0);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kFpsFrames; ++i) frame(true);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread1);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process1);
    const double f = kFpsFrames / s;
    std::printf("%-40s %.1f frames/s  goal >= %.0f %s\n", name, f, kFpsGoal, f >= kFpsGoal ? "met" : "MISSED");
    std::printf("%-40s %.1f ms drawing thread, %.1f ms all threads\n", "  processor time per frame", msOf(thread0, thread1),
                msOf(process0, process1));
  }

  void release() {
    for (SobjRecord* o : objects) __sobj_release(o);
    objects.clear();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!gwInit(nullptr)) return 1;
  static Scene scene;
  if (!scene.make()) {
    std::fprintf(stderr, "no scene on driver %s\n", plat::isInitialized() ? plat::videoDriver() : "-");
    gwExit();
    return 1;
  }
  Scene* s = &scene;
  bench::addPair("objects/1000 mixed with labels", bench::side("own texture", [s] { s->frame(true); }),
                 bench::side("own glBitmap", [s] { s->frame(false); }));
  bench::around(nullptr, [s] { s->fps("objects/1000 mixed with labels fps"); });
  std::printf("peer: the program's own glBitmap glyph lists, not an outside library\n");
  const int rc = bench::benchPairsMain(argc, argv);
  scene.release();
  gwFontRelease(scene.font);
  gwExit();
  return rc;
}
