// Text measuring: table arithmetic over the per-character metrics. A character is a byte of
// the program's text or a character of a file name it carries (gwTextGlyphs); counts are bytes
// and always end at a character.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gw/font_internal.h"
#include "gw/text.h"

namespace {

// Outline fonts keep their metrics in em units, so callers that scale multiply by kGwOutlineScale;
// bitmap fonts use 1.
float scaleOf(const gwFont* font) { return font->built == 2 ? kGwOutlineScale : 1.0f; }

// A null font, a null string and a string of zero length all count as empty, and every measure
// then returns 0.
bool empty(const gwFont* font, const char* s) { return !font || !s || !*s; }

// Sum of the advances of the characters within the first n bytes (n < 0: all), trimmed by the
// first left and the last right bearing when asked; not below 0.
float trimmedWidth(const gwFont* font, const char* s, int n, bool trim) {
  // strnlen stops at the terminator, so an n past the end of the string measures the whole string.
  const std::string_view text(s, n < 0 ? std::strlen(s) : strnlen(s, size_t(n)));
  gwTextGlyphs glyphs(font, text);
  gwTextGlyph g;
  const gwCharMetrics* first = nullptr;
  const gwCharMetrics* last = nullptr;
  float w = 0.0f;
  // A character is counted only while its end lies within the measured bytes, so the count never
  // ends inside a character.
  while (glyphs.next(g) && g.end <= text.size()) {
    w += g.metrics->advance;
    if (!first) first = g.metrics;
    last = g.metrics;
  }
  // When first is set, last is set too. The clamp below keeps the width at 0 when the bearings are
  // larger than the advances.
  if (trim && first) w -= first->leftBearing + last->rightBearing;
  return std::max(w, 0.0f);
}

// Highest top and lowest bottom of a string (top from 0.0, bottom from 1000.0).
void topAndBottom(const gwFont* font, const char* s, float& top, float& bottom) {
  top = 0.0f;
  // These start values let any glyph raise the top or lower the bottom. With no glyphs, bottom
  // stays 1000.
  bottom = 1000.0f;
  gwTextGlyphs glyphs(font, s);
  for (gwTextGlyph g; glyphs.next(g);) {
    top = std::max(top, g.metrics->top);
    bottom = std::min(bottom, g.metrics->bottom);
  }
}

// A bottom below the baseline, such as -3, gives a descent of 3. A bottom on or above the baseline
// gives 0.
float descentBelow(float bottom) { return bottom < 0.0f ? -bottom : 0.0f; }

}  // namespace

float gwTextWidth(const gwFont* font, const char* s) {
  if (empty(font, s)) return 0.0f;
  float w = 0.0f;
  gwTextGlyphs glyphs(font, s);
  for (gwTextGlyph g; glyphs.next(g);) w += g.metrics->advance;
  return w;
}

float gwTextWidthTrim(const gwFont* font, const char* s, int trim) {
  if (empty(font, s)) return 0.0f;
  return trimmedWidth(font, s, -1, trim != 0) * scaleOf(font);
}

float gwTextWidthN(const gwFont* font, const char* s, int n, int trim) {
  if (empty(font, s) || n <= 0) return 0.0f;
  return trimmedWidth(font, s, n, trim != 0) * scaleOf(font);
}

float gwTextLeftBearing(const gwFont* font, const char* s) {
  if (empty(font, s)) return 0.0f;
  gwTextGlyphs glyphs(font, s);
  gwTextGlyph g;
  return glyphs.next(g) ? g.metrics->leftBearing * scaleOf(font) : 0.0f;
}

float gwTextHeight(const gwFont* font, const char* s, float* descent) {
  if (descent) *descent = 0.0f;
  if (empty(font, s)) return 0.0f;
  const float k = scaleOf(font);
  // Outside mode 1 the height is the tallest glyph height and the descent is the font's own. In
  // mode 1 both come from the text's extents: a top of 10 and a bottom of -3 give a height of 13
  // and a descent of 3.
  if (font->metricsMode != 1) {
    float h = 0.0f;
    gwTextGlyphs glyphs(font, s);
    for (gwTextGlyph g; glyphs.next(g);) h = std::max(h, g.metrics->height);
    if (descent) *descent = font->descent * k;
    return h * k;
  }
  float top, bottom;
  topAndBottom(font, s, top, bottom);
  if (descent) *descent = descentBelow(bottom) * k;
  return (top - bottom) * k;
}

float gwTextSpan(const gwFont* font, const char* s, float* descent) {
  if (descent) *descent = 0.0f;
  if (empty(font, s)) return 0.0f;
  const float k = scaleOf(font);
  if (font->metricsMode != 1) {
    if (descent) *descent = font->descent * k;
    return font->ascent * k;
  }
  // In mode 1 the span is the largest extent of any single glyph, not the top of one glyph minus
  // the bottom of another.
  float span = 0.0f, bottom = 1000.0f;
  gwTextGlyphs glyphs(font, s);
  for (gwTextGlyph g; glyphs.next(g);) {
    span = std::max(span, g.metrics->top - g.metrics->bottom);
    bottom = std::min(bottom, g.metrics->bottom);
  }
  if (descent) *descent = descentBelow(bottom) * k;
  return span * k;
}

