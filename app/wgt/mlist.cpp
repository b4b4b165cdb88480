// The multi-line list widget.
#include "app/wgt/mlist.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gw/font.h"
#include "gw/input.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/log.h"

namespace {

// Line height used when the list has no built font.
constexpr float kNoFontLine = 14.0f;
// When dragged, the list is held at least 6 px from the window's left and top edges and 10 px from
// its right and bottom edges.
constexpr float kEdgeNear = 6.0f, kEdgeFar = 10.0f;
// Half the width and the full height of the collapse marker: the triangle is 8 px wide and 4 px
// tall.
constexpr float kTriangle = 4.0f;

// A built font's line is its ascent plus descent plus 2 px; for example, ascent 10 and descent 3
// give 15.
float fontLine(const gwFont* f) { return f && f->built ? 2.0f + f->ascent + f->descent : kNoFontLine; }

// The tests are written negated so that a NaN field fails them and takes the default, just as an
// out-of-range value does.
wgtMListLayout corrected(const wgtMListLayout& in, const gwFont* font) {
  wgtMListLayout l = in;
  if (!(l.spacing > 1.0f)) l.spacing = 2.0f;
  if (!(l.spacingX > 1.0f)) l.spacingX = 2.0f;
  if (!(l.lineHeight > fontLine(font))) l.lineHeight = fontLine(font);
  if (!(l.offsetX >= 0.0f)) l.offsetX = 0.0f;
  if (!(l.offsetY >= 0.0f)) l.offsetY = 0.0f;
  // A negative or NaN margin becomes 0, and 0 stays 0. A margin between 0 and 5 is raised to 5, so
  // 2.5 becomes 5 while 7 stays 7.
  for (float* m : {&l.margin, &l.marginR}) {
    if (!(*m >= 0.0f)) *m = 0.0f;
    else if (*m > 0.0f && *m < 5.0f) *m = 5.0f;
  }
  l.columns = std::min(l.columns, kWgtMListCountMax);
  l.rows = std::min(l.rows, kWgtMListCountMax);
  // An oversized row limit becomes 0x10000 only when limitOn is set; otherwise it becomes 0.
  if (l.rowLimit > kWgtMListRowLimit) l.rowLimit = l.limitOn ? kWgtMListRowLimit : 0;
  return l;
}

// Clears both cells' strings in every row before the array itself is released; a null array skips
// the loop.
void rowsFree(wgtMListRow* rows, int32_t count) {
  for (int32_t i = 0; rows && i < count; ++i)
    for (wgtMListCell& cell : rows[i].cells) __xstrClear(&cell.text);
  std::free(rows);
}

// For example, 3 rows of 15 px, a top offset of 2 and a header of 6 give 45 + 4 + 6 = 55.
float fullHeight(const wgtMListCtrl* c) {
  return static_cast<float>(c->rowCount) * c->lineHeight + 2.0f * c->top + c->header;
}

// The width only ever grows, taking the larger of the current width and the widest row plus its
// margins. The height follows the row count both ways. The outer size moves by the same deltas, so
// the border around the inner size is kept.
void sizeUpdate(gWgt* w, wgtMListCtrl* c) {
  float width = 0.0f;
  for (int32_t i = 0; i < c->rowCount; ++i) width = std::max(width, c->rows[i].width);
  const float wNew = std::max(w->w, c->nameX + width + c->marginR);
  const float hNew = fullHeight(c);
  w->outerW += wNew - w->w;
  w->outerH += hNew - w->h;
  w->w = wNew;
  w->h = hNew;
}

// The row under a height inside the rows area, counted from the first row shown.
int32_t rowAt(const wgtMListCtrl* c, float y) {
  const float from = c->header + 4.0f + c->top;
  if (y < from || c->rowCount <= 0) return -1;
  const int32_t n = c->firstShown + static_cast<int32_t>((y - from) / c->lineHeight);
  return std::min(n, c->rowCount - 1);
}

}  // namespace

