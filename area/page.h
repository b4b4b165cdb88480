// The draw area's pages: lens, grid and rule, information, data-list tab, coordinates and the
// view/work mode page, built through the panel framework in the slots of the area's panel, with
// the refreshes the draw cells and the data list call.
#pragma once

#include <cstdint>

#include "area/area.h"
#include "gw/wkind.h"

struct gui;
struct gWgt;
struct Clt;

// Page slots of the area's panel.
constexpr int32_t kPageLens = 0;
constexpr int32_t kPageGrid = 2;
constexpr int32_t kPageInfo = 3;
constexpr int32_t kPageTab = 5;
constexpr int32_t kPageCoord = 6;
constexpr int32_t kPageMode = 7;
constexpr int32_t kPagePlayer = 8;
// The builder message that makes one page: its slot plus one (0 builds the whole panel).
constexpr int32_t pageMessage(int32_t slot) { return slot + 1; }

// Stored widgets of each page.
enum LensPageWgt { kLensOn, kLensValues, kLensZoom, kLensSize, kLensShown, kLensWidgets };
enum CoordPageWgt {
  kCoordRound, kCoordData, kCoordXOn, kCoordX, kCoordXDown, kCoordXUp, kCoordYOn, kCoordY, kCoordYDown, kCoordYUp,
  kCoordZOn, kCoordZ, kCoordZDown, kCoordZUp, kCoordWidgets
};
enum ModePageWgt { kModeRound, kModeToggle, kModeCap1, kModeValue1, kModeCap2, kModeValue2, kModeCap3, kModeValue3,
                   kModeWidgets };
enum GridPageWgt {
  kGridColor, kGridBold, kGridStipple, kGridBlend, kGridMaster, kGridH, kGridV, kGridDouble,
  kRuleMaster, kRuleH, kRuleV, kRuleDouble, kGridSpacingX, kGridSpacingY, kGridStepX, kGridStepY,
  kGridInnerX, kGridInnerXOn, kGridInnerY, kGridInnerYOn, kGridFreeX, kGridFreeY, kGridBoundsLock,
  kGridWidgets
};
enum InfoPageWgt {
  kInfoLoaded, kInfoSources, kInfoName, kInfoHdrLine, kInfoHdrSizes, kInfoHdrType, kInfoPack, kInfoPackText,
  kInfoHdrItem4, kInfoCopy, kInfoType, kInfoLine, kInfoGrey, kInfoSizes,
  kInfoBanks, kInfoBank, kInfoBankPrev, kInfoBankNext, kInfoClts, kInfoClt, kInfoCltPrev, kInfoCltNext,
  kInfoStreams, kInfoStream, kInfoStreamPrev, kInfoStreamNext, kInfoFrames, kInfoWidgets
};
constexpr int kTabWidgets = 1;

constexpr const char* kInfoNone = "[none]";
constexpr const char* kInfoOriginal = "[Original]";
constexpr const char* kInfoCopyData = "[Copy data]";
constexpr const char* kInfoGreyText = "[Grey]";
constexpr const char* kModeView = "View mode";
constexpr const char* kModeWork = "Work mode";

// The pages of a request of the area's panel builder: 0 lens, information and grid; -1
// coordinates, mode and tab (the window follows); 1, 3, 4, 6, 7 or 9 the one page. 1 when the
// request is done with the pages, 0 when the window is still to be built.
int __drawAreaPagesBuild(guiCtrl* ctrl, gwWindow* window, int32_t request);
// The widgets a page stores (0 for a slot without a page).
int32_t __drawAreaPageWidgets(int32_t slot);
// A page of the area that exists (its widgets made), or null.
gui* __drawAreaPage(CellDrawArea* area, int32_t slot);
// The area a page's widget callback works on.
CellDrawArea* __drawAreaOfPage(gui* page);

// --- lens page ---
void __drawLensPageCreate(gwWindow* win, gui* g, gWgt** w);
void __drawLensPageUpdate(gwWindow* win, guiCtrl* ctrl, gui* g, int32_t message);
void __drawLensNotify(CellDrawArea* area);
void __drawLensUpdate(CellDrawArea* area);
void __drawLensSideSet(CellDrawArea* area, uint32_t on);
void __drawLensPageDraw(gWgt* toggle);

// --- coordinate and mode pages ---
void __drawCoordPageCreate(gwWindow* win, gui* g, gWgt** w);
void __drawCoordPageUpdate(gwWindow* win, guiCtrl* ctrl, gui* g, int32_t message);
// Rewrites the X and Y fields from the last numbers.
void __drawCoordFormat(CellDrawArea* area);
// Rewrites the X (y = 0) or the Y field from the last number.
void __drawCoordShow(CellDrawArea* area, int y);
// Rewrites the value field from the last value.
void __drawValueFormat(CellDrawArea* area);
// The value read-out, its field painted at once (frame playback).
void __drawValueUpdateNow(CellDrawArea* area, const DrawCursor* cursor);
void __drawModePageCreate(gwWindow* win, gui* g, gWgt** w);
void __drawModePageUpdate(gwWindow* win, guiCtrl* ctrl, gui* g, int32_t message);
void __drawModePageRefresh(CellDrawArea* area);
// "Work mode" when work is non-zero, else "View mode".
void __drawModeText(gWgt* toggle, int32_t work);
// The coordinate and mode pages' commands (the page is the user word).
int __cb_coord_rounding(gWgt* toggle, void* page);
int __cb_value_rounding(gWgt* toggle, void* page);
int __cb_mode_toggle(gWgt* toggle, void* page);

