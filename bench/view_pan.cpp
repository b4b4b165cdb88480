// Redraw speed of the image view while the mouse moves it: the program itself runs in this
// process on an 8192 x 8192 float32 FITS file (the default chain: reader, convertor, bitmap
// convertor, draw cell in the first draw area), and synthetic pointer and key messages go
// through the toolkit's own handlers on the GUI thread, one redraw each:
//   pan   - the space bar held and the pointer moved 24 pixels a message across the picture;
//   zoom  - keypad plus and minus (Shift: steps of 0.1) about the cross-hair;
//   lens  - the cross-hair following the pointer with the lens at size 256.
// Frames per second of each (goal: 30). Runs on SDL's offscreen driver (llvmpipe) unless
// SDL_VIDEODRIVER says otherwise. Usage: bench_view_pan [FILE.fits]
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
#include <unistd.h>
#include <vector>

#include "app/app.h"
#include "area/area.h"
#include "gw/gw.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/loop.h"
#include "plat/msg.h"
#include "view/imagegeom.h"
#include "zolk32/wire.h"

namespace {

constexpr int kSide = 8192;
constexpr double kFpsGoal = 30.0;
constexpr int kPanFrames = 120, kZoomFrames = 40, kLensFrames = 120;
constexpr int kPanStep = 24;
constexpr int kBoundSeconds = 600;  // against hangs

namespace fs = std::filesystem;

// A FITS file of big-endian float32 rows: a ramp with a ripple, so that every region differs.
bool makeFits(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const char* cards[] = {"SIMPLE  =                    T", "BITPIX  =                  -32",
                         "NAXIS   =                    2", "NAXIS1  =                 8192",
                         "NAXIS2  =                 8192", "END"};
  std::string header;
  for (const char* c : cards) {
    std::string card(c);
    card.resize(80, ' ');
    header += card;
  }
  header.resize(2880, ' ');
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::vector<uint8_t> row(size_t{kSide} * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const float v = static_cast<float>(x + y) + 300.0f * static_cast<float>(((x / 37) ^ (y / 41)) & 7);
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      uint8_t* p = &row[size_t{4} * x];
      p[0] = static_cast<uint8_t>(bits >> 24), p[1] = static_cast<uint8_t>(bits >> 16);
      p[2] = static_cast<uint8_t>(bits >> 8), p[3] = static_cast<uint8_t>(bits);
    }
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
  const std::streamoff used = (std::streamoff{kSide} * kSide * 4) % 2880;
  if (used) out.write(std::string(static_cast<size_t>(2880 - used), '\0').data(), 2880 - used);
  return static_cast<bool>(out);
}

struct Results {
  double pan = 0, zoom = 0, lens = 0;
  bool ready = false, done = false, failed = false;
  bool moved = false, zoomed = false, followed = false;  // the events did what they stand for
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

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A pointer move at a point of the window: the toolkit's own handler, as the message loop calls it.
void moveTo(gwWindow* win, int x, int y) {
  gwMouseMove(win, plat::makeLParam(x, y));
  glFinish();
}

void key(gwWindow* win, uint32_t word, uint32_t ch) {
  __drawAreaKeyRecord(win, word, ch, 0);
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
  gResults.pan = kPanFrames / seconds(t0);
  __drawAreaInputCb(win, ' ');

  // Zoom: keypad plus then minus in steps of 0.1 about the cross-hair.
  ImageGeometry* g = __drawImageCurrent(c);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kZoomFrames; ++i) {
    const uint32_t code = i < kZoomFrames / 2 ? kGwKeyPadAdd : kGwKeyPadSubtract;
    key(win, (code << 8) | kGwKeyShift, 0);
    if (i == kZoomFrames / 2 - 1 && g && g->head.geometry) gResults.zoomed = g->head.geometry->scaleX > 2.5;
  }
  gResults.zoom = kZoomFrames / seconds(t0);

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
  gResults.lens = kLensFrames / seconds(t0);
  gResults.followed = g && static_cast<int>(g->crossX) != gw / 3 + 1;
  gResults.done = true;
}

void driver() {
  const auto t0 = std::chrono::steady_clock::now();
  while (!gResults.done && seconds(t0) < kBoundSeconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    gwWindow* board = AppState.board.mainWindow;
    plat::Window* main = board ? board->hwnd : nullptr;
    if (!main || !AppGuiRunning.load()) continue;
    gwUserMsg2HandlerSet([](uintptr_t) { measure(); });
    plat::send(main, plat::kMsgUser502, 0, 0);
  }
  gResults.failed = !gResults.done;
  // The loop ends as the program's own quit does (a close would ask the exit question).
  gwUserMsg2HandlerSet([](uintptr_t) { plat::postQuit(0); });
  if (gwWindow* board = AppState.board.mainWindow) plat::post(board->hwnd, plat::kMsgUser502, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // A private runtime folder: a running zolk32 of the same user must not take the file over.
  const fs::path runtime = fs::temp_directory_path() / ("bench_view_pan_run_" + std::to_string(getpid()));
  fs::create_directories(runtime);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::string file = argc > 1 ? argv[1] : "";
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
  std::thread t(driver);
  AppCpuCheck();
  ZolkWireServices();
  char* args[] = {argv[0], file.data(), nullptr};
  const std::string line = AppCommandLine(2, args);
  const int rc = AppMain(line.c_str());
  t.join();
  if (!made.empty()) fs::remove(made);
  std::error_code ec;
  fs::remove_all(runtime, ec);
  if (gResults.failed || !gResults.done) {
    std::printf("the picture did not show (rc %d)\n", rc);
    return 1;
  }
  auto row = [](const char* what, double fps, bool happened) {
    std::printf("%-28s %8.1f fps  (goal %.0f: %s)%s\n", what, fps, kFpsGoal, fps >= kFpsGoal ? "met" : "NOT met",
                happened ? "" : "  -- but the view did not change");
  };
  row("pan, 8192 x 8192", gResults.pan, gResults.moved);
  row("zoom, 8192 x 8192", gResults.zoom, gResults.zoomed);
  row("lens 256, cross-hair moves", gResults.lens, gResults.followed);
  return gResults.moved && gResults.zoomed && gResults.followed ? 0 : 1;
}
