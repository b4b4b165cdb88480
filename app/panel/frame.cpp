// Framed gui groups: a layout group of their own with margins, and the frame widget that draws
// the bar above (or beside) the panel and lets the user drag the panel aside.
#include <GL/gl.h>

#include "app/panel/gui.h"
#include "gw/input.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "plat/glscope.h"

static void __gui_frame_paint(gWgt* w);

namespace {

constexpr uint32_t kFrameStyle = 0x10000000;  // command on release: the snap back
// Margin on the bar side chosen by __gui_frame_margins_set; the other sides get 1.
constexpr float kMarginBar = 5.0f;

// A frame widget's user pointer is its gui, set by __gui_frame_wgt_create.
gwGrp* groupOf(const gWgt* frame) {
  const gui* g = frame ? static_cast<const gui*>(frame->user) : nullptr;
  return g ? g->group : nullptr;
}

// Dragging moves the frame and scrolls its group horizontally to the pointer's x; for example, a
// frame at x=10 dragged to 40 moves both by 30. Vertical motion is ignored.
void frameDrag(gWgt* w, const int32_t* pos) {
  gwGrp* group = groupOf(w);
  if (!group || !pos) return;
  const float dx = static_cast<float>(pos[0]) - w->x;
  if (dx == 0.0f) return;
  gWgtShift(w, dx, 0.0f);
  gwGroupScroll(group, dx);
  w->window->repaint = kGwRedrawWhole;
  gwWindowRedraw(w->window);
}

// Example: the gui at x=0, frame dragged to x=-30 with outer width 100: -30 > -50, so both move
// back by 30; dragged to -60, they stay.
int frameRelease(gWgt* w, void*) {
  const gui* g = static_cast<const gui*>(w->user);
  gwGrp* group = groupOf(w);
  if (!g || !group) return 0;
  // Dragged less than half its width off the left edge, the panel comes back.
  if (w->x > -0.5f * w->outerW) {
    const float back = g->x - w->x;
    gWgtShift(w, back, 0.0f);
    gwGroupScroll(group, back);
  }
  w->window->repaint = kGwRedrawWhole;
  gwWindowRedraw(w->window);
  return 1;
}

}  // namespace

// A gui keeps its group, so a second call returns the first one. A new group is locked, moved down
// 1, given the top bar margin of 6 and the value 1 (horizontal bar), and made current so the
// widgets added next go into it.
gwGrp* __gui_frame_create(gui* g, uint32_t selector) {
  if (!g) return nullptr;
  if (g->group) return g->group;
  gwGrp* group = gwGrpOpen(g->window, selector, 1);
  if (!group) return nullptr;
  ++group->lock;
  g->group = group;
  group->y += 1.0f;
  group->p.value = 1;
  group->p.marginL = 1.0f;
  group->p.marginT = 6.0f;
  group->p.marginR = 1.0f;
  group->p.marginB = 1.0f;
  gwGrpSetCurrent(group);
  return group;
}

// Only one side gets the bar margin, chosen in the order top (1), left (4), right (8); for example
// sides=5 gives a top bar only, though value still stores 5.
void __gui_frame_margins_set(gwGrp* group, uint32_t sides) {
  if (!group) return;
  group->p.value = sides;
  group->p.marginL = group->p.marginT = group->p.marginR = group->p.marginB = 1.0f;
  if (sides & 1)
    group->p.marginT = kMarginBar;
  else if (sides & 4)
    group->p.marginL = kMarginBar;
  else if (sides & 8)
    group->p.marginR = kMarginBar;
}

// Example: content of 100x40 with margins 1,6,1,1 gives a gui, and a frame, of 102x47 at the
// group's position.
void __gui_frame_layout(gui* g) {
  if (!g || !g->group) return;
  gwGrp* group = g->group;
  gwLayoutCompute(group);
  g->x = group->x;
  g->y = group->y;
  g->width = group->contentW + group->p.marginL + group->p.marginR;
  g->height = group->contentH + group->p.marginT + group->p.marginB;
  if (!(g->flags & kGuiNoFrame) && !g->frame) {
    const uint32_t flags = group->p.flags;
    // The group's flags are set to not-placed only while the frame widget is added, then restored.
    group->p.flags = kGwGrpNotPlaced;
    g->frame = __gui_frame_wgt_create(g);
    group->p.flags = flags;
  }
  if (gWgt* f = g->frame) {
    gWgtMoveTo(f, g->x, g->y);
    f->outerW = f->w = g->width;
    f->outerH = f->h = g->height;
  }
}

