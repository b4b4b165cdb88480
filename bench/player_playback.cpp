// Frame playback of the running program: a 100-frame 1024 x 1024 16-bit raw file (made in a
// temporary folder with its service file) opens through the program's own road into the
// default chain, and plays on the periodic timer thread at 40 ms a frame, looping, for a
// while; then the frames drawn, the periods the timer had to skip because the reading and
// drawing of a frame took longer than the period (frames dropped) and the spread of the times
// between drawn frames are printed. At a 40 ms period 25 frames per second is the most there
// can be, so the rate is shown but not judged. Goal: none dropped, and 95 % of the times
// between drawn frames within a quarter of the period of it.
//
// Runs on SDL's offscreen driver (llvmpipe) unless SDL_VIDEODRIVER says otherwise.
// Usage: bench_player_playback [--seconds N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "graph/board.h"
#include "area/player.h"
#include "gw/gw.h"
#include "io/cell/cellio.h"
#include "plat/loop.h"
#include "plat/timer.h"
#include "view/drawcell.h"
#include "zolk32/wire.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kSide = 1024;
constexpr int32_t kFrames = 100;
constexpr uint32_t kPeriod = 40;

std::atomic<uint64_t> gDrawn{0};
std::vector<double> gDrawnAt;  // ms, on the GUI thread; read after the program ended
std::atomic<bool> gStarted{false}, gStopped{false};
struct Result {
  uint32_t steps = 0, elapsed = 0;
} gResult;

// 100 frames, each a ramp shifted by its number, so that every frame differs.
std::string makeFile(const fs::path& dir) {
  const fs::path data = dir / "movie.raw";
  std::ofstream out(data, std::ios::binary);
  std::vector<uint16_t> row(kSide);
  for (int32_t f = 0; f < kFrames; ++f)
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) row[x] = static_cast<uint16_t>((x * 61 + y * 17 + f * 997) & 0xFFFF);
      out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * 2));
    }
  std::ofstream side(dir / "movie.fs");
  side << "SELECT ( URL = \"movie.raw\" )\n{\n  BITPIX=16; SIZEX=" << kSide << "; SIZEY=" << kSide << ";\n}\n";
  return data.string();
}

CellDraw* playedCell(Stream** out) {
  for (ListNode* n = AppState.board.cells; n; n = n->next) {
    CellDraw* d = __cell_draw_of(static_cast<Cell*>(n->data));
    CellIO* s = d ? __playerSourceOf(d->stream) : nullptr;
    if (s && __playerFrameCount(s) >= kFrames && __drawGliphWindow(d)) {
      *out = d->stream;
      return d;
    }
  }
  return nullptr;
}

void countingRender() {
  __drawPlayRender0();
  gDrawn.fetch_add(1);
  gDrawnAt.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void startOnGui(uintptr_t) {
  Stream* st = nullptr;
  CellDraw* d = playedCell(&st);
  CellIO* s = __playerSourceOf(st);
  if (!d || !s) return;
  s->in.frameFlags = kFrameLoop;
  s->in.period = kPeriod;
  AppState.tick.mmMode = 1;
  if (__playerStart(st, d, &AppState.tick, 0)) {
    gwUserMsg1HandlerSet(countingRender);
    gStarted = true;
  }
}

void stopOnGui(uintptr_t) {
  AppTick& t = AppState.tick;
  gResult.steps = frameGet(t.steps);
  gResult.elapsed = frameGet(t.lastTime) - frameGet(t.startTime);
  __playerStop(&t, 0);
  gStopped = true;
  plat::postQuit(0);
}

// Runs a function on the GUI thread through the one-shot message.
void onGui(gwUserMsg2Fn fn) {
  gwUserMsg2HandlerSet(fn);
  if (AppState.mainNative) plat::send(AppState.mainNative, plat::kMsgUserCallOnce, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(2, std::atoi(argv[i + 1]));
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  char tmpl[] = "/tmp/zolk-player-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const fs::path dir = tmpl;
  // A private runtime folder: a running zolk32 of the same user must not take the file over.
  fs::create_directories(dir / "run");
  setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
  const std::string file = makeFile(dir);

  std::thread driver([seconds] {
    Stream* st = nullptr;
    for (int i = 0; i < 600 && !(AppGuiRunning.load() && AppState.mainNative && playedCell(&st)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the first picture settles
    onGui(startOnGui);
    if (gStarted) std::this_thread::sleep_for(std::chrono::seconds(seconds));
    onGui(stopOnGui);
  });
  AppCpuCheck();
  ZolkWireServices();
  const std::string line = "/newinstance /open " + file;
  const int rc = AppMain(line.c_str());
  driver.join();
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!gStarted || !gStopped) {
    std::printf("playback did not start (program exit %d)\n", rc);
    return 1;
  }
  const double fps = gResult.elapsed ? gResult.steps * 1000.0 / gResult.elapsed : 0.0;
  const int64_t expected = gResult.elapsed / kPeriod;
  const int64_t dropped = expected > gResult.steps ? expected - gResult.steps : 0;
  std::vector<double> gaps;
  for (size_t i = 1; i < gDrawnAt.size(); ++i) gaps.push_back(gDrawnAt[i] - gDrawnAt[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  auto at = [&gaps](double q) { return gaps.empty() ? 0.0 : gaps[static_cast<size_t>(q * (gaps.size() - 1))]; };
  const double lo = kPeriod * 0.75, hi = kPeriod * 1.25;
  const size_t inside =
      std::count_if(gaps.begin(), gaps.end(), [lo, hi](double g) { return g >= lo && g <= hi; });
  const bool steady = !gaps.empty() && inside * 100 >= gaps.size() * 95;
  std::printf("player %dx%d 16-bit, %d frames, period %u ms, %u ms played\n", kSide, kSide, kFrames, kPeriod,
              gResult.elapsed);
  std::printf("  frames stepped %u, drawn %" PRIu64 ", %.2f fps (at most %.0f at this period)\n", gResult.steps,
              gDrawn.load(), fps, 1000.0 / kPeriod);
  std::printf("  time between drawn frames: median %.1f ms, 5-95 %% %.1f-%.1f ms, min %.1f, max %.1f; %.1f %% within %.0f-%.0f ms\n",
              at(0.5), at(0.05), at(0.95), at(0.0), at(1.0), gaps.empty() ? 0.0 : 100.0 * inside / gaps.size(), lo, hi);
  std::printf("  dropped %" PRId64 " (goal: none dropped, 95 %% of frame times within %.0f-%.0f ms): %s\n", dropped, lo,
              hi, dropped == 0 && steady ? "met" : "NOT met");
  return 0;
}
