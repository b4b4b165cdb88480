// The draw area's window: the panel builder that makes it, the canvas framed by the rulers,
// the lens widget and the cursor button, the layout on resize, and the key callback.
#include <GL/gl.h>

#include <cmath>

#include "app/app.h"
#include "app/board/board_gui.h"
#include "graph/board.h"
#include "graph/graph_env.h"
#include "app/panel/gui.h"
#include "area/area.h"
#include "area/lens.h"
#include "area/page.h"
#include "area/player.h"
#include "area/rulers.h"
#include "gw/color.h"
#include "gw/font.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/glscope.h"
#include "view/imagegeom.h"
#include "view/imageinput.h"

namespace {

constexpr uint32_t kLensKind = 514;
constexpr uint32_t kLensSelector = kGwSelectorBottomLeft;  // measured from the bottom-left corner
constexpr float kBottomMin = 48.0f;
constexpr uint32_t kBottomPages = kGwSelectorBottomLeft;
constexpr float kCursorButtonSide = 13.0f;
constexpr const char* kCursorButtonText = "\x17";
constexpr uint32_t kCursorButtonSelector = kGwSelectorDefault;
constexpr uint32_t kCursorButtonColor = 0x4625A5A;
// Once made: a dark body with its symbol in its own red pair. A non-zero move-flags word with
// no axis keeps the button in place while the release still reaches it from anywhere.
constexpr uint32_t kCursorButtonBody = 0x4343434;
constexpr uint32_t kCursorButtonText1 = 0x440407F;
constexpr uint32_t kCursorButtonText2 = 0x420207F;
constexpr uint32_t kCursorButtonMoveFlags = 0x8000;
// Shown while the button is held: the cross. The board has no shape of its own for this
// cursor and would fall back to the arrow, and the button would then change nothing visible.
constexpr uint32_t kCursorCursor = 12;
constexpr uint32_t kArrowCursor = 4;

constexpr uint32_t kVkPlus = 0xBB, kVkMinus = 0xBD, kVkBackslash = 0xDC;
// file-local: a short name for the toolkit's key word (gw/key.h), in a switch
constexpr uint32_t kKeyF4 = gwKeyWordOf(kGwKeyF4), kKeyTab = gwKeyWordOf(kGwKeyTab);

gWgt* customWidget(gwWindow* win, uint32_t kind, uint32_t style, float x, float y, float w, float h,
                   gWgtPaintFn paint, void* user) {
  gWgtItem it{};
  it.d.version = kGwDescVersion;
  it.d.kind = kind;
  it.d.style = style;
  it.d.width = it.d.outerW = w;
  it.d.height = it.d.outerH = h;
  it.d.paint = paint;
  it.d.color = kGwColorClassDefault;
  it.drawable = it.active = it.visible = 1;
  gWgt* g = gWgtCreate(win, nullptr, &it, kGwAddNotPlaced);
  if (!g) return nullptr;
  g->x = g->savedX = x;
  g->y = g->savedY = y;
  g->user = user;
  g->draw = paint;
  return g;
}

bool hasModifiers(uint32_t e) { return (e & kGwKeyModMask) != 0; }

// Room under the canvas for the bottom pages: their height + 2, even, at least 48. Framed
// pages are groups of their own, taller than the row group they stand in.
float bottomMargin(CellDrawArea* a, gwWindow* win) {
  float pages = gwGrpHeight(win, kBottomPages);
  for (int32_t slot : {kPageCoord, kPageMode, kPagePlayer})
    if (const gui* g = __drawAreaPage(a, slot); g && g->window == win) pages = std::max(pages, g->height);
  int32_t b = static_cast<int32_t>(pages) + 2;
  b += b & 1;
  return std::max(kBottomMin, static_cast<float>(b));
}

// The lens stands on the bottom margin, its values strip (when shown) between them.
float lensY(const CellDrawArea* a) { return a->marginB + 2.0f + (a->lens.values ? 1.0f + a->lens.strip : 0.0f); }

// The lens cursor of the board, else the arrow.
constexpr int kBoardLensCursor = 4;

}  // namespace

