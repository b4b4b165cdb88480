// Redraw speed of the image view while the keys and the mouse move it: the program itself runs
// in this process on an 8192 x 8192 float32 FITS file (the default chain: reader, convertor,
// bitmap convertor, draw cell in the first draw area), and synthetic pointer and key messages
// go through the toolkit's own handlers on the GUI thread, one redraw each:
//   pan          - the space bar held and the pointer moved 24 pixels a message across the picture;
//   zoom         - keypad plus and minus (Shift: steps of 0.1) about the cross-hair, above 1;
//   zoom out     - from 1 down to the scale at which the whole picture fits the draw area
//                  (Shift+minus, then minus in steps of 0.01) and back up to 1;
//   pan at fit   - the space-bar pan with the whole picture in view;
//   lens         - the cross-hair following the pointer with the lens at size 256.
// Frames per second of each (goal: 30), the resident size at the fitting scale and the most
// resident after any zoom step (goal: at most the file's data in f32), and the slowest zoom
// step. The heap is set up as the program's own entry does it. Two runs:
// SDL's offscreen driver (llvmpipe, no presenting) and SDL's x11 driver on a private Xvfb,
// where every frame is presented to the X server. Usage:
//   bench_view_pan [FILE.fits]                     both runs, one after the other
//   bench_view_pan --driver offscreen|x11 [FILE]   one run in this process (x11: on $DISPLAY)
#include <GL/gl.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "area/area.h"
#include "bench/support/in_program.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/loop.h"
#include "plat/msg.h"
#include "plat/window.h"
#include "util/heap.h"
#include "view/imagegeom.h"
#include "zolk32/wire.h"

extern char** environ;

namespace {

constexpr int kSide = 8192;
constexpr double kFpsGoal = 30.0;
constexpr int kPanFrames = 120, kZoomFrames = 40, kLensFrames = 120;
constexpr int kZoomOutRounds = 2;  // down to the fitting scale and back, twice
constexpr int kPanStep = 24;
constexpr int kBoundSeconds = 600;  // against hangs

namespace fs = std::filesystem;

// The picture: a ramp with a ripple, so that every region differs.
bool makeFits(const std::string& path) {
  return bench::writeFloatFits(path, kSide, [](int x, int y) { return static_cast<float>(x + y) + 300.0f * static_cast<float>(((x / 37) ^ (y / 41)) & 7); });
}

struct Results {
  double pan = 0, zoom = 0, lens = 0, zoomOut = 0, panFit = 0;
  double fit = 0;        // the fitting scale
  long fitKb = 0;        // resident size at the fitting scale
  long zoomKb = 0;       // the most resident after a step of the zoom out and back
  double slowest = 0;    // the slowest step of the zoom out and back, seconds
  double slowFrom = 0, slowTo = 0;
  bool ready = false, done = false, failed = false;
  // The events did what they stand for.
  bool moved = false, zoomed = false, followed = false, whole = false, movedFit = false;
};
Results gResults;

CellDrawArea* area() {
  gwWindow* w = AppState.board.windows[0].areaWindow;
  return w ? __drawAreaOfWindow(w) : nullptr;
}

// The shown picture of the first area, once its textures are there.
CellDraw* shownCell() {
  CellDrawArea* a = area();
  CellDraw* c = a ? a->current : nullptr;
  ImageGeometry* g = __drawImageCurrent(c);
  return g && g->tex.count && c->gliph ? c : nullptr;
}


long residentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// A pointer move at a point of the window: the toolkit's own handler, as the message loop calls it.
void moveTo(gwWindow* win, int x, int y) {
  gwMouseMove(win, plat::makeLParam(x, y));
  glFinish();
}

// A key, then the paint the loop gives once the input queue is empty (a keypad zoom leaves its
// picture to that paint): one key, one frame.
void key(gwWindow* win, uint32_t word, uint32_t ch) {
  __drawAreaKeyRecord(win, word, ch, 0);
  if (win->hwnd) plat::windowUpdate(win->hwnd);
  glFinish();
}

// Runs on the GUI thread (a sent user message): every measure at once, the loop waits.
void measure() {
  CellDraw* c = shownCell();
  CellDrawArea* a = area();
  if (!c || !a) return;
  gResults.ready = true;
  gwWindow* win = c->gliph->window;
  const int gx = static_cast<int>(c->gliph->x), gy = static_cast<int>(c->gliph->y);
  const int gw = c->gliphW, gh = c->gliphH;
  // Start with the pointer in the middle of the gliph.
  int x = gx + gw / 2, y = gy + gh / 2;
  moveTo(win, x, y);

  // Pan: space held, the pointer sweeps right and back, every message a new part of the picture.
  key(win, ' ', ' ');
  const int32_t scroll0 = c->saved.scrollX;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kPanFrames; ++i) {
    const int leg = (i / 20) % 2 ? -1 : 1;
    x += leg * kPanStep;
    y += leg * (kPanStep / 3);
    moveTo(win, x, y);
    gResults.moved = gResults.moved || c->saved.scrollX != scroll0;
  }
  gResults.pan = kPanFrames / bench::secondsSince(t0);
  __drawAreaInputCb(win, ' ');

