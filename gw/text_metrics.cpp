// Text measuring: table arithmetic over the per-character metrics, no allocation.
#include <algorithm>
#include <cstring>

#include "gw/text.h"

namespace {

const gwCharMetrics& metricsOf(const gwFont* font, char c) { return font->chars[static_cast<uint8_t>(c)]; }

float scaleOf(const gwFont* font) { return font->built == 2 ? kGwOutlineScale : 1.0f; }

bool empty(const gwFont* font, const char* s) { return !font || !s || !*s; }

// Sum of the advances of the first n characters (n < 0: all), trimmed by the first left and
// the last right bearing when asked; not below 0.
float trimmedWidth(const gwFont* font, const char* s, int n, bool trim) {
  float w = 0.0f;
  int i = 0;
  for (; s[i] && (n < 0 || i < n); ++i) w += metricsOf(font, s[i]).advance;
  if (trim && i > 0) w -= metricsOf(font, s[0]).leftBearing + metricsOf(font, s[i - 1]).rightBearing;
  return std::max(w, 0.0f);
}

// Highest top and lowest bottom of a string (top from 0.0, bottom from 1000.0).
void topAndBottom(const gwFont* font, const char* s, float& top, float& bottom) {
  top = 0.0f;
  bottom = 1000.0f;
  for (; *s; ++s) {
    top = std::max(top, metricsOf(font, *s).top);
    bottom = std::min(bottom, metricsOf(font, *s).bottom);
  }
}

float descentBelow(float bottom) { return bottom < 0.0f ? -bottom : 0.0f; }

}  // namespace

float gwTextWidth(const gwFont* font, const char* s) {
  if (empty(font, s)) return 0.0f;
  float w = 0.0f;
  for (; *s; ++s) w += metricsOf(font, *s).advance;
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

float gwTextHeight(const gwFont* font, const char* s, float* descent) {
  if (descent) *descent = 0.0f;
  if (empty(font, s)) return 0.0f;
  const float k = scaleOf(font);
  if (font->metricsMode != 1) {
    float h = 0.0f;
    for (; *s; ++s) h = std::max(h, metricsOf(font, *s).height);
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
  float span = 0.0f, bottom = 1000.0f;
  for (; *s; ++s) {
    const gwCharMetrics& m = metricsOf(font, *s);
    span = std::max(span, m.top - m.bottom);
    bottom = std::min(bottom, m.bottom);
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
  float m = font->maxAdvance;
  for (; *s; ++s) m = std::min(m, metricsOf(font, *s).advance * k);
  return m;
}

int gwTextCountFit(const gwFont* font, const char* s, float width) {
  if (empty(font, s)) return 0;
  float sum = 0.0f;
  int count = 0;
  for (; *s; ++s) {
    sum += metricsOf(font, *s).advance;
    if (sum >= width) {
      if (sum == width) ++count;
      break;
    }
    ++count;
  }
  return count;
}

float gwTextCaretHit(const gwFont* font, const char* s, float x, int* count) {
  if (count) *count = 0;
  if (empty(font, s) || x <= 0.0f) return 0.0f;
  float left = 0.0f;
  int i = 0;
  for (; s[i]; ++i) {
    const float advance = metricsOf(font, s[i]).advance;
    const float middle = left + advance * 0.5f;
    if (middle == x) {
      if (count) *count = i + 1;
      return left + advance;
    }
    if (middle > x) {
      if (count) *count = i;
      return left;
    }
    left += advance;
  }
  if (count) *count = i;
  return left;
}

float gwTextFitWidth(const gwFont* font, const char* s, float width, int* count, int trim) {
  if (count) *count = 0;
  if (empty(font, s)) return 0.0f;
  int n = 0;
  float sum = 0.0f;
  if (!trim) {
    for (; s[n]; ++n) {
      const float advance = metricsOf(font, s[n]).advance;
      sum += advance;
      if (sum >= width) {
        if (sum > width + 1.0f) {
          sum -= advance;
        } else {
          ++n;
        }
        break;
      }
    }
    if (count) *count = n;
    return std::max(sum, 0.0f);
  }
  sum = -metricsOf(font, s[0]).leftBearing;
  float result = 0.0f;
  for (;; ++n) {
    if (!s[n]) {
      result = sum;  // the whole text keeps its full advance
      break;
    }
    const gwCharMetrics& m = metricsOf(font, s[n]);
    const float measure = sum + m.advance - m.rightBearing;
    if (measure > width) {
      result = n > 0 ? sum - metricsOf(font, s[n - 1]).rightBearing : 0.0f;
      break;
    }
    sum += m.advance;
    if (measure == width) {
      ++n;
      result = sum;
      break;
    }
  }
  if (count) *count = n;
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
  const float room = width - trimmedWidth(font, kGwTextEllipsis, -1, true);
  if (room <= 0.0f) return 0.0f;
  for (int n = length - 1; n > 0; --n) {
    const float w = trimmedWidth(font, s, n, trim != 0);
    if (w <= room) {
      if (count) *count = n;
      return w;
    }
  }
  return 0.0f;
}
