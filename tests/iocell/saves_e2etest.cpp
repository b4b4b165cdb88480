// Saves of the processed and the coloured picture in the real program under a private Xvfb
// (SDL's x11 driver, asserted through the log): the picture turned and scaled on the
// "Proccessing" page, saved through "Save As" and the GTK file dialog in every format that
// holds a picture, and each file read back by its peer (astropy, numpy) and by the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../area/support_program.h"
#include "support_board.h"
#include "support_run.h"
#include "support_xvfb.h"

namespace {

namespace fs = std::filesystem;
using Box = zolktest::ScreenBox;

const std::string kBoard = "^ZOLK LAB";
const std::string kPanel = "^Proccessing Options$";
const std::string kDialog = "^Save As$";

// The save dialog's file types (1-based, as the program lists them).
constexpr int kTypeFits = 1;
constexpr int kTypeText = 5;
constexpr int kTypeBinary = 6;
constexpr int kTypes = 7;

// Places in the board window and in the processing page's window (window coordinates).
using areatest::Spot;
constexpr Spot kStripFirstTab{6, 185};
constexpr Spot kStripForward{100, 185};
constexpr Spot kPageButton{50, 207};
constexpr Spot kSaveAsButton{40, 24};
constexpr int kMenuRow = 16;
constexpr int kMenuProcessing = 1;
constexpr int kMenuScreen = 4;
constexpr Spot kFlipV{223, 10};
constexpr Spot kRotateForward{90, 30};
constexpr Spot kRotateZero{64, 30};
constexpr Spot kScaleX{74, 70};
constexpr Spot kScaleY{74, 90};
constexpr Spot kCanvas{390, 300};
// The dialog's list of file types, from its bottom right corner.
constexpr Spot kTypeListFromCorner{96, 70};

class Saves : public areatest::ProgramTest {
 protected:
  std::vector<std::string> visible(const std::string& name) {
    return input().windows(name);
  }
  bool clickIn(const Box& w, Spot s) { return click(w.x + s.x, w.y + s.y); }

  // The processing page's window, opened from the board's strip: each tab in turn made the
  // first one shown and its button below the strip pressed, until the window comes.
  Box openProcessingPage(const Box& board) {
    for (int turn = 0; turn < 12; ++turn) {
      clickIn(board, kStripFirstTab);
      clickIn(board, kPageButton);
      std::string id;
      const Box page = waitWindow(kPanel, 1000, &id);
      // Out of the canvas's way, below the board.
      if (page.w > 0 && xdo({"windowmove", "--sync", id, std::to_string(board.x), std::to_string(board.y + board.h + 20)}))
        return waitWindow(kPanel, 2000);
      // Another page's window: pressed again, it hides.
      if (!visible("Options$").empty()) clickIn(board, kPageButton);
      clickIn(board, kStripForward);
    }
    return Box{};
  }
  // The program on the file: its board up on SDL's x11 driver, the processing page's window
  // open, the view neutral and the picture shown w x h.
  void startOnProcessingPage(const std::string& file, int w, int h, Box* board, Box* page) {
    start({file});
    *board = waitWindow(kBoard);
    ASSERT_GT(board->w, 0);
    ASSERT_TRUE(waitLog("Input: \"FITS\".")) << logText();
    EXPECT_NE(logText().find("platform: SDL x11"), std::string::npos) << logText();
    *page = openProcessingPage(*board);
    ASSERT_GT(page->w, 0) << "the processing page's window did not open";
    ASSERT_TRUE(neutralView());
    int where[4];
    ASSERT_TRUE(boxOfSize(w, h, where)) << box();
  }

