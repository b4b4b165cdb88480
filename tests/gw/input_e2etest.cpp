// Toolkit input through gwdemo under a private Xvfb (SDL's x11 driver, asserted), with the
// pointer and keyboard of xdotool and the desktop clipboard of xclip: typed fields evaluated on
// Enter, selection and the clipboard in both directions, a slider dragged past its end and out of
// the window, a held auto-repeat button, popup menus at the screen's edge, and a widget of a
// child window found by the hit test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support_demo.h"
#include "support_input.h"
#include "support_run.h"
#include "support_tmpdir.h"
#include "support_wait.h"
#include "support_xvfb.h"

namespace {


struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  int cx() const { return x + w / 2; }
  int cy() const { return y + h / 2; }
};

constexpr int kBoundMs = 10000;  // a bound against hangs, not a timing expectation

// The windows of gwdemo the server shows (a popup menu is one of its own).
size_t shownWindows() {
  return zolktest::Input().windows("gwdemo", true, true).size();
}
// The pointer to a point, once the server has put it there: 0, else 1.
int pointTo(int x, int y) { return zolktest::movePointer(x, y) ? 0 : 1; }

class GwInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.start(800, 600)) << "Xvfb did not start";
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  void TearDown() override {
    demo_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }
  // Starts gwdemo on the script and reads the places of its named widgets.
  void start(const std::string& script) {
    const std::string path = dir_.file("input.gwd");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    demo_ = std::make_unique<gwtest::DemoProcess>(std::vector<std::string>{
        ZOLK_GWDEMO, "--log", dir_.file("gwdemo.log"), "--script", path, "--quit-after", "120000"});
    ASSERT_EQ(demo_->line(), "driver=x11");
    for (std::string l = demo_->line(); !l.empty() && l != "ready=1"; l = demo_->line()) {
      ASSERT_EQ(l.rfind("script-error", 0), std::string::npos) << l;
      char name[32];
      Box b;
      if (std::sscanf(l.c_str(), "%31s at=%d,%d size=%d,%d", name, &b.x, &b.y, &b.w, &b.h) == 5) at_[name] = b;
    }
    // The window is up once the server shows it.
    ASSERT_TRUE(gwtest::waitDemoShown());
  }
  void click(int x, int y) {
    ASSERT_EQ(pointTo(x, y), 0);
    ASSERT_TRUE(in_.click());
  }
  void keys(const std::vector<std::string>& k) {
    ASSERT_TRUE(in_.keys(k, zolktest::spacedBy(30)));
  }
  void type(const std::string& text) { ASSERT_TRUE(in_.type(text, zolktest::spacedBy(30))); }
  // Replaces a field's text by typing and commits it with Enter.
  void enter(const std::string& field, const std::string& text) {
    click(at_[field].cx(), at_[field].cy());
    keys({"ctrl+a"});
    type(text);
    keys({"Return"});
  }
  void clipboardSet(const std::string& utf8) {
    const std::string f = dir_.file("clip.txt");
    std::FILE* out = std::fopen(f.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), out);
    std::fclose(out);
    ASSERT_EQ(gwtest::runQuiet({"/usr/bin/xclip", "-selection", "clipboard", "-i", f}), 0);
    ASSERT_TRUE(zolktest::waitUntil([&] { return clipboard() == utf8; }, kBoundMs)) << "xclip does not serve it";
  }
  // Waits until the desktop's clipboard holds the text; what it holds then.
  std::string clipboardOnce(const std::string& want) {
    std::string now;
    zolktest::waitUntil([&] { return (now = clipboard()) == want; }, kBoundMs);
    return now;
  }
  std::string clipboard() {
    int rc = -1;
    const std::string out = zolktest::spawnCapture({"/usr/bin/xclip", "-selection", "clipboard", "-o"}, &rc);
    return rc == 0 ? out : "(xclip failed)";
  }
  zolktest::PrivateXvfb xvfb_;
  zolktest::TempDir dir_;
  std::unique_ptr<gwtest::DemoProcess> demo_;
  zolktest::Input in_;
  std::map<std::string, Box> at_;
};