// The kind check keeps another widget's user pointer from being read as a list.
wgtMListCtrl* wgtMListCtrlOf(const gWgt* w) {
  return w && w->kind == kWgtKindMList ? static_cast<wgtMListCtrl*>(w->user) : nullptr;
}

gWgt* wgtMListCreate(gwWindow* win, const wgtMListLayout* layout, float size[2], gWgt* prev, gwFont* font) {
  // calloc leaves the list with no rows, no selection, not collapsed and firstShown at 0.
  auto* c = static_cast<wgtMListCtrl*>(std::calloc(1, sizeof(wgtMListCtrl)));
  if (!c) {
    __clibError("wgt mlist:", kClibNoMemory);
    return nullptr;
  }
  gwWindow* target = win ? gwWindowFromHandle(win) : nullptr;
  // The font is the given one, else the target window's font, else none; with no font, fontLine
  // falls back to 14.
  c->font = font ? font : target ? target->font : nullptr;
  c->layout = corrected(layout ? *layout : wgtMListLayout{}, c->font);
  c->lineHeight = fontLine(c->font);
  c->top = c->layout.spacing + c->layout.offsetY;
  c->nameX = c->layout.margin + c->layout.offsetX;
  c->marginR = c->layout.marginR;
  c->header = kWgtMListHeader;
  gWgtDesc d{};
  d.version = kGwDescVersion;
  d.kind = kWgtKindMList;
  d.style = kWgtMListStyle;
  // The starting width is the name column's x on both sides plus 40; with the default margin of 5
  // this gives 50. With no rows the height is 2 * top + header.
  d.width = 2.0f * c->nameX + 40.0f;
  d.height = fullHeight(c);
  d.color = kGwColorClassDefault;
  d.paint = wgtMListPaint;
  d.command = wgtMListClick;
  d.mouse = wgtMListDrag;
  gWgt* w = gWgtAdd(win, prev, &d, prev ? kGwAddAfter | kGwAddNotPlaced : kGwAddNotPlaced);
  // No release hook is attached yet, so the control must be freed here.
  if (!w) {
    std::free(c);
    return nullptr;
  }
  w->user = c;
  // From here the widget owns c and releases it through wgtMListFree.
  w->userRelease = wgtMListFree;
  w->cursor = w->cursorAlt = gwCursorGet(kGwCursorArrow);
  if (size) {
    size[0] = w->outerW;
    size[1] = w->outerH;
  }
  return w;
}

// firstShown and selected refer into the array, so they are reset along with it.
void wgtMListRowsFree(wgtMListCtrl* c) {
  if (!c) return;
  rowsFree(c->rows, c->rowCount);
  c->rows = nullptr;
  c->rowCount = 0;
  c->firstShown = 0;
  c->selected = nullptr;
}

void wgtMListFree(void* data) {
  auto* c = static_cast<wgtMListCtrl*>(data);
  wgtMListRowsFree(c);
  std::free(c);
}

