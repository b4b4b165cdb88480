// The tab strip widget: tab groups, the visible run and its scrolling, hit test and painting.
#include "app/wgt/tab.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gw/input.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/glscope.h"
#include "util/log.h"

namespace {

// The scheme of tabs whose state word is set: the derivation steps of the tab control.
constexpr int32_t kTabShades[8] = {0x3B, 0x2A, 0x22, 0x10, 0x04, 0x0C, 0x05, 0x0A};

// The gap after each tab counts as part of that tab, both in layout and in hit testing.
float span(const wgtTabCtrl* c, const ListNode* n) { return c->gap + wgtTabOf(n)->width; }

// True only when a lies strictly before b; a == b gives false.
bool precedes(const ListNode* a, const ListNode* b) {
  for (const ListNode* n = b; n; n = n->prev)
    if (n == a) return n != b;
  return false;
}

void tabFree(void* data) {
  auto* t = static_cast<wgtTabObj*>(data);
  if (!t) return;
  __xstrClear(&t->label);
  __xstrClear(&t->work);
  std::free(t);
}

void groupFree(void* data) {
  auto* g = static_cast<wgtTabGroup*>(data);
  if (!g) return;
  ListBeginFree(&g->tabs, tabFree);
  std::free(g);
}

// The overflow flag is set when tabs exist and either the run does not start at the first tab or
// some tab is hidden. It decides whether the arrows are drawn and hit.
void overflowUpdate(wgtTabGroup* g) {
  g->overflow = g->tabs.first && (g->firstVisible != g->tabs.first || g->firstHidden) ? 1 : 0;
}

// The first tab after the run's start whose running sum passes the strip end; the x at which
// the run ends goes to the control.
void hiddenFind(wgtTabCtrl* c, wgtTabGroup* g) {
  // The run's first tab always counts, even when it is wider than the strip. With stripEnd 100 and
  // spans of 40, 40, 40, the sums are 40, 80, 120: the third tab is hidden and runEnd is 80.
  g->firstHidden = nullptr;
  float sum = 0.0f, end = 0.0f;
  for (ListNode* n = g->firstVisible; n; n = n->next) {
    sum += span(c, n);
    if (sum > c->stripEnd && n != g->firstVisible) {
      g->firstHidden = n;
      break;
    }
    end = sum;
  }
  c->runEnd = end;
  overflowUpdate(g);
}

// Lays the visible run out so that tab t (when given) is in view.
void layoutRun(wgtTabCtrl* c, wgtTabGroup* g, ListNode* t) {
  if (!g->tabs.first) {
    g->firstVisible = g->firstHidden = nullptr;
    c->runEnd = 0.0f;
    overflowUpdate(g);
    return;
  }
  if (!g->firstVisible) g->firstVisible = g->tabs.first;
  // A tab before the run pulls the run's start back to it.
  if (t && precedes(t, g->firstVisible)) g->firstVisible = t;
  // The walk pages forward from the run's start the way the strip would. If t lies past a page
  // break, restarted is set and the run is rebuilt around t.
  if (t) {
    const float end = c->stripEnd;
    ListNode* start = g->firstVisible;
    float sum = 0.0f;
    bool restarted = false;
    for (ListNode* n = start; n; n = n->next) {
      sum += span(c, n);
      if (sum > end && n != start) {
        start = n;
        sum = span(c, n);
        restarted = true;
      }
      if (n == t) break;
    }
    if (restarted) {
      // t did not fit from the start: the run reaches back from t within half the strip.
      ListNode* first = t;
      float s = span(c, t);
      // With stripEnd 200, earlier tabs are added while the total stays within 100 px.
      while (first->prev && s + span(c, first->prev) <= end * 0.5f) {
        first = first->prev;
        s += span(c, first);
      }
      g->firstVisible = first;
    }
  }
  hiddenFind(c, g);
}

// Pages forward: the first hidden tab starts the new run. Nothing happens when no tab is hidden.
void scrollToEnd(wgtTabCtrl* c, wgtTabGroup* g) {
  if (!g->firstHidden) return;
  g->firstVisible = g->firstHidden;
  hiddenFind(c, g);
}

// Pages back by up to a strip's width. If not even the previous tab fits, so the start cannot
// move, the run jumps to the group's first tab.
void scrollToStart(wgtTabCtrl* c, wgtTabGroup* g) {
  ListNode* old = g->firstVisible;
  if (!old || !old->prev) return;
  ListNode* first = old;
  float sum = 0.0f;
  while (first->prev && sum + span(c, first->prev) <= c->stripEnd) {
    first = first->prev;
    sum += span(c, first);
  }
  g->firstVisible = first != old ? first : g->tabs.first;
  hiddenFind(c, g);
}

wgtTabGroup* groupFind(const wgtTabCtrl* c, uint32_t id) {
  for (ListNode* n = c->groups.first; n; n = n->next)
    if (auto* g = static_cast<wgtTabGroup*>(n->data); g && g->id == id) return g;
  return nullptr;
}

// A null tab empties the whole group. Otherwise current and previous drop their reference to the
// tab, and a run that started at the tab moves to its neighbour. If that tab was not the group's
// first, the strip then pages back to fill with earlier tabs.
void removeFrom(wgtTabCtrl* c, wgtTabGroup* g, ListNode* tab) {
  if (tab) {
    if (g->current == tab) g->current = nullptr;
    if (g->previous == tab) g->previous = nullptr;
    const bool first = g->firstVisible == tab;
    const bool runInside = first && tab != g->tabs.first;
    if (first) g->firstVisible = tab->next ? tab->next : tab->prev;
    if (g->firstHidden == tab) g->firstHidden = nullptr;
    ListBeginRemoveNode(&g->tabs, tab, tabFree);
    // The count never goes below 0.
    if (g->count) --g->count;
    if (runInside && g->firstVisible) scrollToStart(c, g);
  } else {
    ListBeginFree(&g->tabs, tabFree);
  }
  if (!g->tabs.first) {
    g->firstVisible = g->firstHidden = g->current = g->previous = nullptr;
    g->count = 0;
  }
  // The run is laid out around the current tab. When there is no current tab, runEnd is set to 8.
  layoutRun(c, g, g->current);
  if (!g->current) c->runEnd = 8.0f;
}

}  // namespace

