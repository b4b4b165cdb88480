// What a vector object that stays costs the program: the program itself runs in this process on
// a 1024 x 1024 float32 FITS picture (the default chain, the draw cell in the first draw area)
// and, on the GUI thread, makes 1000 objects of one kind that a user draws with the keys
// (PolyLine, Curve, Rect, Ellipse, Point) on the shown picture, as the draw cell's mouse
// handling makes them when a drag ends: the draw cell's creation (which paints the window with
// every object), the Escape that leaves the drawing. The objects stay. A rectangle is 60 x 40
// pixels; each line and ellipse spans the same box; the objects lie on a grid over the picture.
// Each kind runs in a process of its own, so that no kind finds the heap another one grew.
//
// Per kind it prints, for each object from the tenth on (the first ones fill what any drawing
// takes once: the label's glyphs, the select box, the undo ring's records), the resident size
// (VmRSS) it adds, the heap in use it adds (the allocator's count: the objects and whatever the
// GL renderer keeps of the frame that drew them) and what the object itself holds: its record,
// every block and region at its capacity, its name and its widget. Goal: at most 16 KiB resident
// per object. What the resident size holds beyond the objects is the GL renderer's: Mesa's
// llvmpipe keeps one 64 KiB block of the frame's scene for each draw whose state differs from
// the draw before (blending, blend function, point size, polygon mode, clip planes, or a current
// colour set outside a glBegin/glEnd), until the next frame starts, and the heap keeps the
// frame's high water resident. Calls that change nothing cost nothing, nor do more draws in one
// state. A Rect's and an Ellipse's inverse shape followed by the plain red marker point, and a
// PolyLine's or Curve's band and shape arrays in two colours, are two such changes per object in
// every frame; Point objects all draw in one state. The heap is set up as the program's own
// entry does it. SDL's offscreen
// driver, or x11 on a private Xvfb as the user's program runs (both render with llvmpipe):
//   bench_area_objects [--driver offscreen|x11] [--objects N] [--kinds rect,point,...]
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "area/area.h"
#include "bench/support/in_program.h"
#include "gw/gw.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/loop.h"
#include "plat/msg.h"
#include "plat/window.h"
#include "sobj/set.h"
#include "util/heap.h"
#include "view/drawcell.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"
#include "view/sobj_slots.h"
#include "zolk32/wire.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 1024;
constexpr int kRectW = 60, kRectH = 40;
constexpr double kGoalKib = 16.0;
constexpr int kBoundSeconds = 1800;  // against hangs
constexpr int kEvery = 100;          // objects between two readings

struct Kind {
  const char* name;
  int32_t kind;
};
constexpr Kind kKinds[] = {
    {"polyline", kSobjPolyLine}, {"curve", kSobjCurve}, {"rect", kSobjRect},
    {"ellipse", kSobjEllipse},   {"point", kSobjPoint},
};
constexpr int kKindCount = sizeof kKinds / sizeof kKinds[0];

// The picture: a ramp, so that the picture has a range.
bool makeFits(const std::string& path) {
  return bench::writeFloatFits(path, kSide, [](int x, int y) { return static_cast<float>((x * 7 + y * 13) % 251); });
}

long residentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Bytes the allocator has handed out and not had back.
double heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// Bytes one object holds: its record, each block and region at its capacity, its name and its
// widget (a record of the toolkit's own; its chain links live in the widget).
double heldBytes(const SobjRecord* o) {
  double b = sizeof(SobjRecord) + sizeof(gWgt);
  for (const DataBlock* d : {static_cast<const DataBlock*>(&o->points), static_cast<const DataBlock*>(&o->vertices),
                             static_cast<const DataBlock*>(&o->editCopy), static_cast<const DataBlock*>(&o->winPoints)})
    b += d->capacity;
  for (const SobjView* v : {&o->image, &o->window}) {
    b += v->band.capacity + v->path.capacity;
    b += v->bandRegion.bytes + v->fillRegion.bytes;
  }
  if (o->name) b += static_cast<double>(__xstrLen(o->name) + 1);
  if (o->twin) b += heldBytes(o->twin);
  return b;
}

struct Result {
  int made = 0;
  long startKb = 0;
  double residentKib = 0, heapKib = 0, heldKib = 0;  // per object
  bool done = false, failed = false;
};
Result gResult;
const Kind* gKind = nullptr;
int gObjects = 1000;
std::vector<const SobjRecord*> gMade;

CellDraw* shownCell() {
  gwWindow* w = AppState.board.windows[0].areaWindow;
  CellDrawArea* a = w ? __drawAreaOfWindow(w) : nullptr;
  CellDraw* c = a ? a->current : nullptr;
  ImageGeometry* g = __drawImageCurrent(c);
  return g && g->tex.count && c->gliph ? c : nullptr;
}

// The window painted as the loop paints it once the input queue is empty, and drawn.
void paint(CellDraw* c) {
  if (gwWindow* win = c->gliph ? c->gliph->window : nullptr; win && win->hwnd) plat::windowUpdate(win->hwnd);
  glFinish();
}

