// Helpers of the I/O cell's tests: the program's board with the formats and the I/O cell
// installed, the scripted dialogs, a private folder and the peer scripts beside the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/board.h"
#include "io/cell/cellio.h"
#include "plat/dialog.h"
#include "support_tmpdir.h"

namespace iocelltest {

class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& tempDir() const { return dir_.path(); }
  // Writes a file of the bytes into the folder; its path.
  std::string file(const std::string& name, const std::string& bytes) const;
  // Opens through the road into the current bank (no main window unless a test sets one).
  Stream* openOne(const std::string& path);
  plat::ScriptedDialogs& dialogs() { return dialogs_; }
  // Runs a peer script of this folder with the arguments; its exit status.
  int peer(const std::string& args, const char* script = "open_peer.py", std::string* out = nullptr) const;

 private:
  zolktest::TempDir dir_;
  plat::ScriptedDialogs dialogs_;
};

// The status line's texts while it lives, still logged as the headless stand-in does; one at
// a time.
class StatusShown {
 public:
  StatusShown();
  ~StatusShown();
  StatusShown(const StatusShown&) = delete;
  StatusShown& operator=(const StatusShown&) = delete;
  const std::vector<std::string>& texts() const;
  void clear();
};

bool hasLine(const std::vector<std::string>& lines, const std::string& line);
// The 1-based entry of the save dialog's filter that writes with the named format; 0 none.
int saveEntry(const char* name);
// The input cell's values of its whole picture reduced by step (1: every pixel), row by row;
// empty when the cell delivers none.
std::vector<double> inputValues(CellIO* c, int32_t step = 1);
// Where got differs from want first, NaN matching NaN ("" when nowhere), and how many undefined
// values each has.
std::string differs(const std::vector<double>& got, const std::vector<double>& want);
std::string readBytes(const std::string& path);
std::vector<double> readDoubles(const std::string& path);

}  // namespace iocelltest
