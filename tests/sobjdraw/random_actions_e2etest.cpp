// A long run of user actions drawn at random from a fixed seed: the view's keys, drags and
// clicks over the canvas, the board's buttons, the pages' tabs and second starts that open and
// close sources. The program must live through it and end cleanly (support_session.h). Each
// action is numbered in the log that a failure prints, and the same seed replays the same run
// (ZOLK_RANDOM_SEED=N picks one seed, ZOLK_RANDOM_STEPS=N another length). A further run draws
// its actions mostly from objects: drawn, picked, copied and pasted across the two sources,
// deleted and undone, and the sources closed and opened again in any order.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support_session.h"

namespace {

// The keys of the image view and the board that neither open a dialog nor end the program.
const char* const kKeys[] = {
    "Tab", "ctrl+shift+Tab", "F5", "F6", "F7", "shift+F7", "F8", "alt+F5", "alt+F8", "Return", "Escape",
    "ctrl+z", "ctrl+y", "ctrl+x", "ctrl+c", "ctrl+v", "ctrl+shift+v", "alt+v", "Delete", "shift+Delete", "x",
    "y", "backslash", "slash", "shift+c", "v", "shift+v", "f", "t", "h", "a", "c", "p", "d", "i", "F2", "F3",
    "F9", "F10", "KP_Add", "KP_Subtract", "shift+KP_Add", "shift+Right", "ctrl+Left", "Up", "ctrl+5",
    "ctrl+1", "ctrl+0", "shift+6", "ctrl+6", "ctrl+w",
};
// Board places (window coordinates): Close, Close All, Reset, and the pages' tabs.
const int kBoardSpots[][2] = {{40, 42}, {40, 58}, {40, 74}, {8, 185}, {22, 185}, {36, 185}, {130, 8}};
constexpr int kKinds = 6;  // keys, drags, clicks, board, second starts, repeats of a key

// The actions of the run weighted to objects, with their weights.
enum class ObjectAct { Rect, Line, Pick, Copy, Paste, Tab, Delete, Undo, CloseShown, CloseButton, CloseAll,
                       CloseFile, AllClose, Open };
struct Weighted {
  ObjectAct act;
  int weight;
};
// Second starts (CloseFile, AllClose, Open) are slow: few, Open bringing both sources back.
constexpr Weighted kObjectMix[] = {
    {ObjectAct::Rect, 12},      {ObjectAct::Line, 4},        {ObjectAct::Pick, 8},      {ObjectAct::Copy, 9},
    {ObjectAct::Paste, 14},     {ObjectAct::Tab, 12},        {ObjectAct::Delete, 4},    {ObjectAct::Undo, 6},
    {ObjectAct::CloseShown, 5}, {ObjectAct::CloseButton, 3}, {ObjectAct::CloseAll, 2}, {ObjectAct::CloseFile, 1},
    {ObjectAct::AllClose, 1},   {ObjectAct::Open, 4},
};
// Its length: its second starts make each action slower than in the other runs.
constexpr int kObjectSteps = 500;
// The other runs' length: 500 actions take the sanitizer build about two minutes beside a loaded
// build, a quarter of the e2e tier's time limit (tests/CMakeLists.txt).
constexpr int kSteps = 500;

class RandomActions : public sessiontest::Session, public testing::WithParamInterface<uint32_t> {
 protected:
  // A number below n from the run's generator (the same on every machine, unlike the
  // standard distributions).
  int below(int n) { return static_cast<int>(gen_() % static_cast<uint32_t>(n)); }

  // A press on the canvas moved off the last one when it would land on it (within the
  // double-click distance): two presses there in quick succession are a double click, which on
  // an empty draw area makes it fill the board, over the Close All button the sync clicks.
  void apart(int& x, int& y) {
    if (std::abs(x - lastPress_[0]) <= 2 && std::abs(y - lastPress_[1]) <= 2) x = lastPress_[0] + 3;
    lastPress_[0] = x;
    lastPress_[1] = y;
  }

