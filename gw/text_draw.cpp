// Drawing text with a font's glyphs: widget runs placed upright whatever their projection
// mirrors, engraved text, fitted runs, and vertical labels and numbers.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <string_view>

#include "gw/font_internal.h"
#include "gw/text.h"
#include "plat/glscope.h"

// glCallLists of bytes with the current list base, through the glyph texture of the font that
// owns those lists when it can stand in (calling bitmap lists is slow on software GL).
static void gwTextCallLists(const char* bytes, int count);

namespace {

int lengthOf(const char* text, int count) { return count < 0 ? int(std::strlen(text)) : count; }

// Saves what a text call must leave as it found it: list base and matrices; the call works
// on the model-view matrix.
struct TextState {
  TextState() { glMatrixMode(GL_MODELVIEW); }
  const plat::GlScope saved{plat::kGlModelView | plat::kGlMatrixMode | plat::kGlListBase};
};

// The window position (GL window coordinates, y upwards) of a box's lower-left corner.
void boxCorner(const gwTextBox& box, float& x, float& y) {
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  const float left = box.style & kGwSelectorLeft ? box.x : float(viewport[2]) - box.x - box.outerWidth;
  const float bottom = box.style & kGwSelectorBottom ? box.y : float(viewport[3]) - box.y - box.outerHeight;
  x = float(viewport[0]) + left;
  y = float(viewport[1]) + bottom;
}

// One pass of a bitmap run: raster position (taking the current colour) and the glyphs. The
// corner's window position is set directly rather than by undoing the projection's mirroring
// with rotations: the same upright, left-to-right text at the same pixels.
void bitmapPass(const gwFont* font, const gwTextBox& box, float dx, float dy, const char* text, int n, int cut) {
  if (box.style & kGwSelectorMask) {
    float x, y;
    boxCorner(box, x, y);
    glWindowPos2f(x + dx, y + dy);
  } else {
    glRasterPos2f(box.x, box.y);
    glBitmap(0, 0, 0.0f, 0.0f, dx, dy, nullptr);
  }
  gwFontDrawBytes(font, text, n);
  if (cut) gwFontDrawBytes(font, kGwTextEllipsis, 3);
}

// An outline run: geometry under the widget's projection, unmirrored and scaled to pixels.
void outlinePass(const gwFont* font, const gwTextBox& box, float dx, float dy, const char* text, int n, int cut) {
  const plat::GlScope matrix;
  const bool left = box.style & kGwSelectorLeft || !(box.style & kGwSelectorMask);
  const bool bottom = box.style & kGwSelectorBottom || !(box.style & kGwSelectorMask);
  glTranslatef(box.x + (left ? dx : box.outerWidth - dx), box.y + (bottom ? dy : box.outerHeight - dy), 0.0f);
  glScalef(left ? kGwOutlineScale : -kGwOutlineScale, bottom ? kGwOutlineScale : -kGwOutlineScale, kGwOutlineScale);
  gwFontDrawBytes(font, text, n);
  if (cut) gwFontDrawBytes(font, kGwTextEllipsis, 3);
}

void runPass(const gwFont* font, const gwTextBox& box, float dx, float dy, const char* text, int n, int cut) {
  if (font->built == 2) {
    outlinePass(font, box, dx, dy, text, n, cut);
  } else {
    bitmapPass(font, box, dx, dy, text, n, cut);
  }
}

// Engraving: the shade one pixel right and down first, then the text in the caller's colour.
void drawEngraved(const gwFont* font, const gwTextBox& box, float dx, float dy, const char* text, int n, int cut,
                  const int8_t* shade) {
  if (shade) {
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    glColor3bv(reinterpret_cast<const GLbyte*>(shade));
    runPass(font, box, dx + 1.0f, dy - 1.0f, text, n, cut);
    glColor4fv(color);
  }
  runPass(font, box, dx, dy, text, n, cut);
}

// Lines of a vertical label or number: where each starts and which characters it holds.
struct VLine {
  float x, y;
  int start, length;
};

// Walks the lines of a vertical text (numbers: with the number rules); calls emit for each
// and returns the extent.
template <typename Emit>
float walkVertical(const char* t, int n, float y, float step, bool number, Emit emit) {
  float at = y;
  if (n <= 0) return 0.0f;
  if (!number) {
    int i = 0;
    if (t[0] == '-' && n > 1) {
      emit(VLine{1.0f, at, 0, 2});
      at += step;
      i = 2;
    }
    const float x = i ? 4.0f : 1.0f;
    for (; i < n; ++i, at += step) emit(VLine{x, at, i, 1});
    return at - y;
  }

  const bool negative = t[0] == '-';
  float single = 1.0f, pair = 0.0f;  // x of lone characters and of "." pairs
  int i = 0;
  bool paired = false;
  if (negative) {
    const int len = n >= 3 && t[2] == '.' ? 3 : (n >= 2 ? 2 : 1);
    emit(VLine{0.0f, at, 0, len});
    paired = len == 3;
    at += step + (paired ? 1.0f : 0.0f);
    i = len;
    single = 3.0f;
    pair = 2.0f;
  }
  // A character followed by a "." that is not the last one is drawn with it.
  while (i < n && !paired) {
    if (i + 2 < n && t[i + 1] == '.') {
      emit(VLine{pair, at, i, 2});
      at += step + 1.0f;
      i += 2;
      paired = true;
    } else {
      emit(VLine{single, at, i, 1});
      at += step;
      ++i;
    }
  }
  // After the pair: at most three mantissa digits before the exponent, which keeps its sign.
  const void* e = paired && i < n ? std::memchr(t + i, 'e', size_t(n - i)) : nullptr;
  if (e) {
    const int ei = int(static_cast<const char*>(e) - t);
    const int shown = ei - i > 3 ? 3 : ei - i;
    for (int k = 0; k < shown; ++k, at += step) emit(VLine{single, at, i + k, 1});
    const int len = ei + 1 < n ? 2 : 1;
    emit(VLine{0.0f, at, ei, len});
    at += step + 1.0f;
    i = ei + len;
  }
  for (; i < n; ++i, at += step) emit(VLine{single, at, i, 1});
  return at - y;
}

void drawVertical(const char* text, int length, float y, float step, bool number) {
  if (!text || length <= 0) return;
  TextState state;
  walkVertical(text, length, y, step, number, [&](const VLine& l) {
    glRasterPos2f(l.x, l.y);
    gwTextCallLists(text + l.start, l.length);
  });
}

gwTextBox plainBox(float x, float y) { return gwTextBox{kGwSelectorPlain, x, y, 0.0f, 0.0f}; }

}  // namespace

