// The painters of the built-in classes: raised and sunken frames, buttons with their text,
// edit fields, toggles, labels and the caret. Each draws under the widget's projection, leaves
// the matrices as it found them and the shading flat, and in a picking pass draws only the
// widget's bare rectangle. The gradients shade smoothly; every other primitive is one colour.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gw/edit.h"
#include "gw/slider.h"
#include "gw/text.h"
#include "gw/wclass.h"
#include "gw/window.h"
#include "plat/glscope.h"

namespace {

struct Rect {
  float x0, y0, x1, y1;
  Rect inset(float d) const { return Rect{x0 + d, y0 + d, x1 - d, y1 - d}; }
};

bool framed(const gWgt* w) { return w->style & kGwStyleFrameMask; }

// A widget without frame bits is drawn one pixel larger on every side.
Rect rectOf(const gWgt* w) {
  Rect r{w->x, w->y, w->x + w->w, w->y + w->h};
  return framed(w) ? r : r.inset(-1.0f);
}

bool picking(const gWgt* w) {
  if (!w->window->picking) return false;
  glRectf(w->x, w->y, w->x + w->w, w->y + w->h);
  return true;
}

const GLbyte* set1(const gWgt* w, int k) { return w->window->set1.rgb[k]; }

// Set 2 derived from a colour word just before it is used.
const GLbyte* set2(const gWgt* w, uint32_t word, int k) {
  gwColorScheme(w->window, gwColorResolve(w->window, word));
  return w->window->set2.rgb[k];
}

void colorWord(const gWgt* w, uint32_t word) {
  const uint32_t c = gwColorResolve(w->window, word);
  glColor3b(GLbyte(gwColorComponent(c, 0)), GLbyte(gwColorComponent(c, 1)), GLbyte(gwColorComponent(c, 2)));
}

// Panel frames, buttons and thumbs are drawn as in a projection from the bottom-left corner:
// other corners mirror them back.
class Oriented {
 public:
  Oriented(const gWgt* w, const Rect& r) {
    const uint32_t sel = w->style & kGwSelectorMask;
    if (sel && sel < kGwSelectorBottom) {
      if (sel & kGwSelectorLeft) {
        glTranslatef(0.0f, r.y0 + r.y1, 0.0f);
        glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
        glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
      } else {
        glTranslatef(r.x0 + r.x1, r.y0 + r.y1, 0.0f);
        glRotatef(-180.0f, 0.0f, 0.0f, 1.0f);
      }
    } else if (sel >= kGwSelectorBottom && (sel & kGwSelectorRight)) {
      glTranslatef(r.x0 + r.x1, 0.0f, 0.0f);
      glRotatef(-180.0f, 0.0f, 1.0f, 0.0f);
    }
  }

 private:
  const plat::GlScope matrix_;
};

// A one-pixel bevel inside r: the x0 and y1 sides in a, the x1 and y0 sides in b, each side a
// quad mitred at the corners, one colour per strip.
void bevel(const Rect& r, const GLbyte* a, const GLbyte* b) {
  glColor3bv(a);
  glBegin(GL_QUAD_STRIP);
  glVertex2f(r.x0, r.y0);
  glVertex2f(r.x0 + 1, r.y0 + 1);
  glVertex2f(r.x0, r.y1);
  glVertex2f(r.x0 + 1, r.y1 - 1);
  glVertex2f(r.x1, r.y1);
  glVertex2f(r.x1 - 1, r.y1 - 1);
  glEnd();
  glColor3bv(b);
  glBegin(GL_QUAD_STRIP);
  glVertex2f(r.x1, r.y1);
  glVertex2f(r.x1 - 1, r.y1 - 1);
  glVertex2f(r.x1, r.y0);
  glVertex2f(r.x1 - 1, r.y0 + 1);
  glVertex2f(r.x0, r.y0);
  glVertex2f(r.x0 + 1, r.y0 + 1);
  glEnd();
}

void outline(const Rect& r, const GLbyte* c) {
  glColor3bv(c);
  glRectf(r.x0, r.y0, r.x1, r.y0 + 1);
  glRectf(r.x0, r.y1 - 1, r.x1, r.y1);
  glRectf(r.x0, r.y0 + 1, r.x0 + 1, r.y1 - 1);
  glRectf(r.x1 - 1, r.y0 + 1, r.x1, r.y1 - 1);
}

// Triples by state: on (or pressed) and highlighted each move one step.
int stepped(const gWgt* w, int base, int dir) {
  const int n = (w->pressed ? 1 : 0) + (w->hover ? 1 : 0);
  return base + dir * n;
}

// What a painter leaves for the drawing after it: flat shading, whatever it drew with.
class FlatAfter {
 public:
  FlatAfter() = default;
  ~FlatAfter() { glShadeModel(GL_FLAT); }
  FlatAfter(const FlatAfter&) = delete;
  FlatAfter& operator=(const FlatAfter&) = delete;
};

bool hasText(const gWgt* w) {
  return w->text.str && (w->text.count > 0 || w->text.cut) && w->font && w->font->built;
}

const char* visibleText(const gWgt* w) { return w->text.str.c_str() + w->text.first; }

}  // namespace