  // A value typed into a field of the processing page. Keys go to the focused window through
  // the X server: xdotool's --window sends a press and its release each by the way the focus
  // stands at that moment, and a key that moves the focus (Return ending a dialog, Ctrl+S opening
  // one) would stay down on the server, repeating into the next window.
  bool typeInto(const Box& page, Spot field, const std::string& value) {
    const std::vector<std::string> win = visible(kPanel);
    if (win.empty() || !input().focus(win.front()) || !clickIn(page, field)) return false;
    return input().keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}) && xdo({"type", value}) &&
           input().key("Return");
  }
  static std::vector<std::string> shownWindows() {
    return zolktest::Input().windows(".", true, true);
  }
  // Waits for a window that shows now and was not among `known`; its place (w 0 when none came).
  Box newWindow(const std::vector<std::string>& known, std::string* id = nullptr) {
    Box place;
    std::string found;
    zolktest::waitUntil([&] {
      for (const std::string& id : shownWindows())
        if (std::find(known.begin(), known.end(), id) == known.end() && (place = zolktest::windowPlace(id)).w > 0) {
          found = id;
          return true;
        }
      return !alive();
    });
    if (found.empty()) return place;
    if (id) *id = found;
    // A popup is mapped, then put in its place: a click aimed at its rows waits for the place.
    const std::array<int, 4> at = zolktest::settled(
        [&] {
          const Box b = zolktest::windowPlace(found);
          return std::array<int, 4>{b.x, b.y, b.w, b.h};
        },
        [](const std::array<int, 4>& b) { return b[2] > 0; });
    return Box{at[0], at[1], at[2], at[3]};
  }

  // The row (from 0) of a popup menu that is lit, -1 when none or more than one is: the light
  // runs from x 4 to the right edge, past the text, while the menu's background is even
  // along a row, so only a lit row differs between its left edge and its right end.
  static int litRow(const std::string& menu, const Box& m) {
    const std::string left = zolktest::windowPixels(menu, Box{2, 0, 1, m.h});
    const std::string right = zolktest::windowPixels(menu, Box{m.w - 4, 0, 1, m.h});
    if (left.empty() || left.size() != right.size()) return -1;
    int found = -1;
    // The middle of each row's light: rows start at y 1, the light 4 below.
    for (int row = 0, at = kMenuRow / 2 + 3; at < m.h - kMenuRow / 2; ++row, at += kMenuRow)
      if (left.compare(size_t(at) * 3, 3, right, size_t(at) * 3, 3) != 0) {
        if (found >= 0) return -1;
        found = row;
      }
    return found;
  }

  // "Save As": from a row of the board's Save As menu, or with row 0 by Ctrl+S (what was
  // chosen last). In the dialog the file type goes from the entry it shows to `type` through
  // its list, and the path is typed. True once the program says it wrote the file.
  bool saveAs(const Box& board, int menuRow, int shown, int type, const std::string& path) {
    if (menuRow) {
      const std::vector<std::string> known = shownWindows();
      clickIn(board, kSaveAsButton);
      std::string menu;
      const Box m = newWindow(known, &menu);
      if (m.w == 0) return false;
      // The pointer goes over the row first and the menu lights it, as under a user's hand; a
      // press that reaches the board instead ends the menu on the entry lit the last time.
      // The menu shows again with the entry chosen last lit: a move lost on its way (taken
      // before the popup could track it) would leave that entry to be chosen, so the pointer
      // moves until the row asked for is the one lit.
      // The row is aimed at where the menu stands, as the server has it (rows start at y 1).
      const int x = m.x + m.w / 2, y = m.y + 1 + kMenuRow * (menuRow - 1) + kMenuRow / 2;
      int nudge = 0;
      const bool lit = zolktest::waitUntil([&] {
        if (!zolktest::movePointer(x + (++nudge % 2), y)) return false;
        return litRow(menu, m) == menuRow - 1;
      });
      if (!lit) return false;
      click(x, y);
    } else {
      pointTo(board.x + kCanvas.x, board.y + kCanvas.y);
      input().focus(boardWindow());
      input().key("ctrl+s");
    }
    std::vector<std::string> dialog;
    zolktest::waitUntil([&] { return !(dialog = visible(kDialog)).empty() || !alive(); });
    if (dialog.empty()) return false;
    const Box d = zolktest::windowPlace(dialog.front());
    if (type != shown) {
      click(d.x + d.w - kTypeListFromCorner.x, d.y + d.h - kTypeListFromCorner.y);
      // The list stands in a window of its own, the entry shown under the pointer.
      const bool open = zolktest::waitUntil(
          [&] {
            for (const std::string& w : visible("^zolk32$"))
              if (zolktest::windowPlace(w).h > 100) return true;
            return false;
          },
          5000);
      if (!open) return false;
      for (int i = 0; i < (type - shown + kTypes) % kTypes; ++i) input().key("Down");
      input().key("Return");
    }
    input().focus(dialog.front());
    input().key("ctrl+a");
    xdo({"type", "--delay", "2", path});
    input().key("Return");
    return zolktest::waitUntil([&] { return visible(kDialog).empty(); }) &&
           waitLog("Output: \"" + path + "\"");
  }

  // A fresh folder for each file: the dialog's name field completes nothing there.
  std::string target(const std::string& name) {
    const std::string folder = dir_.file("out" + std::to_string(++targets_));
    fs::create_directories(folder);
    return folder + "/" + name;
  }

  int targets_ = 0;
};

