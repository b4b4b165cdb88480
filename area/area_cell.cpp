// The draw-area cell: its record, creation with the control cell that gives it a window in a
// board window, its release, and the shared "Arial" fonts of area windows.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/app.h"
#include "graph/board.h"
#include "app/panel/ctrl.h"
#include "app/panel/gui.h"
#include "area/area.h"
#include "area/player.h"
#include "gw/font.h"
#include "gw/window.h"
#include "util/block.h"
#include "util/log.h"

namespace {

// Shared fonts of area windows, one per window. __drawAreaFontGet fills a free slot, and
// __drawAreaFontsRelease empties every slot.
gwFont* gFonts[kAreaFontSlots] = {};
// Every live area, in creation order. __drawAreaOfWindow searches it by panel window; create adds
// to it and destroy removes from it.
std::vector<CellDrawArea*> gAreas;

// Host flags indexed by board window slot; a slot past this table gets 0x2000.
constexpr uint32_t kSlotFlags[4] = {0x82000, 0x102000, 0x2000, 0x202000};
constexpr uint32_t kSlotTab = 0x800;
constexpr int kCtrlKindEmbedded = 1;

// Rounds an odd value up to the next even one: 7 gives 8, and 8 stays 8.
int32_t evenUp(int32_t v) { return v + (v & 1); }

}  // namespace

CellDrawArea* __drawAreaOfWindow(gwWindow* window) {
  if (!window) return nullptr;
  for (CellDrawArea* a : gAreas)
    if (a->panelWindow == window) return a;
  return nullptr;
}

void __drawLensSizeSet(LensState* lens, int32_t n) {
  if (!lens) return;
  // centre is the byte offset of the pixel at row N/2-1, column N/2 in an N×N RGB buffer: N=24
  // gives (288-24+12)*3 = 828.
  const int32_t N = std::clamp(n, kLensSizeMin, kLensSizeMax);
  lens->size = N;
  lens->centre = (N * (N / 2) - N + N / 2) * 3;
  const int64_t bytes = int64_t{N} * N * 3;
  // A buffer that is already large enough is kept, even when the lens shrinks. If allocation
  // fails, buffer is null and capacity is 0.
  if (lens->buffer && bytes <= lens->capacity) return;
  __alignedFree(lens->buffer);
  lens->buffer = static_cast<uint8_t*>(__alignedAlloc(static_cast<size_t>(bytes), 4));
  lens->capacity = lens->buffer ? static_cast<int32_t>(bytes) : 0;
}

CellDrawArea* __cell_draw_area_create(Board* board, Stream* stream) {
  void* mem = __alignedAlloc(sizeof(CellDrawArea), 32);
  if (!mem) {
    __clibError(kFnDrawAreaCreate, kClibNoMemory);
    return nullptr;
  }
  // The area is listed in gAreas before __cell_add, so a refused add returns null with the area
  // still listed.
  auto* a = new (mem) CellDrawArea();
  a->type = kCellDrawArea;
  if (stream) a->stream = stream;
  a->board = board;
  a->panel = __cell_draw_area_gliph;
  a->panelCount = kAreaPageCount;
  a->destroy = __cell_draw_area_destroy;
  a->title = kDrawAreaTitle;
  // A new lens is 24 pixels square at zoom 6.
  __drawLensSizeSet(&a->lens, 24);
  a->lens.zoom = 6.0f;
  __drawAxisStateInit(&a->axes);
  __drawAreaCellMakeCurrent(a, nullptr);
  gAreas.push_back(a);
  if (!__cell_add(board, a)) return nullptr;
  return a;
}

// An out-of-range slot falls back to 0. Without a control cell and host, the area is returned with
// no window.
CellDrawArea* __cell_draw_area_new(Board* board, int slot) {
  CellDrawArea* area = __cell_draw_area_create(board, nullptr);
  if (!area) return nullptr;
  Cell* ctrlCell = __cell_ctrl_create(board, nullptr, kCtrlKindEmbedded);
  CellCtrl* ctrl = __cell_ctrl(ctrlCell);
  if (!ctrl || !ctrl->host) return area;
  const int kind = slot >= 0 && slot < kBoardWindows ? slot : 0;
  BoardWindow& bw = board->windows[kind];
  gwWindow* parent = bw.window ? bw.window : board->mainWindow;
  if (parent) {
    // The control fills the parent to the right of the left column and above the bottom band; both
    // sizes are rounded up to even.
    ctrl->x = bw.leftWidth;
    ctrl->y = 0;
    ctrl->width = evenUp(parent->width - ctrl->x);
    ctrl->height = evenUp(parent->height - bw.bottomHeight);
  }
  const uint32_t flag = kind < static_cast<int>(std::size(kSlotFlags)) ? kSlotFlags[kind] : 0x2000;
  __guiCtrl_bind(ctrl->host, area);
  ctrl->host->flags |= flag | kSlotTab;
  if (parent) __guiCtrl_attach_new(board, ctrlCell, parent, flag);
  // The first area placed in a board window becomes that window's areaWindow.
  if (!bw.areaWindow) bw.areaWindow = __cell_ctrl_window(ctrlCell);
  return area;
}

// Cleanup clears back-pointers from the current and slot draw cells that still name this area. It
// frees the lens buffer but not the area record.
void __cell_draw_area_destroy(Cell* cell) {
  CellDrawArea* a = __cell_draw_area_of(cell);
  if (!a) return;
  __alignedFree(a->lens.buffer);
  a->lens.buffer = nullptr;
  a->lens.capacity = 0;
  if (a->current) a->current->area = nullptr;
  for (CellDraw*& s : a->slots) {
    if (s && s->area == a) s->area = nullptr;
    s = nullptr;
  }
  a->current = nullptr;
  a->font = nullptr;
  gAreas.erase(std::remove(gAreas.begin(), gAreas.end(), a), gAreas.end());
}

// An existing font for this window is reused. Otherwise the font goes into the first empty slot,
// giving null once both slots are held by other windows.
gwFont* __drawAreaFontGet(gwWindow* window) {
  if (!window) return nullptr;
  for (gwFont* f : gFonts)
    if (f && f->window == window) return f;
  for (gwFont*& slot : gFonts) {
    if (slot) continue;
    gwFont* f = gwFontCreate(window, nullptr, kGwFontSourceFace, kAreaFontFace, kAreaFontSize, 0, kGwFontCharset);
    if (!f) return nullptr;
    gwFontAttach(&slot, f);
    return slot;
  }
  return nullptr;
}

void __drawAreaFontPrefetch() { gwFontPrefetch(kAreaFontFace, kAreaFontSize, 0); }

int __drawAreaFontSet(CellDrawArea* area, gwFont* font) {
  if (!area || !area->panelWindow) return 0;
  if (!font) font = __drawAreaFontGet(area->panelWindow);
  if (!font) return 0;
  area->font = font;
  area->fontHeight = font->lineHeight;
  // Rows step one pixel past the line height, so a 13-pixel font steps 14.
  area->lineStep = font->lineHeight + 1.0f;
  area->labelStepV = area->lineStep;
  return 1;
}

// After detaching this window's areas, every slot is released, including fonts held by other
// windows.
void __drawAreaFontsRelease(gwWindow* window, void*) {
  for (CellDrawArea* a : gAreas)
    if (a->panelWindow == window) a->font = nullptr;
  for (gwFont*& slot : gFonts) gwFontSlotRelease(&slot);
}