int wgtMListSetRows(gWgt* w, int column, const char* const* texts, int count) {
  wgtMListCtrl* c = wgtMListCtrlOf(w);
  if (!c || column < 0 || column > 1 || count < 0 || count > kWgtMListRowLimit) return 0;
  // The new array is allocated before the old one is freed, so a failed allocation leaves the old
  // rows intact. A changed count starts from zeroed rows, which empties the other column too; an
  // unchanged count keeps it.
  if (count != c->rowCount) {
    auto* rows = count ? static_cast<wgtMListRow*>(std::calloc(static_cast<size_t>(count), sizeof(wgtMListRow)))
                       : nullptr;
    if (count && !rows) {
      __clibError("wgt mlist:", kClibNoMemory);
      return 0;
    }
    wgtMListRowsFree(c);
    c->rows = rows;
    c->rowCount = count;
  }
  float tallest = 0.0f, names = 0.0f;
  // Each call fills one column. A missing text clears that cell.
  for (int i = 0; i < count; ++i) {
    wgtMListRow& r = c->rows[i];
    wgtMListCell& cell = r.cells[column];
    cell.align = kWgtMListCellAlign;
    cell.size = kWgtMListCellSize;
    if (texts && texts[i])
      __xstrAssign(&cell.text, texts[i]);
    else
      __xstrClear(&cell.text);
    const char* s = cell.text ? cell.text.c_str() : "";
    cell.width = gwTextWidth(c->font, s);
    tallest = std::max(tallest, gwTextHeight(c->font, s, nullptr));
    // The last row can never be selected.
    r.notSelectable = i == count - 1 ? 1 : 0;
    // The widest name is read from column 0 even when this call sets column 1, so names set by an
    // earlier call still count.
    names = std::max(names, r.cells[0].width);
  }
  // For example, names up to 60 px wide with spacingX 2 put the value column 62 px right of the
  // name column.
  c->valueOffset = names + c->layout.spacingX;
  for (int i = 0; i < count; ++i)
    c->rows[i].width = c->valueOffset + c->rows[i].cells[1].width;
  // The line height follows this column's tallest text plus 2. If every cell is empty it is left
  // unchanged.
  if (tallest > 0.0f && tallest + 2.0f != c->lineHeight) c->lineHeight = tallest + 2.0f;
  sizeUpdate(w, c);
  return 1;
}

int wgtMListClick(gWgt* w, void*) {
  wgtMListCtrl* c = wgtMListCtrlOf(w);
  if (!c) return 0;
  const float x = static_cast<float>(gwInput().x) - w->x, y = static_cast<float>(gwInput().y) - w->y;
  // A press outside the outer rectangle is left unhandled, so the call returns 0.
  if (x < 0.0f || y < 0.0f || x >= w->outerW || y >= w->outerH) return 0;
  // The header zone is header + 4 px tall, the same strip wgtMListPaint fills.
  if (y <= 4.0f + c->header) {
    // The header is the list's handle: from here on a press drags it along both axes through
    // its mouse callback. The header's word 515 (0x203) is these flag bits of the widget.
    w->flags = kGwDragX | kGwDragY | kGwDragMouse;
    // Only a double click, left or right, toggles the collapsed state; a single press only makes
    // the list draggable.
    if (gwInput().buttons == kGwButtonLeftDouble || gwInput().buttons == kGwButtonRightDouble) {
      c->collapsed = !c->collapsed;
      gWgtSetState(w, kGwStateRedrawAll);
    }
    return 1;
  }
  // Only a press right of the value column's start selects a row. A collapsed list ignores its
  // rows.
  if (!c->collapsed && c->rowCount > 0 && x > c->nameX + c->valueOffset) {
    const int32_t i = rowAt(c, y);
    // The last row and rows with no value text cannot be selected.
    if (i >= 0 && !c->rows[i].notSelectable && c->rows[i].cells[1].text) {
      c->selected = &c->rows[i];
      gWgtSetState(w, kGwStateRedraw);
      return 1;
    }
  }
  // Any other press drops the selection, and asks for a redraw only if a row was selected.
  if (c->selected) {
    c->selected = nullptr;
    gWgtSetState(w, kGwStateRedraw);
  }
  return 1;
}

void wgtMListDrag(gWgt* w, const int32_t* pos) {
  if (!wgtMListCtrlOf(w) || !pos) return;
  const gwWindow* win = w->window;
  const gwInputState& in = gwInput();
  // The grab offset keeps the point under the pointer fixed. If the window is too small for the
  // list, the max still places it at 6.
  float x = static_cast<float>(pos[0]) - in.grabX, y = static_cast<float>(pos[1]) - in.grabY;
  x = std::max(kEdgeNear, std::min(x, static_cast<float>(win->width) - kEdgeFar - w->outerW));
  y = std::max(kEdgeNear, std::min(y, static_cast<float>(win->height) - kEdgeFar - w->outerH));
  gWgtMoveTo(w, x, y);
  // The list repaints at once, but only when its window can be drawn.
  if (gwWindowMakeCurrentIfDrawable(w->window)) {
    gwWindowPaint(w->window);
    gwWindowPresent(w->window);
  }
}