// --- frames -----------------------------------------------------------------------------------

void gwFramePaint(gWgt* w, int fill, int32_t color) {
  const FlatAfter flat;
  if (picking(w)) return;
  const Rect r = rectOf(w);
  if (fill) {
    if (color >= 0) colorWord(w, uint32_t(color));
    else glColor3bv(set1(w, color == kGwFillSet1 ? (w->hover ? 6 : 5) : (w->hover ? 5 : 4)));
    glRectf(r.x0, r.y0, r.x1, r.y1);
  }
  if (framed(w)) bevel(r, set1(w, stepped(w, 6, 1)), set1(w, stepped(w, 2, -1)));
  // The corner points mark the widget's own rectangle.
  glPointSize(1.0f);
  glColor3ub(255, 0, 0);
  glBegin(GL_POINTS);
  glVertex2f(w->x, w->y);
  glVertex2f(w->x + w->w - 1, w->y);
  glVertex2f(w->x + w->w - 1, w->y + w->h - 1);
  glVertex2f(w->x, w->y + w->h - 1);
  glEnd();
}

void gwFramePaintDefault(gWgt* w) { gwFramePaint(w, 1, kGwFillSet1); }
void gwFramePaintColour(gWgt* w) { gwFramePaint(w, 1, int32_t(w->color)); }
void gwFramePaintToggle(gWgt* w) { gwFramePaint(w, 1, int32_t(w->pressed ? w->shade : w->color)); }
void gwFramePaintBase(gWgt* w) { gwFramePaint(w, 1, kGwFillBase); }

void gwPanelFramePaint(gWgt* w, int fill, int32_t color) {
  const FlatAfter flat;
  if (picking(w)) return;
  const Rect r = rectOf(w);
  Oriented o(w, r);
  if (fill) {
    const Rect in = r.inset(1.0f);
    if (color >= 0) colorWord(w, uint32_t(color));
    else glColor3bv(set1(w, color == kGwFillSet1 ? (w->hover ? 5 : 4) : 3));
    glRectf(in.x0, in.y0, in.x1, in.y1);
  }
  bevel(r, set1(w, stepped(w, 2, -1)), set1(w, stepped(w, 5, 1)));
}

void gwPanelFramePaintEmpty(gWgt* w) { gwPanelFramePaint(w, 0, 0); }
void gwPanelFramePaintColour(gWgt* w) { gwPanelFramePaint(w, 1, int32_t(w->color)); }
void gwPanelFramePaintToggle(gWgt* w) { gwPanelFramePaint(w, 1, int32_t(w->pressed ? w->shade : w->color)); }
void gwPanelFramePaintBase(gWgt* w) { gwPanelFramePaint(w, 1, kGwFillBase); }

// --- buttons ------------------------------------------------------------------------------------

