// Popup menus: the shared context and its two popup windows, menus of items and sub-items,
// placement that flips at the screen's edges, tracking of the pointer, the end of a menu with
// or without a choice, and the painting of the rows.
#include "gw/menu.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gw/color.h"
#include "gw/font.h"
#include "gw/state.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/input.h"
#include "plat/window.h"

namespace {

// The one context shared by every menu. gwMenuContext makes it and gwMenuCtxFree frees it. The
// painter, tracking and end functions read it directly and do nothing while it is null.
gwMenuCtx* gCtx = nullptr;

// Stamped into the link of every item record made here, for top items and sub-items alike.
constexpr uint32_t kItemTag = 0x4D494E55u;  // "UNIM"
// kNoFontHeight is the line height used when there is no font. A new menu's row height is a line
// plus kRowPad, and a taller text sets it to that text's height plus kRowTallPad.
constexpr float kNoFontHeight = 14.0f, kRowPad = 5.0f, kRowTallPad = 4.0f;
// The clear colour used when there is no menu or font to paint, and by the default background.
constexpr float kClearR = 0.71f, kClearG = 0.71f, kClearB = 0.768f;

// Works because link is the first member of gwMenuItem, so an element and its item share an
// address.
gwMenuItem* itemOf(gwIListElem* e) { return reinterpret_cast<gwMenuItem*>(e); }

// Walks from 0 and returns the k-th item. It returns null when k is negative or past the end.
gwMenuItem* nth(gwIList& list, int k) {
  int i = 0;
  for (gwIListElem* e = list.first; e; e = e->next, ++i)
    if (i == k) return itemOf(e);
  return nullptr;
}

// Counts by walking the list. It places a new sub-item below those its item already has.
int count(const gwIList& list) {
  int n = 0;
  for (gwIListElem* e = list.first; e; e = e->next) ++n;
  return n;
}

// The list free routine calls this for each element. It clears the text and frees the sub-items
// with this same routine, so nesting of any depth is released.
void freeItem(gwIListElem* e) {
  gwMenuItem* it = itemOf(e);
  __xstrClear(&it->text);
  gwIListFreeAll(&it->subs, freeItem);
}

// Hides and disables a popup and sets its new mark. gwMenuTrackMove reads that mark to skip
// repainting a hidden sub popup.
void hideWindow(gwWindow* w) {
  if (!w || !w->hwnd) return;
  plat::windowShow(w->hwnd, plat::kShowHide);
  plat::windowEnable(w->hwnd, false);
  w->state |= kGwStateNew;
}

// Moves the window and refreshes its rects only when position or size changed. It then clears the
// new and hidden marks, shows the window without activating it, raises it and invalidates it.
void showAt(gwWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!w || !w->hwnd) return;
  plat::windowEnable(w->hwnd, true);
  if (w->x != x || w->y != y || w->width != width || w->height != height) {
    plat::windowSetRect(w->hwnd, x, y, width, height);
    gwWindowRectsUpdate(w, w->hwnd);
  }
  w->state &= ~(kGwStateNew | kGwStateHidden);
  plat::windowShow(w->hwnd, plat::kShowNoActivate);
  plat::windowRaise(w->hwnd);
  plat::windowInvalidate(w->hwnd);
}

// A close request hides the popup rather than closing it. For the main popup it also ends the menu
// and hides the sub popup.
int closeQuery(gwWindow* win, void*) {
  hideWindow(win);
  if (gCtx && win == gCtx->main) {
    gCtx->active = 0;
    hideWindow(gCtx->sub);
  }
  return 0;
}

// Declared ahead because makePopup installs it.
void painter(gwWindow* win);

// Makes a 10x10 popup with kGwStyleShown removed, wires the close and paint handlers, then opens
// and hides it. It stays hidden until gwMenuPopup places it.
gwWindow* makePopup(gwWindow* parent) {
  gwWindow* w = gwWindowCreate(10, 10, 10, 10, parent, gCtx, kGwMenuPopupStyle & ~kGwStyleShown);
  if (!w) return nullptr;
  gwWindowCloseQuerySet(w, closeQuery);
  gwWindowPainterSet(w, painter, kGwMenuColor);
  gwWindowOpen(w, nullptr, 0);
  hideWindow(w);
  return w;
}

