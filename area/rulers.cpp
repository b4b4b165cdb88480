// Rulers: ticks, labels and grid lines from the axis states in use, the pair synchronisation
// of a ruler dragged off its place, and the wheel.
#include "area/rulers.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "area/area.h"
#include "gw/font.h"
#include "gw/input.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/msg.h"
#include "plat/glscope.h"
#include "util/numconv.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"

namespace {

// A ruler let go no farther than this many pixels past the far edge of its fixed partner snaps
// back onto the partner's place (see sync).
constexpr float kSnapSlack = 5.0f;
// The key bit that makes each wheel notch move the picture ten pixels instead of one.
constexpr uint32_t kWheelCtrl = 0x8;
// Index at which the horizontal value label is cut, well inside its 64-byte buffer.
constexpr int kLabelMax = 49;

// The ruler's user word is its owning cell; a null ruler yields a null area, which every caller
// takes as nothing to do.
CellDrawArea* areaOf(const gWgt* r) { return r ? __cell_draw_area_of(static_cast<Cell*>(r->user)) : nullptr; }

// The kinds a ruler takes while dragged off its place: painted with blending, without the ground,
// and measured from the ruler's own position.
bool floatingKind(uint32_t kind) { return kind == kRulerFloatH || kind == kRulerFloatV; }

// A point of a ruler in its own frame: along the ruler and across its depth.
struct Frame {
  // Swaps the two coordinates for a vertical ruler, so one set of drawing steps serves both
  // rulers.
  bool vertical;
  void vertex(double along, double depth) const {
    if (vertical)
      glVertex2d(depth, along);
    else
      glVertex2d(along, depth);
  }
  // The four corners in order around the rectangle; the caller supplies glBegin and glEnd.
  void quad(double a0, double a1, double d0, double d1) const {
    vertex(a0, d0), vertex(a1, d0), vertex(a1, d1), vertex(a0, d1);
  }
  // A tick or grid line across the ruler at `along`, through the middle of the pixels there: a
  // line on the pixels' edge would land on the pixel before it, by the rasteriser's rule.
  void line(double along, double d0, double d1) const { vertex(along + 0.5, d0), vertex(along + 0.5, d1); }
};

// Label extent for horizontal rulers; without a font, six pixels a character are assumed, so "120"
// counts as 18.
float textWidth(const std::string& s, void* font) {
  return font ? gwTextWidth(static_cast<gwFont*>(font), s.c_str()) : static_cast<float>(s.size()) * 6.0f;
}

// Label extent for vertical rulers: `step` is the float character spacing passed as the user word.
float verticalHeight(const std::string& s, void* step) {
  return gwNumberVerticalHeight(s.c_str(), static_cast<int>(s.size()), *static_cast<float*>(step));
}

// Paints, in order, the ground (or the translucent body of a floating ruler), the grid lines when
// `grid` is set, quarter-step ticks, then labels, all in the ruler's own translated frame.
void paintRuler(gWgt* r, bool vertical, bool grid) {
  CellDrawArea* a = areaOf(r);
  gwWindow* win = r ? r->window : nullptr;
  if (!a || !win) return;
  // A hit test needs the ruler's own box only: its ticks and labels would reach past it.
  if (win->picking) {
    glRectf(r->x, r->y, r->x + r->w, r->y + r->h);
    return;
  }
  // An axis state set in use overrides the area's own axes.
  const AxisStatePair& P = a->axesInUse ? *a->axesInUse : a->axes;
  const AxisRecord& ax = vertical ? P.y : P.x;
  const bool floating = floatingKind(r->kind);
  const bool dark = (ax.flags & kAxisDark) != 0;
  // The ruler is cut to the canvas between the area's margins.
  const double far = vertical ? win->height - a->marginB : win->width - a->marginR;
  const double start = vertical ? r->y : r->x;
  // For example, a horizontal ruler at x 60 and 760 wide, in an 800-wide window with a right
  // margin of 20: far is 780 and L is min(760, 720) = 720.
  const double L = std::min<double>(vertical ? r->h : r->w, far - start);
  // A ruler at or past the margin draws nothing, not even its ground.
  if (L <= 0.0) return;
  const Frame f{vertical};
  const double D = kRulerDepth;
  const plat::GlScope matrix;
  glTranslatef(r->x, r->y, 0.0f);
  if (!floating) {
    // One colour per quad, set before it: the ground is one colour whatever shading the
    // drawing before it left.
    const auto quad = [&f](double a0, double a1, double d0, double d1) {
      glBegin(GL_QUADS);
      f.quad(a0, a1, d0, d1);
      glEnd();
    };
    glColor3f(0.508f, 0.508f, 0.57f);
    quad(0, L, 0, D);
    // The horizontal whole-number flag marks the ruler's first five pixels; on the vertical ruler
    // the green or violet bar flag marks a short strip at the canvas side.
    if (!vertical && (ax.flags & kAxisWhole)) {
      glColor3f(1.0f, 0.3f, 0.3f);
      quad(0, 5, 0, D);
    } else if (vertical && (ax.flags & (kAxisBarGreen | kAxisBarViolet))) {
      if (ax.flags & kAxisBarGreen)
        glColor3f(0.0f, 0.8f, 0.5f);
      else
        glColor3f(0.8f, 0.0f, 1.0f);
      quad(2, 5, D * 0.5, D);
    }
  } else {
    // A floating ruler longer than four pixels gets a blended body; one shorter than six also gets
    // an arrowhead pointing back before its start and stops there, so at 5 pixels both are drawn.
    if (L > 4.0) {
      if (dark)
        glColor3f(0.1f, 0.05f, 0.05f);
      else
        glColor3f(0.7f, 0.15f, 0.15f);
      // The result is src·(1−dst) + dst·(1−src): the body's colour depends on the pixels beneath
      // it.
      glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
      glEnable(GL_BLEND);
      glBegin(GL_QUADS);
      f.quad(0, L, 0, D);
      glEnd();
      glDisable(GL_BLEND);
    }
    if (L < 6.0) {
      glColor3f(0.9f, 0.9f, 1.0f);
      glBegin(GL_TRIANGLES);
      f.vertex(-6, D * 0.5), f.vertex(0, 2), f.vertex(0, D - 2);
      glEnd();
      return;
    }
  }
  // Where the axis origin lies along this ruler.
  const CellDraw* c = a->current;
  double o = 0.0;
  bool reduce = false;
  if (!floating) {
    o = ax.origin;
    // A picture's origin is its first column; a curve's origin carries one pixel more, which
    // the horizontal ruler takes off again.
    const double shift = vertical || (c && c->image.current) ? 0.0 : 1.0;
    // The view's gliph position, less the area margin, plus its scroll offset moves the origin so
    // the ticks follow the drawn content.
    if (c && c->gliph)
      o += vertical ? c->gliph->y - a->marginT + c->saved.scrollY : c->gliph->x - a->marginL - shift + c->saved.scrollX;
    // A reversed vertical axis always has its origin folded into one step, whatever its sign.
    reduce = vertical && (ax.flags & kAxisReversed);
  } else if (vertical) {
    // A floating vertical ruler measures from its own place, adding the axis origin only when the
    // axis is reversed.
    o = r->y - a->marginT + ((ax.flags & kAxisReversed) ? ax.origin : 0.0);
    reduce = (ax.flags & kAxisReversed) != 0;
  }
  const double step = ax.step > 0.0 ? ax.step : kAxisStepDefault;
  // A floating horizontal ruler takes a default origin instead of folding one, so its label counts
  // also start from zero.
  const RulerOrigin ro = floating && !vertical ? RulerOrigin{} : __drawRulerOrigin(o, step, L, reduce);
  // The folded origin lies past the ruler's end: no grid, ticks or labels.
  if (ro.none) {
    return;
  }
  // Fixed rulers need the pair's grid master and the axis's grid switch; floating rulers need the
  // rule master and rule switch.
  if (grid && ((!floating && P.gridMaster && ax.gridOn) || (floating && P.ruleMaster && ax.ruleOn))) {
    // Lines cross the canvas in the ruler's depth direction, from 3 pixels past the ruler to 3
    // short of the canvas's far side.
    const double canvas = a->canvas ? (vertical ? a->canvas->w : a->canvas->h) : 0.0;
    auto lines = [&](double from, double every, const float* colour, uint16_t pattern) {
      glColor3fv(colour);
      if (P.stipple) {
        glLineStipple(1, pattern);
        glEnable(GL_LINE_STIPPLE);
      }
      glBegin(GL_LINES);
      for (double t = from; t < L; t += every) f.line(t, D + 3.0, D + canvas - 3.0);
      glEnd();
    };
    if (P.blend) {
      glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
      glEnable(GL_BLEND);
    }
    // A negative first tick moves up one step: ro.o −3 with step 50 puts the first line at 47.
    lines(ro.o >= 0 ? ro.o : ro.o + step, step, ax.gridColor, 0xCCCC);
    // Half-step lines are lifted to the first non-negative place: ro.o −30, step 50 gives −5, then
    // 45.
    if (P.halfStep) {
      double h = ro.o + step * 0.5;
      while (h < 0) h += step;
      lines(h, step, ax.secondColor, 0xF0F0);
    }
    // Both are switched off whether or not they were enabled, so the ticks below draw unblended
    // and solid.
    glDisable(GL_BLEND);
    glDisable(GL_LINE_STIPPLE);
  }
  // A light floating ruler adds its ticks onto the pixels beneath.
  if (floating && !dark) {
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
  }
  if (floating && dark)
    glColor3f(0.4f, 0.0f, 0.0f);
  else
    glColor3f(0.71f, 0.71f, 0.71f);
  glBegin(GL_LINES);
  // Ticks every quarter step: every fourth spans the full depth, the even ones start at 0.6 depth
  // and the odd ones at 0.8; with step 40 they fall at ro.o, +10, +20 and +30, and the loop stops
  // at the first one at or past L.
  for (int64_t k = 0;; ++k) {
    const double t = ro.o + k * step * 0.25;
    if (t >= L) break;
    if (t < 0) continue;
    const double from = k % 4 == 0 ? 0.0 : (k % 2 == 0 ? D * 0.6 : D * 0.8);
    f.line(t, from, D);
  }
  glEnd();
  glDisable(GL_BLEND);
  // The area's font wins over the ruler's own; without a built font no labels are drawn.
  gwFont* font = a->font ? a->font : r->font;
  if (font && font->built) {
    if (floating && dark)
      glColor3f(0.6f, 0.0f, 0.0f);
    else
      glColor3f(0.9f, 0.9f, 0.9f);
    // The spacing of vertical characters, also handed to the extent function and the label
    // placement through the same pointer.
    float vstep = a->labelStepV > 0.0f ? a->labelStepV : font->lineHeight + 1.0f;
    const auto labels = vertical ? __drawRulerLabels(ax, ro, L, true, floating, verticalHeight, &vstep)
                                 : __drawRulerLabels(ax, ro, L, false, floating, textWidth, font);
    // The baseline is the area's font height capped two pixels short of the ruler's depth, or 11
    // when the height is unknown.
    const float baseline = a->fontHeight > 0.0f ? std::min(a->fontHeight, static_cast<float>(D) - 2.0f) : 11.0f;
    const plat::GlScope listBase(plat::kGlListBase);
    glListBase(font->listBase);
    for (const RulerLabel& l : labels) {
      const int n = static_cast<int>(l.text.size());
      if (vertical) {
        // Pixel labels go through the text drawing, value labels through the number drawing.
        const bool number = !(ax.mode & kAxisPixelMode);
        if (number)
          gwNumberDrawVertical(l.text.c_str(), n, static_cast<float>(l.at) + vstep, vstep);
        else
          gwTextDrawVertical(l.text.c_str(), n, static_cast<float>(l.at) + vstep, vstep);
      } else {
        // The run is placed in window positions, which the ruler's translation does not move:
        // at the ruler's own place, the labels stay inside its quad, beside their ticks.
        gwTextRun run{0.0f, 0.0f, l.text.c_str(), 0, n, 0};
        gwTextFitDrawAt(font, &run, r->x + static_cast<float>(l.at) + 2.0f, r->y + baseline);
      }
    }
  }
}

}  // namespace