namespace {

// The body of a button: the gradient of the mode along y (along x for the side form).
void buttonBody(gWgt* w, int mode, bool side) {
  const Rect r = rectOf(w);
  const Rect in = r.inset(1.0f);
  const uint32_t word = mode == kGwButtonFlatLit                   ? w->shade
                        : mode == kGwButtonRaisedLit && w->pressed ? w->shade
                                                                   : w->color;
  auto c = [&](int k) { return set2(w, word, k); };
  {
    glShadeModel(GL_SMOOTH);  // a gradient, whatever the caller left
    glBegin(GL_QUADS);
    if (mode <= kGwButtonFlat) {
      const int b = mode == kGwButtonRaised && w->pressed ? 3 : 2;
      // Along y: the y0 corners darker; along x: the x0 side lighter.
      const int lo = side ? b + 4 : b, hi = side ? b : b + 2;
      glColor3bv(c(lo));
      glVertex2f(in.x0, in.y0);
      glColor3bv(c(side ? lo : hi));
      glVertex2f(in.x0, in.y1);
      glColor3bv(c(hi));
      glVertex2f(in.x1, in.y1);
      glColor3bv(c(side ? hi : lo));
      glVertex2f(in.x1, in.y0);
    } else {
      const int b = mode == kGwButtonFlatLit && w->pressed ? 1 : 0;
      glColor3bv(c(b + 4));
      glVertex2f(in.x0, in.y0);
      glColor3bv(c(side ? b + 3 : b));
      glVertex2f(in.x0, in.y1);
      glColor3bv(c(b));
      glVertex2f(in.x1, in.y1);
      glColor3bv(c(side ? b : b + 3));
      glVertex2f(in.x1, in.y0);
    }
    glEnd();
  }
  if (mode <= kGwButtonFlat && w->pressed) bevel(in, c(6), c(2));
  if (mode >= kGwButtonRaisedLit) outline(in, c(mode == kGwButtonFlatLit && w->pressed ? 2 : 1));
  if (framed(w)) outline(r, set1(w, 0));
}

// A disabled button's text: the body's own darker shade under its engraving, whatever the body
// drew last (a frame's outline or a pressed bevel would leave it dark, as if active).
constexpr int kGreyedText = 2;

void greyedText(const gWgt* w) { glColor3bv(w->window->set2.rgb[kGreyedText]); }

// The text of a button: the widget's own colour pair (align 0x400: normal, highlighted) or a
// contrast shade of set 2.
void buttonText(gWgt* w, int shade) {
  if (!hasText(w)) return;
  if (w->text.align & kGwAlignOwnTextColors) {
    if (w->active) gwColorSelect(w->window, w->hover ? w->text.baseShade : w->text.baseColor);
    else greyedText(w);
    gwTextDraw(w, visibleText(w), w->text.count);
    return;
  }
  if (w->active) glColor3bv(w->window->set2.rgb[shade]);
  else greyedText(w);
  gwTextOut(w, visibleText(w), w->text.count);
}

void textButton(gWgt* w, bool side, bool flat) {
  const int mode = w->hover ? (flat ? kGwButtonFlatLit : kGwButtonRaisedLit) : (flat ? kGwButtonFlat : kGwButtonRaised);
  side ? gwButtonPaintSide(w, mode) : gwButtonPaint(w, mode);
  if (!w->window->picking) buttonText(w, w->hover && !flat ? 7 : 8);
}

}  // namespace

void gwButtonPaint(gWgt* w, int mode) {
  const FlatAfter flat;
  if (picking(w)) return;
  Oriented o(w, rectOf(w));
  buttonBody(w, mode, false);
}

void gwButtonPaintSide(gWgt* w, int mode) {
  const FlatAfter flat;
  if (picking(w)) return;
  Oriented o(w, rectOf(w));
  buttonBody(w, mode, true);
}