void __drawAreaRedraw(Cell* cell) {
  gwWindow* win = cell ? cell->panelWindow : nullptr;
  if (!AppGuiRunning.load() || !win || (win->state & kGwStateNotDrawable)) return;
  if (!gwWindowMakeCurrent(win)) return;
  gwWindowPaint(win);
  gwWindowPresent(win);
}

void __drawAreaRenderCurrent(CellDrawArea* a) {
  if (a && a->current) __drawRenderMain(a->current);
}

static void __drawFrameDraw(gWgt* w) {
  if (!w || !w->window || (w->window->state & kGwStateHidden)) return;
  // The window's layout pass measures the pages again once its font is built, after the last
  // resize: the canvas makes room for them before it is drawn.
  if (auto* a = static_cast<CellDrawArea*>(w->user); a && a->canvas == w && bottomMargin(a, w->window) != a->marginB)
    __drawAreaLayout(w->window, nullptr);
  const float W = w->w, H = w->h;
  const plat::GlScope matrix;
  glTranslatef(w->x, w->y, 0.0f);
  glColor3f(0.41f, 0.41f, 0.47f);
  glRectf(0.0f, 0.0f, W, H + 1.0f);
  glBegin(GL_LINES);
  glColor3f(0.69f, 0.69f, 0.77f);
  glVertex2f(0.0f, 1.0f), glVertex2f(W, 1.0f);
  glVertex2f(0.0f, 0.0f), glVertex2f(0.0f, H + 1.0f);
  glColor3f(0.368f, 0.368f, 0.44f);
  glVertex2f(W, 0.0f), glVertex2f(W, H + 1.0f);
  glVertex2f(0.0f, H + 2.0f), glVertex2f(W, H + 2.0f);
  glEnd();
  // Two-pixel bevels along the inside.
  glBegin(GL_QUADS);
  glColor3f(0.35f, 0.35f, 0.4f);
  glVertex2f(1.0f, 1.0f), glVertex2f(3.0f, 1.0f), glVertex2f(3.0f, H + 1.0f), glVertex2f(1.0f, H + 1.0f);
  glColor3f(0.32f, 0.32f, 0.36f);
  glVertex2f(1.0f, 1.0f), glVertex2f(W, 1.0f), glVertex2f(W, 3.0f), glVertex2f(1.0f, 3.0f);
  glColor3f(0.7f, 0.7f, 0.78f);
  glVertex2f(W - 2.0f, 1.0f), glVertex2f(W, 1.0f), glVertex2f(W, H + 1.0f), glVertex2f(W - 2.0f, H + 1.0f);
  glColor3f(0.73f, 0.73f, 0.8f);
  glVertex2f(1.0f, H - 1.0f), glVertex2f(W, H - 1.0f), glVertex2f(W, H + 1.0f), glVertex2f(1.0f, H + 1.0f);
  glEnd();
}

static int __drawAreaCursorCb(gWgt* button, void* user) {
  auto* a = static_cast<CellDrawArea*>(user);
  if (!a || !a->current || !button) return 0;
  button->cursor = button->pressed ? gwCursorGet(kCursorCursor) : button->cursorAlt;
  if (button->window) gwWindowCursorSet(button->window, button->cursor);
  return 1;
}

void __drawAreaRulerPaintersSet(CellDrawArea* a) {
  if (!a || !a->canvas) return;
  const AxisStatePair* p = a->axesInUse ? a->axesInUse : &a->axes;
  const bool grid = p->gridMaster || p->ruleMaster;
  for (int i = 0; i < 4; ++i) {
    gWgt* r = a->rulers[i];
    if (!r) continue;
    const bool vertical = i >= kRulerV;
    r->draw = r->paint = grid ? (vertical ? __drawRulerVPaintGrid : __drawRulerHPaintGrid)
                              : (vertical ? __drawRulerVPaint : __drawRulerHPaint);
  }
}