void wgtMListPaint(gWgt* w) {
  const wgtMListCtrl* c = wgtMListCtrlOf(w);
  if (!c) return;
  const float x0 = w->x, y0 = w->y, width = w->outerW;
  // A collapsed list occupies only its header strip, both for hit testing and for drawing.
  const float height = c->collapsed ? c->header + 4.0f : w->outerH;
  // In the picking pass only the rectangle is filled, with no colours or text.
  if (w->window->picking) {
    glRectf(x0, y0, x0 + width, y0 + height);
    return;
  }
  // The list never draws outside its own rectangle.
  const GLdouble planes[4][4] = {{1, 0, 0, -x0}, {-1, 0, 0, x0 + width}, {0, 1, 0, -y0}, {0, -1, 0, y0 + height}};
  for (int i = 0; i < 4; ++i) {
    glClipPlane(GL_CLIP_PLANE0 + i, planes[i]);
    glEnable(GL_CLIP_PLANE0 + i);
  }
  glPointSize(3.0f);
  glColor3f(0.95f, 0.97f, 1.0f);
  glRectf(x0, y0, x0 + width, y0 + c->header + 4.0f);
  glColor3f(0.7f, 0.72f, 0.75f);
  glBegin(GL_LINES);
  // The half-pixel coordinates centre each one-pixel line on a pixel row.
  glVertex2f(x0, y0 + 2.5f);
  glVertex2f(x0 + width, y0 + 2.5f);
  glVertex2f(x0, y0 + 4.5f);
  glVertex2f(x0 + width, y0 + 4.5f);
  glEnd();
  if (c->collapsed) {
    const float mid = x0 + width * 0.5f - kTriangle;
    glBegin(GL_TRIANGLES);
    glVertex2f(mid, y0 + 5.0f);
    glVertex2f(mid + 2.0f * kTriangle, y0 + 5.0f);
    glVertex2f(mid + kTriangle, y0 + 5.0f + kTriangle);
    glEnd();
  } else {
    const float rowsTop = y0 + c->header + 4.0f;
    glColor3f(0.9f, 0.92f, 0.95f);
    glRectf(x0, rowsTop, x0 + width, y0 + w->outerH);
    float line = rowsTop + c->top;
    const float bottom = y0 + w->outerH;
    const gwFont* f = c->font;
    const float descent = f ? f->descent : 0.0f;
    // A row is drawn only if its whole line fits above the bottom, with 0.5 px of tolerance.
    for (int32_t i = c->firstShown; i < c->rowCount && line + c->lineHeight <= bottom + 0.5f; ++i) {
      const wgtMListRow& r = c->rows[i];
      const float base = std::floor(line + c->lineHeight - descent - 1.0f);
      glColor3f(0.0f, 0.0f, 0.0f);
      for (int k = 0; k < 2; ++k) {
        if (!r.cells[k].text || !f) continue;
        const char* s = r.cells[k].text.c_str();
        gwTextRun run{0.0f, 0.0f, s, 0, __xstrLen(r.cells[k].text), 0};
        gwTextFitDrawAt(f, &run, x0 + c->nameX + (k ? c->valueOffset : 0.0f), base);
      }
      // The selected row is underlined in red 1.5 px below its baseline, across the row's full
      // width.
      if (&r == c->selected) {
        glColor3f(0.9f, 0.0f, 0.0f);
        glBegin(GL_LINES);
        glVertex2f(x0 + c->nameX, base + 1.5f);
        glVertex2f(x0 + c->nameX + r.width, base + 1.5f);
        glEnd();
      }
      line += c->lineHeight;
    }
  }
  // Resets the point size and turns the four clip planes off, so later drawing is not clipped to
  // this list.
  glPointSize(1.0f);
  for (int i = 0; i < 4; ++i) glDisable(GL_CLIP_PLANE0 + i);
}