// Folds a negative origin (or any origin, with reduceAlways) to within one step and counts the
// steps passed over. For example, o −130, step 50: n = 2, r.o = −30; with o 130 and reduceAlways:
// n = −2, r.o = 30. Non-positive step returns o unfolded.
RulerOrigin __drawRulerOrigin(double o, double step, double length, bool reduceAlways) {
  RulerOrigin r;
  r.o = o;
  if (step <= 0.0) return r;
  if (o < 0.0 || reduceAlways) {
    r.n = satTrunc<int64_t>(-o / step);
    r.o = std::fmod(o, step);
    if (r.o >= length) r.none = true;
  }
  return r;
}

std::string __drawRulerLabelPixels(int64_t v) { return std::to_string(v); }

// Outside [−1, 1] two decimals, dropping ".00" or one trailing zero: 3.00 gives "3", 12.50 gives
// "12.5"; inside it, up to 15 significant digits, so 0.25 stays "0.25".
std::string __drawRulerLabelValueH(double v) {
  char buf[64];
  if (v < -1.0 || v > 1.0) {
    std::snprintf(buf, sizeof buf, "%.2f", v);
    buf[kLabelMax] = '\0';
    size_t n = std::strlen(buf);
    if (n >= 3 && buf[n - 1] == '0' && buf[n - 2] == '0')
      buf[n - 3] = '\0';
    else if (n >= 1 && buf[n - 1] == '0')
      buf[n - 1] = '\0';
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.15g", v);
  size_t n = std::strlen(buf);
  if (n && buf[n - 1] == '.') buf[n - 1] = '\0';
  return buf;
}

// Eight significant digits: 1234.5678 stays as it is, 123456789 becomes "1.2345679e+08".
std::string __drawRulerLabelValueV(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.8g", v);
  size_t n = std::strlen(buf);
  if (n && buf[n - 1] == '.') buf[n - 1] = '\0';
  return buf;
}

// One label per step from ro.o, numbered from the axis's label start plus ro.n label steps; counts
// advance even for steps before the ruler so numbers stay with their ticks. A reversed vertical
// axis counts down.
std::vector<RulerLabel> __drawRulerLabels(const AxisRecord& ax, const RulerOrigin& ro, double length, bool vertical,
                                          bool floating, float (*extent)(const std::string&, void*), void* user) {
  std::vector<RulerLabel> out;
  const double step = ax.step > 0.0 ? ax.step : kAxisStepDefault;
  const bool pixels = (ax.mode & kAxisPixelMode) != 0;
  const double sign = vertical && (ax.flags & kAxisReversed) ? -1.0 : 1.0;
  // A horizontal pixel ruler with a zero label step gets no labels at all.
  if (pixels && !vertical && ax.labelStep.pixels == 0) return out;
  const int64_t pStep = static_cast<int64_t>(ax.labelStep.pixels) * static_cast<int64_t>(sign);
  const double vStep = ax.labelStep.value * sign;
  int64_t pv = 0;
  double vv = 0.0;
  if (!(floating && !vertical)) {
    if (pixels)
      pv = ax.labelStart.pixels + ro.n * pStep;
    else
      vv = ax.labelStart.value + static_cast<double>(ro.n) * vStep;
  }
  const double lead = vertical ? 0.0 : 2.0;
  // A hard cap on the steps walked, whatever the ruler length.
  for (int i = 0; i < 100000; ++i) {
    const double at = ro.o + i * step;
    if (at >= length) break;
    const std::string text =
        pixels ? __drawRulerLabelPixels(pv) : (vertical ? __drawRulerLabelValueV(vv) : __drawRulerLabelValueH(vv));
    if (pixels)
      pv += pStep;
    else
      vv += vStep;
    if (at < 0.0) continue;
    // Without an extent function every label counts as zero wide.
    const double size = extent ? extent(text, user) : 0.0;
    // The label's start as the painter places it: one character spacing down on a vertical ruler,
    // two pixels right of the tick on a horizontal one.
    const double begin = at + (vertical ? (user ? *static_cast<float*>(user) : 0.0f) : lead);
    // The first label that would run past the end stops the walk.
    if (begin + size > length) break;
    // A label wider than one step would overlap the next tick's label, so it alone is dropped.
    if (size >= step) continue;
    out.push_back(RulerLabel{at, text});
  }
  return out;
}

// Creates the widget unplaced, then sets its position and saved position to the same place, its
// paint as its draw, and the owner as its user word.
static gWgt* __drawRulerWgtCreate(gwWindow* window, uint32_t kind, const float rect[4], void (*paint)(gWgt*), void* owner) {
  gWgtItem it{};
  it.d.version = kGwDescVersion;
  it.d.kind = kind;
  it.d.style = kRulerStyle;
  it.d.width = it.d.outerW = rect[2];
  it.d.height = it.d.outerH = rect[3];
  it.d.paint = paint;
  it.d.color = kGwColorClassDefault;
  it.drawable = it.active = it.visible = 1;
  gWgt* r = gWgtCreate(window, nullptr, &it, kGwAddNotPlaced);
  if (!r) return nullptr;
  r->x = r->savedX = rect[0];
  r->y = r->savedY = rect[1];
  r->draw = paint;
  r->user = owner;
  return r;
}

// Sits above the canvas, one ruler depth over the top margin; without an area font, the ruler's
// own font's line height becomes the area's label baseline.
gWgt* __drawRulerHCreate(gwWindow* window, CellDrawArea* a, void* owner) {
  if (!window || !a) return nullptr;
  const float rect[4] = {a->marginL, a->marginT - kRulerDepth, window->width - a->marginH, kRulerDepth};
  gWgt* r = __drawRulerWgtCreate(window, kRulerFixedH, rect, __drawRulerHPaintGrid, owner);
  if (!r) return nullptr;
  r->cursor = r->cursorAlt = gwCursorGet(kGwCursorUpArrow);
  if (a->font)
    gwFontSelect(&r->font, a->font);
  else if (r->font)
    a->labelBaseline = r->font->lineHeight;
  r->wheel = __cb_ruler_h_wheel;
  return r;
}

// Sits left of the canvas; without an area font, the character spacing becomes the ruler font's
// line height plus one, as paintRuler's own default.
gWgt* __drawRulerVCreate(gwWindow* window, CellDrawArea* a, void* owner) {
  if (!window || !a) return nullptr;
  const float rect[4] = {a->marginL - kRulerDepth, a->marginT, kRulerDepth, window->height - a->marginV};
  gWgt* r = __drawRulerWgtCreate(window, kRulerFixedV, rect, __drawRulerVPaintGrid, owner);
  if (!r) return nullptr;
  r->cursor = r->cursorAlt = gwCursorGet(kGwCursorUpArrow);
  if (a->font)
    gwFontSelect(&r->font, a->font);
  else if (r->font)
    a->labelStepV = r->font->lineHeight + 1.0f;
  r->wheel = __cb_ruler_v_wheel;
  return r;
}

// The plain painters skip the grid; the Grid painters are what the creators install.
void __drawRulerHPaint(gWgt* r) { paintRuler(r, false, false); }
void __drawRulerVPaint(gWgt* r) { paintRuler(r, true, false); }
void __drawRulerHPaintGrid(gWgt* r) { paintRuler(r, false, true); }
void __drawRulerVPaintGrid(gWgt* r) { paintRuler(r, true, true); }

namespace {

// R is the ruler that moved, Q its fixed partner. Released within slack of Q's far edge (Q at x
// 40, width 20: up to 65), R takes Q's place and fixed kind and Q is hidden; otherwise a movable R
// turns floating and Q reappears.
void sync(gWgt* R, CellDrawArea* a, bool vertical, bool dragged) {
  if (!R || !a) return;
  gWgt* Q = a->rulers[vertical ? kRulerV2 : kRulerH2];
  if (!Q) return;
  const float nearEdge = vertical ? Q->x + Q->w + kSnapSlack : Q->y + Q->h + kSnapSlack;
  const float pos = vertical ? R->x : R->y;
  if (!dragged && pos <= nearEdge) {
    // R is first moved onto Q's across coordinate, taking both; if that already matches, only the
    // along coordinate is aligned.
    if ((vertical ? R->x : R->y) != (vertical ? Q->x : Q->y)) {
      R->x = Q->x;
      R->y = Q->y;
    } else if ((vertical ? R->y : R->x) != (vertical ? Q->y : Q->x)) {
      (vertical ? R->y : R->x) = vertical ? Q->y : Q->x;
    }
    // The picture is a widget of its own over the canvas: repainting the canvas alone would
    // cover it, so the whole window is repainted (at the release that follows).
    if (R->window) R->window->repaint = kGwRedrawWhole;
    if (Q->visible) {
      R->kind = vertical ? kRulerFixedV : kRulerFixedH;
      Q->visible = 0;
    }
    return;
  }
  // Reached while dragging, or when let go beyond the slack.
  if ((R->flags & kRulerMoveFlags) && !Q->visible) {
    R->kind = vertical ? kRulerFloatV : kRulerFloatH;
    Q->visible = 1;
    gwWindowRedrawMode(Q, kGwStateRedraw);
  }
}

// Moves the picture by whole notches, rebuilding its origin from pan, layout and centring, then
// copies the current image's origin into the view's axis so the rulers follow. Less than one notch
// does nothing; two notches with the key bit move 20 pixels.
void wheel(gWgt* r, int32_t delta, uint32_t keys, bool vertical) {
  CellDrawArea* a = areaOf(r);
  CellDraw* d = a ? a->current : nullptr;
  ImageGeometry* g = d ? __drawImageOf(__drawActive(d)) : nullptr;
  if (!g) return;
  int32_t steps = delta / plat::kWheelDelta;
  if (keys & kWheelCtrl) steps *= 10;
  if (!steps) return;
  if (vertical) {
    g->panY += steps;
    g->originY = g->panY + g->layoutY + g->centringY;
  } else {
    g->panX += steps;
    g->originX = g->panX + g->layoutX + g->centringX;
  }
  if (ImageGeometry* cur = __drawImageCurrent(d)) {
    if (vertical)
      d->axes.y.origin = cur->originY;
    else
      d->axes.x.origin = cur->originX;
  }
  if (d->gliph) __drawImageCursorMoved(d, 0);
}

// The first ruler the toolkit's drag is moving now: its drag word.
const gWgt* gDragging = nullptr;

// While the toolkit drags the ruler it floats off its place; let go, it may snap back. The
// drag moved it already, so the window is repainted here as the toolkit would without us.
template <bool vertical>
void dragged(gWgt* r) {
  // Set only around the callback, so sync treats this call as a drag and a later direct callback
  // as the release.
  gDragging = r;
  (vertical ? __cb_ruler_v_sync : __cb_ruler_h_sync)(r, r ? r->user : nullptr);
  gDragging = nullptr;
  if (gwWindow* win = r ? r->window : nullptr; win && gwWindowMakeCurrent(win)) {
    gwWindowPaint(win);
    gwWindowPresent(win);
  }
}

}  // namespace

// Each sync callback returns 1 whatever sync did.
int __cb_ruler_h_sync(gWgt* ruler, void* area) {
  sync(ruler, __cell_draw_area_of(static_cast<Cell*>(area)), false, ruler && ruler == gDragging);
  return 1;
}
int __cb_ruler_v_sync(gWgt* ruler, void* area) {
  sync(ruler, __cell_draw_area_of(static_cast<Cell*>(area)), true, ruler && ruler == gDragging);
  return 1;
}

// The move hook runs sync as a drag; the callback runs it with `area` as the user word.
void __drawRulerSyncSet(gWgt* ruler, CellDrawArea* area, int vertical) {
  if (!ruler) return;
  ruler->moved = vertical ? dragged<true> : dragged<false>;
  gWgtSetCallback(ruler, vertical ? __cb_ruler_v_sync : __cb_ruler_h_sync, area);
}
// The wheel of each ruler scrolls the picture along its own axis.
void __cb_ruler_h_wheel(gWgt* ruler, int32_t delta, uint32_t keys) { wheel(ruler, delta, keys, false); }
void __cb_ruler_v_wheel(gWgt* ruler, int32_t delta, uint32_t keys) { wheel(ruler, delta, keys, true); }

