// Outline fonts: scalable glyphs as GL geometry in units of the em, drawn scaled by the caller.
// The platform's font service gives glyph pixels, not curves, so each glyph is traced from a
// large rendering: its ink as filled quads (polygons) or as its boundary (lines).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gw/font.h"
#include "gw/font_internal.h"
#include "plat/font.h"
#include "util/log.h"

namespace {

constexpr int kTracePixels = 64;  // em size of the traced rendering
constexpr float kUnit = 1.0f / float(kTracePixels);

// Filled ink: runs of set pixels per row, rows with the same run merged upwards.
void emitPolygons(const plat::FontRaster& r, int ch) {
  const plat::Glyph& g = r.glyphs[ch];
  glBegin(GL_QUADS);
  for (int y = 0; y < g.rows; ++y) {
    for (int x = 0; x < g.width;) {
      if (!r.pixel(ch, x, y)) {
        ++x;
        continue;
      }
      int x1 = x;
      while (x1 < g.width && r.pixel(ch, x1, y)) ++x1;
      // pixel(ch, x, y) counts rows from the top; em space has y upwards from the baseline.
      const float left = float(g.left + x) * kUnit, right = float(g.left + x1) * kUnit;
      const float top = float(g.top - y) * kUnit, bottom = float(g.top - y - 1) * kUnit;
      glVertex2f(left, bottom);
      glVertex2f(right, bottom);
      glVertex2f(right, top);
      glVertex2f(left, top);
      x = x1;
    }
  }
  glEnd();
}

// The boundary between ink and no ink, edge by edge.
void emitLines(const plat::FontRaster& r, int ch) {
  const plat::Glyph& g = r.glyphs[ch];
  glBegin(GL_LINES);
  for (int y = 0; y < g.rows; ++y) {
    for (int x = 0; x < g.width; ++x) {
      if (!r.pixel(ch, x, y)) continue;
      const float l = float(g.left + x) * kUnit, rr = float(g.left + x + 1) * kUnit;
      const float t = float(g.top - y) * kUnit, b = float(g.top - y - 1) * kUnit;
      if (!r.pixel(ch, x, y - 1)) glVertex2f(l, t), glVertex2f(rr, t);
      if (!r.pixel(ch, x, y + 1)) glVertex2f(l, b), glVertex2f(rr, b);
      if (!r.pixel(ch, x - 1, y)) glVertex2f(l, b), glVertex2f(l, t);
      if (!r.pixel(ch, x + 1, y)) glVertex2f(rr, b), glVertex2f(rr, t);
    }
  }
  glEnd();
}

plat::FontSpec outlineSpec(const gwFont* font, int height) {
  plat::FontSpec spec;
  spec.faceName = font->face ? font->face : "";
  spec.height = height;
  return spec;
}

}  // namespace

gwFont* gwFontBuildOutline(gwFont* font) {
  if (!font || font->kind != kGwFontOutline || !font->face || !__gwFontHasContext(font->window)) return nullptr;
  if (font->built) return font;
  return gwFontOutlines(font) ? font : nullptr;
}

uint32_t gwFontOutlines(gwFont* font) {
  if (!font || !font->face || !__gwFontMakeCurrent(font->window)) return 0;
  // Glyph geometry from a large rendering; the text metrics from the font at its own size.
  plat::FontRaster trace, text;
  const int height = font->params ? font->params->height : 0;
  if (!plat::fontRasterize(outlineSpec(font, -kTracePixels), trace) ||
      !plat::fontRasterize(outlineSpec(font, height), text)) {
    __clibLog("%s", kMsgFontOutlinesFailed);
    return 0;
  }
  const uint32_t base = glGenLists(plat::kFontChars);
  if (!base) {
    __clibLog("%s", kMsgFontOutlinesFailed);
    const GLenum gl = glGetError();
    if (gl != GL_NO_ERROR) __clibLog(kMsgFontGlCodes, 0, int(gl));
    return 0;
  }
  const bool polygons = font->params && font->params->format != 0;
  for (int ch = 0; ch < plat::kFontChars; ++ch) {
    glNewList(base + uint32_t(ch), GL_COMPILE);
    if (polygons) {
      emitPolygons(trace, ch);
    } else {
      emitLines(trace, ch);
    }
    glTranslatef(float(trace.glyphs[ch].advance) * kUnit, 0.0f, 0.0f);
    glEndList();
  }

  const plat::FontMetrics& tm = text.metrics;
  font->measuredFirst = 0;
  font->measuredLast = plat::kFontChars - 1;
  __gwFontTextMetrics(font, tm);
  font->topGap = float(tm.externalLeading);
  float largestAdvance = 0.0f, largestHeight = 0.0f, tallest = 0.0f;
  for (int ch = 0; ch < plat::kFontChars; ++ch) {
    const plat::Glyph& g = trace.glyphs[ch];
    const gwCharMetrics& m = font->chars[ch] = __gwCharMetricsOf(g, kUnit);
    largestAdvance = std::max(largestAdvance, m.advance);
    largestHeight = std::max(largestHeight, m.height);
    tallest = std::max(tallest, float(g.rows) * kUnit);
  }
  font->maxAdvance = std::max(float(tm.maxAdvance), largestAdvance);
  font->lineHeight = largestHeight;
  if (tallest > 0.0f) font->ascent = std::min(font->lineHeight, tallest);
  font->metricsMode = 1;
  font->listBase = base;
  __gwFontListed(font);
  font->built = 2;
  return base;
}
