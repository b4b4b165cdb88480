/*
 * Builds and refreshes the slice cell's panel page. PanelCreate checks the slot and message, then
 * hands the framework a group with PanelBuild as its builder and TaskPage as its refresher.
 * PanelBuild lays out every row of widgets into the array indexed by SlicePanelWgt. TaskPage later
 * fills the task texts by those indices, so widget order and enum order must match. Only the two
 * task arrows get a callback, which steps the bound cell's current task.
 */
#include "proc/cell/slice_panel.h"

#include <cstdio>
#include <cstring>

#include "app/panel/gui.h"
#include "app/panel/wgtput.h"
#include "gw/color.h"
#include "gw/edit.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "io/cell/panel_pages.h"
#include "proc/cell/slice_cell.h"
#include "util/name_marks.h"
#include "util/xstr.h"

namespace {

// The builder's own messages beside the options one.
constexpr int32_t kMessageBuild = 0;
// Sent to rebuild the page; the group is then created without the top-left anchoring selector.
constexpr int32_t kMessageBuildAgain = 1;

constexpr int32_t kGroupTasks = 0;
// file-local: this panel's own count of groups
constexpr int32_t kGroups = 1;
// file-local: this panel's row height
constexpr float kRowHeight = 13.0f;
constexpr float kCaption = -1.0f;
// file-local: this panel's tab title
constexpr const char* kTitle = "T";
constexpr const char* kArrowNext = "\x04";

// Alignment words: captions, the read-only first field of a block, the other fields and texts,
// the arrows and the buttons.


gWgt* put(gwWindow* win, uint32_t kind, float width, const char* text, uint32_t align,
          uint32_t valueType = kGwEditNone) {
  return __gui_wgt_put(
      win, {.kind = kind, .width = width, .height = kRowHeight, .text = text, .align = align, .valueType = valueType});
}

// A label whose width is the caption value, so the framework sizes it.
void caption(gwWindow* win, const char* text) { put(win, kGwKindLabel, kCaption, text, kGwAlignLabel); }

// Every field starts with the text "0" until the refresher or the user fills it.
gWgt* field(gwWindow* win, uint32_t valueType, float width, uint32_t align = kGwAlignNumber) {
  return put(win, kGwKindEdit, width, "0", align, valueType);
}

gWgt* button(gwWindow* win, uint32_t kind, float width, const char* text) {
  return put(win, kind, width, text, kGwAlignCaption);
}

// Step arrows use a repeating text button, so holding one keeps stepping.
gWgt* arrow(gwWindow* win, const char* glyph) { return put(win, kGwKindTextButtonRepeat, 10.0f, glyph, kGwAlignStep); }

// A caption and a double field on a row of their own.
gWgt* doubleRow(gwWindow* win, const char* text) {
  caption(win, text);
  gWgt* w = field(win, kGwEditDouble, 80.0f);
  iopanel::rowEnd(win);
  return w;
}

// Null unless the slot's cell is really a slice cell, so later code may treat it as a Cell2Dto1D.
Cell* boundCell(const guiCtrl* slot) { return slot && __cell_2Dto1D_of(slot->cell) ? slot->cell : nullptr; }

}  // namespace

void __cell_2Dto1D_PanelCreate(guiCtrl* slot, gwWindow* win, int32_t message) {
  if (!slot || !__gui_owner_test(slot, __cell_2Dto1D_PanelCreate)) return;
  // A control cell builds the page in its own window with its own message: the page is that
  // window's whole content.
  const bool options = message == kPanelOptions;
  // Any message other than build, build again or options is ignored, as is a slot without a slice
  // cell.
  if (!boundCell(slot) || (message != kMessageBuild && message != kMessageBuildAgain && !options)) return;
  // The first window seen is kept in the slot; later calls without a window reuse it.
  if (!slot->head.window) slot->head.window = win;
  if (!win) win = slot->head.window;
  // A slot without a title gets the panel's tab title.
  if (__xstrLen(slot->head.title) == 0) __xstrAssign(&slot->head.title, kTitle);
  // The first build anchors the page at the window's top-left corner.
  const uint32_t selector = message != kMessageBuildAgain ? kGwSelectorTop | kGwSelectorLeft : 0;
  // One group holding all kSpWidgets widgets; the framework calls PanelBuild to lay it out and
  // TaskPage to refresh it.
  __gui_group_create(win, slot, selector, __gui_key(__cell_2Dto1D_PanelCreate), kSpWidgets, kGroupTasks, kGroups,
                     message, __cell_2Dto1D_PanelBuild, __cell_2Dto1D_TaskPage);
}