// A column of widgets in the built-in font at the window's top left.
#define COLUMN "select 0x24000\ngroup flags 10 pos 10 10 spacing 10 6\nfont builtin\n"

constexpr const char* kFields =
    "window 400 300 title \"input\" color 0x04564C4C\n"
    COLUMN
    "widget 6 120 -1 \"0\" name e5 vt 5\n"
    "widget 6 120 -1 \"0\" name e9 vt 9\n"
    "widget 6 120 -1 \"0\" name e17 vt 17\n"
    "widget 6 120 -1 \"0\" name deep vt 19 max -1\n"
    "widget 6 160 -1 \"angle 45\xB0 east\" name ta\n"
    "widget 6 160 -1 \"\" name tb\n"
    "row\n";

TEST_F(GwInput, TypedFieldsAreEvaluatedOnEnter) {
  start(kFields);
  ASSERT_FALSE(at_["e5"].w == 0) << "no place for e5";
  struct Case {
    const char* field;
    const char* typed;
    const char* line;
  };
  const Case cases[] = {
      {"e5", "2*3", "e5 text=6 value=6"},
      {"e5", "  12.5", "e5 text=13 value=13"},
      {"e5", "-12.5", "e5 text=-13 value=-13"},
      {"e9", "-1", "e9 text=0 value=0"},
      {"e9", "5e9", "e9 text=4294967295 value=4294967295"},
      {"e17", "370", "e17 text=10\\xb0 value=10"},
      // A function that overflows keeps the old value and shows it again.
      {"e5", "i0(1000)", "e5 text=-13 value=-13"},
      // Still answering.
      {"e5", "7", "e5 text=7 value=7"},
  };
  for (const Case& c : cases) {
    enter(c.field, c.typed);
    EXPECT_TRUE(demo_->until(c.line)) << c.field << " " << c.typed;
  }
  // Tab commits the field and hands the caret to the next one.
  click(at_["e5"].cx(), at_["e5"].cy());
  keys({"ctrl+a"});
  type("4*4");
  keys({"Tab", "ctrl+a"});
  type("20");
  keys({"Return"});
  EXPECT_TRUE(demo_->until("e5 text=16 value=16"));
  EXPECT_TRUE(demo_->until("e9 text=20 value=20"));
}

TEST_F(GwInput, AVeryDeepExpressionIsRefusedAndTheFieldKeepsItsValue) {
  start(kFields);
  const std::string deep = std::string(10000, '(') + "1" + std::string(10000, ')');
  clipboardSet(deep);
  click(at_["deep"].cx(), at_["deep"].cy());
  keys({"ctrl+a", "ctrl+v"});
  EXPECT_TRUE(demo_->until("deep text=" + deep + " value=0"));
  keys({"Return"});
  EXPECT_TRUE(demo_->until("deep text=0 value=0"));
  enter("deep", "1.0/4");
  EXPECT_TRUE(demo_->until("deep text=0.25 value=0.25"));
}

TEST_F(GwInput, SelectionAndClipboardCarryTheDegreeSignBothWays) {
  start(kFields);
  const Box ta = at_["ta"], tb = at_["tb"];
  // Drag over the whole text, copy it: the desktop sees UTF-8.
  ASSERT_EQ(pointTo(ta.x + 2, ta.cy()), 0);
  ASSERT_TRUE(in_.press());
  for (int x = ta.x + 20; x <= ta.x + ta.w + 30; x += 20) ASSERT_EQ(pointTo(x, ta.cy()), 0);
  ASSERT_TRUE(in_.release());
  keys({"ctrl+c"});
  EXPECT_EQ(clipboardOnce("angle 45\xC2\xB0 east"), "angle 45\xC2\xB0 east");
  // Into the other field: one byte 0xB0 inside the program.
  click(tb.cx(), tb.cy());
  keys({"ctrl+v", "Return"});
  EXPECT_TRUE(demo_->until("tb text=angle 45\\xb0 east value=0"));
  // Another program's text.
  clipboardSet("x\xC2\xB0y");
  click(tb.cx(), tb.cy());
  keys({"ctrl+a", "ctrl+v", "Return"});
  EXPECT_TRUE(demo_->until("tb text=x\\xb0y value=0"));
}

