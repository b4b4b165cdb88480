// The real program with its board on a private X server (SDL's x11 driver), driven the way
// users and other programs drive it: command lines handed over on its socket, its log, and
// what /proc tells about the process. For the load and fault tests of the end-to-end tier.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support_launch.h"
#include "support_tmpdir.h"
#include "support_wait.h"
#include "support_xvfb.h"

namespace zolktest {

constexpr int kBoardWaitMs = kWaitBoundMs;

// Writes a small FITS image of 4 x 4 bytes.
bool writeSmallFits(const std::string& path);

// The RGB bytes of the board window's status line (its text, right of the "L" button), once
// drawn; empty when the window is unknown.
std::string statusLinePixels(const std::string& boardWindow);
// Whether the board window's status line shows the error colour (red well above green and blue).
bool statusLineRed(const std::string& boardWindow);

// Ctrl+S on the board, the target typed into the save dialog, and its replacement confirmed
// when the target is there already. False when the dialog did not come or did not go.
bool saveAs(const std::string& target);

class RunningBoard {
 public:
  RunningBoard() = default;
  RunningBoard(const RunningBoard&) = delete;
  RunningBoard& operator=(const RunningBoard&) = delete;
  // Kills the program and the X server, and gives the environment back.
  ~RunningBoard();

  // Starts the X server alone (the starts below do it when it is not running): its display is
  // then known. False when it did not start.
  bool startDisplay();
  // Before the first start: the runtime folder the program is given (XDG_RUNTIME_DIR, unset
  // when runtime is empty) and the folder where its instances then meet, which holds the
  // socket. By default folder()/run and the display's folder in it.
  void useRuntime(const std::string& runtime, const std::string& meeting);
  // Before the first start: the home folder the program and its second starts are given (HOME,
  // with XDG_CACHE_HOME unset while the board runs), where instances meet without a runtime folder.
  void useHome(const std::string& home) { home_ = home; }

  // Starts the X server (once) and the program with the words, placed in folder()/program so
  // that its log lands there, with XDG_RUNTIME_DIR folder()/run (unless useRuntime said
  // otherwise) and XDG_STATE_HOME folder()/state; waits until it answers a hand-over. False when
  // it did not come up within the bound.
  bool start(const std::string& program, const std::vector<std::string>& args = {});
  // The same without waiting for it to answer: false when it could not be started.
  bool launch(const std::string& program, const std::vector<std::string>& args = {});
  // Limits the program starts under, as the shell's ulimit words ("-S -n 64", "-v 4000000"): a
  // shell sets them and then becomes the program. Call before start.
  void setLimits(const std::string& ulimitWords) { limits_ = ulimitWords; }
  // Kills the program with the signal and reaps it.
  void kill(int sig);
  bool running();
  // Waits up to ms for the program to end by itself: its exit code, or -1 when it did not end
  // (or not normally).
  int exitCode(int ms);

  // A second start of the same program with the words, in the same environment: its exit
  // code (-1 when it did not end within ms, then it is killed) and its standard error.
  struct SecondStart {
    int code = -1;
    std::string errors;
  };
  SecondStart secondStart(const std::vector<std::string>& args, int ms) const;

  pid_t pid() const { return program_.pid(); }
  const TempDir& folder() const { return dir_; }
  const std::string& display() const { return xvfb_.display(); }
  std::string socketPath() const;
  // Hands a command line over as a second start does: 1 taken, 0 refused, -1 nobody serves,
  // -2 no connection or no answer.
  int handOver(const std::string& line) const;

  // The log of the first instance, line by line, and what it wrote on standard error.
  std::vector<std::string> log() const;
  std::string errors() const;
  bool logHas(const std::string& line) const;
  // Whether the log says the x11 driver is the one in use.
  bool onX11() const;
  // Resident memory in kB and open descriptors of the program; -1 when unknown.
  long residentKb() const;
  int descriptors() const;
  // Whether the program holds the file open (an opened source keeps its file open).
  bool holdsOpen(const std::string& path) const;

 private:
  PrivateXvfb xvfb_;
  TempDir dir_;
  std::string placed_;
  Launched program_;
  bool envSet_ = false;
  std::string limits_;
  bool ownRuntime_ = false;  // useRuntime was called
  std::string runtime_, meeting_;
  std::string home_;  // HOME given to the program, "" for the test's own
  std::optional<std::string> cacheHome_;  // XDG_CACHE_HOME as the test had it, put back at the end
  void homeInto(LaunchOptions& o) const;
};

}  // namespace zolktest
