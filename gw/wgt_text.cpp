// A widget's text: setting it, laying it out against the widget's font and size, and drawing
// it at the widget's orientation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gw/edit.h"
#include "gw/input.h"
#include "gw/text.h"
#include "gw/wgt_internal.h"
#include "gw/window.h"

namespace {

// The shades of the window's set 1 that engrave a disabled widget's text.
constexpr int kShadeA = 9, kShadeB = 6;

bool glyphs(const gwFont* f) { return f && f->built; }

float scaleOf(const gwFont* f) { return f->built == kGwFontOutline ? kGwOutlineScale : 1.0f; }

// Half the caret area: the first character's advance, the font's fixed width, or the smallest
// advance of the text.
void caretHalf(gWgt* w) {
  const gwFont* f = w->font;
  const char* s = w->text.str ? w->text.str.c_str() : "";
  float width;
  if ((w->text.align & kGwAlignCaretFirst) && *s)
    width = __gWgtEditAdvance(w, 0) * scaleOf(f);
  else if (w->text.align & kGwAlignFixedHeight)
    width = f->maxAdvance * scaleOf(f);
  else
    width = gwTextMinAdvance(f, s);
  w->text.caretHalf = width * 0.5f;
}

gwTextBox boxOf(const gWgt* w) { return gwTextBox{w->style, w->x, w->y, w->outerW, w->outerH}; }

const int8_t* shadeOf(const gWgt* w, int k) { return w->active ? nullptr : w->window->set1.rgb[k]; }

void setText(gWgt* w, const char* text, XStr shared) {
  if (!(w = gWgtValid(w))) return;
  const bool hadText = w->text.str && __xstrLen(w->text.str) > 0;
  if (w->edit && hadText) gWgtEditStop(w);
  if (shared && __xstrIsRW(shared))
    __xstrShare(&w->text.str, shared);
  else if (const char* t = shared ? shared.c_str() : text; t && *t)
    __xstrAssign(&w->text.str, t);
  else
    __xstrClear(&w->text.str);
  if (!w->text.str) {
    w->text.first = 0;
    w->text.count = 0;
    w->text.cut = 0;
    if (w->edit) {
      w->text.selection = 0;
      w->text.caret = 0;
      w->edit->caretX = w->edit->anchorX = 0.0f;
    }
    return;
  }
  if (!glyphs(w->font)) {
    w->text.count = __xstrLen(w->text.str);
    return;
  }
  if (w->edit) {
    if (hadText) caretHalf(w);
    gWgtTextMeasure(w);
    return;
  }
  w->text.first = 0;
  if ((w->text.align & kGwAlignWiden) && !(w->text.align & 0x18000u) && hadText)
    w->text.count = __xstrLen(w->text.str);
  else
    gWgtTextMeasure(w);
}

}  // namespace

// The trimmed width of "..." in the font, cached in the font until it is rebuilt.
static float gwTextEllipsisWidth(gwFont* font) {
  if (!glyphs(font)) return 0.0f;
  if (font->ellipsisWidth <= 0.0f) font->ellipsisWidth = gwTextWidthTrim(font, kGwTextEllipsis, 1);
  return font->ellipsisWidth;
}

void gWgtSetText(gWgt* w, const char* text) { setText(w, text, nullptr); }
void gWgtSetText(gWgt* w, XStr text) { setText(w, nullptr, text); }

