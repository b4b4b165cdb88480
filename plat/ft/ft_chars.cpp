// Characters outside a font's 256: file names carry any character of Unicode. Each is rendered
// from the font's own face when it has it, else from a face fontconfig finds for it, at the
// font's em, the way the 256 are.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "plat/font.h"
#include "plat/ft/ft_internal.h"

namespace plat {

namespace {

// Faces opened for characters stay open for the process: a name shows the same few again.
struct Faces {
  FT_Library lib = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> open;
  ~Faces() {
    for (auto& [key, face] : open)
      if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  // The face, or null when it cannot be opened (remembered too).
  FT_Face get(const std::string& file, int index) {
    if (!lib && FT_Init_FreeType(&lib)) {
      lib = nullptr;
      return nullptr;
    }
    const auto key = std::make_pair(file, index);
    if (auto it = open.find(key); it != open.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &face)) face = nullptr;
    if (face && !FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      face = nullptr;
    }
    open.emplace(key, face);
    return face;
  }
};

std::mutex gFacesLock;
Faces& faces() {
  static Faces f;
  return f;
}

struct Found {
  std::string file;
  int index = 0;
};
// What fontconfig chose, by family and character; an empty file: no face has it.
std::map<std::pair<std::string, uint32_t>, Found> gChosen;

// The first face fontconfig sorts for the family that has the character (the caller holds
// ftConfigLock()).
Found sortedFaceFor(const std::string& family, uint32_t code) {
  Found found;
  if (!FcInit()) return found;
  FcPattern* pat = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  if (!pat || !wanted) {
    if (pat) FcPatternDestroy(pat);
    if (wanted) FcCharSetDestroy(wanted);
    return found;
  }
  if (!family.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcCharSetAddChar(wanted, code);
  FcPatternAddCharSet(pat, FC_CHARSET, wanted);
  FcCharSetDestroy(wanted);
  ftPatternFinish(pat);
  FcResult res = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &res);
  FcPatternDestroy(pat);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* f = set->fonts[i];
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    FcBool scalable = FcFalse;
    if (FcPatternGetCharSet(f, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, code)) continue;
    if (FcPatternGetBool(f, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
    if (FcPatternGetString(f, FC_FILE, 0, &file) != FcResultMatch) continue;
    int index = 0;
    if (FcPatternGetInteger(f, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    found.file = reinterpret_cast<const char*>(file);
    found.index = index;
    break;
  }
  if (set) FcFontSetDestroy(set);
  return found;
}

Found chosenFor(const std::string& family, uint32_t code) {
  std::lock_guard<std::mutex> g(ftConfigLock());
  const auto key = std::make_pair(family, code);
  if (auto it = gChosen.find(key); it != gChosen.end()) return it->second;
  Found f = sortedFaceFor(family, code);
  gChosen.emplace(key, f);
  return f;
}

// Renders the character from the face when the face has it (the caller holds gFacesLock).
bool renderFrom(FT_Face face, const FontFace& size, uint32_t code, FontChar& out) {
  const FT_UInt index = face ? FT_Get_Char_Index(face, code) : 0;
  if (!index) return false;
  const int h = std::clamp(size.emHeight, 1, 1000), w = std::clamp(size.emWidth > 0 ? size.emWidth : h, 1, 1000);
  if (FT_Set_Pixel_Sizes(face, FT_UInt(w), FT_UInt(h)) || FT_Load_Glyph(face, index, kFtLoadFlags)) return false;
  const FT_GlyphSlot slot = face->glyph;
  out.bits.clear();
  out.glyph = Glyph{};
  out.glyph.advance = int((slot->advance.x + 32) >> 6);
  out.glyph.left = slot->bitmap_left;
  out.glyph.top = slot->bitmap_top;
  ftStoreGlyph(slot->bitmap, out.glyph, out.bits);
  if (out.glyph.width == 0) out.glyph.left = out.glyph.top = 0;
  out.glyph.present = true;
  return true;
}

}  // namespace

int fontCharGlyph(const FontFace& face, uint32_t code, FontChar& out) {
  out = FontChar{};
  if (code == 0 || code > 0x10FFFF) return 0;
  if (!face.file.empty()) {
    std::lock_guard<std::mutex> g(gFacesLock);
    if (renderFrom(faces().get(face.file, face.faceIndex), face, code, out)) {
      out.file = face.file;
      return 1;
    }
  }
  const Found f = chosenFor(face.family, code);
  if (f.file.empty()) return 0;
  std::lock_guard<std::mutex> g(gFacesLock);
  if (!renderFrom(faces().get(f.file, f.index), face, code, out)) {
    out = FontChar{};
    return 0;
  }
  out.file = f.file;
  return 1;
}

void fontReplacementGlyph(const FontFace& face, FontChar& out) {
  if (fontCharGlyph(face, 0xFFFD, out)) return;
  // A hollow box of a capital's size, one pixel of room on either side.
  const int h = std::max(3, (std::max(face.emHeight, 1) * 7 + 5) / 10);
  const int w = std::max(3, (std::max(face.emWidth > 0 ? face.emWidth : face.emHeight, 1) * 6 + 5) / 10);
  out = FontChar{};
  Glyph& g = out.glyph;
  g.width = w;
  g.rows = h;
  g.pitch = (w + 7) / 8;
  g.left = 1;
  g.top = h;
  g.advance = w + 2;
  out.bits.assign(size_t(g.pitch) * size_t(h), 0);
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      if (r == 0 || r == h - 1 || x == 0 || x == w - 1)
        out.bits[size_t(r) * size_t(g.pitch) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
    }
  }
}

}  // namespace plat
