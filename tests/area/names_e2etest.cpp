// File names in the running program (private Xvfb, SDL's x11 driver) are shown decoded as
// UTF-8: Cyrillic, accented Latin, CJK and a byte that is not UTF-8 in the source tabs, on the
// information page, and on the status line after the "Open as binary?" question. The board
// draws with the toolkit's built-in table: its pixels are compared with the glyphs the names'
// characters must show, the table's own for the code page's characters, fontconfig's choice at
// the table's em for the others, the replacement mark for the bad byte (those glyphs are checked
// against Pillow in the font tests). The files still open by their bytes, and the log says their
// names in UTF-8. The I/O panel's Input and Output pages show a name in their NAME: fields the
// same way, and a save from there writes the name's bytes. Screenshots are kept with
// ZOLK_KEEP_SHOTS (names_tabs.png, names_info.png, names_box.png, names_status.png,
// names_input_page.png, names_saved.png).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gw/font.h"
#include "plat/font.h"
#include "support_board.h"
#include "support_program.h"

namespace {

using areatest::ProgramTest;

// A text as the board's font draws it, cut to its ink: 1 for ink, rows top-down.
struct Ink {
  int w = 0, h = 0;
  std::vector<char> on;
  bool at(int x, int y) const { return on[size_t(y) * size_t(w) + size_t(x)] != 0; }
};

// One character: a byte of the table's 256 (the code page's characters, spelled in the test)
// or a code point of a name that the code page lacks.
struct Char {
  int byte;
  uint32_t code;
};
std::vector<Char> ascii(const std::string& s) {
  std::vector<Char> out;
  for (unsigned char c : s) out.push_back({c, 0});
  return out;
}
std::vector<Char> operator+(std::vector<Char> a, const std::vector<Char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<Char> bytes1251(std::initializer_list<int> b) {
  std::vector<Char> out;
  for (int v : b) out.push_back({v, 0});
  return out;
}
std::vector<Char> code(uint32_t c) { return {{-1, c}}; }

class NamesE2E : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    table_ = gwFontBuiltinTable();
    ASSERT_NE(table_, nullptr);
    // A table has no face: other characters come from fontconfig's choice at the table's em.
    const int em = int(std::lround(table_->lineHeight - table_->internalLeading));
    face_ = plat::FontFace{{}, 0, {}, em, 0};
  }