void __cell_2Dto1D_PanelBuild(gwWindow* win, gui* g, gWgt** w) {
  if (!g || !w) return;
  // An untitled group takes its owner's title only when that title is exactly one character;
  // otherwise it gets the tab title.
  if (__xstrLen(g->title) == 0) {
    const XStr parent = g->owner ? g->owner->head.title : XStr{};
    __xstrAssign(&g->title, __xstrLen(parent) == 1 ? parent.c_str() : kTitle);
  }
  gWgtStyleDefaultSet(win, kGwStyleFrameMask);
  // No current widget, so the rows start in a fresh layout state.
  gWgtSetCurrent(win, nullptr);
  iopanel::rowsStart(win);

  caption(win, "Tasks:");
  // The task count is read-only; the index in the next row is editable.
  w[kSpCount] = field(win, kGwEditUInt, 48.0f, kGwAlignReadOnlyField);
  iopanel::rowEnd(win);
  w[kSpIndex] = field(win, kGwEditUInt, 48.0f);
  // Label box showing "Gui" or a blank for the current task; TaskPage fills it.
  w[kSpGui] = put(win, kGwKindLabelBox, 22.0f, " ", kGwAlignNumber);
  w[kSpPrev] = arrow(win, kArrowBack);
  w[kSpNext] = arrow(win, kArrowNext);
  iopanel::rowEnd(win);
  // Starts with the no-palette text that TaskPage also uses when the current object has no parent
  // file.
  w[kSpParent] = put(win, kGwKindLabelBox, 75.0f, kStatPaletteNone, kGwAlignNumber);
  w[kSpParentI] = button(win, kGwKindTextButton, 21.0f, "I");
  iopanel::rowEnd(win);
  w[kSpName] = put(win, kGwKindEdit, 73.0f, " ", kGwAlignNumber);
  w[kSpNameE] = button(win, kGwKindFlatToggle, 21.0f, "E");
  iopanel::rowEnd(win);
  w[kSpCreate] = button(win, kGwKindTextButton, 46.0f, "Create");
  // The button's caption text is shown exactly as written here.
  w[kSpDelete] = button(win, kGwKindTextButton, 46.0f, "Delite");
  iopanel::rowEnd(win);

  caption(win, "Knots:");
  w[kSpKnots] = field(win, kGwEditUInt, 62.0f, kGwAlignReadOnlyField);
  iopanel::rowEnd(win);
  w[kSpKnot] = field(win, kGwEditUInt, 62.0f);
  w[kSpKnotPrev] = arrow(win, kArrowBack);
  w[kSpKnotNext] = arrow(win, kArrowNext);
  iopanel::rowEnd(win);
  w[kSpSet] = button(win, kGwKindTextButton, 22.0f, "Set");
  w[kSpReset] = button(win, kGwKindTextButton, 11.0f, "R");
  w[kSpAdd] = button(win, kGwKindTextButton, 28.0f, "Add");
  w[kSpRem] = button(win, kGwKindTextButton, 28.0f, "Rem");
  iopanel::rowEnd(win);
  // Each doubleRow puts a caption and an 80-wide double field on a row of its own.
  w[kSpKnotX] = doubleRow(win, "X:");
  w[kSpKnotY] = doubleRow(win, "Y:");

  caption(win, "Vector [next knot]:");
  iopanel::rowEnd(win);
  w[kSpVecW] = doubleRow(win, "W:");
  w[kSpVecH] = doubleRow(win, "H:");
  w[kSpVecD] = doubleRow(win, "D:");
  caption(win, "A:");
  // Angle-typed edit field for the vector's direction.
  w[kSpVecA] = field(win, kGwEditAngle, 56.0f);
  w[kSpVecTn] = button(win, kGwKindFlatToggle, 20.0f, "Tn");
  iopanel::rowEnd(win);

  caption(win, "Vector [average]:");
  iopanel::rowEnd(win);
  w[kSpNr] = button(win, kGwKindFlatToggle, 20.0f, "Nr");
  w[kSpNrL] = button(win, kGwKindFlatToggle, 24.0f, "NrL");
  w[kSpXY] = button(win, kGwKindFlatToggle, 22.0f, "XY");
  w[kSpF] = button(win, kGwKindFlatToggle, 20.0f, "F");
  iopanel::rowEnd(win);
  w[kSpAvX] = doubleRow(win, "X:");
  w[kSpAvY] = doubleRow(win, "Y:");
  w[kSpAvW] = doubleRow(win, "W:");
  caption(win, "Pix:");
  // Unsigned pixel count of the average, on its own row with its caption.
  w[kSpPix] = field(win, kGwEditUInt, 62.0f);
  iopanel::rowEnd(win);

  // Only the task arrows act; the other rows show their first texts.
  for (const int i : {kSpPrev, kSpNext})
    if (w[i]) gWgtSetCallback(w[i], __cell_2Dto1D_cb_TaskStep, g);
}

// Always returns 1. It does nothing without a bound slice cell, without tasks or without the
// group's widget array.
int __cell_2Dto1D_cb_TaskStep(gWgt* pressed, void* group) {
  gui* g = static_cast<gui*>(group);
  Cell* cell = g ? boundCell(g->owner) : nullptr;
  const Cell2Dto1D* c = __cell_2Dto1D_of(cell);
  if (!c || !c->tasks.first || !g->widgets) return 1;
  // Only the next arrow steps forward; any other widget, or none, steps back.
  __cell_2Dto1D_TaskStep(cell, pressed && pressed == g->widgets[kSpNext] ? 1 : 0);
  return 1;
}

void __cell_2Dto1D_TaskPage(gwWindow*, guiCtrl* slot, gui* g, int32_t) {
  Cell* cell = boundCell(slot);
  if (!cell || !g || !g->widgets) return;
  // The group is redrawn before the texts are replaced.
  iopanel::redraw(g);
  const SliceTaskPage page = __cell_2Dto1D_TaskPageTexts(cell);
  // Sixteen bytes hold any 32-bit unsigned value in decimal (at most ten digits plus the
  // terminator).
  char number[16];
  std::snprintf(number, sizeof number, "%u", page.count);
  iopanel::text(g->widgets[kSpCount], number);
  std::snprintf(number, sizeof number, "%u", page.index);
  iopanel::text(g->widgets[kSpIndex], number);
  iopanel::text(g->widgets[kSpGui], page.gui);
  // By contents: unoptimised builds keep one copy of the literal per object file.
  const bool none = std::strcmp(page.parent, kStatPaletteNone) == 0;
  // A real parent name is shown through __nameMarked; the no-palette text is shown as it is.
  iopanel::text(g->widgets[kSpParent], none ? page.parent : __nameMarked(page.parent).c_str());
  iopanel::text(g->widgets[kSpName], page.name);
}