// --- grid page ---
void __drawGridPageCreate(gwWindow* win, gui* g, gWgt** w);
void __drawGridPageUpdate(gwWindow* win, guiCtrl* ctrl, gui* g, int32_t message);
void __drawGridPageRefresh(CellDrawArea* area);
// The four spacing fields from the pair.
void __drawGridSpacingShow(gui* page, const AxisStatePair* pair);
// The grid (rule) master follows the axes: on with either axis's grid (rule) on; the toggle
// follows and the ruler painters are chosen again.
void __drawGridMasterSync(CellDrawArea* area, gui* page);
void __drawRuleMasterSync(CellDrawArea* area, gui* page);
// The grid page's commands (the page is the user word); Enter in a spacing field runs
// __cb_grid_spacing.
int __cb_grid_color(gWgt* toggle, void* page);
int __cb_grid_bold(gWgt* toggle, void* page);
int __cb_grid_stipple(gWgt* toggle, void* page);
int __cb_grid_blend(gWgt* toggle, void* page);
int __cb_grid_double(gWgt* toggle, void* page);
int __cb_grid_master(gWgt* toggle, void* page);
int __cb_grid_x(gWgt* toggle, void* page);
int __cb_grid_y(gWgt* toggle, void* page);
int __cb_rule_master(gWgt* toggle, void* page);
int __cb_rule_x(gWgt* toggle, void* page);
int __cb_rule_y(gWgt* toggle, void* page);
int __cb_grid_spacing(gWgt* field, void* page);
int __cb_grid_cursor_opt(gWgt* toggle, void* page);
int __cb_grid_bounds_lock(gWgt* toggle, void* page);

// --- information page ---
void __drawInfoPageCreate(gwWindow* win, gui* g, gWgt** w);
void __drawInfoPageUpdate(gwWindow* win, guiCtrl* ctrl, gui* g, int32_t message);
void __drawInfoPageRefresh(CellDrawArea* area);
void __drawInfoCurrentShow(CellDrawArea* area);
void __drawInfoFramesShow(CellDrawArea* area);
void __drawInfoShow(Board* board, gui* page);
void __drawInfoFill(Stream* stream, gui* page);

// --- data-list tab page ---
void __drawTabPageCreate(gwWindow* win, gui* g, gWgt** w);
void __drawTabPageUpdate(gwWindow* win, guiCtrl* ctrl, gui* g, int32_t message);
void __drawTabRefill(CellDrawArea* area);
void __drawTabRelayout(gWgt* tab);
void __drawTabStatesRefresh(CellDrawArea* area);
int __drawTabSelect(CellDrawArea* area, int code);
int __drawTabRemove(CellDrawArea* area, Clt* clt, int code);

// What the draw cells ask of their area's pages (the area's operation table).
void __drawAreaPagesRefresh(CellDrawArea* area, CellDraw* cell, int32_t what);

// Widgets of the pages.
namespace areapage {
constexpr uint32_t kColorCaption = 0x4625A5A, kShadeCaption = 0x4727272;
constexpr uint32_t kColorField = 0x47F7C7E;
constexpr const char* kStepBack = "\x03";
constexpr const char* kStepNext = "\x04";
constexpr float kRow = 13.0f;
constexpr uint32_t kMarginsLeft = 4;  // a page frame's left margin

struct Spec {
  uint32_t kind = kGwKindLabel;
  float width = -1.0f;  // negative: from the text
  float height = kRow;
  const char* text = "";
  uint32_t align = kGwAlignLabel;
  uint32_t color = 0;  // 0: the class's
  uint32_t shade = 0;
  uint32_t valueType = 0;
};
// A widget in the window's current group; the command runs on a click, the enter callback on
// Enter in a field; both get the page.
gWgt* put(gwWindow* win, const Spec& s, gui* page = nullptr, int (*command)(gWgt*, void*) = nullptr,
          int (*enter)(gWgt*, void*) = nullptr);
gWgt* caption(gwWindow* win, float width, const char* text, gui* page = nullptr,
              int (*command)(gWgt*, void*) = nullptr);
gWgt* step(gwWindow* win, const char* glyph, gui* page = nullptr, int (*command)(gWgt*, void*) = nullptr);
void rowEnd(gwWindow* win);
// Text and toggle state, redrawn when they change (text: true when it did).
bool text(gWgt* w, const char* s);
void pressed(gWgt* w, uint32_t on);
void shown(gWgt* w, int on);
}  // namespace areapage