  Ink expected(const std::vector<Char>& text) {
    struct Placed {
      plat::Glyph g;
      std::vector<uint8_t> bits;  // bottom row first
      int pen;
    };
    std::vector<Placed> placed;
    int pen = 0, ascent = 0, descent = 0;
    for (const Char& c : text) {
      Placed p;
      if (c.byte >= 0) {
        const gwFontGlyph& t = table_->glyphs[c.byte - table_->glyphFirst];
        p.g.width = t.width;
        p.g.rows = t.height;
        p.g.pitch = (t.width + 7) / 8;
        p.g.left = 0;
        p.g.top = t.height - t.yOrigin;
        p.g.advance = t.xMove;
        p.bits.assign(t.rows, t.rows + size_t(p.g.pitch) * size_t(p.g.rows));
      } else {
        plat::FontChar fc;
        if (!plat::fontCharGlyph(face_, c.code, fc)) plat::fontReplacementGlyph(face_, fc);
        p.g = fc.glyph;
        p.bits = fc.bits;
      }
      p.pen = pen;
      pen += p.g.advance;
      if (p.g.width) ascent = std::max(ascent, p.g.top), descent = std::max(descent, p.g.rows - p.g.top);
      placed.push_back(std::move(p));
    }
    Ink ink;
    ink.w = pen;
    ink.h = ascent + descent;
    ink.on.assign(size_t(ink.w) * size_t(ink.h), 0);
    for (const Placed& p : placed)
      for (int y = 0; y < p.g.rows; ++y)
        for (int x = 0; x < p.g.width; ++x) {
          const uint8_t* row = p.bits.data() + size_t(p.g.rows - 1 - y) * size_t(p.g.pitch);
          const int X = p.pen + p.g.left + x, Y = ascent - p.g.top + y;
          if ((row[x >> 3] >> (7 - (x & 7))) & 1 && X >= 0 && X < ink.w && Y >= 0 && Y < ink.h)
            ink.on[size_t(Y) * size_t(ink.w) + size_t(X)] = 1;
        }
    // Only the ink's box counts: the pen's room around it shows whatever is behind.
    int x0 = ink.w, x1 = -1, y0 = ink.h, y1 = -1;
    for (int y = 0; y < ink.h; ++y)
      for (int x = 0; x < ink.w; ++x)
        if (ink.at(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    Ink box;
    box.w = std::max(0, x1 - x0 + 1);
    box.h = std::max(0, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) box.on.push_back(ink.at(x, y) ? 1 : 0);
    return box;
  }

  // Whether the ink stands exactly (ink and ground) somewhere in the box of the window's
  // pixels, ink being what `inked` says of a pixel.
  // Where it stands goes to `at` (window coordinates), when asked.
  template <typename Inked>
  static bool shows(const std::string& rgb, const zolktest::ScreenBox& b, const Ink& ink, Inked inked,
                    areatest::Spot* at = nullptr) {
    if (ink.w == 0 || rgb.size() != size_t(b.w) * size_t(b.h) * 3) return false;
    std::vector<char> on(size_t(b.w) * size_t(b.h));
    for (size_t i = 0; i < on.size(); ++i)
      on[i] = inked(static_cast<unsigned char>(rgb[3 * i]), static_cast<unsigned char>(rgb[3 * i + 1]),
                    static_cast<unsigned char>(rgb[3 * i + 2]));
    for (int oy = 0; oy + ink.h <= b.h; ++oy)
      for (int ox = 0; ox + ink.w <= b.w; ++ox) {
        bool same = true;
        for (int y = 0; y < ink.h && same; ++y)
          for (int x = 0; x < ink.w && same; ++x)
            same = (on[size_t(oy + y) * size_t(b.w) + size_t(ox + x)] != 0) == ink.at(x, y);
        if (same) {
          if (at) *at = areatest::Spot{b.x + ox + ink.w / 2, b.y + oy + ink.h / 2};
          return true;
        }
      }
    return false;
  }

  const gwFontTable* table_ = nullptr;
  plat::FontFace face_;
};

bool dark(int r, int g, int b) { return r + g + b < 3 * 64; }
bool grey(int r, int g, int b) { return r + g + b < 3 * 100; }  // the pages' text on their lighter ground
bool red(int r, int g, int b) { return r - g > 100 && r - b > 100; }
bool light(int r, int g, int b) { return r + g + b > 3 * 220; }  // the I/O pages' fields: white on grey

constexpr zolktest::ScreenBox kTabStrip{100, 0, 760, 18};  // the data list's tabs along the canvas's top
constexpr areatest::Spot kInfoTab{20, 185};  // the information page's tab in the board's column
constexpr zolktest::ScreenBox kInfoPage{0, 195, 100, 120};  // the page under its tab
constexpr zolktest::ScreenBox kStatusLine{0, 680, 860, 18};  // the status line along the window's foot

TEST_F(NamesE2E, TabsInfoPageStatusLineAndLogShowNamesAsUtf8AndTheFilesOpenByTheirBytes) {
  const std::string dir = dir_.path();
  const std::string cyrillic = dir + "/\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82.fits";  // "Тест.fits"
  const std::string accented = dir + "/donn\xC3\xA9" "e.fits";                  // "donnée.fits"
  const std::string cjk = dir + "/\xE6\x95\xB0\xE6\x8D\xAE.fits";              // "数据.fits"
  const std::string invalid = dir + "/bad\xFFname.fits";
  for (const std::string& f : {cyrillic, accented, cjk, invalid}) ASSERT_TRUE(zolktest::writeSmallFits(f)) << f;

  start({cyrillic});
  ASSERT_TRUE(waitLog("platform: SDL x11")) << logText();
  std::string board;
  ASSERT_TRUE(waitFor([&] { return !(board = zolktest::shownWindow("^ZOLK LAB")).empty(); })) << "no board window";
  for (const std::string& f : {accented, cjk, invalid}) ASSERT_EQ(secondStart({f}), 0) << f;

  // "Тест" are the code page's letters: the table's own glyphs, as the program's own Cyrillic
  // texts are drawn; é and 数据 from fontconfig's choice, the bad byte as the replacement mark.
  const Ink tabs[] = {
      expected(bytes1251({0xD2, 0xE5, 0xF1, 0xF2}) + ascii(".fits")),
      expected(ascii("donn") + code(0xE9) + ascii("e.fits")),
      expected(code(0x6570) + code(0x636E) + ascii(".fits")),
      expected(ascii("bad") + code(0xFFFD) + ascii("name.fits")),
  };
  bool all = false;
  waitFor([&] {
    const std::string rgb = zolktest::windowPixels(board, kTabStrip);
    all = true;
    for (const Ink& t : tabs) all = all && shows(rgb, kTabStrip, t, dark);
    return all;
  });
  settledShot("names_tabs.png");
  const std::string rgb = zolktest::windowPixels(board, kTabStrip);
  for (size_t i = 0; i < std::size(tabs); ++i) EXPECT_TRUE(shows(rgb, kTabStrip, tabs[i], dark)) << "tab " << i;

  // Opened by their bytes, the bad one too; the log names them in UTF-8, U+FFFD for the bad byte.
  const auto opened = [](const std::string& log) {
    int fits = 0;
    for (size_t at = 0; (at = log.find("Input: \"FITS\".", at)) != std::string::npos; ++at) ++fits;
    return fits;
  };
  std::string log;
  EXPECT_TRUE(waitFor([&] { return opened(log = logText()) == 4; })) << log;
  for (const std::string& f : {cyrillic, accented, cjk, dir + "/bad\xEF\xBF\xBDname.fits"})
    EXPECT_NE(log.find("Opening file: \"" + f + "\""), std::string::npos) << f;
  EXPECT_EQ(log.find("bad\xFFname"), std::string::npos);

  // The information page names the source shown: the one whose tab is picked.
  areatest::Spot cjkTab;
  ASSERT_TRUE(shows(zolktest::windowPixels(board, kTabStrip), kTabStrip, tabs[2], dark, &cjkTab));
  click(board, kBoardAside);  // the first click activates the window
  click(board, cjkTab);
  click(board, kInfoTab);
  EXPECT_TRUE(waitFor([&] { return shows(zolktest::windowPixels(board, kInfoPage), kInfoPage, tabs[2], grey); }))
      << "the information page does not show the name";
  settledShot("names_info.png");

  // A file no reader takes: the question comes, and its refusal names the file on the status line.
  const std::string odd = dir + "/\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82_donn\xC3\xA9" "es.xyz";  // "Тест_données.xyz"
  {
    std::ofstream(odd, std::ios::binary) << "not a table\x01\n";
  }
  const std::string ask = "^Cannot detect the type of file\\.\\.\\. Open as binary\\?$";
  zolktest::Launched second = launch({odd});
  std::string box;
  ASSERT_TRUE(waitFor([&] { return !(box = zolktest::shownWindow(ask)).empty(); })) << logText();
  settledShot("names_box.png");
  ASSERT_TRUE(input().focus(box));
  ASSERT_TRUE(input().key("Escape"));
  ASSERT_TRUE(waitFor([&] { return zolktest::shownWindow(ask).empty(); })) << "the question stayed";
  EXPECT_EQ(second.wait(areatest::kWaitMs), 0);
  EXPECT_TRUE(waitLog("\"" + odd + "\" - user abort..."));
  // The status line draws with the board's font too: Т, е, с, т from the table, é from
  // fontconfig's choice, in the error colour.
  ASSERT_EQ(std::count_if(dir.begin(), dir.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }), 0);
  const Ink refusal = expected(ascii("\"" + dir + "/") + bytes1251({0xD2, 0xE5, 0xF1, 0xF2}) + ascii("_donn") +
                               code(0xE9) + ascii("es.xyz\" - user abort..."));
  EXPECT_TRUE(waitFor([&] { return shows(zolktest::windowPixels(board, kStatusLine), kStatusLine, refusal, red); }))
      << "the status line does not show the name";
  settledShot("names_status.png");
}

}  // namespace

