// The slice cell's panel: the task page (count, current index, whether the current object is
// shown, the file under it and its name) with the two task arrows, and the knot, vector and
// average rows, laid out with their first texts but without actions.
#pragma once

#include <cstdint>

#include "graph/cell.h"
#include "graph/guictrl.h"

struct gWgt;
struct gwWindow;

// The page's widget array, in creation order.
enum SlicePanelWgt {
  kSpCount, kSpIndex, kSpGui, kSpPrev, kSpNext,
  kSpParent, kSpParentI, kSpName, kSpNameE, kSpCreate, kSpDelete,
  kSpKnots, kSpKnot, kSpKnotPrev, kSpKnotNext, kSpSet, kSpReset, kSpAdd, kSpRem,
  kSpKnotX, kSpKnotY, kSpVecW, kSpVecH, kSpVecD, kSpVecA, kSpVecTn,
  kSpNr, kSpNrL, kSpXY, kSpF, kSpAvX, kSpAvY, kSpAvW, kSpPix,
  kSpWidgets
};
static_assert(kSpWidgets == 34, "the page holds 34 widgets");

// The panel builder of the slice cell: message 0 builds the page, 1 builds it again, and the
// options window's message builds it as that window's content; any other message is left alone.
void __cell_2Dto1D_PanelCreate(guiCtrl* slot, gwWindow* win, int32_t message);
// Lays the rows out in the group (the framework's create step).
void __cell_2Dto1D_PanelBuild(gwWindow* win, gui* g, gWgt** widgets);
// The two task arrows: the next one steps forward, the other back.
int __cell_2Dto1D_cb_TaskStep(gWgt* pressed, void* group);
// The refresher: the task texts from the bound cell.
void __cell_2Dto1D_TaskPage(gwWindow* win, guiCtrl* slot, gui* g, int32_t message);
