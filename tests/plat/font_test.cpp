// Fonts: face lookup, 256-glyph rasters with metrics, determinism, and the glyph shapes
// against Pillow's monochrome rendering of the same files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plat/cp1251.h"
#include "plat/font.h"
#include "support_run.h"
#include "support_tmpdir.h"

namespace {

constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Everything the toolkit receives: metrics, per-glyph numbers and bits.
uint64_t rasterHash(const plat::FontRaster& r) {
  uint64_t h = 14695981039346656037ull;
  const plat::FontMetrics& m = r.metrics;
  int fm[] = {m.emHeight, m.ascent,   m.descent,   m.cellHeight, m.internalLeading, m.externalLeading,
              m.maxAdvance, m.avgWidth, m.firstChar, m.lastChar,  m.defaultChar,     m.charset};
  h = fnv(h, fm, sizeof fm);
  for (const plat::Glyph& g : r.glyphs) {
    int gm[] = {g.advance, g.left, g.top, g.width, g.rows, g.pitch, int(g.offset), g.present ? 1 : 0};
    h = fnv(h, gm, sizeof gm);
  }
  return fnv(h, r.bits.data(), r.bits.size());
}

plat::FontRaster arial12() {
  plat::FontSpec spec;
  spec.faceName = "Arial";
  spec.height = -12;
  plat::FontRaster r;
  EXPECT_EQ(plat::fontRasterize(spec, r), 1) << plat::fontLastError();
  return r;
}

TEST(Font, ArialResolvesToLiberationSans) {
  std::string file, family;
  int index = -1;
  ASSERT_EQ(plat::fontFind("Arial", file, index, family), 1);
  EXPECT_EQ(family, "Liberation Sans");
  EXPECT_EQ(file, kLiberationSans);
  EXPECT_EQ(index, 0);
  plat::FontRaster r = arial12();
  EXPECT_EQ(r.metrics.family, "Liberation Sans");
  EXPECT_EQ(r.metrics.file, kLiberationSans);
  // A name that is fontconfig syntax elsewhere is taken as a plain family name.
  ASSERT_EQ(plat::fontFind("Arial:weight=200", file, index, family), 1);
}

TEST(Font, Arial12Has256GlyphsWithConsistentMetrics) {
  plat::FontRaster r = arial12();
  const plat::FontMetrics& m = r.metrics;
  EXPECT_EQ(m.emHeight, 12);
  // Liberation Sans: win ascent 1854, descent 434 of 2048 units, rounded up.
  EXPECT_EQ(m.ascent, 11);
  EXPECT_EQ(m.descent, 3);
  EXPECT_EQ(m.cellHeight, 14);
  EXPECT_EQ(m.internalLeading, 2);
  EXPECT_EQ(m.charset, 204);
  EXPECT_EQ(m.firstChar, 0x20);
  EXPECT_EQ(m.lastChar, 0xFF);
  EXPECT_GT(m.avgWidth, 3);
  EXPECT_LT(m.avgWidth, 9);

  int maxAdvance = 0;
  size_t bitsUsed = 0;
  for (int c = 0; c < plat::kFontChars; ++c) {
    const plat::Glyph& g = r.glyphs[c];
    maxAdvance = std::max(maxAdvance, g.advance);
    EXPECT_EQ(g.pitch, (g.width + 7) / 8) << c;
    EXPECT_LE(g.offset + size_t(g.pitch) * size_t(g.rows), r.bits.size()) << c;
    bitsUsed += size_t(g.pitch) * size_t(g.rows);
    EXPECT_EQ(g.rightBearing(), g.advance - g.left - g.width);
    EXPECT_EQ(g.bottom(), g.top - g.rows);
    if (g.width) {
      // Ink stays inside the cell, give or take the hinter's pixel.
      EXPECT_LE(g.top, m.ascent + 1) << c;
      EXPECT_GE(g.bottom(), -m.descent - 1) << c;
    }
    bool printable = (c >= 0x21 && c <= 0x7E) || c >= 0xC0 || c == 0xA8 || c == 0xB8;
    if (printable) {
      EXPECT_TRUE(g.present) << c;
      EXPECT_GT(g.width, 0) << c;
      EXPECT_GT(g.advance, 0) << c;
    }
  }
  EXPECT_EQ(bitsUsed, r.bits.size());
  EXPECT_EQ(m.maxAdvance, maxAdvance);
  // Space: an advance and no ink. Controls and the unassigned byte: the missing-glyph box.
  EXPECT_EQ(r.glyphs[' '].width, 0);
  EXPECT_GT(r.glyphs[' '].advance, 0);
  for (int c : {0x01, 0x1F, 0x98}) {
    EXPECT_FALSE(r.glyphs[c].present) << c;
    EXPECT_EQ(r.glyphs[c].advance, r.glyphs[m.defaultChar].advance);
    EXPECT_GT(r.glyphs[c].width, 0) << c;
  }
  // 'g' reaches below the baseline, 'A' stands on it; capitals of both scripts line up.
  EXPECT_LT(r.glyphs['g'].bottom(), 0);
  EXPECT_EQ(r.glyphs['A'].bottom(), 0);
  EXPECT_EQ(r.glyphs[0xC0].top, r.glyphs['A'].top);  // Cyrillic capital A

  // The rows are stored bottom row first, leftmost pixel in the high bit: the bar of 'T' is
  // the last stored row, its stem the first; the stem of 'L' starts at the high bit.
  auto popcount = [&](int ch, int storedRow) {
    const plat::Glyph& g = r.glyphs[ch];
    int n = 0;
    for (int b = 0; b < g.pitch; ++b) n += __builtin_popcount(r.glyphBits(ch)[size_t(storedRow * g.pitch + b)]);
    return n;
  };
  const plat::Glyph& t = r.glyphs['T'];
  EXPECT_EQ(popcount('T', t.rows - 1), t.width);
  EXPECT_LT(popcount('T', 0), t.width / 2);
  EXPECT_TRUE(r.glyphBits('L')[size_t(r.glyphs['L'].rows - 1) * size_t(r.glyphs['L'].pitch)] & 0x80);
  EXPECT_TRUE(r.pixel('T', 0, 0));
  EXPECT_TRUE(r.pixel('T', t.width - 1, 0));
}

// Rasterises in a fresh process and hands back the hash, so nothing cached in this one
// can make two results agree.
uint64_t hashInChild(const plat::FontSpec& spec) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    plat::FontRaster r;
    uint64_t h = plat::fontRasterize(spec, r) ? rasterHash(r) : 0;
    ssize_t n = write(fds[1], &h, sizeof h);
    _exit(n == sizeof h ? 0 : 1);
  }
  close(fds[1]);
  uint64_t h = 0;
  if (read(fds[0], &h, sizeof h) != sizeof h) h = 0;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return h;
}