int __drawAreaLayout(gwWindow* window, guiCtrl*) {
  CellDrawArea* a = __drawAreaOfWindow(window);
  if (!a || !a->lensWidget || !a->canvas) return 0;
  gWgt* canvas = a->canvas;
  // The pages grow once the window's font is built: the margin under the canvas follows them.
  if (const float b = bottomMargin(a, window); b != a->marginB) {
    a->marginB = b;
    a->marginV = a->marginT + a->marginB;
    a->lensWidget->y = a->lensWidget->savedY = lensY(a);
  }
  float w = window->width - a->marginH;
  if (w < 0.0f) w = 1.0f;
  if (w != canvas->w) {
    canvas->w = canvas->outerW = w;
    __drawLensRect(a, &a->lensWidget->x, nullptr, window->width - a->marginR);
    for (int i : {kRulerH, kRulerH2})
      if (gWgt* r = a->rulers[i]) r->w = r->outerW = w;
    if (gui* tab = __drawAreaPage(a, kPageTab)) __drawTabRelayout(tab->widgets[0]);
  }
  float h = window->height - a->marginV;
  if (h < 0.0f) h = 1.0f;
  if (h != canvas->h) {
    canvas->h = canvas->outerH = h;
    for (int i : {kRulerV, kRulerV2})
      if (gWgt* r = a->rulers[i]) r->h = r->outerH = h;
  }
  if (a->current) {
    const float size[2] = {canvas->w, canvas->h};
    __drawGliphSizeSet(a->current, size);
  }
  return 1;
}

void __drawAreaLayoutCb(gwWindow* window) { __drawAreaLayout(window, nullptr); }

void __drawAreaPlacement(gwWindow* window) {
  if (!window) return;
  if (!(window->state & (kGwStateMinimized | kGwStateMaximized)) || !window->parent) {
    gwWindowMaximizeToggle(window, nullptr);
    return;
  }
  gwWindow* parent = window->parent;
  const BoardWindow* bw = nullptr;
  Board* board = __graphBoard();
  for (int k = 0; board && k < kBoardWindows; ++k)
    if (board->windows[k].window == parent) bw = &board->windows[k];
  const int32_t left = bw ? bw->leftWidth : 0, bottom = bw ? bw->bottomHeight : 0;
  auto even = [](int32_t v) { return v + (v & 1); };
  const IRect r{left, 0, left + even(parent->width), even(parent->height - bottom)};
  gwWindowMaximizeToggle(window, &r);
}

// The canvas between the margins of the area's window, painted by __drawFrameDraw (also the
// area's canvas word); null when it could not be made.
static gWgt* __drawFrameCreate(CellDrawArea* a, gwWindow* win) {
  a->marginH = a->marginL + a->marginR;
  a->marginV = a->marginT + a->marginB;
  a->canvas = customWidget(win, kCanvasKind, kCanvasStyle, a->marginL, a->marginT, win->width - a->marginH,
                           win->height - a->marginV, __drawFrameDraw, a);
  return a->canvas;
}