wgtTabCtrl* wgtTabCtrlOf(const gWgt* w) {
  return w && w->kind == kWgtKindTab ? static_cast<wgtTabCtrl*>(w->custom) : nullptr;
}

wgtTabObj* wgtTabCurrent(const gWgt* w) {
  const wgtTabCtrl* c = wgtTabCtrlOf(w);
  return c && c->current ? wgtTabOf(c->current->current) : nullptr;
}

wgtTabObj* wgtTabPrevious(const gWgt* w) {
  const wgtTabCtrl* c = wgtTabCtrlOf(w);
  return c && c->current ? wgtTabOf(c->current->previous) : nullptr;
}

gWgt* wgtTabCreate(gwWindow* win, uint32_t textStyle, float height, float creation, void* owner) {
  auto* c = static_cast<wgtTabCtrl*>(std::calloc(1, sizeof(wgtTabCtrl)));
  if (!c) {
    __clibError(kMsgTabAllocWgt, kClibNoMemory);
    return nullptr;
  }
  c->creation = creation;
  c->gap = kWgtTabGap;
  c->owner = owner;
  gwWgtColorScheme(c->colors, kTabShades, kWgtTabSchemeBase);
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kWgtKindTab;
  d.style = kWgtTabStyle | kGwStyleInGroup;
  d.width = 3.0f;
  d.height = height;
  d.color = kWgtTabColor;
  d.shade = kGwShadeDefault;
  d.paint = wgtTabPaint;
  d.customRelease = wgtTabDataFree;
  gWgt* w = gWgtAdd(win, nullptr, &d, 0);
  if (!w) {
    std::free(c);
    __clibError("wgt:", kClibNoMemory);
    return nullptr;
  }
  w->custom = c;
  // Presses go to wgtTabHit; its 1 means the current tab changed.
  w->press = wgtTabHit;
  w->interactive = 1;
  w->text.align = textStyle;
  // The strip grows to the font's line height, and the outer height grows by the same amount.
  if (w->font && w->font->built && w->font->lineHeight > w->h) {
    w->outerH += w->font->lineHeight - w->h;
    w->h = w->font->lineHeight;
  }
  return w;
}

