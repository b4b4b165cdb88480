// Layout groups: a window's widgets are placed through groups kept in four corner lists; a
// group lines its widgets up in rows (a horizontal group) or columns (a vertical one), gives
// each widget its place as it is made, and is computed once the window is laid out. A
// container widget gets a layout of its own, fitted into its box.
#pragma once

#include <cstdint>

#include "util/list.h"

struct gwWindow;
struct gwFont;
struct gWgt;

constexpr uint32_t kGwGrpTag = 0x47475250u;  // "PRGG"

// Group flags.
constexpr uint32_t kGwGrpDirMask = 0x7;
constexpr uint32_t kGwGrpHorizontal = 1;
constexpr uint32_t kGwGrpVertical = 2;
constexpr uint32_t kGwGrpStacked = 4;
constexpr uint32_t kGwGrpStackMask = 0x38;
constexpr uint32_t kGwGrpNextRight = 8;   // next column to the right / grows in width
constexpr uint32_t kGwGrpNextBelow = 16;  // next row below / grows in height
constexpr uint32_t kGwGrpRowPerWidget = 0x40;
constexpr uint32_t kGwGrpNotPlaced = 0x40000000;  // widgets made meanwhile keep their own place
constexpr uint32_t kGwGrpBoxed = 0x400000;        // fitted into the container's box
constexpr uint32_t kGwGrpRowsEmpty = 0x1000000;   // rows open with a running size of zero
constexpr uint32_t kGwGrpDefaultFlags = 10;       // vertical, columns to the right

// Row alignment flags.
constexpr uint32_t kGwRowAlignMask = 0x700;
constexpr uint32_t kGwRowAlignFar = 0x100;
constexpr uint32_t kGwRowAlignCentre = 0x200;
constexpr uint32_t kGwRowAlignNear = 0x400;
constexpr uint32_t kGwRowCrossMask = 0xC000;
constexpr uint32_t kGwRowCrossFar = 0x4000;
constexpr uint32_t kGwRowCrossCentre = 0x8000;
constexpr uint32_t kGwRowAlignOnClose = 0x800000;  // bit 23

struct gwGrpRow {
  gWgt* first;
  gWgt* last;
  float x, y;              // origin
  float finalW, finalH;    // set when closed
  float runW, runH;        // running size
  float insetX, insetY;
  float extentX, extentY;
  uint32_t flags;          // alignment flags and bit 23
};

constexpr int32_t kGwGrpNormal = 1;  // the only mode groups are made in

// The parameter block of a group (copied as a whole between groups and the layout's defaults).
struct gwGrpParams {
  int32_t mode;  // kGwGrpNormal
  uint32_t flags;
  float marginL, marginT, marginR, marginB;
  float spacingX, spacingY;
  uint32_t value;
};

struct gwGrpTemplate {
  uint32_t align;  // 0x8000 when the widget gives none
  float insetX, insetY, extentX, extentY;
};

struct gwGrp {
  uint32_t tag;  // "PRGG"
  gwGrp* next;
  gwGrp* prev;
  int32_t shown, hidden;
  uint32_t selector;
  float x, y;
  float outerW, outerH;      // content plus margins, written by the computation
  float contentW, contentH;  // grown while widgets are added
  gwWindow* window;
  gwGrpParams p;
  ListHT rows;               // of gwGrpRow
  gwGrpRow* row;             // the open row
  const float* box;          // a width, height pair to fit, or null
  gwGrpTemplate tmpl;
  float lastX, lastY;        // origin of the last opened row
  int32_t laidOut;
  int32_t lock;              // references that keep the group from deletion and clearing
};

// A corner list: its first group and its current group.
struct gwGrpList {
  gwGrp* head;
  gwGrp* current;
};

struct gwLayout {
  gwGrpList lists[4];
  int32_t enabled;
  gwGrpParams defaults;
  gwWindow* window;
};

// Per window: where the next widgets go.
struct gwLayoutState {
  gWgt* groupWidget;    // the current top-level widget
  gWgt* last;           // the last widget made
  uint32_t selector;    // group selector of the next widgets (kGwSelectorDefault by default)
  gwFont* font;         // the font the next widgets take
  uint32_t value;       // the group value that the next opened group receives
  uint32_t styleAdd, styleClear;  // style bits (0xf00000) added to / removed from the next widgets
};

