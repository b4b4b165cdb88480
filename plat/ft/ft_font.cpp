// FreeType rasteriser and fontconfig lookup behind plat/font.h.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <string>

#include "plat/background.h"
#include "plat/cp1251.h"
#include "plat/font.h"
#include "plat/ft/ft_internal.h"
#include "plat/keptbylibrary.h"

namespace plat {

namespace {

thread_local std::string tLastError;

int fail(const std::string& why) {
  tLastError = why;
  return 0;
}

// fontconfig's configuration, read at its start, is its own for good.
FcBool initFontconfig() {
  const KeptByLibrary kept;
  return FcInit();
}

// Codes without a character of their own (controls, the unassigned byte) draw the face's
// missing-glyph box, as the classic renderer does; this code stands for them.
constexpr int kDefaultChar = 0x1F;
constexpr int kFirstChar = 0x20;
constexpr int kLastChar = 0xFF;

// The Unicode character of a Windows-1251 byte; 0 when it has none that can be drawn.
uint32_t unicodeOf(int byte) {
  if (byte < 0x20 || byte == 0x7F || byte == 0x98) return 0;
  return cp1251ToUnicode(uint8_t(byte));
}

struct Library {
  FT_Library lib = nullptr;
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
};

struct Face {
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

long scaleRound(long units, long ppem, long upem) { return (units * ppem * 2 + upem) / (2 * upem); }
long scaleCeil(long units, long ppem, long upem) { return (units * ppem + upem - 1) / upem; }

}  // namespace

void ftStoreGlyph(const FT_Bitmap& bm, Glyph& g, std::vector<uint8_t>& bits) {
  g.width = int(bm.width);
  g.rows = int(bm.rows);
  g.pitch = (g.width + 7) / 8;
  g.offset = bits.size();
  bool ink = false;
  for (int r = 0; r < int(bm.rows) && !ink; ++r) {
    const unsigned char* src = bm.buffer + (bm.pitch >= 0 ? size_t(r) * size_t(bm.pitch) : size_t(r) * size_t(-bm.pitch));
    for (int b = 0; b < std::abs(bm.pitch) && !ink; ++b) ink = src[b] != 0;
  }
  if (g.width == 0 || g.rows == 0 || !ink) {
    g.width = g.rows = g.pitch = 0;
    return;
  }
  bits.resize(bits.size() + size_t(g.pitch) * size_t(g.rows));
  uint8_t lastMask = uint8_t(0xFF00u >> (((g.width - 1) & 7) + 1));
  for (int r = 0; r < g.rows; ++r) {
    const unsigned char* src = bm.pitch >= 0 ? bm.buffer + size_t(r) * size_t(bm.pitch)
                                             : bm.buffer + size_t(int(bm.rows) - 1 - r) * size_t(-bm.pitch);
    uint8_t* dst = bits.data() + g.offset + size_t(g.rows - 1 - r) * size_t(g.pitch);
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      std::memcpy(dst, src, size_t(g.pitch));
    } else {
      // A face with embedded grey bitmaps: threshold at half coverage.
      std::memset(dst, 0, size_t(g.pitch));
      for (int x = 0; x < g.width; ++x) {
        if (src[x] >= 128) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
      }
    }
    dst[g.pitch - 1] &= lastMask;
  }
}

namespace {

int rasterizeFace(FT_Face face, const FontSpec& spec, int height, FontRaster& out) {
  if (!FT_IS_SCALABLE(face)) return fail("not a scalable face");
  long upem = face->units_per_EM ? face->units_per_EM : 2048;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  long winAscent = os2 && (os2->usWinAscent || os2->usWinDescent) ? os2->usWinAscent : face->ascender;
  long winDescent = os2 && (os2->usWinAscent || os2->usWinDescent) ? os2->usWinDescent : -face->descender;
  if (winAscent + winDescent <= 0) return fail("face without vertical metrics");

  long ppem;
  if (height < 0) {
    ppem = -long(height);
  } else if (height == 0) {
    ppem = -kFontDefaultHeight;
  } else {
    // The largest em whose cell still fits the height.
    ppem = long(height) * upem / (winAscent + winDescent) + 1;
    while (ppem > 1 && scaleCeil(winAscent, ppem, upem) + scaleCeil(winDescent, ppem, upem) > height) --ppem;
  }
  if (ppem > 1000) return fail("height out of range");
  long xppem = ppem;
  if (spec.width > 0 && os2 && os2->xAvgCharWidth > 0) {
    xppem = std::max(1L, scaleRound(spec.width, upem, os2->xAvgCharWidth));
    if (xppem > 1000) return fail("width out of range");
  }
  if (FT_Set_Pixel_Sizes(face, FT_UInt(xppem), FT_UInt(ppem))) return fail("face cannot be sized");

  FontMetrics& m = out.metrics;
  m.emHeight = int(ppem);
  m.ascent = int(scaleCeil(winAscent, ppem, upem));
  m.descent = int(scaleCeil(winDescent, ppem, upem));
  m.cellHeight = m.ascent + m.descent;
  m.internalLeading = m.cellHeight - m.emHeight;
  long lineGap = face->height - (face->ascender - face->descender);
  long extra = lineGap - ((winAscent + winDescent) - (face->ascender - face->descender));
  m.externalLeading = extra > 0 ? int(scaleRound(extra, ppem, upem)) : 0;
  m.firstChar = kFirstChar;
  m.lastChar = kLastChar;
  m.defaultChar = kDefaultChar;
  m.charset = kFontCharset;
  m.family = face->family_name ? face->family_name : "";
  m.emWidth = int(xppem);

  for (int ch = 0; ch < kFontChars; ++ch) {
    Glyph& g = out.glyphs[ch];
    uint32_t u = unicodeOf(ch);
    FT_UInt index = u ? FT_Get_Char_Index(face, u) : 0;
    g.present = index != 0;
    if (FT_Load_Glyph(face, index, kFtLoadFlags)) {
      // A glyph the hinter refuses is drawn as the missing-glyph box.
      g.present = false;
      if (FT_Load_Glyph(face, 0, kFtLoadFlags)) return fail("glyphs cannot be rendered");
    }
    FT_GlyphSlot slot = face->glyph;
    g.advance = int((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    ftStoreGlyph(slot->bitmap, g, out.bits);
    if (g.width == 0) g.left = g.top = 0;
    m.maxAdvance = std::max(m.maxAdvance, g.advance);
  }
  if (os2 && os2->xAvgCharWidth > 0) {
    m.avgWidth = int(scaleRound(os2->xAvgCharWidth, xppem, upem));
  } else {
    m.avgWidth = out.glyphs['x'].advance;
  }
  return 1;
}

}  // namespace

std::mutex& ftConfigLock() {
  static std::mutex lock;
  return lock;
}

void ftPatternFinish(FcPattern* pat) {
  FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
}

const char* fontLastError() { return tLastError.c_str(); }

int fontFind(const char* faceName, std::string& file, int& faceIndex, std::string& family) {
  if (!faceName || !*faceName) return fail("no face name");
  std::lock_guard<std::mutex> g(ftConfigLock());
  if (!initFontconfig()) return fail("fontconfig cannot start");
  FcPattern* pat = FcPatternCreate();
  if (!pat) return fail("no memory");
  // Added as a plain family (never parsed for fontconfig's own syntax), in UTF-8.
  std::string name = cp1251ToUtf8(faceName);
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  ftPatternFinish(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return fail(std::string("no face for \"") + faceName + "\"");
  FcChar8* f = nullptr;
  FcChar8* fam = nullptr;
  int index = 0;
  int ok = FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch;
  if (ok) {
    file = reinterpret_cast<const char*>(f);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    faceIndex = index;
    family = FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch ? reinterpret_cast<const char*>(fam) : "";
  }
  FcPatternDestroy(match);
  return ok ? 1 : fail(std::string("no face for \"") + faceName + "\"");
}

namespace {

int rasterizeNow(const FontSpec& spec, FontRaster& out) {
  out = FontRaster{};
  std::string file;
  int index = 0;
  int height = spec.height;
  if (!spec.file.empty()) {
    file = spec.file;
    index = spec.faceIndex;
  } else if (spec.stockId) {
    const char* f = fontStockFile(spec.stockId, &height);
    if (!f) return fail("no such stock font");
    file = f;
  } else {
    std::string family;
    if (!fontFind(spec.faceName.c_str(), file, index, family)) return 0;
  }

  Library lib;
  if (FT_Init_FreeType(&lib.lib)) return fail("FreeType cannot start");
  Face face;
  if (FT_New_Face(lib.lib, file.c_str(), index, &face.face)) return fail("cannot open " + file);
  FontRaster made;
  made.metrics.file = file;
  made.metrics.faceIndex = index;
  if (!rasterizeFace(face.face, spec, height, made)) return 0;
  out = std::move(made);
  tLastError.clear();
  return 1;
}

// The rasters of the specs the program said it will want (fontPrefetch), each made once: the
// font warm-up makes them before the first window asks, and the windows asking for one (each
// area window makes its own "Arial") share it.
struct Wanted {
  enum State { kQueued, kMaking, kReady };
  FontSpec spec;
  FontRaster raster;
  State state = kQueued;
};
std::mutex gWantedLock;
std::condition_variable gWantedDone;
std::list<Wanted> gWanted;  // stays where it is while one is made without the lock

bool sameSpec(const FontSpec& a, const FontSpec& b) {
  return a.file == b.file && a.faceIndex == b.faceIndex && a.stockId == b.stockId && a.faceName == b.faceName &&
         a.height == b.height && a.width == b.width;
}

std::list<Wanted>::iterator wantedFor(const FontSpec& spec) {
  return std::find_if(gWanted.begin(), gWanted.end(), [&](const Wanted& w) { return sameSpec(w.spec, spec); });
}

// Makes a queued spec with the lock let go meanwhile; a failure queues it again, for the next
// asker to learn why.
int make(std::unique_lock<std::mutex>& g, Wanted& w, FontRaster* out) {
  w.state = Wanted::kMaking;
  g.unlock();
  FontRaster raster;
  const int ok = rasterizeNow(w.spec, raster);
  g.lock();
  if (ok) {
    w.raster = std::move(raster);
    w.state = Wanted::kReady;
    if (out) *out = w.raster;
  } else {
    w.state = Wanted::kQueued;
    if (out) *out = FontRaster{};
  }
  gWantedDone.notify_all();
  return ok;
}

// The warm-up's share: the wanted specs nobody has made yet. A program that ends meanwhile
// does not wait for those the warm-up has not begun.
void makeWanted() {
  std::unique_lock<std::mutex> g(gWantedLock);
  for (Wanted& w : gWanted)
    if (w.state == Wanted::kQueued && !backgroundStopping()) make(g, w, nullptr);
}

}  // namespace

int fontRasterize(const FontSpec& spec, FontRaster& out) {
  std::unique_lock<std::mutex> g(gWantedLock);
  const auto it = wantedFor(spec);
  if (it == gWanted.end()) {
    g.unlock();
    return rasterizeNow(spec, out);
  }
  gWantedDone.wait(g, [&] { return it->state != Wanted::kMaking; });
  if (it->state == Wanted::kQueued) return make(g, *it, &out);
  out = it->raster;
  tLastError.clear();
  return 1;
}

void fontWarmUp() {
  if (!fontWarmUpClaim()) return;
  // No thread: the first lookup reads the configuration itself.
  backgroundStart(fontWarmUpRead);
}

bool fontWarmUpClaim() {
  static std::atomic<bool> taken{false};
  return !taken.exchange(true);
}

void fontWarmUpRead() {
  {
    std::lock_guard<std::mutex> g(ftConfigLock());
    initFontconfig();
  }
  makeWanted();
}

void fontPrefetch(const FontSpec& spec) {
  std::lock_guard<std::mutex> g(gWantedLock);
  if (wantedFor(spec) == gWanted.end()) gWanted.push_back(Wanted{spec, FontRaster{}, Wanted::kQueued});
}

}  // namespace plat
