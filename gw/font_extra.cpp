// Glyphs outside a font's 256 for the characters of file names: a name is shown decoded as
// UTF-8 whatever the code page of the program's own texts. Made when a text first needs one,
// from the platform's font service, and kept with the font until its lists go.
#include <GL/gl.h>

#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "gw/font.h"
#include "gw/font_internal.h"
#include "plat/cp1251.h"
#include "plat/font.h"

struct gwExtraGlyph {
  gwCharMetrics metrics{};
  gwGlyphBitmap bitmap;
  std::vector<uint8_t> rows;
  mutable uint32_t list = 0;
};

struct gwFontExtra {
  plat::FontFace face;
  bool present[256] = {};
  std::unordered_map<uint32_t, std::unique_ptr<gwExtraGlyph>> glyphs;
};

namespace {

// The glyph of a code point, made on first use; null when there is no memory for it.
const gwExtraGlyph* extraGlyph(gwFontExtra* extra, uint32_t code) {
  if (auto it = extra->glyphs.find(code); it != extra->glyphs.end()) return it->second.get();
  try {
    plat::FontChar ch;
    if (!plat::fontCharGlyph(extra->face, code, ch)) plat::fontReplacementGlyph(extra->face, ch);
    auto g = std::make_unique<gwExtraGlyph>();
    const plat::Glyph& r = ch.glyph;
    g->metrics = __gwCharMetricsOf(r, 1.0f);
    g->rows = std::move(ch.bits);
    if (r.width && r.rows) {
      g->bitmap = gwGlyphBitmap{r.width, r.rows, float(-r.left), float(r.rows - r.top), float(r.advance), nullptr};
    } else {
      // A blank glyph still moves the pen: one empty pixel, as the 256 have.
      g->rows.assign(1, 0);
      g->bitmap = gwGlyphBitmap{1, 1, 0.0f, 0.0f, float(r.advance), nullptr};
    }
    g->bitmap.rows = g->rows.data();
    return extra->glyphs.emplace(code, std::move(g)).first->second.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool drawnByte(int b) { return b >= 0x20 && b != 0x7F && b != 0x98; }

}  // namespace

gwFontExtra* __gwFontExtraMake(const plat::FontFace& face, const bool present[256]) {
  auto* extra = new (std::nothrow) gwFontExtra;
  if (!extra) return nullptr;
  extra->face = face;
  for (int i = 0; i < 256; ++i) extra->present[i] = present[i];
  return extra;
}

void __gwFontExtraFree(gwFontExtra* extra, int deleteLists) {
  if (!extra) return;
  if (deleteLists) {
    for (auto& [code, g] : extra->glyphs)
      if (g->list) glDeleteLists(g->list, 1);
  }
  delete extra;
}

const gwCharMetrics& __gwExtraGlyphMetrics(const gwExtraGlyph* g) { return g->metrics; }

void __gwExtraGlyphDraw(const gwExtraGlyph* g) {
  if (!g) return;
  if (!g->list) {
    g->list = glGenLists(1);
    if (!g->list) return;
    gwPixelStore store;
    glNewList(g->list, GL_COMPILE);
    glBitmap(g->bitmap.width, g->bitmap.height, g->bitmap.xOrigin, g->bitmap.yOrigin, g->bitmap.move, 0.0f,
             g->bitmap.rows);
    glEndList();
  }
  glCallList(g->list);
}

gwTextGlyphs::gwTextGlyphs(const gwFont* font, std::string_view text)
    : font_(font), text_(text), plain_(!__nameMarksIn(text)), chars_(text) {}

bool gwTextGlyphs::next(gwTextGlyph& g) {
  g.extra = nullptr;
  if (plain_) {
    if (pos_ >= text_.size()) return false;
    g.pos = pos_;
    g.end = ++pos_;
    g.byte = static_cast<uint8_t>(text_[g.pos]);
    g.metrics = &font_->chars[g.byte];
    return true;
  }
  NameTextChar c;
  if (!chars_.next(c)) return false;
  g.pos = c.pos;
  g.end = c.end;
  g.byte = int(c.code);
  if (c.name) {
    const int b = plat::unicodeToCp1251(c.code);
    gwFontExtra* extra = font_->extra;
    if (b >= 0 && drawnByte(b) && (!extra || extra->present[b])) {
      g.byte = b;
    } else if (extra && (g.extra = extraGlyph(extra, c.code))) {
      g.metrics = &g.extra->metrics;
      return true;
    } else {
      g.byte = '?';
    }
  }
  g.metrics = &font_->chars[g.byte];
  return true;
}