TEST(Font, SameBytesOnEveryRun) {
  plat::FontSpec arial;
  arial.faceName = "Arial";
  arial.height = -12;
  plat::FontSpec stock;
  stock.stockId = plat::kFontAnsiVar;
  for (const plat::FontSpec& spec : {arial, stock}) {
    plat::FontRaster a, b;
    ASSERT_EQ(plat::fontRasterize(spec, a), 1);
    ASSERT_EQ(plat::fontRasterize(spec, b), 1);
    uint64_t h = rasterHash(a);
    EXPECT_EQ(rasterHash(b), h);
    EXPECT_EQ(a.bits, b.bits);
    EXPECT_EQ(hashInChild(spec), h);
  }
}

// Pillow renders the same files through FreeType's monochrome path; the ink of each glyph,
// cropped to its bounding box, must be the same pixels.
std::map<uint32_t, std::vector<std::string>> pillowInk(const std::string& file, int ppem,
                                                      const std::vector<uint32_t>& chars) {
  std::string list;
  for (uint32_t u : chars) list += std::to_string(u) + ",";
  const std::string script = std::string(ZOLK_SOURCE_DIR) + "/tests/plat/pillow_glyphs.py";
  std::map<uint32_t, std::vector<std::string>> out;
  for (const std::string& line :
       zolktest::splitLines(zolktest::spawnCapture({ZOLK_PYTHON, script, file, std::to_string(ppem), list}))) {
    std::istringstream in(line);
    uint32_t u;
    in >> u;
    std::vector<std::string> rows;
    std::string row;
    while (in >> row) {
      if (row != "-") rows.push_back(row);
    }
    out[u] = rows;
  }
  return out;
}

// Crops rows of '0'/'1' to the ink's bounding box.
std::vector<std::string> cropInk(const std::vector<std::string>& rows) {
  int top = -1, bottom = -1, left = 1 << 30, right = -1;
  for (int y = 0; y < int(rows.size()); ++y) {
    size_t a = rows[size_t(y)].find('1');
    if (a == std::string::npos) continue;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, int(a));
    right = std::max(right, int(rows[size_t(y)].rfind('1')));
  }
  std::vector<std::string> out;
  for (int y = top; y >= 0 && y <= bottom; ++y) out.push_back(rows[size_t(y)].substr(size_t(left), size_t(right - left + 1)));
  return out;
}

