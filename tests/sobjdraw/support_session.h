// zolk32 run as a user would, watched to its end: the program under a private Xvfb (the draw
// area tests' fixture), its standard error kept in a file, two small FITS pictures of sizes of
// their own, second starts that hand a line over, and an end through /exit that must be clean:
// a normal exit with status 0 and no report from a sanitizer or the C library's heap checks,
// LeakSanitizer's included, whatever library its stacks stop in. The program forgives only the
// leaks of leak_peer.supp, each of which the platform's libraries show by themselves in
// leak_peer.c (leaks_e2etest.cpp).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <source_location>
#include <sstream>
#include <string>
#include <vector>

#include "area/support_program.h"

namespace sessiontest {

using areatest::kWaitMs;

struct Size {
  int w, h;
};
// The pictures' sizes: they tell which one the canvas shows.
constexpr Size kPictures[2] = {{120, 90}, {100, 75}};

class Session : public areatest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(makeFits({"--grid", "90x120", files_[0], "((x*7+y*13)%251).astype(np.int16)", "--grid", "75x100",
                          files_[1], "(x*3+y).astype(np.float32)"}));
  }

  // The program with its standard error in a file of the test's folder.
  void startWatched(const std::vector<std::string>& args) {
    proc_ = launch(args, errors());
    ASSERT_GT(proc_.pid(), 0);
  }
  // True once the program has ended (its status is then kept).
  bool ended() { return proc_.ended(); }
  // A second start hands its line over and ends with status 0, itself without a report. One
  // that a first instance not yet serving hand-overs leaves running becomes an instance of its
  // own and never ends: it is killed once the bound runs out, and the test fails saying so.
  bool handOver(const std::vector<std::string>& args) {
    const std::string err = dir_.file("second.txt");
    zolktest::Launched second = launch(args, err);
    const int code = second.wait(kWaitMs / 2);
    if (second.running()) {
      second.kill();
      std::string line;
      for (const std::string& a : args) line += " " + a;
      ADD_FAILURE() << "the second start (zolk32" << line
                    << ") did not end: the running program did not serve the hand-over";
      secondErrors_ += text(err);
      return false;
    }
    const bool ok = code == 0;
    if (!ok) secondErrors_ += text(err);
    return ok;
  }
  // Ends the program through a second start's /exit (unless it has ended already) and says
  // whether it ended well; with what it wrote on standard error otherwise.
  testing::AssertionResult endsCleanly() {
    if (!ended()) handOver({"/exit"});
    if (!zolktest::waitUntil([&] { return ended(); }, kWaitMs, 100))
      return testing::AssertionFailure() << "the program did not end within " << kWaitMs / 1000 << " s of /exit";
    const std::string said = text(errors()) + secondErrors_;
    const bool faults = said.find("ERROR: AddressSanitizer") != std::string::npos ||
                        said.find("runtime error") != std::string::npos || said.find("free(") != std::string::npos ||
                        said.find("corrupt") != std::string::npos;
    const bool leaks = said.find("ERROR: LeakSanitizer") != std::string::npos;
    const int status = proc_.status();
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!faults && !leaks && clean) return testing::AssertionSuccess();
    testing::AssertionResult r = testing::AssertionFailure();
    if (WIFSIGNALED(status)) r << "ended by signal " << WTERMSIG(status);
    else r << "exit status " << WEXITSTATUS(status);
    return r << "\n" << said.substr(0, 12000);
  }

  // What the canvas shows: "0" nothing, "1" or "2" that picture alone, "1+" or "2+" that
  // picture with something drawn beyond its lower right corner, "?" anything else. A
  // picture's place is learnt when it is first seen alone.
  std::string state() {
    const std::string b = lastBox_ = box();
    if (b == "none") return "0";
    int x0, y0, x1, y1;
    if (std::sscanf(b.c_str(), "box %d %d %d %d", &x0, &y0, &x1, &y1) != 4) return "?";
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    for (int k = 0; k < 2; ++k) {
      const Size p = kPictures[k];
      if (w == p.w && h == p.h) {
        at_[k][0] = x0;
        at_[k][1] = y0;
        return std::to_string(k + 1);
      }
    }
    // The select box (its frame, handles and label) may stand a little outside the picture.
    for (int k = 0; k < 2; ++k) {
      const int dx = at_[k][0] - x0, dy = at_[k][1] - y0;
      if (at_[k][0] >= 0 && dx >= 0 && dx <= 30 && dy >= 0 && dy <= 30 && x1 > at_[k][0] + kPictures[k].w + 20 &&
          y1 > at_[k][1] + kPictures[k].h + 20)
        return std::to_string(k + 1) + "+";
    }
    return "?";
  }
  // Waits until the canvas shows the state; the last state seen otherwise.
  bool waitState(const std::string& want, std::string* seen,
                 std::source_location where = std::source_location::current()) {
    // A bound against hangs: a loaded machine runs the sanitizer build slowly.
    bool reached = false;
    zolktest::waitUntil(
        [&] {
          const std::string now = state();
          *seen = now + " (" + lastBox_ + ")";
          reached = now == want;
          return reached || ended();
        },
        kWaitMs / 2, 150, where);
    return reached;
  }

  std::string errors() { return dir_.file("stderr.txt"); }
  static std::string text(const std::string& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::vector<std::string> files_{dir_.file("g1.fits"), dir_.file("g2.fits")};
  int at_[2][2] = {{-1, -1}, {-1, -1}};  // screen places of the pictures' top left pixels

 private:
  std::string lastBox_;
  std::string secondErrors_;
};

}  // namespace sessiontest