// The owner's callback gets the tab's index and its work string. A null answer clears the label
// and gives the tab zero width, so only its gap remains. An unchanged label is kept; a writable
// text is shared, any other text is copied.
void wgtTabLabelUpdate(gWgt* w, wgtTabObj* t, int32_t index) {
  if (!t) return;
  const XStr text = t->labelOf ? t->labelOf(t->user, index, &t->work) : XStr();
  if (!text) {
    __xstrClear(&t->label);
    t->width = 0.0f;
    return;
  }
  if (!(text == t->label)) {
    if (__xstrIsRW(text))
      __xstrShare(&t->label, text);
    else
      __xstrAssign(&t->label, text.c_str());
  }
  const char* s = t->label ? t->label.c_str() : "";
  float measured = gwTextWidth(t->font, s);
  if (measured == 0.0f) measured = kWgtTabEmptyLabel;
  // For example, an inset of 4 and a 30 px label give a 38 px tab. An empty measure uses
  // kWgtTabEmptyLabel instead.
  t->width = 2.0f * t->inset + measured;
  if (w) {
    const float h = gwTextHeight(t->font, s, nullptr);
    // The strip's outer height only grows here, never shrinks.
    if (h > w->outerH) w->outerH = h;
  }
}

// Returns 1 for a new tab, 2 when a tab with the same user already exists, and 0 on failure. The
// group is found by id or created, and becomes the control's current group even if the tab fails
// later.
int wgtTabObjAlloc(gWgt* w, const wgtTabDesc* desc, int makeCurrent) {
  wgtTabCtrl* c = wgtTabCtrlOf(w);
  if (!c || !desc) return 0;
  wgtTabGroup* g = groupFind(c, desc->group);
  if (!g) {
    g = static_cast<wgtTabGroup*>(std::calloc(1, sizeof(wgtTabGroup)));
    if (!g || !ListBeginAppendData(&c->groups, g)) {
      std::free(g);
      __clibLog("%s", kMsgTabAllocGroup);
      return 0;
    }
    g->id = desc->group;
  }
  c->current = g;
  for (ListNode* n = g->tabs.first; n; n = n->next) {
    wgtTabObj* t = wgtTabOf(n);
    if (!t || t->user != desc->user) continue;
    // An existing tab is only made current when asked, or when its group has no current tab;
    // otherwise only its state is updated.
    if (!makeCurrent && g->current) {
      t->state = desc->state;
      return 2;
    }
    layoutRun(c, g, n);
    // Reselecting the current tab leaves previous unchanged.
    if (g->current != n) g->previous = g->current;
    g->current = n;
    overflowUpdate(g);
    t->state = desc->state;
    return 2;
  }
  auto* t = static_cast<wgtTabObj*>(std::calloc(1, sizeof(wgtTabObj)));
  if (!t) {
    __clibLog("%s", kMsgTabAllocTab);
    return 0;
  }
  t->textStyle = w->text.align;
  t->inset = kWgtTabInset;
  t->font = w->font;
  t->state = desc->state;
  t->labelOf = desc->label;
  t->stateOf = desc->stateOf;
  t->user = desc->user;
  t->extra = desc->extra;
  t->group = desc->group;
  // The index is the count before the append, which is the tab's position in its group.
  wgtTabLabelUpdate(w, t, static_cast<int32_t>(g->count));
  ListNode* n = ListBeginAppendData(&g->tabs, t);
  if (!n) {
    tabFree(t);
    __clibLog("%s", kMsgTabAllocTab);
    return 0;
  }
  ++g->count;
  if (!g->firstVisible) g->firstVisible = n;
  // A tab made current is brought into view and the old current tab becomes previous; otherwise
  // the run stays around the current tab.
  if (makeCurrent) {
    layoutRun(c, g, n);
    g->previous = g->current;
    g->current = n;
  } else {
    layoutRun(c, g, g->current);
  }
  // The first tab added to a group becomes current even without makeCurrent.
  if (!g->current) g->current = n;
  overflowUpdate(g);
  return 1;
}

// Acts on the current group only. A null tab empties it.
void wgtTabRemove(gWgt* w, ListNode* tab) {
  wgtTabCtrl* c = wgtTabCtrlOf(w);
  if (c && c->current) removeFrom(c, c->current, tab);
}