  // Does the next action and writes it into the log; false when a tool failed.
  bool next(const zolktest::ScreenBox& board, int i) {
    std::ostringstream line;
    line << i << ": ";
    bool ok = true;
    // The canvas from the board's corner: where the pictures and their objects stand.
    const int cx = board.x + 330, cy = board.y + 220;
    auto spot = [&](int r) { return std::to_string(r - 150 + below(300)); };
    switch (below(kKinds + 4)) {
      case 0:
      case 1:
      case 2:
      case 3: {
        const char* k = kKeys[below(static_cast<int>(std::size(kKeys)))];
        line << "key " << k;
        ok = xdo({"windowfocus", "--sync", win_, "key", k});
        break;
      }
      case 4:
      case 5: {
        std::string ax = spot(cx), ay = spot(cy);
        const std::string bx = spot(cx), by = spot(cy);
        int px = std::stoi(ax), py = std::stoi(ay);
        apart(px, py);
        ax = std::to_string(px);
        ay = std::to_string(py);
        line << "drag " << ax << "," << ay << " " << bx << "," << by;
        ok = xdo({"mousemove", ax, ay, "mousedown", "1", "mousemove", std::to_string((std::stoi(ax) + std::stoi(bx)) / 2),
                  std::to_string((std::stoi(ay) + std::stoi(by)) / 2), "mousemove", bx, by, "mouseup", "1"});
        break;
      }
      case 6: {
        int px = std::stoi(spot(cx));
        int py = std::stoi(spot(cy));
        apart(px, py);
        line << "click " << px << "," << py;
        ok = input().click(px, py);
        break;
      }
      case 7: {
        const int* s = kBoardSpots[below(static_cast<int>(std::size(kBoardSpots)))];
        line << "board " << s[0] << "," << s[1];
        ok = input().click(board.x + s[0], board.y + s[1]);
        break;
      }
      case 8: {
        // Second starts are slow: one in four draws of their kind.
        if (below(4)) {
          line << "key Tab";
          ok = xdo({"windowfocus", "--sync", win_, "key", "Tab"});
          break;
        }
        const int which = below(5);
        std::vector<std::string> args;
        if (which < 2) args = {"/open", files_[static_cast<size_t>(which)]};
        else if (which < 4) args = {"/close", files_[static_cast<size_t>(which - 2)]};
        else args = {"/allclose"};
        for (const auto& a : args) line << a << " ";
        ok = handOver(args);
        break;
      }
      default: {
        // Runs of undo and redo walk the ring past its twenty steps.
        const char* k = below(2) ? "ctrl+z" : "ctrl+y";
        const int n = 5 + below(20);
        line << n << " x " << k;
        std::vector<std::string> argv{"windowfocus", "--sync", win_, "key"};
        for (int j = 0; j < n; ++j) argv.push_back(k);
        ok = xdo(argv);
        break;
      }
    }
    log_ += line.str() + "\n";
    return ok;
  }

  // The next action of the run weighted to objects.
  bool nextObjectAction(const zolktest::ScreenBox& board, int i) {
    std::ostringstream line;
    line << i << ": ";
    const int cx = board.x + 330, cy = board.y + 220;
    const auto key = [&](const std::string& k) { return xdo({"windowfocus", "--sync", win_, "key", k}); };
    int total = 0;
    for (const Weighted& w : kObjectMix) total += w.weight;
    int pick = below(total);
    ObjectAct act = kObjectMix[0].act;
    for (const Weighted& w : kObjectMix) {
      if (pick < w.weight) {
        act = w.act;
        break;
      }
      pick -= w.weight;
    }
    bool ok = true;
    switch (act) {
      case ObjectAct::Rect:
      case ObjectAct::Line: {
        // From inside the pictures, which stand in the middle of the canvas, out to anywhere near.
        int ax = cx - 40 + below(60), ay = cy - 30 + below(45);
        int bx = ax + 10 + below(120), by = ay + 10 + below(90);
        const bool rect = act == ObjectAct::Rect;
        // The rectangle's press, or the line's two clicks (ten pixels apart at least).
        if (rect) {
          apart(ax, ay);
        } else {
          apart(bx, by);
          int x2 = bx, y2 = ay;
          apart(x2, y2);
        }
        line << (rect ? "rect " : "line ") << ax << "," << ay << " " << bx << "," << by;
        const std::string a[2] = {std::to_string(ax), std::to_string(ay)};
        const std::string b[2] = {std::to_string(bx), std::to_string(by)};
        // The tool key with the pointer over the picture, then a drag (a rectangle) or two
        // clicks (a line of two segments), and Escape: one xdotool run.
        std::vector<std::string> argv{"mousemove", a[0], a[1], "windowfocus", "--sync", win_, "key", rect ? "F7" : "F5"};
        const std::vector<std::string> rest =
            rect ? std::vector<std::string>{"mousedown", "1", "mousemove", std::to_string((ax + bx) / 2), b[1],
                                            "mousemove", b[0], b[1], "mouseup", "1"}
                 : std::vector<std::string>{"mousemove", b[0], b[1], "click", "1", "mousemove", b[0], a[1], "click", "1"};
        argv.insert(argv.end(), rest.begin(), rest.end());
        argv.insert(argv.end(), {"key", "Escape"});
        ok = xdo(argv);
        break;
      }
      case ObjectAct::Pick: {
        int x = cx - 80 + below(200), y = cy - 60 + below(150);
        apart(x, y);
        line << "click " << x << "," << y;
        ok = input().click(x, y);
        break;
      }
      case ObjectAct::Copy:
        line << "key ctrl+c";
        ok = key("ctrl+c");
        break;
      case ObjectAct::Paste: {
        static const char* const kPastes[] = {"ctrl+v", "ctrl+shift+v", "alt+v"};
        const char* k = kPastes[below(3)];
        const int x = cx - 60 + below(120), y = cy - 45 + below(90);
        line << "key " << k << " at " << x << "," << y;
        ok = xdo({"mousemove", std::to_string(x), std::to_string(y), "windowfocus", "--sync", win_, "key", k});
        break;
      }
      case ObjectAct::Tab: {
        const char* k = below(3) ? "Tab" : "ctrl+shift+Tab";
        line << "key " << k;
        ok = key(k);
        break;
      }
      case ObjectAct::Delete: {
        const char* k = below(2) ? "Delete" : "shift+Delete";
        line << "key " << k;
        ok = key(k);
        break;
      }
      case ObjectAct::Undo: {
        const char* k = below(3) ? "ctrl+z" : "ctrl+y";
        const int n = 1 + below(4);
        line << n << " x " << k;
        std::vector<std::string> argv{"windowfocus", "--sync", win_, "key"};
        for (int j = 0; j < n; ++j) argv.push_back(k);
        ok = xdo(argv);
        break;
      }
      case ObjectAct::CloseShown:
        line << "key ctrl+w";
        ok = key("ctrl+w");
        break;
      case ObjectAct::CloseButton:
      case ObjectAct::CloseAll: {
        const int y = act == ObjectAct::CloseButton ? 42 : 58;
        line << "board 40," << y;
        ok = input().click(board.x + 40, board.y + y);
        break;
      }
      case ObjectAct::CloseFile: {
        const size_t which = static_cast<size_t>(below(2));
        line << "/close " << files_[which];
        ok = handOver({"/close", files_[which]});
        break;
      }
      case ObjectAct::AllClose:
        line << "/allclose";
        ok = handOver({"/allclose"});
        break;
      case ObjectAct::Open:
        line << "/open " << files_[0] << " " << files_[1];
        ok = handOver({"/open", files_[0], files_[1]});
        break;
    }
    log_ += line.str() + "\n";
    return ok;
  }