TEST_F(GwInput, ADoubleClickSelectsAWordAndATripleClickInTheSameSecondTheWholeText) {
  start(kFields);
  const Box ta = at_["ta"];
  // The middle of "east", the text's last word (letters of about 5 pixels from 5 pixels in).
  const int eastX = ta.x + 66;
  auto clicks = [&](int n) {
    // Not joined to the clicks before, and early in a second, so that all fall into it.
    zolktest::Point at;
    ASSERT_TRUE(in_.pointer(&at));
    in_.unpaired(at);
    ASSERT_TRUE(zolktest::waitUntil(
        [] {
          const auto now = std::chrono::system_clock::now().time_since_epoch();
          return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000 < 300;
        },
        2000, 20));
    ASSERT_TRUE(in_.click(zolktest::clicks(n, 60)));
  };
  click(ta.x + ta.w - 4, ta.cy());  // editing first: the caret at the end
  ASSERT_EQ(pointTo(eastX, ta.cy()), 0);
  clicks(2);
  keys({"ctrl+c"});
  EXPECT_EQ(clipboardOnce("east"), "east");
  // All of it selected: what is typed replaces the whole text (a copy would not tell, as a copy
  // without a selection takes the whole text too).
  clicks(3);
  type("z");
  keys({"Return"});
  EXPECT_TRUE(demo_->until("ta text=z value=0"));
}

TEST_F(GwInput, ASliderDraggedPastItsEndAndOutOfTheWindowKeepsTheDrag) {
  start(
      "window 400 200 title \"slider\" color 0x04564C4C\n"
      COLUMN
      "widget 0x3F 106 -1 name sl range 0 100 thumb 10\n"
      "row\n");
  const Box sl = at_["sl"];
  ASSERT_GT(sl.w, 0);
  ASSERT_EQ(pointTo(sl.x + 8, sl.cy()), 0);
  ASSERT_TRUE(in_.press());
  for (int x = sl.x + 30; x <= sl.x + 300; x += 30) ASSERT_EQ(pointTo(x, sl.cy()), 0);
  EXPECT_TRUE(demo_->until("sl value=100 thumb=93"));
  // Out of the window on the left (it stands at x 20): the slider still follows, to its start.
  ASSERT_EQ(pointTo(4, sl.cy() + 100), 0);
  ASSERT_TRUE(in_.release());
  EXPECT_TRUE(demo_->until("sl value=0 thumb=3"));
}

// The count per tick (the first repeat on the sixth) is pinned where no clock takes part; here
// the real timer and the server's pointer: the press calls at once, repeats come while the
// button is held and stop with the release.
TEST_F(GwInput, AHeldAutoRepeatButtonRepeatsWhileHeldAndStopsOnRelease) {
  start(
      "window 300 100 title \"repeat\" color 0x04564C4C\n"
      COLUMN
      "widget 0x26 60 -1 \"repeat\" name rep\n"
      "widget 0x24 60 16 \"other\" name other\n"
      "row\n");
  const Box rep = at_["rep"];
  ASSERT_EQ(pointTo(rep.cx(), rep.cy()), 0);
  ASSERT_TRUE(in_.press());
  auto calls = [&] {
    int n = 0;
    for (const std::string& l : demo_->lines()) n += l.rfind("rep command=", 0) == 0;
    return n;
  };
  ASSERT_NE(demo_->untilPrefix("rep command="), "") << "the press called nothing";
  // Held: repeats follow the press's call.
  for (int i = 0; i < 3; ++i) ASSERT_NE(demo_->untilPrefix("rep command=", kBoundMs), "") << "repeats " << i;
  ASSERT_TRUE(in_.release());
  // A click on another button after the release: once it has answered, the release has been taken.
  click(at_["other"].cx(), at_["other"].cy());
  ASSERT_EQ(demo_->untilPrefix("other command="), "other command=1");
  const int held = calls();
  // No repeat after the release, over periods that would bring several.
  EXPECT_TRUE(zolktest::holdsThroughout(
      [&] {
        while (!demo_->line(1).empty()) {
        }
        return calls() == held;
      },
      600, 50))
      << calls() - held << " calls after the release";
}