// Group 0 means the current group. With no user, every tab of the chosen group is removed, and the
// call returns 1 only if there were any.
int wgtTabRemoveByData(gWgt* w, uint32_t group, void* user) {
  wgtTabCtrl* c = wgtTabCtrlOf(w);
  if (!c) return 0;
  wgtTabGroup* g = group ? groupFind(c, group) : c->current;
  if (!g || !user) {
    if (!(g = g ? g : c->current)) return 0;
    const bool any = g->tabs.first != nullptr;
    removeFrom(c, g, nullptr);
    return any ? 1 : 0;
  }
  // The current tab is checked first; otherwise the first tab with a matching user is taken.
  ListNode* found = g->current && wgtTabOf(g->current)->user == user ? g->current : nullptr;
  for (ListNode* n = g->tabs.first; n && !found; n = n->next)
    if (wgtTabOf(n)->user == user) found = n;
  if (!found) return 0;
  removeFrom(c, g, found);
  return 1;
}

// Only the current group's tabs are refreshed, and only those with a state callback.
void wgtTabUpdateAll(gWgt* w) {
  wgtTabCtrl* c = wgtTabCtrlOf(w);
  if (!c || !c->current) return;
  for (ListNode* n = c->current->tabs.first; n; n = n->next)
    if (wgtTabObj* t = wgtTabOf(n); t && t->stateOf) t->state = t->stateOf(t->user);
}

int wgtTabClear(gWgt* w) {
  wgtTabCtrl* c = wgtTabCtrlOf(w);
  if (!c || !c->groups.first) return 0;
  ListBeginFree(&c->groups, groupFree);
  c->current = nullptr;
  c->runEnd = 0.0f;
  return 1;
}

// stripEnd is the x, relative to the widget, where the tabs end and the arrows begin. A change
// re-lays the run around the current tab.
void wgtTabPosSet(gWgt* w, float stripEnd) {
  wgtTabCtrl* c = wgtTabCtrlOf(w);
  if (!c || c->stripEnd == stripEnd) return;
  c->stripEnd = stripEnd;
  if (c->current && c->current->tabs.first) layoutRun(c, c->current, c->current->current);
}

void wgtTabDataFree(void* data) {
  auto* c = static_cast<wgtTabCtrl*>(data);
  if (!c) return;
  ListBeginFree(&c->groups, groupFree);
  std::free(c);
}

void wgtTabScroll(gWgt* w, int towardsEnd) {
  wgtTabCtrl* c = wgtTabCtrlOf(w);
  if (!c || !c->current) return;
  if (towardsEnd)
    scrollToEnd(c, c->current);
  else
    scrollToStart(c, c->current);
}

int wgtTabHit(gWgt* w, void*) {
  wgtTabCtrl* c = wgtTabCtrlOf(w);
  wgtTabGroup* g = c ? c->current : nullptr;
  if (!g || !g->tabs.first || !g->firstVisible) return 0;
  const float x = static_cast<float>(gwInput().x);
  // The arrows are drawn from the strip's end: a click on the left one's point counts too.
  const float arrows = w->x + c->stripEnd;
  if (x >= arrows) {
    // The first kWgtTabArrowZone px past the strip's end page back, anything further pages
    // forward. Scrolling returns 0, so no tab change is reported.
    wgtTabScroll(w, x < arrows + kWgtTabArrowZone ? 0 : 1);
    gWgtSetState(w, kGwStateRedraw);
    return 0;
  }
  float at = w->x;
  // Positions are summed from the widget's x over the visible run, so a click in a tab's trailing
  // gap selects that tab.
  for (ListNode* n = g->firstVisible; n && n != g->firstHidden; n = n->next) {
    const float s = span(c, n);
    if (x >= at && x < at + s) {
      // Only a change of current tab returns 1, and the old current tab becomes previous.
      if (n == g->current) return 0;
      g->previous = g->current;
      g->current = n;
      return 1;
    }
    at += s;
  }
  return 0;
}