// Sizes the sub popup to the highlighted item's sub-column plus the margins. It does nothing
// unless a menu is active and its highlighted item has sub-items whose column is at least one
// pixel each way.
void openSub(gwMenuCtx* c) {
  gwMenu* m = c->current;
  gwMenuItem* it = m ? m->hi : nullptr;
  if (!c->active || !it || !it->hasSubs || it->subW < 1.0f || it->subH < 1.0f || !c->sub) return;
  const int32_t w = int32_t(it->subW) + c->marginX, h = int32_t(it->subH) + c->marginY;
  const gwWindow* mw = c->main;
  // Example with the main popup at x 100, menu width 120 and marginX 28: the sub popup starts at
  // 100+120-14+28 = 234. Flipped left with a window width of 88, it starts at 100+4-88 = 16.
  const int32_t x = c->flipLeft ? mw->x + 4 - w : mw->x + int32_t(m->w) - 14 + c->marginX;
  // it->y is the bottom of the item's row. With main y 200, item y 38, rowH 19 and marginY 10, the
  // top is 200+38-4-9+10 = 235. Flipped up, the window's bottom sits 4 px below that row's bottom.
  const int32_t y = c->flipUp ? mw->y + it->y + 4 - h : mw->y + it->y - 4 - int32_t(m->rowH / 2) + c->marginY;
  showAt(c->sub, x, y, w, h);
}

// Drops the item's sub-highlight as well, so the item starts with no sub-item chosen when it is
// highlighted again. Both selection indexes go to 0.
void clearHighlight(gwMenu* m) {
  if (m->hi) {
    m->hi->hiSub = nullptr;
    m->hi->selSub = 0;
  }
  m->hi = nullptr;
  m->selItem = m->selSub = 0;
}

// The row under y' in a column of items; -1 below the last.
int rowAt(float rowH, int y) {
  // The height is at least 1, so a zero row height cannot divide by zero. For example, y 40 with
  // rowH 19 gives row 2; a row past the list is caught by nth returning null.
  const int h = std::max(1, int(rowH));
  return y < 0 ? -1 : y / h;
}

// Rows start at y 1 and step by the menu's row height. The highlighted row gets a band in colour
// 1, text starts at x 8, and with arrows a right-pointing triangle marks items that have
// sub-items.
void drawRows(gwWindow* win, gwIList& list, const gwMenu* m, gwMenuItem* hi, float panelW, bool arrows) {
  const gwFont* f = win->font;
  const int8_t(*s1)[3] = win->set1.rgb;
  float y = 1.0f;
  for (gwIListElem* e = list.first; e; e = e->next, y += m->rowH) {
    gwMenuItem* it = itemOf(e);
    if (it == hi) {
      glColor3bv(reinterpret_cast<const GLbyte*>(s1[1]));
      glRectf(4.0f, y + 4.0f, panelW - 2.0f, y + 1.0f + m->rowH);
    }
    const float lineH = f ? f->lineHeight : kNoFontHeight;
    // Centres the line in the row, then moves down by the ascent to the baseline. With row y 1,
    // rowH 19, line height 14 and ascent 11: 1+3+2.5+11 = 17.5.
    const float baseline = y + 3.0f + (m->rowH - lineH) * 0.5f + (f ? f->ascent : 0.0f);
    if (f && it->text) {
      gwTextRun run{0.0f, 0.0f, it->text.c_str(), 0, __xstrLen(it->text), 0};
      // A non-zero state (disabled) draws shaded text in colours 6 and 2 instead of plain colour 9
      // or 10.
      if (it->state) {
        const int8_t pair[2][3] = {{s1[6][0], s1[6][1], s1[6][2]}, {s1[2][0], s1[2][1], s1[2][2]}};
        gwTextFitDrawShade(f, &run, 8.0f, baseline, pair);
      } else {
        glColor3bv(reinterpret_cast<const GLbyte*>(s1[it == hi ? 9 : 10]));
        gwTextFitDrawAt(f, &run, 8.0f, baseline);
      }
    }
    if (arrows && it->hasSubs) {
      const float cx = panelW - 11.0f, cy = y + 2.0f + m->rowH * 0.5f;
      glColor3bv(reinterpret_cast<const GLbyte*>(s1[it == hi ? 9 : 10]));
      glBegin(GL_TRIANGLES);
      glVertex2f(cx, cy - 3.0f);
      glVertex2f(cx + 4.0f, cy);
      glVertex2f(cx, cy + 3.0f);
      glEnd();
    }
  }
}