namespace {

constexpr areatest::Spot kOptionsButton{40, 158};  // the board's button that opens the I/O panel
constexpr areatest::Spot kPanelAside{315, 525};
constexpr areatest::Spot kTabOutput{55, 7};
constexpr zolktest::ScreenBox kNameRow{0, 14, 300, 40};  // NAME: and PATH: under the page tabs

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  for (unsigned char c : bytes) h += {digits[c >> 4], digits[c & 15]};
  return h;
}

}  // namespace

// "Тест_données.fits" on the Input page: Т, е, с, т from the table, é from fontconfig's choice,
// as on the tabs. Saved with the Output page open, under the name the save proposes with "_2"
// added, the folder holds exactly that name's bytes, and the Output page's NAME: shows it.
TEST_F(NamesE2E, TheIoPagesShowANameDecodedAndASaveFromThereWritesItsBytes) {
  const std::string dir = dir_.path();
  const std::string base = "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82_donn\xC3\xA9" "es";  // "Тест_données"
  ASSERT_TRUE(zolktest::writeSmallFits(dir + "/" + base + ".fits"));
  // The program works in the folder: the save dialog starts there.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  start({base + ".fits"});
  std::filesystem::current_path(before);
  ASSERT_TRUE(waitLog("platform: SDL x11")) << logText();
  ASSERT_TRUE(waitLog("Input: \"FITS\".")) << logText();
  const std::vector<Char> cyrillic = bytes1251({0xD2, 0xE5, 0xF1, 0xF2});
  const Ink tab = expected(cyrillic + ascii("_donn") + code(0xE9) + ascii("es.fits"));
  std::string board;
  ASSERT_TRUE(waitFor([&] {
    board = zolktest::shownWindow("^ZOLK LAB");
    return !board.empty() && shows(zolktest::windowPixels(board, kTabStrip), kTabStrip, tab, dark);
  })) << "the board does not show the file";

  click(board, kBoardAside);  // the first click activates the window
  click(board, kOptionsButton);
  std::string panel;
  ASSERT_TRUE(waitFor([&] { return !(panel = zolktest::shownWindow("^IO Options$")).empty(); })) << "no I/O panel";
  click(panel, kPanelAside);
  const auto nameShown = [&](const Ink& ink) {
    return waitFor([&] { return shows(zolktest::windowPixels(panel, kNameRow), kNameRow, ink, light); });
  };
  EXPECT_TRUE(nameShown(tab)) << "the Input page's NAME: does not read the name";
  settledShot("names_input_page.png");
  // Nothing saved yet: the Output page names no file.
  click(panel, kTabOutput);
  EXPECT_TRUE(nameShown(expected(ascii("[none]")))) << "the Output page does not show its own page";

  // The dialog proposes the name without its extension: "_2.fits" typed after it.
  pointTo(boardPlace().x + 390, boardPlace().y + 300);
  ASSERT_TRUE(input().focus(board));
  ASSERT_TRUE(input().key("ctrl+s"));
  std::string dialog;
  ASSERT_TRUE(waitFor([&] { return !(dialog = zolktest::shownWindow("^Save As$")).empty(); })) << "no save dialog";
  ASSERT_TRUE(input().focus(dialog));
  ASSERT_TRUE(input().key("End"));
  ASSERT_TRUE(input().type("_2.fits"));
  ASSERT_TRUE(input().key("Return"));
  const std::string saved = base + "_2.fits";
  EXPECT_TRUE(waitLog("Output: \"" + dir + "/" + saved + "\"")) << logText();
  // The folder as the system holds it: the saved name's bytes, and no other spelling of it.
  const std::string names = ask(std::string(ZOLK_SOURCE_DIR) + "/tests/area/names_peer.py", {dir});
  std::vector<std::string> listed;
  std::istringstream in(names);
  for (std::string n; in >> n;) listed.push_back(n);
  for (const std::string& n : {base + ".fits", saved})
    EXPECT_EQ(std::count(listed.begin(), listed.end(), hex(n)), 1) << n << ": " << names;
  for (const std::string& n : listed)
    EXPECT_TRUE(n == hex("program") || n == hex("run") || n.rfind(hex(base), 0) == 0 ||
                n.ends_with(hex(".png")))
        << "a name not asked for: " << n;
  EXPECT_TRUE(nameShown(expected(cyrillic + ascii("_donn") + code(0xE9) + ascii("es_2.fits"))))
      << "the Output page's NAME: does not read the saved name";
  settledShot("names_saved.png");
}