namespace {

// At y = 0 the shape is w wide; at y = h it is w + 5 wide, giving the tab a slanted right edge.
void tabShape(float x, float w, float h) {
  glBegin(GL_QUADS);
  glVertex2f(x, 0.0f);
  glVertex2f(x, h);
  glVertex2f(x + w + 5.0f, h);
  glVertex2f(x + w, 0.0f);
  glEnd();
}

// One tab: its fill, a light left and top edge, a dark right edge, and its label.
void tabDraw(const gWgt* w, const wgtTabCtrl* c, const wgtTabObj* t, float x, bool current) {
  const gwWindow* win = w->window;
  const float h = w->h;
  const bool own = t->state != 0;
  // Tabs with a non-zero state take the control's own scheme; all others take the window's colour
  // set.
  const int8_t* fill = own ? c->colors[current ? 6 : 4] : win->set1.rgb[current ? 7 : 4];
  const int8_t* light = own ? c->colors[7] : win->set1.rgb[9];
  const int8_t* dark = own ? c->colors[1] : win->set1.rgb[1];
  glColor3bv(fill);
  tabShape(x, t->width, h);
  glBegin(GL_LINES);
  glColor3bv(light);
  glVertex2f(x + 0.5f, h);
  glVertex2f(x + 0.5f, 0.5f);
  glVertex2f(x + 0.5f, 0.5f);
  glVertex2f(x + t->width, 0.5f);
  glColor3bv(dark);
  glVertex2f(x + t->width, 0.5f);
  glVertex2f(x + t->width + 5.0f, h);
  // Non-current tabs get a line along the h edge; the current tab is drawn without it.
  if (!current) {
    glVertex2f(x, h - 0.5f);
    glVertex2f(x + t->width + 5.0f, h - 0.5f);
  }
  glEnd();
  if (!t->label || !t->font || !t->font->built) return;
  const char* s = t->label.c_str();
  float descent = t->font->descent;
  // The baseline is placed descent + 1 above the strip's h edge, rounded down to a whole pixel.
  const float baseline = std::floor(h - descent - 1.0f);
  const int8_t* ink = own ? c->colors[8] : win->set1.rgb[10];
  glColor3bv(ink);
  gwTextRun run{0.0f, 0.0f, s, 0, static_cast<int32_t>(__xstrLen(s)), 0};
  // Text goes to window positions: the strip's translation does not move it.
  gwTextFitDrawAt(t->font, &run, w->x + x + t->inset + 1.0f, w->y + baseline);
}

}  // namespace

void wgtTabPaint(gWgt* w) {
  const wgtTabCtrl* c = wgtTabCtrlOf(w);
  if (!c) return;
  const float end = c->stripEnd, h = w->h;
  const wgtTabGroup* g = c->current;
  const bool over = g && g->overflow;
  const plat::GlScope matrix;
  glTranslatef(w->x, w->y, 0.0f);
  // In the picking pass only the strip is filled, plus the arrow area when tabs overflow.
  if (w->window->picking) {
    glRectf(0.0f, 0.0f, end, h);
    if (over) glRectf(end, 0.0f, end + kWgtTabArrowsWidth, h);
    return;
  }
  glColor3f(0.598f, 0.598f, 0.677f);
  // The background reaches 14 px past the strip's end, which covers the arrow area.
  glRectf(-1.0f, -1.0f, end + 14.0f, h + 2.0f);
  if (g) {
    float x = 0.0f, currentX = -1.0f;
    // The current tab is drawn last, so its shape lies over its neighbours' slanted edges.
    for (ListNode* n = g->firstVisible; n && n != g->firstHidden; n = n->next) {
      const wgtTabObj* t = wgtTabOf(n);
      if (n == g->current)
        currentX = x;
      else
        tabDraw(w, c, t, x, false);
      x += span(c, n);
    }
    if (currentX >= 0.0f) tabDraw(w, c, wgtTabOf(g->current), currentX, true);
  }
  // Two triangles: one pointing back between end and end + 6, one pointing forward between end + 8
  // and end + 14.
  if (over) {
    glColor3bv(w->window->set1.rgb[1]);
    glBegin(GL_TRIANGLES);
    glVertex2f(end, 7.0f);
    glVertex2f(end + 6.0f, 1.0f);
    glVertex2f(end + 6.0f, 13.0f);
    glVertex2f(end + 14.0f, 7.0f);
    glVertex2f(end + 8.0f, 2.0f);
    glVertex2f(end + 8.0f, 12.0f);
    glEnd();
  }
}