  // Zoom: keypad plus then minus in steps of 0.1 about the cross-hair.
  ImageGeometry* g = __drawImageCurrent(c);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kZoomFrames; ++i) {
    const uint32_t code = i < kZoomFrames / 2 ? kGwKeyPadAdd : kGwKeyPadSubtract;
    key(win, (code << 8) | kGwKeyShift, 0);
    if (i == kZoomFrames / 2 - 1 && g && g->head.geometry) gResults.zoomed = g->head.geometry->scaleX > 2.5;
  }
  gResults.zoom = kZoomFrames / bench::secondsSince(t0);

  // Zoom out to the fitting scale and back, in the keys' own steps: 0.1 with Shift down to 0.1,
  // then 0.01 (the scale grid is 0.01, so the fitting scale is the largest step that fits).
  const double fit = std::floor(std::min(double(gw) / kSide, double(gh) / kSide) * 100.0) / 100.0;
  gResults.fit = fit;
  const int fine = static_cast<int>(std::lround((0.1 - fit) * 100.0));
  // Each step timed on its own: the resident size is read between steps, outside the time.
  double zoomTime = 0;
  auto zoomKey = [&](bool plus, bool coarse) {
    const double from = g ? g->head.geometry->scaleX : 0;
    const auto t1 = std::chrono::steady_clock::now();
    key(win, ((plus ? kGwKeyPadAdd : kGwKeyPadSubtract) << 8) | (coarse ? kGwKeyShift : 0u), 0);
    const double took = bench::secondsSince(t1);
    zoomTime += took;
    if (took > gResults.slowest) {
      gResults.slowest = took;
      gResults.slowFrom = from;
      gResults.slowTo = g ? g->head.geometry->scaleX : 0;
    }
    gResults.zoomKb = std::max(gResults.zoomKb, residentKb());
  };
  // From the neutral view (scale 1, the picture centred, the cross-hair in the middle), so
  // that the picture stays centred (not timed).
  __drawImageFit(c);
  int frames = 0;
  for (int round = 0; round < kZoomOutRounds; ++round) {
    for (int i = 0; i < 9; ++i, ++frames) zoomKey(false, true);
    for (int i = 0; i < fine; ++i, ++frames) zoomKey(false, false);
    if (round == 0 && g) {
      const int32_t left = c->saved.scrollX + g->originX, top = c->saved.scrollY + g->originY;
      gResults.whole = std::fabs(g->head.geometry->scaleX - fit) < 1e-9 && g->tex.count > 0 && left >= 0 && top >= 0 &&
                       left + g->shownW <= gw && top + g->shownH <= gh;
    }
    if (round == kZoomOutRounds - 1) break;
    for (int i = 0; i < fine; ++i, ++frames) zoomKey(true, false);
    for (int i = 0; i < 9; ++i, ++frames) zoomKey(true, true);
  }
  gResults.zoomOut = frames / zoomTime;
  gResults.fitKb = residentKb();

  // Pan at the fitting scale: the whole picture moves about the draw area.
  key(win, ' ', ' ');
  const int32_t scrollFit = c->saved.scrollX;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kPanFrames; ++i) {
    const int leg = (i / 10) % 2 ? -1 : 1;
    x += leg * kPanStep / 2;
    y += leg * (kPanStep / 6);
    moveTo(win, x, y);
    gResults.movedFit = gResults.movedFit || c->saved.scrollX != scrollFit;
  }
  gResults.panFit = kPanFrames / bench::secondsSince(t0);
  __drawAreaInputCb(win, ' ');

  // Lens at 256: the cross-hair follows the pointer.
  a->lens.on = 1;
  a->lens.zoom = 1.0f;
  __drawLensSizeSet(&a->lens, 256);
  if (a->lensWidget) {
    a->lensWidget->w = a->lensWidget->outerW = a->lensWidget->h = a->lensWidget->outerH = 256.0f;
    a->lensWidget->hidden = 0;
    a->lensWidget->visible = 1;
  }
  x = gx + gw / 3;
  y = gy + gh / 3;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kLensFrames; ++i) {
    x += (i / 30) % 2 ? -5 : 5;
    y += (i / 30) % 2 ? -3 : 3;
    moveTo(win, x, y);
  }
  gResults.lens = kLensFrames / bench::secondsSince(t0);
  gResults.followed = g && static_cast<int>(g->crossX) != gw / 3 + 1;
  gResults.done = true;
}