void gwPushButtonPaint(gWgt* w) {
  gwButtonPaint(w, kGwButtonRaised);
  if (w->window->picking || !hasText(w)) return;
  if (w->active) glColor3bv(w->window->set2.rgb[0]);
  else greyedText(w);
  gwTextOut(w, visibleText(w), w->text.count);
}

void gwPushButtonPaintSide(gWgt* w) {
  gwButtonPaintSide(w, kGwButtonRaised);
  if (w->window->picking || !hasText(w)) return;
  if (w->active) glColor3bv(w->window->set2.rgb[w->hover ? 7 : 8]);
  else greyedText(w);
  gwTextOut(w, visibleText(w), w->text.count);
}

void gwTextButtonPaint(gWgt* w) { textButton(w, false, false); }
void gwTextButtonPaintFlat(gWgt* w) { textButton(w, false, true); }
void gwTextButtonPaintSide(gWgt* w) { textButton(w, true, false); }
void gwTextButtonPaintSideFlat(gWgt* w) { textButton(w, true, true); }

// --- edit fields, toggles, labels ------------------------------------------------------------

void gwEditPaint(gWgt* w) {
  const FlatAfter flat;
  if (picking(w)) return;
  if (!w->pressed && !w->hover && !framed(w)) {
    // The plain look covers the one pixel more on every side that the sunken look draws its
    // bevel in, so that a field leaving its editing look keeps none of it.
    const Rect r = rectOf(w);
    glColor3bv(set1(w, 4));
    glRectf(r.x0, r.y0, r.x1, r.y1);
  } else {
    gwPanelFramePaint(w, 1, (w->text.align & 0x1000000u) ? kGwFillBase : kGwFillSet1);
  }
  if (!hasText(w)) return;
  const char* s = visibleText(w);
  int n = w->text.count;
  // A view scrolled into a name: the visible part takes the name's mark in front (lead bytes).
  std::string named;
  int lead = 0;
  if (w->edit && w->text.first > 0 && __gWgtEditNamed(w)) {
    named = __gWgtEditPart(w, w->text.first, w->text.first + n, &lead);
    s = named.c_str();
    n += lead;
  }
  // A selection: filled first, then the text, then the span again inverting what lies under it.
  float selX0 = 0, selX1 = 0;
  const bool selection = w->edit && w->text.selection != 0;
  if (selection) {
    const int a = w->text.caret - w->text.first, b = a + w->text.selection;
    const int lo = std::max(0, std::min(a, b)), hi = std::min(n - lead, std::max(a, b));
    selX0 = w->x + w->text.x + (lo > 0 ? gwTextWidthN(w->font, s, lo + lead, 0) : 0.0f);
    selX1 = w->x + w->text.x + (hi > 0 ? gwTextWidthN(w->font, s, hi + lead, 0) : 0.0f);
    glColor3f(0.9f, 0.0f, 0.51f);
    glRectf(selX0, w->y + 1, selX1, w->y + w->h - 1);
  }
  if (w->active)
    gwColorSelect(w->window, w->text.baseColor);
  else
    glColor3bv(set2(w, w->shade, 4));
  gwTextRun run{0.0f, 0.0f, s, 0, n, w->text.cut};
  gwTextFitDraw(w, &run, w->text.x, w->text.y);
  if (selection) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
    glColor3f(0.9f, 0.0f, 1.0f);
    glRectf(selX0, w->y + 1, selX1, w->y + w->h - 1);
    glDisable(GL_BLEND);
  }
}

void gwTogglePaint(gWgt* w) {
  const FlatAfter flat;
  if (picking(w)) return;
  const float d = w->w * 0.5f, cx = w->x + d, cy = w->y + d;
  {
    glShadeModel(GL_SMOOTH);  // a gradient, whatever the caller left
    glBegin(GL_QUADS);
    glColor3bv(set1(w, 5));
    glVertex2f(cx - d, cy - d);
    glColor3bv(set1(w, 3));
    glVertex2f(cx - d, cy + d);
    glVertex2f(cx + d, cy + d);
    glColor3bv(set1(w, 5));
    glVertex2f(cx + d, cy - d);
    glEnd();
  }
  glColor3bv(set1(w, w->pressed ? 8 : 7));
  const float len = d - 2.0f;
  if (w->hover)
    glRectf(cx - 1.0f, cy - len, cx + 1.0f, cy + len);
  else
    glRectf(cx - len, cy - 1.0f, cx + len, cy + 1.0f);
}

