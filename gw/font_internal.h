// Pieces shared by the font modules: window access, glyph lists and the glyph texture.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gw/font.h"
#include "util/name_marks.h"

namespace plat {
struct FontRaster;
struct FontSpec;
struct FontMetrics;
struct FontFace;
struct Glyph;
}

int __gwFontHasContext(gwWindow* window);
int __gwFontMakeCurrent(gwWindow* window);

// Fonts with glyph lists, found by their list base (GUI thread).
void __gwFontListed(const gwFont* font);
const gwFont* __gwFontOfListBase(uint32_t listBase);

// Glyph rows are packed to bytes, bottom row first; nothing else of the pixel store applies.
struct gwPixelStore {
  gwPixelStore() {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~gwPixelStore() { glPopClientAttrib(); }
  gwPixelStore(const gwPixelStore&) = delete;
  gwPixelStore& operator=(const gwPixelStore&) = delete;
};

// One glyph as glBitmap draws it: rows bottom first, padded to bytes.
struct gwGlyphBitmap {
  int32_t width = 0, height = 0;
  float xOrigin = 0.0f, yOrigin = 0.0f;  // the pen position inside the bitmap
  float move = 0.0f;                     // pen advance
  const uint8_t* rows = nullptr;
};

// The glyph texture of a font: the same pixels as its lists (gw/font_atlas.cpp).
gwFontAtlas* __gwFontAtlasMake(const gwGlyphBitmap* glyphs, int first, int last);
void __gwFontAtlasFree(gwFontAtlas* atlas, int deleteTexture);
// Draws bytes at the current raster position exactly as the font's lists would, moving the
// raster position the same way. 0 when the texture cannot stand in for the lists in the
// current GL state (the caller then calls the lists).
int __gwFontAtlasDraw(const gwFontAtlas* atlas, const uint8_t* bytes, int count);
// A label box with its lines of text as one textured quad, the same pixels as the box
// rectangle followed by the lines' bitmaps; 0 when the state does not allow it (nothing drawn).
struct gwLabelLine;
int __gwFontAtlasLabel(const gwFontAtlas* atlas, const float box[4], const float boxColor[3],
                       const float textColor[3], const gwLabelLine* lines, int n);
// Labels the atlas keeps in its textures.
size_t __gwFontAtlasLabels(const gwFontAtlas* atlas);
// Whether text drawing may use glyph textures (on by default; tests compare both paths).
void gwFontAtlasEnable(int enable);
// The run texture's page side and page count (1024 and 4); for atlases made afterwards.
void __gwFontAtlasRunLimits(int32_t side, int pages);

// Fills the font-wide and per-character metrics of a font built from a raster (no GL).
void __gwFontMetricsFromRaster(gwFont* font, const plat::FontRaster& raster);
// The per-character metrics of the measured characters from their glyphs, the maximum advance
// and the ascent (the tallest glyph within the line height); metrics mode 1.
void gwFontMetricsFromGlyphs(gwFont* font, const plat::FontRaster& raster);
// The platform font of a font record's face: its face name, and the height and width of its
// parameter block (0 without one).
plat::FontSpec gwFontHandleCreate(const gwFont* font);
// The parts of both kinds of font that come straight from the text metrics.
void __gwFontTextMetrics(gwFont* font, const plat::FontMetrics& tm);
// A character's metrics from its glyph: origin at the pen, black box = the ink, in pixels
// times unit.
gwCharMetrics __gwCharMetricsOf(const plat::Glyph& g, float unit);

// ---------------------------------------------------------------- names' characters

// A glyph outside the font's 256, for a character of a file name (gw/font_extra.cpp).
struct gwExtraGlyph;

// The extra glyphs of a font rendered from a face (or from a table: no face), and which of its
// 256 glyphs are the characters of the code page rather than the missing-glyph box.
gwFontExtra* __gwFontExtraMake(const plat::FontFace& face, const bool present[256]);
void __gwFontExtraFree(gwFontExtra* extra, int deleteLists);
const gwCharMetrics& __gwExtraGlyphMetrics(const gwExtraGlyph* g);
// Draws the glyph at the raster position and moves it on, as a list of the 256 would; its list
// is made on first use, in the current context (the lists of all windows are shared).
void __gwExtraGlyphDraw(const gwExtraGlyph* g);

// One character of a text as a font draws it: one of its 256 glyphs or an extra glyph, with
// the bytes it covers (util/name_marks.h: marks go with the character before them).
struct gwTextGlyph {
  size_t pos = 0, end = 0;
  int byte = 0;                         // of the 256, when extra is null
  const gwExtraGlyph* extra = nullptr;
  const gwCharMetrics* metrics = nullptr;
};

// Walks a text's characters. A text without names goes byte by byte, as it always did; a
// name's character is the font's own glyph when the code page has it and the face drew it,
// else an extra glyph (the face's own, a fallback face's, or the replacement mark). Fonts
// without extra glyphs (outline fonts) show such a character as "?".
class gwTextGlyphs {
 public:
  gwTextGlyphs(const gwFont* font, std::string_view text);
  bool next(gwTextGlyph& g);

 private:
  const gwFont* font_;
  std::string_view text_;
  size_t pos_ = 0;
  bool plain_;
  NameTextChars chars_;
};