TEST_F(GwInput, APopupAtTheScreensEdgeFlipsIgnoresADisabledItemAndClosesOnEscape) {
  start(
      "window 140 120 title \"menu\" color 0x04564C4C pos 650 20\n"
      COLUMN
      "menu m\n"
      "item \"First\"\n"
      "item \"Second\" \"Sub A\" \"Sub B\" off 2\n"
      "item \"Third\" off 1\n"
      "widget 0x24 60 16 \"menu\" name pop popup m\n"
      "widget 0x24 60 16 \"other\" name other\n"
      "row\n");
  const Box pop = at_["pop"];
  ASSERT_GT(pop.w, 0);
  const size_t closed = shownWindows();
  click(pop.cx(), pop.cy());
  const std::string opened = demo_->untilPrefix("popup=m ");
  ASSERT_TRUE(zolktest::waitUntil([&] { return shownWindows() == closed + 1; }, kBoundMs)) << "no popup window";
  int x = 0, y = 0, w = 0, left = 0, up = 0, r1 = 0, r2 = 0, r3 = 0;
  ASSERT_EQ(std::sscanf(opened.c_str(), "popup=m x=%d y=%d w=%d left=%d up=%d rows=%d,%d,%d", &x, &y, &w, &left,
                        &up, &r1, &r2, &r3),
            8)
      << opened;
  EXPECT_EQ(left, 1) << opened;
  EXPECT_EQ(up, 0) << opened;
  EXPECT_LT(x + w, pop.x + pop.w) << "it opens on the left of the button";
  // The disabled item: nothing called, the menu stays; the first item then answers.
  click(x + 20, r3);
  click(x + 20, r1);
  EXPECT_EQ(demo_->untilPrefix("menu="), "menu=m item=1 sub=0");
  // Open again and close with Escape: a click where the first item stood chooses nothing.
  ASSERT_TRUE(zolktest::waitUntil([&] { return shownWindows() == closed; }, kBoundMs)) << "the popup stays";
  click(pop.cx(), pop.cy());
  EXPECT_NE(demo_->untilPrefix("popup=m "), "");
  ASSERT_TRUE(zolktest::waitUntil([&] { return shownWindows() == closed + 1; }, kBoundMs)) << "no popup window";
  // On the item with a submenu, which opens as a window of its own: Escape closes both.
  ASSERT_EQ(pointTo(x + 20, r2), 0);
  ASSERT_TRUE(zolktest::waitUntil([&] { return shownWindows() == closed + 2; }, kBoundMs)) << "no submenu window";
  keys({"Escape"});
  ASSERT_TRUE(zolktest::waitUntil([&] { return shownWindows() == closed; }, kBoundMs)) << "Escape left the popup";
  click(x + 20, r1);
  click(at_["other"].cx(), at_["other"].cy());
  EXPECT_EQ(demo_->untilPrefix("other command="), "other command=1");
  size_t chosen = 0;
  for (const std::string& l : demo_->lines()) chosen += l.rfind("menu=", 0) == 0;
  EXPECT_EQ(chosen, 1u);
}

TEST_F(GwInput, TheHitTestFindsAWidgetOfAChildWindow) {
  start(
      "window 400 300 title \"parent\" color 0x04564C4C\n"
      COLUMN
      "widget 0x24 60 16 \"top\" name topb\n"
      "row\n"
      "child 160 100 title \"child\" pos 150 100\n"
      COLUMN
      "widget 0x24 60 16 \"inner\" name inner\n"
      "row\n");
  click(at_["inner"].cx(), at_["inner"].cy());
  EXPECT_EQ(demo_->untilPrefix("inner command="), "inner command=1");
  click(at_["topb"].cx(), at_["topb"].cy());
  EXPECT_EQ(demo_->untilPrefix("topb command="), "topb command=1");
}

}  // namespace