void driver() { gResults.failed = !bench::driveBoard(gResults.done, kBoundSeconds, measure); }



int measureHere(const char* self, const std::string& file) {
  // A private runtime folder: a running zolk32 of the same user must not take the file over.
  const fs::path runtime = fs::temp_directory_path() / ("bench_view_pan_run_" + std::to_string(getpid()));
  fs::create_directories(runtime);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // As the program's entry does, before any large buffer: without it every zoom step that
  // grows a buffer paid the first touch of its pages here and not in the program.
  HeapUseHugePages();
  std::thread t(driver);
  AppCpuCheck();
  ZolkWireServices();
  std::string path = file;
  char* args[] = {const_cast<char*>(self), path.data(), nullptr};
  const std::string words = AppCommandWords(2, args);
  const int rc = AppMain(CmdInput::Words(words));
  t.join();
  std::error_code ec;
  fs::remove_all(runtime, ec);
  if (gResults.failed || !gResults.done) {
    std::printf("the picture did not show (rc %d)\n", rc);
    return 1;
  }
  auto row = [](const char* what, double fps, bool happened) {
    std::printf("  %-34s %8.1f fps  (goal %.0f: %s)%s\n", what, fps, kFpsGoal, fps >= kFpsGoal ? "met" : "NOT met",
                happened ? "" : "  -- but the view did not change");
  };
  row("pan, 8192 x 8192 at 1", gResults.pan, gResults.moved);
  row("zoom above 1", gResults.zoom, gResults.zoomed);
  char what[64];
  std::snprintf(what, sizeof what, "zoom 1 <-> fitting scale %.2f", gResults.fit);
  row(what, gResults.zoomOut, gResults.whole);
  row("pan at the fitting scale", gResults.panFit, gResults.movedFit);
  row("lens 256, cross-hair moves", gResults.lens, gResults.followed);
  const double f32Kb = double(kSide) * kSide * 4 / 1024.0;
  std::printf("  slowest zoom step: %.1f ms (%.2f -> %.2f)\n", gResults.slowest * 1e3, gResults.slowFrom,
              gResults.slowTo);
  std::printf("  resident at the fitting scale: %.1f MiB (%.2f x the file's data in f32)\n", gResults.fitKb / 1024.0,
              gResults.fitKb / f32Kb);
  const double most = gResults.zoomKb / f32Kb;
  std::printf("  most resident after a zoom step: %.1f MiB (%.2f x the file's data in f32; goal 1.00: %s)\n",
              gResults.zoomKb / 1024.0, most, most <= 1.0 ? "met" : "NOT met");
  return gResults.moved && gResults.zoomed && gResults.followed && gResults.whole && gResults.movedFit && most <= 1.0
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file, driverName;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--driver" && i + 1 < argc)
      driverName = argv[++i];
    else
      file = a;
  }
  if (!driverName.empty()) {
    setenv("SDL_VIDEODRIVER", driverName.c_str(), 1);
    return measureHere(argv[0], file);
  }
  fs::path made;
  if (file.empty()) {
    made = fs::temp_directory_path() / ("bench_view_pan_" + std::to_string(getpid()) + ".fits");
    file = made.string();
    std::printf("making %s (%d x %d float32)\n", file.c_str(), kSide, kSide);
    if (!makeFits(file)) {
      std::printf("cannot write %s\n", file.c_str());
      return 1;
    }
  }
  std::printf("SDL offscreen (llvmpipe, frames not presented):\n");
  std::fflush(stdout);
  int rc = bench::runSelf(argv[0], {"--driver", "offscreen", file});
  std::string display;
  const pid_t xvfb = bench::startXvfb(&display);
  if (xvfb > 0) {
    std::printf("SDL x11 on a private Xvfb %s (llvmpipe, every frame presented):\n", display.c_str());
    std::fflush(stdout);
    setenv("DISPLAY", display.c_str(), 1);
    rc |= bench::runSelf(argv[0], {"--driver", "x11", file});
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  } else {
    std::printf("no Xvfb: the x11 run is left out\n");
    rc = 1;
  }
  if (!made.empty()) fs::remove(made);
  return rc;
}