// One object of the kind at grid place i, as a drag of the kind's tool from (x0, y0) to
// (x1, y1) ends; then the Escape that leaves the drawing.
bool draw(CellDraw* c, int32_t kind, int i) {
  ImageGeometry* g = __drawImageCurrent(c);
  if (!g) return false;
  const float x0 = static_cast<float>(8 + (i % 32) * 28), y0 = static_cast<float>(8 + (i / 32) * 30);
  SobjInput si;
  si.active = 1;
  si.kind = kind;
  si.forceNew = 1;
  si.x0 = x0;
  si.y0 = y0;
  si.x1 = kind == kSobjPoint ? x0 : x0 + kRectW;
  si.y1 = kind == kSobjPoint ? y0 : y0 + kRectH;
  const int32_t origin[2] = {g->originX, g->originY};
  const DrawSobjOps& ops = __drawSobj();
  gWgt* w = ops.createFromInput(c, &si, origin);
  if (!w || !w->user) return false;
  gMade.push_back(static_cast<const SobjRecord*>(w->user));
  ops.editReset(&c->saved.objects);
  __drawImageRepaint(c);
  return true;
}

// Runs on the GUI thread (a sent user message): the whole kind at once, the loop waits.
void measure() {
  CellDraw* c = shownCell();
  if (!c) return;
  gResult.done = true;
  paint(c);
  gResult.startKb = residentKb();
  Result& r = gResult;
  for (; r.made < 10; ++r.made)
    if (!draw(c, gKind->kind, r.made)) return;
  paint(c);
  const long kb0 = residentKb();
  const double heap0 = heapInUse();
  while (r.made < gObjects && draw(c, gKind->kind, r.made)) ++r.made;
  paint(c);
  const int n = r.made - 10;
  if (n <= 0) return;
  r.residentKib = (residentKb() - kb0) / double(n);
  r.heapKib = (heapInUse() - heap0) / 1024.0 / n;
  double held = 0;
  for (const SobjRecord* o : gMade) held += heldBytes(o);
  r.heldKib = held / 1024.0 / static_cast<double>(gMade.size());
}


void driver() { gResult.failed = !bench::driveBoard(gResult.done, kBoundSeconds, measure); }



// One kind in this process; one line of results.
int measureHere(const char* self) {
  const fs::path work = fs::temp_directory_path() / ("bench_area_objects_" + std::to_string(getpid()));
  fs::create_directories(work / "run");
  // A private runtime folder: a running zolk32 of the same user must not take the file over.
  setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
  std::string file = (work / "picture.fits").string();
  if (!makeFits(file)) {
    std::printf("cannot write %s\n", file.c_str());
    return 1;
  }
  HeapUseHugePages();
  std::thread t(driver);
  AppCpuCheck();
  ZolkWireServices();
  char* args[] = {const_cast<char*>(self), file.data(), nullptr};
  const std::string words = AppCommandWords(2, args);
  const int rc = AppMain(CmdInput::Words(words));
  t.join();
  std::error_code ec;
  fs::remove_all(work, ec);
  if (gResult.failed || !gResult.done) {
    std::printf("  %-9s the picture did not show (rc %d)\n", gKind->name, rc);
    return 1;
  }
  const Result& r = gResult;
  const bool met = r.residentKib <= kGoalKib;
  std::printf("  %-9s %6.1f MiB %10.1f %10.1f %10.2f   %d kept; goal <= %.0f KiB: %s\n", gKind->name,
              r.startKb / 1024.0, r.residentKib, r.heapKib, r.heldKib, r.made, kGoalKib, met ? "met" : "MISSED");
  std::fflush(stdout);
  if (r.made != gObjects) std::printf("  only %d of %d %s objects were made\n", r.made, gObjects, gKind->name);
  return met && r.made == gObjects ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string driverName = "offscreen", kinds, child;
  int objects = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--driver" && i + 1 < argc) {
      driverName = argv[++i];
    } else if (a == "--objects" && i + 1 < argc) {
      objects = std::max(20, std::atoi(argv[++i]));
    } else if (a == "--kinds" && i + 1 < argc) {
      kinds = argv[++i];
    } else if (a == "--child" && i + 1 < argc) {
      child = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--driver offscreen|x11] [--objects N] [--kinds rect,point,...]\n", argv[0]);
      return 2;
    }
  }
  gObjects = objects;
  if (!child.empty()) {
    for (const Kind& k : kKinds)
      if (child == k.name) gKind = &k;
    if (!gKind) return 2;
    setenv("SDL_VIDEODRIVER", driverName.c_str(), 1);
    return measureHere(argv[0]);
  }
  std::string display;
  pid_t xvfb = -1;
  if (driverName == "x11") {
    xvfb = bench::startXvfb(&display);
    if (xvfb <= 0) {
      std::printf("no Xvfb\n");
      return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
  }
  std::printf("%d objects of one kind kept, each kind in its own program, SDL %s%s (llvmpipe)\n", objects,
              driverName.c_str(), xvfb > 0 ? (" on a private Xvfb " + display).c_str() : "");
  std::printf("  %-9s %10s %10s %10s %10s   per object from the tenth on, KiB\n", "kind", "at start", "resident",
              "heap", "held");
  std::fflush(stdout);
  int rc = 0;
  for (const Kind& k : kKinds) {
    if (!kinds.empty() && ("," + kinds + ",").find(std::string(",") + k.name + ",") == std::string::npos) continue;
    rc |= bench::runSelf(argv[0], {"--driver", driverName, "--objects", std::to_string(objects), "--child", k.name});
  }
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return rc;
}