float gwTextBottom(const gwFont* font, const char* s) {
  if (empty(font, s) || font->metricsMode != 1) return 0.0f;
  float top, bottom;
  topAndBottom(font, s, top, bottom);
  return bottom * scaleOf(font);
}

float gwTextMinAdvance(const gwFont* font, const char* s) {
  if (empty(font, s)) return 0.0f;
  const float k = scaleOf(font);
  // The result starts from the font's maxAdvance, so it is never above that value.
  float m = font->maxAdvance;
  gwTextGlyphs glyphs(font, s);
  for (gwTextGlyph g; glyphs.next(g);) m = std::min(m, g.metrics->advance * k);
  return m;
}

int gwTextCountFit(const gwFont* font, const char* s, float width) {
  if (empty(font, s)) return 0;
  float sum = 0.0f;
  size_t count = 0;
  gwTextGlyphs glyphs(font, s);
  for (gwTextGlyph g; glyphs.next(g);) {
    sum += g.metrics->advance;
    // A character that brings the sum exactly to width still fits. With advances 5, 5, 5, a width
    // of 10 gives 2 bytes and a width of 9 gives 1.
    if (sum >= width) {
      if (sum == width) count = g.end;
      break;
    }
    count = g.end;
  }
  return int(count);
}

float gwTextCaretHit(const gwFont* font, const char* s, float x, int* count) {
  if (count) *count = 0;
  if (empty(font, s) || x <= 0.0f) return 0.0f;
  float left = 0.0f;
  size_t end = 0;
  gwTextGlyphs glyphs(font, s);
  for (gwTextGlyph g; glyphs.next(g);) {
    const float advance = g.metrics->advance;
    const float middle = left + advance * 0.5f;
    // The caret goes before the first character whose middle lies right of x, and after it when x
    // is exactly on the middle. With advances 6 and 6 and x = 4, the result is 6 and count is 1.
    // An x past the end gives all the bytes and the full width.
    if (middle == x) {
      if (count) *count = int(g.end);
      return left + advance;
    }
    if (middle > x) {
      if (count) *count = int(g.pos);
      return left;
    }
    left += advance;
    end = g.end;
  }
  if (count) *count = int(end);
  return left;
}

float gwTextFitWidth(const gwFont* font, const char* s, float width, int* count, int trim) {
  if (count) *count = 0;
  if (empty(font, s)) return 0.0f;
  size_t n = 0;
  float sum = 0.0f;
  gwTextGlyphs glyphs(font, s);
  gwTextGlyph g;
  if (!trim) {
    while (glyphs.next(g)) {
      const float advance = g.metrics->advance;
      sum += advance;
      if (sum >= width) {
        // Without trim the text may overrun by up to one pixel. With width 10 and advances 6 and
        // 4.5, the sum of 10.5 is kept and n is 2.
        if (sum > width + 1.0f) {
          sum -= advance;
        } else {
          n = g.end;
        }
        break;
      }
      n = g.end;
    }
    if (count) *count = int(n);
    return std::max(sum, 0.0f);
  }
  const gwCharMetrics* previous = nullptr;
  float result = 0.0f;
  bool first = true;
  for (;;) {
    if (!glyphs.next(g)) {
      result = sum;  // the whole text keeps its full advance
      break;
    }
    // Measuring starts at the first glyph's ink, and measure is where each character's ink ends.
    if (first) sum = -g.metrics->leftBearing;
    first = false;
    const gwCharMetrics& m = *g.metrics;
    const float measure = sum + m.advance - m.rightBearing;
    if (measure > width) {
      // The result ends at the ink of the previous character. It is 0 when even the first
      // character's ink does not fit.
      result = previous ? sum - previous->rightBearing : 0.0f;
      break;
    }
    sum += m.advance;
    n = g.end;
    previous = g.metrics;
    if (measure == width) {
      result = sum;
      break;
    }
  }
  if (count) *count = int(n);
  // If no character fits, count is 0 and the width is 0.
  return n > 0 ? std::max(result, 0.0f) : 0.0f;
}

float gwTextFit(const gwFont* font, const char* s, float width, int* count, int trim) {
  if (count) *count = 0;
  if (!font || !s) return 0.0f;
  const int length = int(std::strlen(s));
  const float whole = trimmedWidth(font, s, -1, trim != 0);
  if (whole <= width) {
    if (count) *count = length;
    return whole;
  }
  // The room is what is left after the trimmed "...". If "..." alone does not fit, count stays 0.
  const float room = width - trimmedWidth(font, kGwTextEllipsis, -1, true);
  if (room <= 0.0f) return 0.0f;
  // The character ends, last first, short of the whole text.
  std::vector<int> ends;
  gwTextGlyphs glyphs(font, s);
  for (gwTextGlyph g; glyphs.next(g);) ends.push_back(int(g.end));
  // The search starts with the longest prefix and stops at the first one that fits the room. It
  // skips the full length, whose width is already known to be too wide.
  for (size_t i = ends.size(); i-- > 0;) {
    const int n = ends[i];
    if (n >= length || n <= 0) continue;
    const float w = trimmedWidth(font, s, n, trim != 0);
    if (w <= room) {
      if (count) *count = n;
      return w;
    }
  }
  return 0.0f;
}