static void __gwFontDrawPlain(const gwFont* font, const uint8_t* b, int count) {
  if (count <= 0) return;
  if (font->built == 1 && __gwFontAtlasDraw(font->atlas, b, count)) return;
  const plat::GlScope listBase(plat::kGlListBase);
  glListBase(font->listBase);
  glCallLists(count, GL_UNSIGNED_BYTE, b);
}

// A text that carries a file name: runs of the font's 256 glyphs as any text, the name's other
// characters by their own glyphs between them.
static void __gwFontDrawNamed(const gwFont* font, std::string_view text) {
  std::string run;
  gwTextGlyphs glyphs(font, text);
  for (gwTextGlyph g; glyphs.next(g);) {
    if (!g.extra) {
      run.push_back(char(g.byte));
      continue;
    }
    __gwFontDrawPlain(font, reinterpret_cast<const uint8_t*>(run.data()), int(run.size()));
    run.clear();
    __gwExtraGlyphDraw(g.extra);
  }
  __gwFontDrawPlain(font, reinterpret_cast<const uint8_t*>(run.data()), int(run.size()));
}

void gwFontDrawBytes(const gwFont* font, const char* bytes, int count) {
  if (!font || !font->built || !bytes || count <= 0) return;
  const std::string_view text(bytes, size_t(count));
  if (__nameMarksIn(text)) {
    __gwFontDrawNamed(font, text);
    return;
  }
  __gwFontDrawPlain(font, reinterpret_cast<const uint8_t*>(bytes), count);
}