int __drawAreaWindowBuild(CellDrawArea* a, gwWindow* win) {
  if (!a || !win) return 0;
  a->panelWindow = win;
  gwWindowCursorSet(win, gwCursorGet(kArrowCursor));
  gwWindowPainterSet(win, nullptr, kAreaBackground);
  gwWindowDestroyCallbackSet(win, __drawAreaFontsRelease);
  gWgtStyleDefaultClear(win, kGwStyleFrameMask);
  // Every widget below is made with kGwAddNotPlaced and keeps the place it is given: the window's
  // first layout group is left as the pages set it rather than switched to not placing.
  a->marginB = bottomMargin(a, win);
  if (!__drawFrameCreate(a, win)) return 0;
  __drawAreaFontSet(a, nullptr);
  a->rulers[kRulerH] = __drawRulerHCreate(win, a, a);
  a->rulers[kRulerV] = __drawRulerVCreate(win, a, a);
  a->rulers[kRulerH2] = __drawRulerHCreate(win, a, a);
  a->rulers[kRulerV2] = __drawRulerVCreate(win, a, a);
  for (gWgt* r : a->rulers)
    if (!r) return 0;
  a->rulers[kRulerH]->flags |= kRulerMoveFlags;
  a->rulers[kRulerV]->flags |= kRulerMoveFlags;
  __drawRulerSyncSet(a->rulers[kRulerH], a, 0);
  __drawRulerSyncSet(a->rulers[kRulerV], a, 1);
  a->rulers[kRulerH2]->visible = 0;
  a->rulers[kRulerV2]->visible = 0;
  if (!(a->lensWidget = __drawLensCreate(win, a))) return 0;
  gwGrpSelectorSet(win, kCursorButtonSelector);
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kGwKindTextButtonRepeat;
  d.style = kGwStyleInGroup;
  d.width = d.height = kCursorButtonSide;
  d.text = kCursorButtonText;
  d.align = kGwAlignCaption;
  d.color = kCursorButtonColor;
  d.shade = kGwShadeDefault;
  gWgt* button = a->cursorButton = gWgtAdd(win, nullptr, &d, kGwAddNotPlaced);
  if (!button) return 0;
  gWgtSetCallback(button, __drawAreaCursorCb, a);
  // The cursor shows while the button is held: its command runs at the press and at the release.
  button->style |= kGwStyleCommandOnRelease;
  button->flags |= kCursorButtonMoveFlags;
  button->text.align |= kGwAlignOwnTextColors;
  button->color = kCursorButtonBody;
  button->text.baseColor = kCursorButtonText1;
  button->text.baseShade = kCursorButtonText2;
  gWgtMoveTo(button, 0.0f, a->marginT - 15.0f);
  button->cursor = button->cursorAlt = gwCursorGet(kArrowCursor);
  win->onResize = __drawAreaLayoutCb;
  win->onDoubleClick = __drawAreaPlacement;
  win->onKeyDown = __drawAreaKeyCb;
  // Key releases give the view its cursor shape back (the end of the space bar's pan mode).
  win->onKeyUp = __drawAreaInputCb;
  __drawAreaRulerPaintersSet(a);
  __drawAreaLayout(win, nullptr);
  // Draw cells made before the window get their gliph now.
  for (CellDraw* c : a->slots)
    if (c && !c->gliph) __cell_draw_gliph_build(c, win);
  return 1;
}

gWgt* __drawLensCreate(gwWindow* win, CellDrawArea* a) {
  if (!win || !a) return nullptr;
  float x = 0.0f, side = 0.0f;
  __drawLensRect(a, &x, &side, win->width - a->marginR);
  gWgt* w = customWidget(win, kLensKind, kGwStyleFree | kLensSelector, x, a->marginB + 2.0f, side, side,
                         __drawLensDraw, a);
  if (!w) return nullptr;
  void* cursor = GUIBoardCursor(kBoardLensCursor);
  w->cursor = w->cursorAlt = cursor ? cursor : gwCursorGet(kArrowCursor);
  // The values strip under the lens is written with the area's font.
  if (a->font) gwFontSelect(&w->font, a->font);
  if (w->font && w->font->lineHeight > 0.0f) a->lens.strip = 4.0f + w->font->lineHeight;
  if (a->lens.values) __drawLensSideFit(a, w);
  w->savedY = w->y;
  return w;
}

void __cell_draw_area_gliph(guiCtrl* ctrl, gwWindow* window, int32_t request) {
  CellDrawArea* a = ctrl ? __cell_draw_area_of(ctrl->cell) : nullptr;
  if (!a) return;
  if (__drawAreaPagesBuild(ctrl, window, request)) return;
  if (request != kPanelHosted) return;
  if (!__gui_owner_test(ctrl, __cell_draw_area_gliph)) return;
  if (!ctrl->head.window) ctrl->head.window = window;
  if (a->canvas) return;
  __drawAreaWindowBuild(a, window);
}

int __drawAreaKeyCb(gwWindow* window, uint32_t e) { return __drawAreaKeyRecord(window, e, 0, 0); }

int __drawAreaKeyCb(gwWindow* window, const gwInputEvent* key) {
  return key ? __drawAreaKeyRecord(window, key->key, key->ch, key->repeat) : 0;
}

