#include "support_iocell.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/app.h"
#include "io/cell/install.h"
#include "io/cell/open.h"
#include "io/iofile.h"
#include "io/registry.h"
#include "io/settings.h"
#include "support_run.h"

namespace iocelltest {

void RoadTest::SetUp() {
  if (!IOFormatCount()) IOFormatInit();
  IOCellInstall();
  dialogs_.install();
  __io_SettingsDefaults();
}

void RoadTest::TearDown() {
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

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int saveEntry(const char* name) {
  const IOFilterRecord* f = IOFormatSaveFilter();
  for (uint32_t i = 0; i < f->entries; ++i)
    if (f->byEntry[i] && std::strcmp(f->byEntry[i]->name, name) == 0) return static_cast<int>(i) + 1;
  return 0;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<double> readDoubles(const std::string& path) {
  const std::string b = readBytes(path);
  std::vector<double> v(b.size() / 8);
  std::memcpy(v.data(), b.data(), v.size() * 8);
  return v;
}

}  // namespace iocelltest