  void run(uint32_t seed, bool objects);

  std::mt19937 gen_;
  int lastPress_[2] = {-100, -100};  // the last press on the canvas (screen)
  std::string win_;
  std::string log_;
};

void RandomActions::run(uint32_t seed, bool objects) {
  int steps = objects ? kObjectSteps : kSteps;
  if (const char* s = std::getenv("ZOLK_RANDOM_SEED")) seed = static_cast<uint32_t>(std::strtoul(s, nullptr, 10));
  if (const char* s = std::getenv("ZOLK_RANDOM_STEPS")) steps = std::atoi(s);
  gen_.seed(seed);
  startWatched({"/exitdlg", "off", "/open", files_[0], files_[1]});
  std::string seen;
  ASSERT_TRUE(waitState("1", &seen)) << seen << (ended() ? ", ended" : ", running") << "\n"
                                     << logText() << "\nstandard error:\n" << text(errors());
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  win_ = boardWindow();
  const zolktest::ScreenBox board = boardPlace();
  ASSERT_FALSE(win_.empty());
  ASSERT_GT(board.w, 0);
  for (int i = 0; i < steps && !ended(); ++i) {
    ASSERT_TRUE(objects ? nextObjectAction(board, i) : next(board, i)) << "seed " << seed << "\n" << log_;
    // Now and then the program is let catch up: Close All, and the canvas empty, come after
    // every action before them; then the sources again.
    if (i % 250 == 249) {
      log_ += "sync\n";
      ASSERT_TRUE(xdo({"windowfocus", "--sync", win_, "key", "Escape"}) && input().release() &&
                  click(board.x + 40, board.y + 58));
      ASSERT_TRUE(waitState("0", &seen)) << "seed " << seed << ": the canvas shows " << seen << "\n"
                                         << (ended() ? endsCleanly() : testing::AssertionSuccess()) << "\n"
                                         << log_;
      ASSERT_TRUE(handOver({"/open", files_[0], files_[1]}));
    }
  }
  EXPECT_TRUE(endsCleanly()) << "seed " << seed << "\n" << log_;
}

TEST_P(RandomActions, TheProgramLivesThroughThemAndEndsCleanly) { run(GetParam(), false); }

// 3000 actions in all, in seeds short enough to run side by side within the test's time limit
// (kSteps).
INSTANTIATE_TEST_SUITE_P(Seeds, RandomActions, testing::Values(1u, 2u, 3u, 5u, 6u, 7u));

class RandomObjectActions : public RandomActions {};

TEST_P(RandomObjectActions, ObjectsPastedAcrossSourcesAndClosedInAnyOrderEndCleanly) { run(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Seeds, RandomObjectActions, testing::Values(4u));

}  // namespace