namespace {

// Keeps what is drawn inside a rectangle of the widget's projection (and inside any clip
// already in force) until it goes out of scope.
class ClipTo {
 public:
  explicit ClipTo(const Rect& r) {
    was_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, box_);
    GLfloat mv[16], pr[16];
    GLint vp[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& [px, py] : {std::pair{r.x0, r.y0}, std::pair{r.x1, r.y1}}) {
      float eye[4], clip[4];
      for (int i = 0; i < 4; ++i) eye[i] = mv[i] * px + mv[4 + i] * py + mv[12 + i];
      for (int i = 0; i < 4; ++i)
        clip[i] = pr[i] * eye[0] + pr[4 + i] * eye[1] + pr[8 + i] * eye[2] + pr[12 + i] * eye[3];
      const float cw = clip[3] != 0.0f ? clip[3] : 1.0f;
      const float wx = float(vp[0]) + (clip[0] / cw + 1.0f) * 0.5f * float(vp[2]);
      const float wy = float(vp[1]) + (clip[1] / cw + 1.0f) * 0.5f * float(vp[3]);
      x0 = std::min(x0, wx), x1 = std::max(x1, wx), y0 = std::min(y0, wy), y1 = std::max(y1, wy);
    }
    int l = int(std::lround(x0)), b = int(std::lround(y0)), rr = int(std::lround(x1)), t = int(std::lround(y1));
    if (was_) {
      l = std::max(l, box_[0]), b = std::max(b, box_[1]);
      rr = std::min(rr, box_[0] + box_[2]), t = std::min(t, box_[1] + box_[3]);
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(l, b, std::max(0, rr - l), std::max(0, t - b));
  }
  ~ClipTo() {
    glScissor(box_[0], box_[1], box_[2], box_[3]);
    if (!was_) glDisable(GL_SCISSOR_TEST);
  }
  ClipTo(const ClipTo&) = delete;
  ClipTo& operator=(const ClipTo&) = delete;

 private:
  GLboolean was_ = GL_FALSE;
  GLint box_[4] = {0, 0, 0, 0};
};

// A label's text never reaches past its box: what lies beside it is another widget's.
void labelText(gWgt* w) {
  if (!hasText(w)) return;
  const ClipTo clip(rectOf(w));
  gwColorSelect(w->window, w->text.baseColor);
  gwTextDraw(w, visibleText(w), w->text.count);
}

}  // namespace

void gwLabelPaint(gWgt* w) {
  const FlatAfter flat;
  if (picking(w)) return;
  labelText(w);
}

void gwLabelBoxPaint(gWgt* w) {
  const FlatAfter flat;
  if (picking(w)) return;
  const Rect r = rectOf(w);
  glColor3bv(set1(w, 4));
  glRectf(r.x0, r.y0, r.x1, r.y1 + 1);
  labelText(w);
}

void gwLabelFillPaint(gWgt* w) {
  const FlatAfter flat;
  if (picking(w)) return;
  const Rect r = rectOf(w);
  colorWord(w, w->shade);
  glRectf(r.x0, r.y0, r.x1, r.y1 + 1);
  labelText(w);
}

void gwCaretPaint(gWgtEdit* e) {
  if (!e) return;
  const float x = e->x + e->caretX, y = e->y + e->caretY;
  if (e->caretX == e->scrollX) {
    glColor3f(1.0f, 1.0f, 0.5f);
    glRectf(x, y, x + 1.0f, y + e->caretH);
  } else {
    glColor3f(1.0f, 1.0f, 1.0f);
    glRectf(x - 1.0f, y, x, y + e->caretH);
  }
}

