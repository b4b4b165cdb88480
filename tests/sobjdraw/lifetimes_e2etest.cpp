// Every way a source or a vector object ends, in the real program: deleted, removed with the
// rest, undone and redone past the undo ring's twenty steps, pasted into another source, closed
// with Close, Ctrl+W, Close All, a second start's /close and /allclose, Exit; after Tab between
// sources, and while an object is being drawn or edited. Each run must end cleanly (see
// support_session.h): under the sanitizer build that also means nothing freed twice, nothing
// used after its end and nothing leaked.
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support_session.h"

namespace {

// One step: what the user does, and what the canvas shows once it is done ("" when that is
// not looked at). Actions: "rect" (F7 and a drag from inside the shown picture to beyond its
// lower right corner, then Escape), "key:KEYS" (xdotool's names), "click" (on the picture),
// "pick" (a click on the rectangle where it lies beyond the picture),
// "close" and "closeall" (the board's buttons), "open2", "close1", "close2", "allclose" (second
// starts), "hold" (F7, a press in the picture and a drag, the button kept down), "grab" (a press
// on the far corner of the rectangle and a drag, kept down), "release", "exit" (Alt+F4, and the
// program gone).
struct Step {
  const char* act;
  const char* want;
};
struct Case {
  const char* name;
  std::vector<Step> steps;
};

std::vector<Step> ringOverrun() {
  std::vector<Step> s;
  for (int i = 0; i < 11; ++i) s.push_back({"rect", "1+"});
  s.push_back({"key:Delete", ""});
  for (int i = 0; i < 22; ++i) s.push_back({"key:ctrl+z", ""});
  for (int i = 0; i < 22; ++i) s.push_back({"key:ctrl+y", ""});
  for (int i = 0; i < 6; ++i) s.push_back({"key:ctrl+z", ""});
  s.push_back({"open2", "2"});
  s.push_back({"key:Tab", ""});
  s.push_back({"closeall", "0"});
  return s;
}

const Case kCases[] = {
    {"TabThenCloseAll", {{"open2", "2"}, {"click", ""}, {"key:Tab", "1"}, {"closeall", "0"}}},
    {"TabThenAllCloseFromASecondStart", {{"open2", "2"}, {"key:Tab", "1"}, {"allclose", "0"}}},
    {"TabThenCtrlWTwice", {{"open2", "2"}, {"key:Tab", "1"}, {"key:ctrl+w", "2"}, {"key:ctrl+w", "0"}}},
    {"CloseOfTheShownThenCloseAll",
     {{"open2", "2"}, {"close", "1"}, {"open2", "2"}, {"close2", "1"}, {"open2", "2"}, {"key:ctrl+w", "1"},
      {"closeall", "0"}}},
    {"ObjectThenTabThenCloseAll", {{"rect", "1+"}, {"open2", "2"}, {"key:Tab", "1+"}, {"closeall", "0"}}},
    {"PastedIntoAnotherSourceThenClosed",
     {{"rect", "1+"}, {"key:ctrl+c", ""}, {"open2", "2"}, {"key:ctrl+v", "2+"}, {"key:ctrl+w", "1+"},
      {"closeall", "0"}}},
    // The source an object was copied from closes before the source it was pasted into, by
    // Ctrl+W, Close All or a second start's /allclose, and after a paste through Tab and back.
    {"CopiedFromAClosedSourcePastedThenClosedWithCtrlW",
     {{"open2", "2"}, {"key:Tab", "1"}, {"rect", "1+"}, {"pick", ""}, {"key:ctrl+c", ""}, {"key:ctrl+w", "2"},
      {"key:ctrl+v", "2+"}, {"key:ctrl+w", "0"}}},
    {"CopiedFromAClosedSourcePastedThenCloseAll",
     {{"open2", "2"}, {"key:Tab", "1"}, {"rect", "1+"}, {"pick", ""}, {"key:ctrl+c", ""}, {"key:ctrl+w", "2"},
      {"key:ctrl+v", "2+"}, {"closeall", "0"}}},
    {"CopiedFromAClosedSourcePastedThenAllCloseFromASecondStart",
     {{"open2", "2"}, {"key:Tab", "1"}, {"rect", "1+"}, {"pick", ""}, {"key:ctrl+c", ""}, {"key:ctrl+w", "2"},
      {"key:ctrl+v", "2+"}, {"allclose", "0"}}},
    {"PastedThroughTabThenTheSourceCopiedFromClosedFirst",
     {{"open2", "2"}, {"key:Tab", "1"}, {"rect", "1+"}, {"pick", ""}, {"key:ctrl+c", ""}, {"key:Tab", "2"},
      {"key:ctrl+v", "2+"}, {"key:Tab", "1+"}, {"key:ctrl+w", "2+"}, {"key:ctrl+w", "0"}}},
    {"UndoneRedoneThenExit",
     {{"rect", "1+"}, {"key:ctrl+z", "1"}, {"key:ctrl+y", "1+"}, {"key:ctrl+z", "1"}, {"open2", "2"},
      {"rect", "2+"}, {"key:Tab", "1"}, {"exit", ""}}},
    {"DeletedUndoneRedoneThenClosed",
     {{"rect", "1+"}, {"pick", ""}, {"key:Delete", "1"}, {"key:ctrl+z", "1+"}, {"key:ctrl+y", "1"}, {"open2", "2"},
      {"key:Tab", "1"}, {"key:ctrl+w", "2"}, {"allclose", "0"}}},
    {"RemovedWithShiftDeleteInEachSource",
     {{"rect", "1+"}, {"rect", "1+"}, {"key:shift+Delete", "1"}, {"key:ctrl+z", ""}, {"open2", "2"},
      {"rect", "2+"}, {"key:Tab", "1"}, {"key:ctrl+shift+Tab", "2+"}, {"key:shift+Delete", "2"},
      {"allclose", "0"}}},
    {"UndoAndRedoPastTheRing", ringOverrun()},
    {"ClosedWhileAnObjectIsDrawn",
     {{"open2", "2"}, {"key:Tab", "1"}, {"hold", ""}, {"close1", "2"}, {"release", ""}, {"key:Escape", ""},
      {"rect", "2+"}}},
    {"ClosedWhileAnObjectIsEdited",
     {{"rect", "1+"}, {"open2", "2"}, {"key:Tab", "1+"}, {"grab", ""}, {"allclose", "0"}, {"release", ""}}},
    {"ExitWithObjectsInBothSources", {{"rect", "1+"}, {"open2", "2"}, {"rect", "2+"}, {"key:Tab", "1+"}, {"exit", ""}}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Lifetimes : public sessiontest::Session, public testing::WithParamInterface<Case> {
 protected:
  // The picture shown last (0 or 1), by what the canvas said.
  int shown() const { return shown_; }
  sessiontest::Size size() const { return sessiontest::kPictures[shown_]; }
  // Keys go through the keyboard to the focused board: the view reads the modifiers from it.
  bool key(const std::string& keys) { return xdo({"windowfocus", "--sync", win_, "key", keys}); }
  // The pointer somewhere the cross-hair leaves the picture alone.
  bool aside() { return pointTo(at_[shown_][0] + size().w + 150, at_[shown_][1] + size().h + 150); }

  bool act(const std::string& a) {
    const int x = at_[shown_][0], y = at_[shown_][1];
    const zolktest::ScreenBox board = boardPlace();
    if (a == "rect")
      return pointTo(x + 20, y + 20) && key("F7") && drag(x + 20, y + 20, x + size().w + 60, y + size().h + 50) &&
             key("Escape") && aside();
    if (a.rfind("key:", 0) == 0) return key(a.substr(4));
    if (a == "click") return click(x + size().w / 2, y + size().h / 2) && aside();
    if (a == "pick") return click(x + size().w + 30, y + size().h + 25) && aside();
    if (a == "close" || a == "closeall")
      return board.w > 0 && click(board.x + 40, board.y + (a == "close" ? 42 : 58)) && aside();
    if (a == "open2") return handOver({"/open", files_[1]});
    if (a == "close1" || a == "close2") return handOver({"/close", files_[a == "close1" ? 0 : 1]});
    if (a == "allclose") return handOver({"/allclose"});
    if (a == "hold")
      return pointTo(x + 10, y + 10) && key("F7") && input().press() && pointTo(x + 40, y + 30) &&
             pointTo(x + 60, y + 50);
    if (a == "grab") {
      const int cx = x + size().w + 60, cy = y + size().h + 50;
      return pointTo(cx, cy) && input().press() && pointTo(cx + 15, cy + 10) && pointTo(cx + 30, cy + 20);
    }
    if (a == "release") return input().release() && aside();
    if (a == "exit") {
      key("alt+F4");
      return zolktest::waitUntil([&] { return ended(); }, sessiontest::kWaitMs, 100);
    }
    ADD_FAILURE() << "unknown action " << a;
    return false;
  }

  // Why a step's canvas did not come: what the program said as it ended, when it has ended or
  // ends soon after (a sanitizer's report takes its time to be written).
  testing::AssertionResult whyNot() {
    if (!zolktest::waitUntil([&] { return ended(); }, sessiontest::kWaitMs / 8, 200)) return testing::AssertionSuccess();
    return endsCleanly();
  }

  std::string win_;
  int shown_ = 0;
};

TEST_P(Lifetimes, TheProgramEndsCleanly) {
  const Case& c = GetParam();
  startWatched({"/exitdlg", "off", "/open", files_[0]});
  std::string seen;
  ASSERT_TRUE(waitState("1", &seen)) << seen << "\n" << logText();
  ASSERT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
  win_ = boardWindow();
  ASSERT_FALSE(win_.empty());
  ASSERT_TRUE(aside());
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << ": " << s.act);
    ASSERT_FALSE(ended()) << endsCleanly();
    ASSERT_TRUE(act(s.act));
    if (!*s.want) continue;
    ASSERT_TRUE(waitState(s.want, &seen)) << "the canvas shows " << seen << ", not " << s.want << "\n" << whyNot();
    if (s.want[0] != '0') shown_ = s.want[0] - '1';
  }
  EXPECT_TRUE(endsCleanly());
}

INSTANTIATE_TEST_SUITE_P(Ends, Lifetimes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