constexpr const char* kFnLayoutCreate = "__layoutCreate";
constexpr const char* kFnLayoutGrpCreate = "__gwLayoutGrpCreate";
constexpr const char* kFnLayoutDataReset = "__gwLayoutDataReset";
constexpr const char* kFnGrpAddGliph = "__gwGrpAddGliph";

uint32_t gwGrpFlagsNormalize(uint32_t flags);
uint32_t gwAlignFlagsMerge(uint32_t style, uint32_t old);

// Layouts and layout states.
int __layoutCreate(gwLayout** out, gwWindow* win);
void gwLayoutDefaultsSet(gwLayout* layout, const gwGrpParams* block, int enabled);
int __gwLayoutDataReset(gwWindow* win, uint32_t selector);
// Frees every group (locks or not), the layout and the caller's pointer.
void gwLayoutFree(gwLayout** layout);
void gwLayoutStateFree(gwWindow* win);

// Lists and groups.
gwGrpList* gwLayoutListOf(gwLayout* layout, uint32_t selector);
gwGrp* __gwLayoutGrpCreate(gwLayout* layout, gwGrp* prev, uint32_t selector);
gwGrp* gwGrpListCurrent(gwLayout* layout, uint32_t selector);
gwGrp* gwGrpListCurrentOrCreate(gwLayout* layout, uint32_t selector);
gwGrp* gwGrpForWidget(gwLayout* layout, uint32_t selector);
gwGrp* gwGrpAppend(gwWindow* win, uint32_t selector);
gwGrp* gwGrpOpenBelow(gwLayout** layout, uint32_t selector, gwWindow* win, uint32_t value, int reuse);
gwGrp* gwGrpSetCurrent(gwGrp* g);

// Placing widgets and rows.
int __gwGrpAddGliph(gwGrp* g, gWgt* w);
// Row 0: the open row; selector 0: the group's.
void __gwGrpRowAlign(gwGrp* g, gwGrpRow* r = nullptr, uint32_t selector = 0);
void __gwGrpRowClose(gwGrp* g);

// Computation and extents.
void gwLayoutCompute(gwGrp* g);
void gwLayoutComputeAll(gwLayout* layout);
int gwLayoutExtent(gwWindow* win, int32_t* w, int32_t* h);
int gwLayoutVisibleExtent(gwWindow* win, int32_t* w, int32_t* h);
// Refreshes every widget's text, computes each container's own layout, then the window's.
void gwWindowLayout(gwWindow* win);

// Deletion.
int gwGrpDelete(gwGrpList* list, gwGrp* g);
void gwGrpListDelete(gwGrpList* list);
void gwLayoutDeleteAll(gwLayout** layout);
void gwGrpChainFree(gwGrp* first);
void gwGrpRowsFree(gwGrp* g);
void gwGrpClear(gwGrp* g);

// Shortcuts on a window's layout and layout state (window 0: the current window; selector 0:
// the state's current selector).
void gwGrpSelect(gwWindow* win, uint32_t bits);
uint32_t gwGrpSelectorSet(gwWindow* win, uint32_t bits);
gwGrp* gwGrpCurrentGet(gwWindow* win);
gwGrp* gwGrpGet(gwWindow* win, uint32_t selector);
gwGrp* gwGrpGetDefault(gwWindow* win, uint32_t selector);
gwGrp* gwGrpNew(gwWindow* win, uint32_t selector);
gwGrp* gwGrpGetOrCreate(gwWindow* win, uint32_t selector);
gwGrp* gwGrpOpen(gwWindow* win, uint32_t selector, int reuse);
uint32_t gwGrpFlagsSet(gwWindow* win, uint32_t flags);
void gwGrpSpacingXSet(gwWindow* win, float value);
void gwGrpSpacingYSet(gwWindow* win, float value);
void gwGrpPosSet(gwWindow* win, uint32_t selector, float x, float y);
float gwGrpHeight(gwWindow* win, uint32_t selector);
void gwGrpRowEnd(gwWindow* win);
void gwGroupScroll(gwGrp* g, float distance);
gWgt* gwFocusNext(gWgt* w);
// Calls fn on every widget of the group's rows (chains included).
void gwGrpForEachWidget(gwGrp* g, void (*fn)(gWgt* w, void* user), void* user);