int __drawAreaKeyRecord(gwWindow* window, uint32_t e, uint32_t typed, uint32_t repeat) {
  if (!(e & 0x3FFFFu)) return 1;
  CellDrawArea* a = __drawAreaOfWindow(window);
  if (!a) return 0;
  CellDraw* c = a->current;
  const uint32_t key = e & 0xFFFFu;
  if (e & kGwKeyShift) {
    // A Shift press snaps a shown selection line once; the keys held with Shift go on to the
    // picture (the release arms the snap again).
    if (DrawLineSnap && c && c->selLineShown) {
      DrawLineSnap = 0;
      __drawImageLineSnap(c);
      __drawImageRepaint(c);
      return 1;
    }
    if (!key) return 1;
  }
  if ((key & kGwKeyCodeMask) == kKeyF4) {
    if (e & kGwKeyAlt) {
      __cb_board_exit(nullptr, nullptr);
      return 1;
    }
    if (a->board && __board_wndToggle(a->board)) return 1;
  } else if ((key & kGwKeyCodeMask) == kKeyTab) {
    if (a->board) __board_cltNext(a->board, (e & kGwKeyShift) && (e & kGwKeyCtrl));
    return 1;
  }
  const uint32_t ch = key & 0xFFu;
  if (ch == 'W' && (e & (kGwKeyCtrl | kGwKeyAlt)) && a->board && a->board->banks) {
    if (e & kGwKeyAlt)
      __board_closeAll(a->board);
    else
      __clt_closeCurrent(a->board->bank, nullptr, kGraphRedraw);
    return 1;
  }
  AxisStatePair* p = a->axesInUse ? a->axesInUse : &a->axes;
  auto toggle = [](AxisRecord& r) {
    r.flags ^= kAxisBind;
    r.savedFlags = (r.savedFlags & ~kAxisBind) | (r.flags & kAxisBind);
  };
  if (!hasModifiers(e) && !(key & kGwKeyCodeMask)) {
    if (ch == kVkPlus) {
      const bool on = !(p->x.flags & kAxisBind) || !(p->y.flags & kAxisBind);
      for (AxisRecord* r : {&p->x, &p->y}) {
        if (((r->flags & kAxisBind) != 0) != on) toggle(*r);
      }
      GUIWindowRedraw(window, kStatusModeNow);
      return 1;
    }
    // A plain '\\' stretches the view's current object along a diagonal, as X and Y stretch it
    // across: the X axis switch takes it only while no object is current.
    const bool objectKey = ch == kVkBackslash && c && c->saved.objects.current;
    if ((ch == kVkBackslash && !objectKey) || ch == kVkMinus) {
      AxisRecord& r = ch == kVkBackslash ? p->x : p->y;
      AxisRecord& other = ch == kVkBackslash ? p->y : p->x;
      toggle(r);
      if (!(r.flags & kAxisBind) && (other.flags & kAxisBind) && !other.savedFlags) other.savedFlags = kAxisBind;
      GUIWindowRedraw(window, kStatusModeNow);
      return 1;
    }
  }
  if (c && c->gliph && c->gliph->window && !(c->gliph->window->state & kGwStateNotShownForKeys)) {
    DrawKindHead* k = __drawKindOf(__drawActive(c));
    const gwInputEvent record{e, typed, repeat};
    if (k && k->event) {
      const int done = k->event(c, &record, 0);
      // The X read-out takes its new form at once, not at the cursor's next move.
      if (done && ch == 'D' && !hasModifiers(e)) {
        __drawCoordFormat(a);
        __drawAreaRedraw(a);
      }
      return done;
    }
  }
  if (ch == 'D' && !hasModifiers(e)) {
    p->x.flags ^= kAxisWhole;
    __drawCoordFormat(a);
    __drawAreaRedraw(a);
    return 1;
  }
  return 0;
}

int __drawAreaInputCb(gwWindow* window, const gwInputEvent* key) { return key ? __drawAreaInputCb(window, key->key) : 0; }

int __drawAreaInputCb(gwWindow* window, uint32_t input) {
  if (!(input & 0x3FFFFu)) return 1;
  CellDrawArea* a = __drawAreaOfWindow(window);
  CellDraw* c = a ? a->current : nullptr;
  if (!c) return 0;
  if (c->selLineShown && (input & kGwKeyShift)) {
    DrawLineSnap = 1;
    __drawImageLineSnap(c);
    __drawImageRepaint(c);
    return 1;
  }
  DrawKindHead* k = __drawKindOf(__drawActive(c));
  const gwInputEvent record{input, 0, 0};
  return k && k->cursorShape ? k->cursorShape(c, &record) : 0;
}