// The picture turned by 90 degrees on the processing page is saved whole, 150 x 200, in FITS,
// raw and text, and the coloured picture the screen shows likewise; then scaled by 2, 400 x
// 300. Each file reads back (astropy, numpy, the program) as numpy's rot90 or the scaled
// original, the screen files as each other, and its side files give its own sizes and range
// (a text's values unscaled).
TEST_F(Saves, TheProcessedAndTheScreenPictureSaveWholeAndReadBack) {
  const std::string orig = dir_.file("g.fits");
  ASSERT_EQ(ask(std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/saves_peer.py", {"make", orig}), "");
  Box board, page;
  ASSERT_NO_FATAL_FAILURE(startOnProcessingPage(orig, 200, 150, &board, &page));
  int where[4];
  ASSERT_TRUE(clickIn(page, kRotateForward));
  ASSERT_TRUE(boxOfSize(150, 200, where)) << "the picture did not turn: " << box();

  struct Save {
    int menuRow;  // 0: Ctrl+S, what was chosen last
    int type;
    const char* kind;  // what the file must hold, for the peer
    const char* name;
  };
  const Save turned[] = {
      {0, kTypeFits, "rot90", "rot.fits"},
      {0, kTypeBinary, "rot90", "rot.raw"},
      {0, kTypeText, "rot90", "rot.txt"},
      {kMenuScreen, kTypeFits, "screen", "screen.fits"},
      {0, kTypeBinary, "screen", "screen.raw"},
      {0, kTypeText, "screen", "screen.txt"},
  };
  std::vector<std::string> specs;
  int shown = kTypeFits;
  auto run = [&](const Save& s) {
    // A save from a menu row proposes FITS again.
    if (s.menuRow) shown = kTypeFits;
    const std::string path = target(s.name);
    EXPECT_TRUE(saveAs(board, s.menuRow, shown, s.type, path)) << s.name << "\n" << logText();
    shown = s.type;
    specs.push_back(std::string(s.kind) + ":" + path);
  };
  for (const Save& s : turned) run(s);

  ASSERT_TRUE(clickIn(page, kRotateZero));
  // The turn undone before the scales: a scaled box cut by the canvas no longer tells 400 x
  // 300 from 300 x 400. The box is 150 tall and at least 200 wide (what the earlier saves left
  // beside the picture may widen it).
  auto measured = [&](const std::string& b) {
    return std::sscanf(b.c_str(), "box %d %d %d %d", &where[0], &where[1], &where[2], &where[3]) == 4;
  };
  ASSERT_TRUE(waitFor([&] {
    return measured(box()) && where[2] - where[0] + 1 >= 200 && where[3] - where[1] + 1 == 150;
  })) << "the picture did not turn back: " << box();
  ASSERT_TRUE(typeInto(page, kScaleX, "2"));
  ASSERT_TRUE(typeInto(page, kScaleY, "2"));
  // Both typed scales reach the picture before the save is asked for: the 400 x 300 picture
  // (cut by the canvas) is wider and taller than 200, which neither the turned picture nor one
  // scaled along X alone is.
  ASSERT_TRUE(waitFor([&] {
    return measured(box()) && where[2] - where[0] + 1 > 200 && where[3] - where[1] + 1 > 200;
  })) << "the picture did not scale: " << box();
  run({kMenuProcessing, kTypeFits, "scale2", "scaled.fits"});
  EXPECT_TRUE(alive());

  // The program's reading of each file beside it.
  std::string want;
  setenv("ZPROBE_LOG", dir_.file("zprobe.log").c_str(), 1);
  for (const std::string& spec : specs) {
    const std::string path = spec.substr(spec.find(':') + 1);
    int rc = -1;
    const std::string dumped = zolktest::zprobe({"dump", path, path + ".f64"}, &rc);
    EXPECT_EQ(rc, 0) << path << ": " << dumped;
    const std::string kind = spec.substr(0, spec.find(':'));
    want += fs::path(path).filename().string() + (kind == "scale2" ? " ok 400x300\n" : " ok 150x200\n");
  }
  unsetenv("ZPROBE_LOG");
  std::vector<std::string> args{ZOLK_PYTHON, std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/saves_peer.py", "check", orig};
  args.insert(args.end(), specs.begin(), specs.end());
  EXPECT_EQ(zolktest::spawnCapture(args), want);
}

// A flipped and turned picture saved as FITS, from "Processing" and from "Screen", and the
// flipped one, carry sky coordinates for their own pixels: astropy.wcs gives each saved pixel the world
// coordinates of the source pixel it holds (read from its value). The source's SIP polynomials
// are left out, and the file's HISTORY and the status line say so.
TEST_F(Saves, SkyCoordinatesFollowTheFlipAndTheTurn) {
  const std::string peer = std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/wcs_saves_peer.py";
  const std::string src = dir_.file("sip.fits");
  ASSERT_EQ(ask(peer, {"make", dir_.path()}), "");
  Box board, page;
  ASSERT_NO_FATAL_FAILURE(startOnProcessingPage(src, 64, 48, &board, &page));
  int where[4];

  ASSERT_TRUE(clickIn(page, kFlipV));
  ASSERT_TRUE(clickIn(page, kRotateForward));
  ASSERT_TRUE(boxOfSize(48, 64, where)) << "the picture did not turn: " << box();
  const std::string turned = target("turned.fits"), screen = target("screen.fits");
  ASSERT_TRUE(saveAs(board, kMenuProcessing, kTypeFits, kTypeFits, turned)) << logText();
  ASSERT_TRUE(saveAs(board, kMenuScreen, kTypeFits, kTypeFits, screen)) << logText();
  // The turn undone, the flip kept.
  ASSERT_TRUE(clickIn(page, kRotateZero));
  const std::string flipped = target("flipped.fits");
  ASSERT_TRUE(saveAs(board, kMenuProcessing, kTypeFits, kTypeFits, flipped)) << logText();
  // The status line says what the file lacks (its text as the log keeps it).
  EXPECT_TRUE(waitLog("Left out of the file, not valid for its pixels: SIP distortion (A_*, B_*, AP_*, BP_*: 8 cards)"))
      << logText();
  settledShot("flipped_saved.png");
  keep("flipped_saved.png");
  EXPECT_TRUE(alive());

  EXPECT_EQ(zolktest::spawnCapture({ZOLK_PYTHON, peer, "check", src, turned}), "turned.fits ok 48x64\n");
  EXPECT_EQ(zolktest::spawnCapture({ZOLK_PYTHON, peer, "check", src, flipped}), "flipped.fits ok 64x48\n");
  // The screen's levels are no index: its cards are the processed save's.
  EXPECT_EQ(zolktest::spawnCapture({ZOLK_PYTHON, peer, "same", turned, screen}), "same\n");
}

// Unsigned 64-bit data (BZERO 2^63) saved from the window with Ctrl+S, which saves the processed
// picture: with nothing to do on the processing page that picture holds the data as they are, and
// the FITS and raw files hold every value to the unit (exact_save_peer.py reads them with Python's
// integers). Turned, the picture goes through doubles, and the status line says that its integers
// were rounded.
TEST_F(Saves, UnsignedSixtyFourBitDataSaveExactlyFromTheWindow) {
  const std::string peer = std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/exact_save_peer.py";
  const std::string rounded = "Output: integers beyond 2^53 were rounded (written through doubles)";
  ASSERT_EQ(ask(peer, {"make", dir_.path()}), "");
  const std::string src = dir_.file("u64.fits");
  Box board, page;
  ASSERT_NO_FATAL_FAILURE(startOnProcessingPage(src, 200, 150, &board, &page));
  const std::string fits = target("u64.fits"), raw = target("u64.raw");
  ASSERT_TRUE(saveAs(board, 0, kTypeFits, kTypeFits, fits)) << logText();
  ASSERT_TRUE(saveAs(board, 0, kTypeFits, kTypeBinary, raw)) << logText();
  EXPECT_EQ(logText().find(rounded), std::string::npos) << logText();

  ASSERT_TRUE(clickIn(page, kRotateForward));
  // Turned, the picture is 200 tall (what the saves left beside it, the cross of the pointer
  // over the canvas, may widen its box).
  int where[4];
  ASSERT_TRUE(waitFor([&] {
    return std::sscanf(box().c_str(), "box %d %d %d %d", &where[0], &where[1], &where[2], &where[3]) == 4 &&
           where[3] - where[1] + 1 == 200;
  })) << "the picture did not turn: " << box();
  ASSERT_TRUE(saveAs(board, 0, kTypeBinary, kTypeFits, target("turned.fits"))) << logText();
  EXPECT_TRUE(waitLog(rounded)) << logText();
  settledShot("rounded_saved.png");
  EXPECT_TRUE(alive());

  EXPECT_EQ(ask(peer, {"check", src, fits}), "same");
  EXPECT_EQ(ask(peer, {"check", src, raw}), "same");
}

// 16-bit data with BLANK = -32768 saved as Text from the window (Ctrl+S saves the processed
// picture): the undefined pixels are written as a NaN, and the side files' range is that of the
// values, the BLANK left out as a Binary save leaves it out (exact_save_peer.py reads both).
TEST_F(Saves, TheTextSavesRangeLeavesTheUndefinedPixelsOut) {
  const std::string peer = std::string(ZOLK_SOURCE_DIR) + "/tests/iocell/exact_save_peer.py";
  ASSERT_EQ(ask(peer, {"make", dir_.path()}), "");
  const std::string src = dir_.file("i16blank.fits");
  Box board, page;
  ASSERT_NO_FATAL_FAILURE(startOnProcessingPage(src, 200, 150, &board, &page));
  const std::string text = target("i16.txt"), raw = target("i16.raw");
  ASSERT_TRUE(saveAs(board, 0, kTypeFits, kTypeText, text)) << logText();
  ASSERT_TRUE(saveAs(board, 0, kTypeText, kTypeBinary, raw)) << logText();
  settledShot("text_saved.png");
  EXPECT_TRUE(alive());

  EXPECT_EQ(ask(peer, {"check", src, text}), "same");
  EXPECT_EQ(ask(peer, {"check", src, raw}), "same");
}

}  // namespace