// The frame takes the window's current selector bits, or the plain selector when none are set; the
// size is at least 1x1, and value 1 turns on the outline in the painter.
gWgt* __gui_frame_wgt_create(gui* g) {
  if (!g || !g->window) return nullptr;
  gwWindow* win = g->window;
  uint32_t selector = win->layoutState ? win->layoutState->selector & 0xFE000u : 0;
  if (!(selector & kGwSelectorMask)) selector = kGwSelectorPlain;
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kWgtKindFrame;
  d.style = selector | kFrameStyle;
  d.width = g->width > 0.0f ? g->width : 1.0f;
  d.height = g->height > 0.0f ? g->height : 1.0f;
  d.color = kFrameColor;
  d.shade = kFrameColorLit;
  d.paint = __gui_frame_paint;
  d.command = frameRelease;
  d.mouse = frameDrag;
  gWgt* w = gWgtAdd(win, nullptr, &d, kGwAddNotPlaced);
  if (!w) return nullptr;
  w->user = g;
  w->value.i32 = 1;
  return w;
}

// The bar's direction follows bit 1 of the group's value; in picking mode only a 3-pixel strip
// along the bar is drawn, so that strip alone is what the pointer can hit.
static void __gui_frame_paint(gWgt* w) {
  const gui* g = static_cast<const gui*>(w->user);
  const gwGrp* group = g ? g->group : nullptr;
  const bool horizontal = group && (group->p.value & 1);
  const plat::GlScope matrix;
  glTranslatef(w->x, w->y, 0.0f);
  if (w->window->picking) {
    if (horizontal)
      glRectf(0.0f, 0.0f, w->outerW, 3.0f);
    else
      glRectf(0.0f, 0.0f, 3.0f, w->outerH);
    return;
  }
  // The lit colour is the enabled frame's, whether or not the pointer is over it.
  gwColorSelect(w->window, w->active ? w->shade : w->color);
  glBegin(GL_LINES);
  if (horizontal) {
    glVertex2f(0.0f, 0.5f);
    glVertex2f(w->outerW, 0.5f);
    glVertex2f(0.0f, 2.5f);
    glVertex2f(w->outerW, 2.5f);
  } else {
    glVertex2f(0.5f, 0.0f);
    glVertex2f(0.5f, w->outerH);
    glVertex2f(2.5f, 0.0f);
    glVertex2f(2.5f, w->outerH);
  }
  glEnd();
  // The outline starts 4.5 pixels in on the bar side, leaving the bar's band outside it.
  if (w->value.i32) {
    glBegin(GL_LINE_LOOP);
    if (horizontal) {
      glVertex2f(0.5f, 4.5f);
      glVertex2f(w->outerW - 0.5f, 4.5f);
      glVertex2f(w->outerW - 0.5f, w->outerH - 0.5f);
      glVertex2f(0.5f, w->outerH - 0.5f);
    } else {
      glVertex2f(4.5f, 0.5f);
      glVertex2f(w->outerW - 0.5f, 0.5f);
      glVertex2f(w->outerW - 0.5f, w->outerH - 0.5f);
      glVertex2f(4.5f, w->outerH - 0.5f);
    }
    glEnd();
  }
}

// A frame that is hidden or invalid, or has no window, is not redrawn.
void __gui_frame_redraw(gui* g) {
  gWgt* f = g ? gWgtValid(g->frame) : nullptr;
  if (!f || !gWgtShown(f) || !f->window) return;
  // Listed already, the frame would be drawn before the widgets queued since: the whole
  // window is repainted instead.
  for (const ListNode* n = f->window->redrawList.first; n; n = n->next)
    if (n->data == f) {
      f->window->repaint = kGwRedrawWhole;
      return;
    }
  gWgtSetState(f, kGwStateRedraw);
}