float gWgtTextLayout(const gwFont* font, gWgtText* t, float* outer, float* size) {
  if (!glyphs(font) || !t || !outer || !size) return 0.0f;
  const char* s = t->str ? t->str.c_str() : "";
  const int len = int(std::strlen(s));
  const uint32_t a = t->align;
  const float k = scaleOf(font);
  // Align 0x40 lays the text out without offsets, on both axes.
  const float offX = (a & kGwAlignNoOffX) ? 0.0f : t->offX;
  const float offY = (a & kGwAlignNoOffX) ? 0.0f : t->offY;
  float descent = font->descent * k;
  float line;
  if (a & kGwAlignFixedHeight) line = font->cellHeight * k;
  else if (a & kGwAlignSpan) line = gwTextSpan(font, s, &descent);
  else if (a & kGwAlignHeight) line = gwTextHeight(font, s, &descent);
  else line = font->lineHeight * k;
  if (size[1] < line) {
    outer[1] += line - size[1];
    size[1] = line;
  }

  const int trim = (a & kGwAlignTrim) ? 1 : 0;
  const float oldW = size[0];
  float tw = 0.0f;
  int count = len;
  t->cut = 0;
  if (a & kGwAlignTextWidth) {
    tw = gwTextWidthTrim(font, s, trim);
    size[0] = tw + offX;
  } else if (a & kGwAlignWiden) {
    tw = gwTextWidthTrim(font, s, trim);
    size[0] = std::max(size[0], tw + offX);
  } else if (a & kGwAlignFit) {
    const float room = size[0] - offX;
    if (a & kGwAlignEllipsis) {
      // Never narrower than "..." itself: a text cut to nothing still shows the dots.
      tw = gwTextFit(font, s, std::max(room, gwTextEllipsisWidth(const_cast<gwFont*>(font))), &count, trim);
      t->cut = count < len;
    } else {
      tw = gwTextFitWidth(font, s, room, &count, trim);
    }
  } else {
    tw = gwTextWidthTrim(font, s, trim);
  }
  t->first = 0;
  t->count = count;
  outer[0] = std::max(outer[0] + (size[0] - oldW), size[0]);

  // The text's place, whole pixels: x from the left edge, y (the baseline) from the bottom edge.
  const float mx = std::ceil((outer[0] - size[0]) * 0.5f), my = std::ceil((outer[1] - size[1]) * 0.5f);
  const float shown = tw + (t->cut ? gwTextEllipsisWidth(const_cast<gwFont*>(font)) : 0.0f);
  float x;
  if (a & kGwAlignTextCentreX) x = mx + offX + (size[0] - offX - shown) * 0.5f;
  else if (a & kGwAlignTextRight) x = outer[0] - offX - shown - mx;
  else x = offX + mx;
  if (trim && len) x -= gwTextLeftBearing(font, s);
  t->x = std::floor(x);
  float y;
  if (a & kGwAlignTextMiddle) y = offY + my + std::max(1.0f, std::ceil((size[1] - line - offY) * 0.5f));
  else if (a & kGwAlignTextTop) y = outer[1] - line - offY - my;
  else y = offY + my;
  y += descent;
  // Glyphs that all stand above the baseline: the ink, not the baseline, takes the line's bottom.
  if ((a & kGwAlignSpan) && (a & kGwAlignTextMiddle)) {
    const float bottom = gwTextBottom(font, s);
    if (bottom > 0.0f) y -= bottom;
  }
  t->y = std::round(y);
  return tw;
}

float gWgtTextMeasure(gWgt* w) {
  if (!w || !glyphs(w->font)) return 0.0f;
  if (w->edit) caretHalf(w);
  const float tw = gWgtTextLayout(w->font, &w->text, &w->outerW, &w->w);
  if (w->edit) gWgtEditGeometry(w, tw);
  return tw;
}

void gWgtTextChanged(gWgt* w) {
  if (!(w = gWgtValid(w))) return;
  if (w->text.str && glyphs(w->font)) gWgtTextMeasure(w);
  w->handler(w, kGwMsgTextChanged, 0);
}

void __gWgtTextRelayout(gWgt* w) {
  if (w && w->text.str && glyphs(w->font)) gWgtTextMeasure(w);
}

void gwTextDraw(gWgt* w, const char* text, int count) {
  if (!w || !text) return;
  gwTextBoxDraw(w->font, boxOf(w), w->text.x, w->text.y, text, count, w->text.cut, shadeOf(w, kShadeA));
}

void gwTextOut(gWgt* w, const char* text, int count) {
  if (!w || !text) return;
  gwTextBoxDraw(w->font, boxOf(w), w->text.x, w->text.y, text, count, w->text.cut, shadeOf(w, kShadeB));
}

void gwTextDrawPlain(gWgt* w, const char* text, int count) {
  if (!w || !text) return;
  gwTextBoxDraw(w->font, boxOf(w), w->text.x, w->text.y, text, count, w->text.cut, nullptr);
}

void gwTextFitDraw(gWgt* w, const gwTextRun* run, float x, float y) {
  if (!w || !run || !run->text || run->first < 0 || run->count < 0) return;
  gwTextBoxDraw(w->font, boxOf(w), x + run->x, y + run->y, run->text + run->first, run->count, run->cut,
                shadeOf(w, kShadeA));
}
