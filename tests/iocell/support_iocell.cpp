/*
 * Prepares and clears the program's board for each I/O cell test and gives the tests small
 * helpers. These write files into a private folder, open one through the input road, run a peer
 * script under the build's Python and catch status-line texts. Others find a save-filter entry,
 * pull an input cell's values, and compare or read raw doubles. SetUp registers the formats only
 * when none are counted, then installs the cell, the scripted dialogs and default settings.
 * TearDown frees the board, replaces it with an empty one and restores the defaults. StatusShown
 * swaps the status hook while it lives, and every instance shares one list of texts.
 */
#include "support_iocell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/app.h"
#include "io/cell/install.h"
#include "io/cell/open.h"
#include "io/input.h"
#include "io/iocodes.h"
#include "io/request.h"
#include "io/iofile.h"
#include "io/registry.h"
#include "io/settings.h"
#include "support_run.h"
#include "util/block.h"

namespace iocelltest {

void RoadTest::SetUp() {
  if (!IOFormatCount()) IOFormatInit();
  IOCellInstall();
  dialogs_.install();
  __io_SettingsDefaults();
}

void RoadTest::TearDown() {
  // The board is freed and then overwritten with a value-initialised Board, so the next test
  // starts from an empty board.
  AppState.board.mainWindow = nullptr;
  __board_free(&AppState.board);
  AppState.board = Board{};
  __io_SettingsDefaults();
}

std::string RoadTest::file(const std::string& name, const std::string& bytes) const {
  const std::string p = dir_.file(name);
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

Stream* RoadTest::openOne(const std::string& path) {
  return __cell_input_OpenOne(&AppState.board, AppState.board.bank, path.c_str(), 0, 0);
}

int RoadTest::peer(const std::string& args, const char* script, std::string* out) const {
  int rc = -1;
  const std::string text = zolktest::runCapture(std::string(ZOLK_PYTHON) + " " + ZOLK_SOURCE_DIR + "/tests/iocell/" +
                                                    script + " " + args,
                                                &rc);
  if (out) *out = text;
  return rc;
}

namespace {
std::vector<std::string> gShown;
void keepShown(const char* text) {
  gShown.push_back(text);
  __cell_input_StatusStandIn()(text);
}
}  // namespace

StatusShown::StatusShown() {
  gShown.clear();
  __cell_input_StatusHookSet(keepShown);
}

StatusShown::~StatusShown() { __cell_input_StatusHookSet(__cell_input_StatusStandIn()); }

const std::vector<std::string>& StatusShown::texts() const { return gShown; }

void StatusShown::clear() { gShown.clear(); }

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int saveEntry(const char* name) {
  const IOFilterRecord* f = IOFormatSaveFilter();
  for (uint32_t i = 0; i < f->entries; ++i)
    if (f->byEntry[i] && std::strcmp(f->byEntry[i]->name, name) == 0) return static_cast<int>(i) + 1;
  return 0;
}

std::vector<double> inputValues(CellIO* c, int32_t step) {
  CellDataBlock block;
  CellAreaRequest req{0, 0, 0, 0, c->in.desc.core.sizeX, c->in.desc.core.sizeY, 0};
  req.stepX = req.stepY = step;
  std::vector<double> v;
  if (__io_InputProcess(&c->in, &block, &req) == kReadDelivered) {
    const auto* d = static_cast<const double*>(block.data);
    v.assign(d, d + static_cast<size_t>(req.width) * req.height);
  }
  // The block is freed whether or not the input delivered it.
  __BlockFree(&block);
  return v;
}

std::string differs(const std::vector<double>& got, const std::vector<double>& want) {
  if (got.size() != want.size()) return std::to_string(got.size()) + " values, not " + std::to_string(want.size());
  size_t nanGot = 0, nanWant = 0;
  // Undefined values are counted over the whole of both vectors first, so the message reports the
  // totals alongside the first mismatch.
  for (size_t i = 0; i < got.size(); ++i) nanGot += std::isnan(got[i]), nanWant += std::isnan(want[i]);
  for (size_t i = 0; i < got.size(); ++i)
    if (std::isnan(want[i]) ? !std::isnan(got[i]) : got[i] != want[i]) {
      char text[128];
      std::snprintf(text, sizeof text, "value %zu: %.17g, not %.17g (%zu undefined, not %zu)", i, got[i], want[i],
                    nanGot, nanWant);
      return text;
    }
  return "";
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<double> readDoubles(const std::string& path) {
  const std::string b = readBytes(path);
  // The size rounds down to whole doubles: a 20-byte file gives 2 values and its last 4 bytes are
  // ignored.
  std::vector<double> v(b.size() / 8);
  std::memcpy(v.data(), b.data(), v.size() * 8);
  return v;
}

}  // namespace iocelltest