// Whether a label's lines carry a name (its glyphs are not all in the font's texture).
static bool __gwLabelNamed(const gwLabelLine* lines, int count) {
  for (int i = 0; i < count; ++i)
    if (lines[i].bytes && lines[i].count > 0 && __nameMarksIn(std::string_view(lines[i].bytes, size_t(lines[i].count))))
      return true;
  return false;
}

void gwFontLabelDraw(const gwFont* font, const float box[4], const float boxColor[3], const float textColor[3],
                     const gwLabelLine* lines, int count) {
  if (!box || !boxColor || !textColor) return;
  if (font && font->built == 1 && lines && !__gwLabelNamed(lines, count) &&
      __gwFontAtlasLabel(font->atlas, box, boxColor, textColor, lines, count))
    return;
  glColor3fv(boxColor);
  glRectf(box[0], box[1], box[2], box[3]);
  glColor3fv(textColor);
  for (int i = 0; lines && i < count; ++i) {
    glRasterPos2f(lines[i].x, lines[i].y);
    gwFontDrawBytes(font, lines[i].bytes, lines[i].count);
  }
}

static void gwTextCallLists(const char* bytes, int count) {
  if (!bytes || count <= 0) return;
  GLint base = 0;
  glGetIntegerv(GL_LIST_BASE, &base);
  const gwFont* font = __gwFontOfListBase(GLuint(base));
  const auto* b = reinterpret_cast<const uint8_t*>(bytes);
  if (font && font->built == 1 && __gwFontAtlasDraw(font->atlas, b, count)) return;
  glCallLists(count, GL_UNSIGNED_BYTE, b);
}

void gwTextBoxDraw(const gwFont* font, const gwTextBox& box, float dx, float dy, const char* text, int count,
                   int cut, const int8_t* shade) {
  if (!font || !font->built || !text) return;
  TextState state;
  drawEngraved(font, box, dx, dy, text, lengthOf(text, count), cut, shade);
}

void gwTextFitDrawAt(const gwFont* font, const gwTextRun* run, float x, float y) {
  if (!font || !font->built || !run || !run->text || run->first < 0 || run->count < 0) return;
  TextState state;
  runPass(font, plainBox(x, y), run->x, run->y, run->text + run->first, run->count, run->cut);
}

void gwTextFitDrawShade(const gwFont* font, const gwTextRun* run, float x, float y, const int8_t colours[2][3]) {
  if (!font || !font->built || !run || !run->text || run->first < 0 || run->count < 0 || !colours) return;
  TextState state;
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  glColor3bv(reinterpret_cast<const GLbyte*>(colours[1]));
  drawEngraved(font, plainBox(x, y), run->x, run->y, run->text + run->first, run->count, run->cut, colours[0]);
  glColor4fv(color);
}

void gwTextDrawVertical(const char* text, int length, float y, float step) {
  drawVertical(text, length, y, step, false);
}

float gwTextVerticalHeight(const char* text, int length, float step) {
  if (!text || length <= 0) return 0.0f;
  return walkVertical(text, length, 0.0f, step, false, [](const VLine&) {});
}

void gwNumberDrawVertical(const char* text, int length, float y, float step) {
  drawVertical(text, length, y, step, true);
}

float gwNumberVerticalHeight(const char* text, int length, float step) {
  if (!text || length <= 0) return 0.0f;
  return walkVertical(text, length, 0.0f, step, true, [](const VLine&) {});
}