TEST(Font, GlyphShapesMatchPillow) {
  plat::FontSpec spec;
  spec.file = kLiberationSans;
  spec.height = -12;
  plat::FontRaster r;
  ASSERT_EQ(plat::fontRasterize(spec, r), 1) << plat::fontLastError();
  std::vector<int> codes;
  std::vector<uint32_t> chars;
  for (int c = 0x21; c <= 0xFF; ++c) {
    if (c == 0x7F || c == 0x98 || (c >= 0x80 && c < 0xC0 && c != 0xA8 && c != 0xB8)) continue;
    codes.push_back(c);
    chars.push_back(plat::cp1251ToUnicode(uint8_t(c)));
  }
  auto want = pillowInk(kLiberationSans, 12, chars);
  ASSERT_EQ(want.size(), chars.size()) << "the Pillow peer did not run";
  int mismatches = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    int c = codes[i];
    const plat::Glyph& g = r.glyphs[c];
    std::vector<std::string> ours;
    for (int y = 0; y < g.rows; ++y) {
      std::string row;
      for (int x = 0; x < g.width; ++x) row += r.pixel(c, x, y) ? '1' : '0';
      ours.push_back(row);
    }
    if (cropInk(ours) != cropInk(want[chars[i]])) {
      ++mismatches;
      ADD_FAILURE() << "glyph 0x" << std::hex << c;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The rows of a character outside the 256, top row first.
std::vector<std::string> charRows(const plat::FontChar& c) {
  std::vector<std::string> rows;
  for (int y = 0; y < c.glyph.rows; ++y) {
    std::string row;
    const uint8_t* r = c.bits.data() + size_t(c.glyph.rows - 1 - y) * size_t(c.glyph.pitch);
    for (int x = 0; x < c.glyph.width; ++x) row += (r[x >> 3] >> (7 - (x & 7))) & 1 ? '1' : '0';
    rows.push_back(row);
  }
  return rows;
}

// What fontconfig's own tool picks for the family and the character.
std::string fcMatch(const std::string& family, uint32_t code) {
  char pattern[96];
  std::snprintf(pattern, sizeof pattern, "%s:charset=%x", family.c_str(), code);
  return zolktest::spawnCapture({"/usr/bin/fc-match", "-f", "%{file}", pattern});
}

// Names' characters outside the code page: from the interface face when it has them (accented
// Latin), else from the face fontconfig chooses (CJK, the replacement mark), rendered like the
// 256 (Pillow's monochrome path is the peer); a character no face has gets the mark.
TEST(Font, CharactersOutsideThe256ComeFromTheFaceOrFontconfigsChoice) {
  const plat::FontRaster arial = arial12();
  const plat::FontMetrics& m = arial.metrics;
  const plat::FontFace face{m.file, m.faceIndex, m.family, m.emHeight, m.emWidth};
  EXPECT_EQ(face.emHeight, 12);
  struct Case {
    uint32_t code;
    std::string file;
  };
  const Case cases[] = {{0xE9, m.file},  {0x422, m.file}, {0x6570, fcMatch(m.family, 0x6570)},
                        {0x636E, fcMatch(m.family, 0x636E)}, {0xFFFD, fcMatch(m.family, 0xFFFD)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_FALSE(c.file.empty());
    plat::FontChar got;
    ASSERT_EQ(plat::fontCharGlyph(face, c.code, got), 1);
    EXPECT_EQ(got.file, c.file);
    EXPECT_GT(got.glyph.advance, 0);
    EXPECT_GT(got.glyph.width, 0);
    EXPECT_EQ(cropInk(charRows(got)), cropInk(pillowInk(got.file, 12, {c.code})[c.code]));
  }
  EXPECT_NE(cases[2].file, m.file) << "the CJK face is the interface face: no fallback was tried";

  plat::FontChar none, mark, fffd;
  EXPECT_EQ(plat::fontCharGlyph(face, 0x10FFFD, none), 0);
  EXPECT_EQ(none.glyph.width, 0);
  plat::fontReplacementGlyph(face, mark);
  ASSERT_EQ(plat::fontCharGlyph(face, 0xFFFD, fffd), 1);
  EXPECT_EQ(charRows(mark), charRows(fffd));
  EXPECT_EQ(mark.glyph.advance, fffd.glyph.advance);
}

TEST(Font, HeightWidthAndStockFonts) {
  // A positive height asks for the cell.
  plat::FontSpec cell;
  cell.file = kLiberationSans;
  cell.height = 14;
  plat::FontRaster r;
  ASSERT_EQ(plat::fontRasterize(cell, r), 1);
  EXPECT_EQ(r.metrics.emHeight, 12);
  EXPECT_EQ(r.metrics.cellHeight, 14);
  // Height 0 is the default character height.
  cell.height = 0;
  ASSERT_EQ(plat::fontRasterize(cell, r), 1);
  EXPECT_EQ(r.metrics.emHeight, 12);
  // A width asks for that average character width.
  cell.height = -24;
  cell.width = 6;
  ASSERT_EQ(plat::fontRasterize(cell, r), 1);
  EXPECT_EQ(r.metrics.emHeight, 24);
  EXPECT_NEAR(r.metrics.avgWidth, 6, 1);
  plat::FontRaster wide;
  cell.width = 0;
  ASSERT_EQ(plat::fontRasterize(cell, wide), 1);
  EXPECT_LT(r.glyphs['W'].advance, wide.glyphs['W'].advance);

  for (int id = plat::kFontStockFirst; id <= plat::kFontStockLast; ++id) {
    plat::FontSpec stock;
    stock.stockId = id;
    plat::FontRaster s;
    ASSERT_EQ(plat::fontRasterize(stock, s), 1) << id << " " << plat::fontLastError();
    EXPECT_NE(s.metrics.file.find("/usr/share/fonts/truetype/dejavu/"), std::string::npos);
    EXPECT_GT(s.glyphs['A'].width, 0) << id;
  }
  int height = 0;
  EXPECT_STREQ(plat::fontStockFile(15, &height), plat::fontStockFile(plat::kFontAnsiVar));
  EXPECT_EQ(plat::fontStockFile(9), nullptr);
  EXPECT_EQ(plat::fontStockFile(18), nullptr);
  // Fixed-pitch stock fonts have one advance.
  plat::FontSpec fixed;
  fixed.stockId = plat::kFontAnsiFixed;
  ASSERT_EQ(plat::fontRasterize(fixed, r), 1);
  EXPECT_EQ(r.glyphs['i'].advance, r.glyphs['W'].advance);
  EXPECT_EQ(r.glyphs[0xC6].advance, r.glyphs['W'].advance);
}

// A wanted spec is made once, by the font warm-up or the first ask, and copied to every ask
// after it: a face whose file has gone since still comes back, the same bytes as the face
// rendered afresh. A failure is not kept: the ask after it tries again. Specs nobody said they
// want are rendered at every ask.
TEST(Font, WantedSpecsAreMadeOnceAndCopied) {
  zolktest::TempDir dir;
  const std::string early = dir.file("early.ttf"), late = dir.file("late.ttf");
  namespace fs = std::filesystem;
  fs::copy_file(kLiberationSans, early);
  auto spec = [](const std::string& file) {
    plat::FontSpec s;
    s.file = file;
    s.height = -13;
    return s;
  };
  plat::FontRaster fresh;
  ASSERT_EQ(plat::fontRasterize(spec(kLiberationSans), fresh), 1);
  plat::fontPrefetch(spec(early));
  plat::fontPrefetch(spec(late));  // no file yet: the warm-up fails on it
  std::thread(plat::fontWarmUpRead).join();
  fs::remove(early);
  plat::FontRaster r;
  for (int ask = 0; ask < 2; ++ask) {
    ASSERT_EQ(plat::fontRasterize(spec(early), r), 1) << plat::fontLastError();
    EXPECT_EQ(rasterHash(r), rasterHash(fresh));
  }
  EXPECT_EQ(plat::fontRasterize(spec(late), r), 0);
  EXPECT_NE(std::string(plat::fontLastError()).find("cannot open"), std::string::npos) << plat::fontLastError();
  fs::copy_file(kLiberationSans, late);
  ASSERT_EQ(plat::fontRasterize(spec(late), r), 1) << plat::fontLastError();
  EXPECT_EQ(rasterHash(r), rasterHash(fresh));
  fs::remove(late);
  EXPECT_EQ(plat::fontRasterize(spec(late), r), 1);
  plat::FontSpec unwanted = spec(late);
  unwanted.height = -14;
  EXPECT_EQ(plat::fontRasterize(unwanted, r), 0);
}

TEST(Font, FailuresLeaveTheRasterEmptyAndSayWhy) {
  struct Case {
    plat::FontSpec spec;
    const char* why;
  };
  plat::FontSpec missing;
  missing.file = "/nonexistent/font.ttf";
  plat::FontSpec notFont;
  notFont.file = "/etc/hostname";
  plat::FontSpec badStock;
  badStock.stockId = 9;
  plat::FontSpec noName;
  plat::FontSpec huge;
  huge.file = kLiberationSans;
  huge.height = -5000;
  const Case cases[] = {{missing, "cannot open"}, {notFont, "cannot open"}, {badStock, "stock"},
                        {noName, "no face name"}, {huge, "out of range"}};
  for (const Case& c : cases) {
    plat::FontRaster r = arial12();
    EXPECT_EQ(plat::fontRasterize(c.spec, r), 0) << c.why;
    EXPECT_NE(std::string(plat::fontLastError()).find(c.why), std::string::npos) << plat::fontLastError();
    EXPECT_TRUE(r.bits.empty());
    EXPECT_EQ(r.metrics.emHeight, 0);
  }
}

}  // namespace