// Paints either popup from the context's current menu. Without a menu or font it only clears.
// Otherwise it runs the menu's background, sets pixel coordinates, draws the panel and border,
// then the rows. The sub popup shows the sub-items of the main column's highlighted item.
void painter(gwWindow* win) {
  gwMenuCtx* c = gCtx;
  gwMenu* m = c ? c->current : nullptr;
  if (!m || !win->font) {
    glClearColor(kClearR, kClearG, kClearB, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  if (m->background) m->background(m, win);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom and top are swapped so y grows downward in window pixels, as item->y and the tracking
  // code expect.
  glOrtho(0.0, win->width, win->height, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const bool sub = win == c->sub;
  gwMenuItem* owner = m->hi;
  const float w = float(win->width), h = float(win->height);
  const int8_t(*s1)[3] = win->set1.rgb;
  // Smooth shading blends vertex colours: colour 5 to 4 over the top 4 pixels, then 4 to 2 from y
  // 13 to 6 px above the bottom.
  glShadeModel(GL_SMOOTH);
  glBegin(GL_QUADS);
  glColor3bv(reinterpret_cast<const GLbyte*>(s1[5]));
  glVertex2f(1.0f, 1.0f);
  glVertex2f(w - 1.0f, 1.0f);
  glColor3bv(reinterpret_cast<const GLbyte*>(s1[4]));
  glVertex2f(w - 1.0f, 5.0f);
  glVertex2f(1.0f, 5.0f);
  glColor3bv(reinterpret_cast<const GLbyte*>(s1[4]));
  glVertex2f(1.0f, 13.0f);
  glVertex2f(w - 1.0f, 13.0f);
  glColor3bv(reinterpret_cast<const GLbyte*>(s1[2]));
  glVertex2f(w - 1.0f, h - 6.0f);
  glVertex2f(1.0f, h - 6.0f);
  glEnd();
  // The border is one colour, whatever the shading.
  glColor3bv(reinterpret_cast<const GLbyte*>(s1[0]));
  glBegin(GL_LINE_LOOP);
  glVertex2f(0.5f, 1.5f);
  glVertex2f(w - 1.5f, 1.5f);
  glVertex2f(w - 1.5f, h - 0.5f);
  glVertex2f(0.5f, h - 0.5f);
  glEnd();
  if (sub) {
    if (owner && owner->hasSubs) drawRows(win, owner->subs, m, owner->hiSub, w, false);
  } else {
    drawRows(win, m->items, m, m->hi, w, true);
  }
}

// Reads the context's current menu, not its first argument. A paint callback fills the background
// when one is set; otherwise the fixed colour is cleared.
void defaultBackground(gwMenu*, gwWindow* win) {
  if (gCtx && gCtx->current && gCtx->current->userPaint) {
    gCtx->current->userPaint(gCtx->current, win);
    return;
  }
  glClearColor(kClearR, kClearG, kClearB, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Paints and presents only when the window can be made current for drawing.
void repaint(gwWindow* w) {
  if (!w || !gwWindowMakeCurrentIfDrawable(w)) return;
  gwWindowPaint(w);
  gwWindowPresent(w);
}

}  // namespace

// The layout values are set once, on creation. Every call then remakes a popup that no longer
// resolves, the sub popup only after a main one exists. The result is null unless both popups
// exist.
gwMenuCtx* gwMenuContext() {
  if (!gCtx) {
    gCtx = static_cast<gwMenuCtx*>(std::calloc(1, sizeof(gwMenuCtx)));
    if (!gCtx) return nullptr;
    gwMenuCtx& c = *gCtx;
    c.lineStep = 1.0f;
    c.top = 1;
    const int32_t spacing[5] = {13, 5, 15, 5, 0};
    std::memcpy(c.spacing, spacing, sizeof spacing);
    c.marginX = 28;
    c.marginY = 10;
    const float inner[4] = {13.0f, 5.0f, 15.0f, 5.0f};
    std::memcpy(c.inner, inner, sizeof inner);
    c.arrowW = 4.0f;
    c.arrowHalf = 2.0f;
    c.marginXf = 28.0f;
    c.marginYf = 10.0f;
    c.textX = 8;
    c.overlapX = c.overlapY = c.overlap2 = 4;
    c.itemInset = 14;
    c.rowOffset = 4;
  }
  // The windows are made again when something destroyed them.
  gwWindow* building = gwWindowBeingBuilt();
  // The current window and the window being built are put back after the popups are made. A caller
  // building its own window finds both as before.
  gwWindow* current = gwWindowCurrentGet(nullptr);
  if (!gwWindowFromHandle(gCtx->main)) gCtx->main = makePopup(nullptr);
  if (gCtx->main && !gwWindowFromHandle(gCtx->sub)) gCtx->sub = makePopup(gCtx->main);
  // The popups' fonts are read from their windows, which own them: a reference kept here
  // would outlive the windows at exit.
  gwWindowSetCurrent(current);
  gwS().building = building;
  return gCtx->main && gCtx->sub ? gCtx : nullptr;
}

// A null m gets a new menu. A given m is reset for a rebuild and keeps its records for reuse.
// Either way the callbacks are installed and both popups get the base colour; gwMenuAddItems fills
// the items afterwards.
gwMenu* gwMenuCreate(gwMenu* m, gwMenuSelectFn select, void* user, gwMenuPaintFn paint, uint32_t color) {
  gwMenuCtx* c = gwMenuContext();
  if (!c) return nullptr;
  if (!m) {
    m = static_cast<gwMenu*>(std::calloc(1, sizeof(gwMenu)));
    if (!m) return nullptr;
    const gwFont* f = c->main->font;
    // With no font the row height is 14+5 = 19.
    m->rowH = (f ? f->lineHeight : kNoFontHeight) + kRowPad;
    m->color = (color ? color : kGwMenuColor) & kGwColorRgbMask;
  } else {
    // Rebuilt in place: the item records are taken again in order.
    while (gwIListElem* e = m->spare.first) {
      gwIListUnlink(&m->spare, e);
      gwIListAppend(&m->items, e);
    }
    m->spare = m->items;
    // Emptied after the copy so the two lists never share elements.
    m->items = gwIList{};
    m->w = m->h = m->subW = m->subH = 0.0f;
    m->hi = nullptr;
    m->selItem = m->selSub = 0;
  }
  m->lastItem = nullptr;
  m->insert = &m->items;
  m->select = select;
  m->user = user;
  m->ctx = c;
  m->background = defaultBackground;
  m->userPaint = paint;
  // The class default with no other bits, or 0, keeps the menu default. A darker or lighter level
  // shades the menu's own colour, and any other value is resolved against the main popup. m->color
  // changes only in the last two cases.
  if (gwColorRef(color) == gwColorRef(kGwColorClassDefault) && !(color & 0x0FFFFFFFu)) {
    color = kGwMenuColor;
  } else if (gwColorLevel(color) == kGwColorDarker || gwColorLevel(color) == kGwColorLighter) {
    color = gwColorShade(m->color, color);
    m->color = color & kGwColorRgbMask;
  } else if (color) {
    color = gwColorResolve(c->main, color);
    m->color = color & kGwColorRgbMask;
  } else {
    color = kGwMenuColor;
  }
  gwWindowColorBase(c->main, color & kGwColorRgbMask);
  gwWindowColorBase(c->sub, color & kGwColorRgbMask);
  return m;
}

namespace {
// Takes the first spare record, clearing its sub-items and text before zeroing it, or allocates a
// zeroed one. Either way it is tagged and appended; it returns null only when allocation fails.
gwMenuItem* takeItem(gwMenu* m) {
  gwMenuItem* it = itemOf(m->spare.first);
  if (it) {
    gwIListUnlink(&m->spare, &it->link);
    gwIListFreeAll(&it->subs, freeItem);
    __xstrClear(&it->text);
    std::memset(static_cast<void*>(it), 0, sizeof *it);
  } else {
    it = static_cast<gwMenuItem*>(std::calloc(1, sizeof(gwMenuItem)));
    if (!it) return nullptr;
  }
  it->link.tag = kItemTag;
  gwIListAppend(&m->items, &it->link);
  return it;
}
}  // namespace

// The first entry becomes a new item. With withSubs the rest become its sub-items; otherwise they
// become further items. Both popups need fonts. On a 0 return, records already appended stay in
// the menu.
int gwMenuAddItems(gwMenu* m, const gwMenuEntry* entries, int n, int withSubs) {
  gwMenuCtx* c = gCtx;
  if (!m || !entries || n < 1 || !c || !c->main || !c->main->font || !c->sub || !c->sub->font) return 0;
  gwMenuItem* item = takeItem(m);
  if (!item) return 0;
  // Kept in the item as the record has them; the menu lays out and paints its rows itself.
  item->alignA = kGwAlignSpan;
  item->alignB = kGwAlignTextLeft | kGwAlignNoOffY | kGwAlignWiden | kGwAlignEllipsis;
  // A text taller than the current row raises the menu's row height to that text's height plus 4.
  auto measure = [&](gwMenuItem* it, const char* text, const gwFont* f) {
    __xstrAssign(&it->text, text ? text : "");
    it->textW = gwTextWidth(f, it->text ? it->text.c_str() : "");
    float descent = 0.0f;
    const float th = gwTextHeight(f, it->text ? it->text.c_str() : "", &descent);
    if (th > m->rowH) m->rowH = th + kRowTallPad;
  };
  measure(item, entries[0].text, c->main->font);
  m->w = std::max(m->w, item->textW);
  m->h += m->rowH;
  // y is the row's bottom: with rowH 19 the first item gets 19 and the second 38.
  item->y = int32_t(m->h);
  m->lastItem = item;
  for (int i = 1; i < n; ++i) {
    gwMenuItem* it = nullptr;
    if (withSubs) {
      it = static_cast<gwMenuItem*>(std::calloc(1, sizeof(gwMenuItem)));
      if (!it) return 0;
      it->link.tag = kItemTag;
      measure(it, entries[i].text, c->sub->font);
      // With owner y 38, two earlier sub-items and rowH 19, the new sub-item gets 38+38 = 76.
      it->y = item->y + int32_t(float(count(item->subs)) * m->rowH);
      gwIListAppend(&item->subs, &it->link);
      item->hasSubs = 1;
      item->lastSub = it;
      item->subW = std::max(item->subW, it->textW);
      item->subH += m->rowH;
      // The largest sub-column across all items, so gwMenuPopup leaves room for whichever one
      // opens.
      m->subW = std::max(m->subW, item->subW);
      m->subH = std::max(m->subH, item->subH);
    } else {
      it = takeItem(m);
      if (!it) return 0;
      measure(it, entries[i].text, c->main->font);
      m->w = std::max(m->w, it->textW);
      m->h += m->rowH;
      it->y = int32_t(m->h);
      m->lastItem = it;
    }
  }
  return 1;
}

// item and sub are 1-based; sub 0 sets the item alone. Setting a sub-item makes the item disabled
// exactly when every one of its sub-items is disabled.
void gwMenuItemStateSet(gwMenu* m, int item, int sub, int state) {
  if (!m || item < 1) return;
  gwMenuItem* it = nth(m->items, item - 1);
  if (!it) return;
  if (sub == 0) {
    it->state = state;
    return;
  }
  gwMenuItem* s = nth(it->subs, sub - 1);
  if (!s) return;
  s->state = state;
  bool all = true;
  for (gwIListElem* e = it->subs.first; e; e = e->next)
    if (!itemOf(e)->state) all = false;
  it->state = all ? 1 : 0;
}

// Shows m at x,y, clamped to 0 and converted from win's client space when win resolves. It flips
// left or up when the menu plus its widest sub-column would pass the screen's edge.
int gwMenuPopup(gwMenu* m, gwWindow* win, int32_t x, int32_t y, int32_t anchorW) {
  gwMenuCtx* c = gwMenuContext();
  if (!m || !c) return 0;
  c->current = m;
  c->flipLeft = c->flipUp = 0;
  x = std::max(x, 0);
  y = std::max(y, 0);
  if ((win = gwWindowFromHandle(win)) && win->hwnd) plat::windowClientToScreen(win->hwnd, &x, &y);
  const int32_t ww = int32_t(m->w) + c->marginX, wh = int32_t(m->h) + c->marginY;
  gwScreenRefresh();
  const int32_t sw = gwS().screenW, sh = gwS().screenH;
  // Example with screen width 1920, window width 148 and subW 100: any x above 1672 flips. With no
  // anchor width, x then moves left by 148+28.
  if (x > sw - int32_t(m->subW) - ww) {
    x -= ww + (anchorW > 0 ? anchorW - 14 : 28);
    x = std::min(x, sw - 1);
    c->flipLeft = 1;
  }
  // Example with screen height 1080, menu height 95 and subH 76: any y above 919 flips, moving up
  // by 85.
  if (y > sh - int32_t(m->subH) - int32_t(m->h) + 10) {
    y -= int32_t(m->h) - 10;
    y = std::min(y, sh - 1);
    c->flipUp = 1;
  }
  c->active = 1;
  showAt(c->main, x, y, ww, wh);
  repaint(c->main);
  // A highlight kept from the last showing reopens its sub popup.
  if (m->hi && m->hi->hasSubs) {
    openSub(c);
    repaint(c->sub);
  }
  return 1;
}

// Takes client pixels. y is shifted by 1 to match rows drawn from y 1, and 5 px at each side
// counts as outside. It returns 1 only on a change, which is what gwMenuTrackMove repaints on.
int gwMenuTrack(gwWindow* popup, int32_t x, int32_t y) {
  gwMenuCtx* c = gCtx;
  gwMenu* m = c ? c->current : nullptr;
  if (!m || !c->active) return 0;
  const int h = std::max(1, int(m->rowH));
  const int yy = y - 1;
  if (popup == c->main) {
    const bool inside = yy >= 0 && yy < popup->height - 1 && x >= 5 && x < popup->width - 5;
    if (inside) {
      const int k = rowAt(m->rowH, yy);
      gwMenuItem* it = k >= 0 ? nth(m->items, k) : nullptr;
      if (!it) {
        if (!m->hi) return 0;
        clearHighlight(m);
        hideWindow(c->sub);
        return 1;
      }
      if (it == m->hi) return 0;
      if (m->hi) m->hi->hiSub = nullptr;
      m->hi = it;
      // selItem becomes the 1-based row, k + 1.
      m->selItem = (k + 1) * h / h;
      // Returning to an item restores the sub-item it had highlighted.
      m->selSub = it->hiSub ? it->selSub : 0;
      if (it->hasSubs) {
        openSub(c);
        repaint(c->sub);
      } else {
        hideWindow(c->sub);
      }
      return 1;
    }
    gwMenuItem* it = m->hi;
    if (!it) return 0;
    if (!it->hasSubs) {
      clearHighlight(m);
      return 1;
    }
    // Leaving toward the side where the sub popup opens, within the popup's height, keeps the
    // highlight so the pointer can cross over. Any other exit clears it and hides the sub popup.
    const bool towardSub = c->flipLeft ? x < 5 : x >= popup->width - 5;
    if (towardSub && y >= 0 && y < popup->height) return 0;
    clearHighlight(m);
    hideWindow(c->sub);
    return 1;
  }
  // Only the sub-highlight changes here; it is null outside the rows. Its 1-based index is copied
  // to the menu for gwMenuEnd.
  if (popup == c->sub) {
    gwMenuItem* owner = m->hi;
    if (!owner || !owner->hasSubs) return 0;
    const bool inside = yy >= 0 && yy < popup->height - 1 && x >= 5 && x < popup->width - 5;
    gwMenuItem* s = nullptr;
    int k = -1;
    if (inside) {
      k = rowAt(m->rowH, yy);
      s = k >= 0 ? nth(owner->subs, k) : nullptr;
    }
    if (s == owner->hiSub) return 0;
    owner->hiSub = s;
    owner->selSub = s ? k + 1 : 0;
    m->selSub = owner->selSub;
    return 1;
  }
  return 0;
}

// A change in the main popup can change the sub popup too, so a shown sub popup is repainted as
// well.
void gwMenuTrackMove(gwWindow* popup, int32_t x, int32_t y) {
  if (gwMenuTrack(popup, x, y)) {
    repaint(popup);
    if (gCtx && popup == gCtx->sub) return;
    if (gCtx && gCtx->sub && !(gCtx->sub->state & kGwStateNew)) repaint(gCtx->sub);
  }
}

// Without a click, a focus change to a popup is ignored. A click on a disabled item, or on an item
// whose sub-item is missing or disabled, leaves the menu open. Otherwise a popup's pointer capture
// is released and both popups are hidden.
void gwMenuEnd(int click, gwWindow* win) {
  gwMenuCtx* c = gCtx;
  if (!c || !c->active || !c->main || !c->sub) return;
  if (!click && gwMenuIsPopup(win)) return;
  gwMenu* m = c->current;
  gwMenuItem* it = m ? m->hi : nullptr;
  if (click && it && (it->state || (it->hasSubs && (!it->hiSub || it->hiSub->state)))) return;
  c->active = 0;
  plat::Window* cap = plat::captureGet();
  if (cap && (cap == c->main->hwnd || cap == c->sub->hwnd)) plat::captureRelease();
  hideWindow(c->sub);
  hideWindow(c->main);
  if (!m) return;
  // The callback gets 1-based indexes, with sub 0 for a plain item. The highlight is kept after a
  // choice; an end without a choice clears it.
  if (click && m->select && it && m->selItem >= 1 && (!it->hasSubs || it->hiSub)) {
    const gwMenuSelection sel{m->selItem, m->selSub};
    m->select(&sel, m->user);
    return;
  }
  clearHighlight(m);
}

// When m is the shown menu, the context drops it first, so painting and tracking see no menu.
void gwMenuFree(gwMenu* m) {
  if (!m) return;
  if (gCtx && gCtx->current == m) {
    gCtx->current = nullptr;
    gCtx->active = 0;
  }
  gwIListFreeAll(&m->items, freeItem);
  gwIListFreeAll(&m->spare, freeItem);
  std::free(m);
}

// Only the context record is freed. gCtx is null afterwards, so gwMenuContext builds a fresh one.
void gwMenuCtxFree() {
  gwMenuCtx* c = gCtx;
  if (!c) return;
  gCtx = nullptr;
  // Menus belong to whoever made them and free them (gwMenuFree): freeing the one shown last
  // here left its owner a pointer to free a second time.
  c->current = nullptr;
  std::free(c);
}

int gwMenuActive() { return gCtx && gCtx->active; }

int gwMenuIsPopup(const gwWindow* win) { return gCtx && win && (win == gCtx->main || win == gCtx->sub); }

gwWindow* gwMenuKeyTarget() { return gwMenuActive() ? gCtx->main : nullptr; }

// The context forgets the going window and the menu becomes inactive, so later checks of main or
// sub stop at the null.
void gwMenuWindowGone(const gwWindow* win) {
  if (!gCtx || (win != gCtx->main && win != gCtx->sub)) return;
  if (win == gCtx->main) gCtx->main = nullptr;
  else gCtx->sub = nullptr;
  gCtx->active = 0;
}