// --- sliders ------------------------------------------------------------------------------------

namespace {

// The track: the inner box centred in the outer rectangle, a sunken gradient of set 2.
void track(gWgt* w, bool vert) {
  const FlatAfter flat;
  if (picking(w)) return;
  const float ox = std::floor((w->outerW - w->w) * 0.5f), oy = std::floor((w->outerH - w->h) * 0.5f);
  const Rect r{w->x + ox, w->y + oy, w->x + ox + w->w, w->y + oy + w->h};
  Oriented o(w, r);
  {
    glShadeModel(GL_SMOOTH);  // a gradient, whatever the caller left
    glBegin(GL_QUADS);
    glColor3bv(set2(w, w->color, 4));
    glVertex2f(r.x0, r.y0);
    glColor3bv(set2(w, w->color, vert ? 4 : 2));
    glVertex2f(r.x0, r.y1);
    glColor3bv(set2(w, w->color, 2));
    glVertex2f(r.x1, r.y1);
    glColor3bv(set2(w, w->color, vert ? 2 : 4));
    glVertex2f(r.x1, r.y0);
    glEnd();
  }
  if (w->pressed && w->pressed != 1 && std::min(w->w, w->h) >= 7.0f) bevel(r, set2(w, w->color, 6), set2(w, w->color, 2));
}

void sliderCaption(gWgt* w) {
  if (w->window->picking || !hasText(w)) return;
  glColor3bv(w->window->set2.rgb[w->hover ? 7 : 8]);
  gwTextOut(w, visibleText(w), w->text.count);
}

void thumb(gWgt* w, bool vert) {
  const FlatAfter flat;
  if (picking(w)) return;
  const gWgt* owner = w->chainPrev ? gWgtChainHead(w) : nullptr;
  const bool pressed = owner && owner->pressed == 1;
  const int32_t own = w->pressed;
  w->pressed = pressed ? 1 : 0;
  // The highlight word is the mode (raised or flat), so a lit thumb changes only while pressed.
  gwButtonPaint(w, w->hover ? kGwButtonFlat : kGwButtonRaised);
  w->pressed = own;
  const Rect r = rectOf(w);
  Oriented o(w, r);
  // The grip: two lines across the middle half, one pixel apart.
  glBegin(GL_LINES);
  if (vert) {
    const float cy = std::floor((r.y0 + r.y1) * 0.5f), x0 = r.x0 + 1 + w->w / 4, x1 = r.x0 + 1 + 3 * w->w / 4;
    glColor3bv(set2(w, w->color, pressed ? 2 : 1));
    glVertex2f(x0, cy - 0.5f);
    glVertex2f(x1, cy - 0.5f);
    glColor3bv(set2(w, w->color, pressed ? 6 : 5));
    glVertex2f(x0, cy + 0.5f);
    glVertex2f(x1, cy + 0.5f);
  } else {
    const float cx = std::floor((r.x0 + r.x1) * 0.5f), y0 = r.y0 + 1 + w->h / 4, y1 = r.y0 + 1 + 3 * w->h / 4;
    glColor3bv(set2(w, w->color, pressed ? 2 : 1));
    glVertex2f(cx - 0.5f, y0);
    glVertex2f(cx - 0.5f, y1);
    glColor3bv(set2(w, w->color, pressed ? 6 : 5));
    glVertex2f(cx + 0.5f, y0);
    glVertex2f(cx + 0.5f, y1);
  }
  glEnd();
}

}  // namespace

void gwSliderTrackPaintH(gWgt* w) { track(w, false); }
void gwSliderTrackPaintV(gWgt* w) { track(w, true); }

void gwSliderPaintH(gWgt* w) {
  gwSliderTrackPaintH(w);
  sliderCaption(w);
}

void gwSliderPaintV(gWgt* w) {
  gwSliderTrackPaintV(w);
  sliderCaption(w);
}

void gwThumbPaintH(gWgt* w) { thumb(w, false); }
void gwThumbPaintV(gWgt* w) { thumb(w, true); }
