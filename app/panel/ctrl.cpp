// The control cell: creation, its two panel builders, the control window and its tab strip.
#include "app/panel/ctrl.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/board/board_gui.h"
#include "graph/board.h"
#include "app/panel/gui.h"
#include "app/wgt/tab.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "gw/wkind.h"
#include "plat/window.h"
#include "util/log.h"

namespace {

// The options kind's window size; every options cell gets these as its width and height when it is
// created.
constexpr int32_t kOptionsW = 254, kOptionsH = 200;
// Offsets added to the shared cascade position for an options cell; with the cascade at (0,0) the
// first options window is placed at (-80,220).
constexpr int32_t kOptionsDX = -80, kOptionsDY = 220;
// The cascade advances by this step after each options cell, so with the cascade at (0,0) the
// second options window is placed at (-34,250) and the third at (12,280).
constexpr int32_t kNextStepX = 46, kNextStepY = 30;
constexpr uint32_t kCtrlPaintColor = 0x04564C4C;
// file-local: the panel tab strip's look; the draw area's page tabs (a higher layer) follow it
constexpr uint32_t kTabTextStyle = 0x44083;
// file-local: the panel tab strip's look; the draw area's page tabs (a higher layer) follow it
constexpr float kTabHeight = 13.0f, kTabCreation = 60.0f, kTabStripEnd = 230.0f;
// file-local: the control cells' buttons, not the board's (app/board/board_start.cpp)
constexpr uint32_t kButtonColor = 0x04625A5A, kButtonFormColor = 0x047D7373;

// Shared cascade position, set by __cell_ctrl_pos_set and advanced by every options-kind creation;
// no other kind reads it.
int32_t gNextX = 0, gNextY = 0;
// Shared buffer that __cell_ctrl_title returns when it joins two titles; the next joined title
// overwrites it, so a caller that keeps the text must copy it, and snprintf cuts a join at 260
// characters.
char gTitle[261];

// The hosted cell is whatever cell the host slot is bound to; null when the control cell, its host
// slot or that binding is missing.
Cell* hostedOf(const CellCtrl* c) { return c && c->host ? c->host->cell : nullptr; }

// Runs the hosted cell's builder on the host slot.
void hostedBuild(CellCtrl* c, gwWindow* win, int32_t message) {
  Cell* hosted = hostedOf(c);
  if (!hosted || !hosted->panel) return;
  // Before the control window opens there is nothing to build into: a null window is the
  // toolkit's current one, which would take one more copy of the panel with every file.
  if (!win) return;
  // The rebuild bit is cleared before the builder runs, so settle (gui.cpp) will not build the
  // same slot a second time when it sees the bit.
  c->host->flags &= ~kGuiCtrlRebuild;
  hosted->panel(c->host, win, message);
}

// The first widget of the control cell's own slot, which is the button that
// __cell_ctrl_options_panel builds; null until that widget array exists.
gWgt* ownButton(CellCtrl* c) {
  guiCtrl* own = c ? c->gui : nullptr;
  return own && own->head.widgets ? own->head.widgets[0] : nullptr;
}

// Acts only when the own slot belongs to the options builder; the button is made inactive and
// queued for redraw so it shows that nothing is hosted.
void buttonDisable(CellCtrl* c) {
  guiCtrl* own = c->gui;
  if (!own || !__gui_owner_test(own, __cell_ctrl_options_panel)) return;
  if (gWgt* b = ownButton(c)) {
    b->active = 0;
    gWgtSetState(b, kGwStateRedraw);
  }
}

// The tab strip is slot 0 of the own group; gWgtValid screens it, and a failed tabStripCreate
// leaves null there.
gWgt* ownTab(CellCtrl* c) { return c->own.widgets ? gWgtValid(c->own.widgets[0]) : nullptr; }

// Used only for the decorated and options kinds: it sets the board icon, the board painter with
// kCtrlPaintColor, the close query and close key, clears the frame style bits, and places the
// plain group at (2,2).
void windowDecorate(CellCtrl* c, gwWindow* win) {
  GUIBoardIconSet(win);
  gwWindowPainterSet(win, __cb_board_paint, kCtrlPaintColor);
  gwWindowCloseQuerySet(win, __cell_ctrl_close_query);
  gwWindowCloseKeySet(win, kCtrlCloseKey);
  gWgtStyleDefaultClear(win, kGwStyleFrameMask);
  gwGrpSelectorSet(win, kGwSelectorPlain);
  gwGrpGetDefault(win, kGwSelectorPlain);
  gwGrpFlagsSet(win, 0x11);
  gwGrpPosSet(win, kGwSelectorPlain, 2.0f, 2.0f);
  (void)c;
}

// The own group's one-slot array holds the tab even when creation fails, so ownTab later reads
// null there instead of a stale pointer; the select callback receives the control cell.
void tabStripCreate(CellCtrl* c, gwWindow* win) {
  if (!__gui_create_wgt_array(&c->own, 1)) return;
  gWgt* tab = wgtTabCreate(win, kTabTextStyle, kTabHeight, kTabCreation, c->board);
  c->own.widgets[0] = tab;
  if (!tab) return;
  gWgtSetCallback(tab, __cell_ctrl_tab_select, c);
  gWgtColorSet(tab, kWgtTabColor);
  tab->visible = 1;
  wgtTabPosSet(tab, kTabStripEnd);
  gwGrpRowEnd(win);
}

}  // namespace

// Requests are forwarded to the source cell's process; the result is 0 when there is no source or
// it has no handler.
int __cell_ctrl_process(Cell* cell, CellTarget* target, void* request) {
  Cell* src = cell ? cell->source : nullptr;
  return src && src->process ? src->process(src, target, request) : 0;
}

void __cell_ctrl_destroy(Cell* cell) {
  CellCtrl* c = __cell_ctrl(cell);
  if (!c) return;
  // The handle must be resolved first: __gui_data_destroy zeroes the whole own group, window field
  // included.
  gwWindow* win = gwWindowFromHandle(c->own.window);
  __gui_data_destroy(&c->own);
  // __guiCtrl_remove destroys the host slot only when it is heap-owned and the board still lists
  // cells; otherwise the slot stays in the board's list.
  __guiCtrl_remove(cell->board, c->host);
  // The window must not call back into a cell that is gone.
  if (win) {
    win->user = nullptr;
    win->onCloseQuery = nullptr;
    win->onDestroy = nullptr;
    gwWindowClose(win);
  }
}

// Sets the base of the cascade that only the next options-kind creations read and advance.
void __cell_ctrl_pos_set(int x, int y) {
  gNextX = x;
  gNextY = y;
}

Cell* __cell_ctrl_create(Board* board, Stream* stream, int kind) {
  // The cell memory is allocated raw and then constructed in place, so the CellCtrl field
  // initialisers run before any field is set.
  void* mem = __cell_alloc(sizeof(CellCtrl));
  if (!mem) {
    __clibError(kMsgCtrlCreate, kClibNoMemory);
    return nullptr;
  }
  auto* c = new (mem) CellCtrl();
  // A free slot on the board is reused before a new one is appended.
  guiCtrl* host = __guiCtrl_find_free(board);
  if (!host) host = __guiCtrl_add(board);
  if (!host) {
    __cell_free(c);
    return nullptr;
  }
  // The in-use bit marks the slot as taken, and the rebuild bit makes the next settle or
  // hostedBuild build it.
  host->flags |= kGuiCtrlInUse | kGuiCtrlRebuild;
  c->host = host;
  c->type = kCellControl;
  c->stream = stream;
  c->process = __cell_ctrl_process;
  c->board = board;
  c->destroy = __cell_ctrl_destroy;
  // Options kind: cascaded position, fixed size, hidden again on a second open (toggle), the
  // "Options" title, and the same title pointer stored as the host label.
  if (kind == kCtrlOptions) {
    c->panel = __cell_ctrl_options_panel;
    host->head.message = kPanelOptions;
    c->x = gNextX + kOptionsDX;
    c->y = gNextY + kOptionsDY;
    c->width = kOptionsW;
    c->height = kOptionsH;
    gNextX += kNextStepX;
    gNextY += kNextStepY;
    c->windowFlags |= kCtrlWindowToggles;
    c->title = kCtrlTitleOptions;
    host->label = reinterpret_cast<uintptr_t>(kCtrlTitleOptions);
    c->style = kCtrlStyleOptions;
  } else {
    // The other kinds build through __cell_ctrl_hosted_panel and take the embedded window style.
    c->panel = __cell_ctrl_hosted_panel;
    host->head.message = kPanelHosted;
    c->style = kCtrlStyleEmbedded;
  }
  // builderCopy keeps the builder chosen here alongside panel.
  c->builderCopy = c->panel;
  c->kind = kind;
  if (!__cell_add(board, c)) return nullptr;
  return c;
}

// Iteration resumes after the node in *iterator, or starts at the board's first cell; the matching
// node is written back and the iterator is reset to null at the end, so repeated calls visit each
// match once and then start over.
Cell* __cell_ctrl_FindByPanel(Board* board, gwWindow* win, uintptr_t key, uint32_t flags, ListNode** iterator) {
  if (!board) return nullptr;
  ListNode* n = iterator && *iterator ? (*iterator)->next : board->cells;
  for (; n; n = n->next) {
    CellCtrl* c = __cell_ctrl(static_cast<Cell*>(n->data));
    if (!c || !c->host || c->host->head.key != key) continue;
    // Only the inherited group bits must agree; other flag bits are ignored.
    if ((c->host->flags & kGuiCtrlGroupBits) != (flags & kGuiCtrlGroupBits)) continue;
    if (c->gui && win && c->gui->attachWindow != win) continue;
    if (iterator) *iterator = n;
    return c;
  }
  if (iterator) *iterator = nullptr;
  return nullptr;
}

// Own title alone, hosted title alone, or both joined in gTitle; for example a hosted cell titled
// "Mesh" under "Options" gives "Mesh Options". A non-control cell gives "".
const char* __cell_ctrl_title(Cell* cell) {
  CellCtrl* c = __cell_ctrl(cell);
  if (!c) return "";
  const char* own = c->title ? c->title : "";
  Cell* hosted = hostedOf(c);
  if (!hosted || !hosted->title || !*hosted->title) return own;
  if (!*own) return hosted->title;
  std::snprintf(gTitle, sizeof gTitle, "%s %s", hosted->title, own);
  return gTitle;
}

gwWindow* __cell_ctrl_window(Cell* cell) {
  CellCtrl* c = __cell_ctrl(cell);
  return c ? gwWindowFromHandle(c->own.window) : nullptr;
}

// The first call creates, decorates, builds and opens the control window; later calls hide it,
// show it or forget it depending on the window flags and on whether a cell is hosted.
gwWindow* __cell_ctrl_window_open(Cell* cell, gwWindow* parent) {
  CellCtrl* c = __cell_ctrl(cell);
  if (!c || !c->host) return nullptr;
  guiCtrl* host = c->host;
  Cell* hosted = hostedOf(c);
  gwWindow* win = gwWindowFromHandle(c->own.window);
  if (!win) {
    // The stored handle no longer resolves to a window, so it is cleared before a new window is
    // made; without a hosted cell nothing is created.
    c->own.window = nullptr;
    if (!hosted) return nullptr;
    // For options windows the stored x,y are added to the parent's position; for example, offsets
    // (-80,220) with the parent at (300,100) give (220,320).
    if (host->head.message == kPanelOptions && (parent = gwWindowFromHandle(parent))) {
      int32_t at[2];
      gwWindowPosGet(parent, at);
      c->x += at[0];
      c->y += at[1];
    }
    // A zero style falls back to the options style.
    win = gwWindowCreate(c->x, c->y, c->width, c->height, parent, c, c->style ? c->style : kCtrlStyleOptions);
    if (!win) return nullptr;
    if (!(c->windowFlags & kCtrlWindowForget)) gwWindowDestroyCallbackSet(win, __cb_tools_destroy);
    c->own.window = win;
    // The host head takes this window, so the hosted builder and later rebuilds use it.
    host->head.window = win;
    if (c->kind == kCtrlDecorated || c->kind == kCtrlOptions) windowDecorate(c, win);
    // The strip is made before the hosted build and updated after it, so the groups that the build
    // creates can be placed as tabs.
    if (c->options & kCtrlOptionTabs) tabStripCreate(c, win);
    hostedBuild(c, win, host->head.message);
    if (c->options & kCtrlOptionTabs) __cell_ctrl_tabs_update(c);
    gwWindowOpen(win, __cell_ctrl_title(c), 0);
    return win;
  }
  if (!hosted) buttonDisable(c);
  // Forget kind: position and groups are saved and dropped; the result is null when gwWindowClose
  // returns nonzero and the window otherwise.
  if (c->windowFlags & kCtrlWindowForget) {
    __cell_ctrl_window_forget(win, c);
    if (gwWindowClose(win)) return nullptr;
    return win;
  }
  const bool shown = win->style & kGwStyleShown;
  // A second open of a shown toggling window hides it, and so does any open while no cell is
  // hosted; the platform window is disabled along with the hide.
  if (((c->windowFlags & kCtrlWindowToggles) && shown) || !hosted) {
    gwWindowShow(win, 0);
    if (win->hwnd) plat::windowEnable(win->hwnd, false);
    return win;
  }
  if (win->hwnd) plat::windowEnable(win->hwnd, true);
  // Reopening re-enables the window and rebuilds the hosted panel before it is shown, so a hosted
  // cell bound since the last open appears in it.
  hostedBuild(c, win, host->head.message);
  if (c->options & kCtrlOptionTabs) __cell_ctrl_tabs_update(c);
  gwWindowShow(win, 1);
  return win;
}

// The window's position and size are stored back into the cell so the next creation reuses them;
// then every group built in that window is dropped from the host slot and the own slot, and the
// own group is cleared only if it belongs to this window.
void __cell_ctrl_window_forget(gwWindow* win, Cell* cell) {
  CellCtrl* c = __cell_ctrl(cell);
  if (!c || !(win = gwWindowFromHandle(win))) return;
  int32_t at[2], size[2];
  gwWindowPosGet(win, at);
  gwWindowSizeGet(win, size);
  c->x = at[0];
  c->y = at[1];
  c->width = win->width;
  c->height = win->height;
  (void)size;
  __guiCtrl_wgt_remove(c->host, win);
  __guiCtrl_wgt_remove(c->gui, win);
  if (c->own.window == win) __gui_data_destroy(&c->own);
}

// Returning 0 keeps the window, which is hidden and disabled; returning 1 lets it close, which
// happens for the forget kind, for a null window and for a non-control cell.
int __cell_ctrl_close_query(gwWindow* win, void* user) {
  CellCtrl* c = __cell_ctrl(static_cast<Cell*>(user));
  if (!win || !c) return 1;
  if (!hostedOf(c)) buttonDisable(c);
  if (!(c->windowFlags & kCtrlWindowForget)) {
    gwWindowShow(win, 0);
    if (win->hwnd) plat::windowEnable(win->hwnd, false);
    return 0;
  }
  __cell_ctrl_window_forget(win, c);
  return 1;
}

// The user pointer is the control cell's own slot; the control window opens with the button's
// window as parent once the slot's builder claim succeeds.
int __cell_ctrl_button_cb(gWgt* w, void* user) {
  auto* slot = static_cast<guiCtrl*>(user);
  if (!w || !slot || !slot->cell || !__gui_owner_claim(slot, __cell_ctrl_options_panel)) return 0;
  GUIBoardStatusRelease();
  __cell_ctrl_window_open(slot->cell, w->window);
  return 1;
}

// Only groups that have a layout group in the tab's own window are placed; the result is 1 when
// GUIPanelTabPlace reports a new tab.
int __cell_ctrl_tab_place(gWgt* tab, gui* g) {
  if (!tab || !g || !g->group || g->window != tab->window) return 0;
  return GUIPanelTabPlace(tab, g, g);
}

// Every group of the host slot is offered to the strip; the strip is made visible when any tab is
// new, and then the panel of the current tab is shown. Nothing happens without a hosted cell that
// has a stream, or without a tab strip.
void __cell_ctrl_tabs_update(Cell* cell) {
  CellCtrl* c = __cell_ctrl(cell);
  Cell* hosted = hostedOf(c);
  gWgt* tab = c ? ownTab(c) : nullptr;
  if (!hosted || !hosted->stream || !tab) return;
  guiCtrl* host = c->host;
  int added = 0;
  __guiCtrl_each(host, [&](gui* g) { added |= __cell_ctrl_tab_place(tab, g); });
  if (added) tab->visible = 1;
  GUIBoardPanelShow(tab);
}

// Shows the chosen tab's panel and redraws the window at once.
int __cell_ctrl_tab_select(gWgt* w, void*) {
  if (!w) return 0;
  GUIBoardPanelShow(w);
  GUIWindowRedraw(w->window, kStatusModeNow);
  return 1;
}

// Only message 0 or the slot's own standing message is answered; the hosted panel is built with
// message 0 and the control window is opened or toggled.
void __cell_ctrl_hosted_panel(guiCtrl* slot, gwWindow* win, int32_t message) {
  if (!slot || !slot->cell) return;
  if (message != 0 && message != slot->head.message) return;
  if (!__gui_owner_test(slot, __cell_ctrl_hosted_panel)) return;
  if (!slot->head.window) slot->head.window = win;
  slot->head.message = message;
  CellCtrl* c = __cell_ctrl(slot->cell);
  if (!c) return;
  hostedBuild(c, win, 0);
  __cell_ctrl_window_open(c, win);
}

// Answers message 0, kPanelLookUp and the slot's standing message; lookup only refreshes the
// button.
void __cell_ctrl_options_panel(guiCtrl* slot, gwWindow* win, int32_t message) {
  if (!slot || (message != 0 && message != kPanelLookUp && message != slot->head.message)) return;
  if (!__gui_owner_test(slot, __cell_ctrl_options_panel)) return;
  if (!slot->head.window) slot->head.window = win;
  // From here on, win is the window in which the slot was first built, whatever window the call
  // passed.
  win = slot->head.window;
  CellCtrl* c = __cell_ctrl(slot->cell);
  if (!c) return;
  gui* head = &slot->head;
  const bool buttonForm = slot->flags & kGuiButtonForm;
  // The layout group is made once: a framed group of its own, or for a button form the window's
  // default group, locked.
  if (!head->group) {
    gwGrp* group = nullptr;
    if (!buttonForm) {
      if ((group = __gui_frame_create(head, 0))) gwGrpFlagsSet(win, 0x11);
    } else if ((group = gwGrpGetDefault(win, 0))) {
      gwGrpSetCurrent(group);
      // This lock is undone by __gui_group_release when the head is destroyed.
      ++group->lock;
      head->group = group;
    }
    if (!group) return;
  }
  // __gui_create_wgt_array fails while the array exists, so the button is created only once per
  // head.
  if (__gui_create_wgt_array(head, 1)) {
    gWgtSetCurrent(win, nullptr);
    gWgtDesc d{};
    d.version = kGwDescVersion;
    d.style = kGwStyleInGroup;
    d.shade = kGwShadeDefault;
    d.text = "";
    if (!buttonForm) {
      gwGrpSpacingXSet(win, 2.0f);
      gwGrpSpacingYSet(win, 2.0f);
      head->group->tmpl.align = 0;
      d.kind = kGwKindTextButton;
      d.width = 98.0f;
      d.height = 13.0f;
      d.align = kGwAlignCaption;
      d.color = kButtonColor;
    } else {
      d.kind = kGwKindSideButton;
      d.width = 98.0f;
      d.height = 15.0f;
      d.align = kGwAlignSideButton;
      d.color = kButtonFormColor;
    }
    gWgt* b = gWgtAdd(win, nullptr, &d, 0);
    head->widgets[0] = b;
    // __gui_data_destroy zeroes the head, owner included, so the owner is set back to the slot.
    if (!b) {
      __gui_data_destroy(head);
      head->owner = slot;
      return;
    }
    gWgtSetCallback(b, __cell_ctrl_button_cb, slot);
    if (!buttonForm) {
      __gwGrpRowAlign(head->group);
      __gwGrpRowClose(head->group);
    }
    head->message = message;
  }
  // Each call refreshes the button: active only while a cell is hosted, labelled with the current
  // title.
  if (gWgt* b = head->widgets ? head->widgets[0] : nullptr) {
    b->active = hostedOf(c) ? 1 : 0;
    gWgtSetText(b, __cell_ctrl_title(c));
    // A cell bound later (an opened file) changes the button while the window stands.
    gWgtSetState(b, kGwStateRedraw);
  }
  if (message == kPanelLookUp) return;
  // Unless flagged, the hosted panel is built into the host's window, and the slot takes the
  // host's label if it has none.
  if (!(slot->flags & kGuiNoHostedBuild)) {
    hostedBuild(c, c->host->head.window, 0);
    if (!slot->label) slot->label = c->host->label;
  }
  if (!buttonForm) __gui_frame_layout(head);
  // With the open-at-once flag, the control window is opened (or toggled) by the build itself.
  if (slot->flags & kGuiOpenAtOnce) __cell_ctrl_window_open(c, win);
}

Cell* __cell_ctrl_panelHost(Board* board, Cell* cell, gwWindow* win, uint32_t flags) {
  if (!board || !cell || !cell->panel) return nullptr;
  // The tab-strip bit is left out when matching and copying group bits, but the full flags reach
  // __guiCtrl_attach_new.
  const uint32_t own = flags & ~kGuiTabStrip;
  const uintptr_t key = __gui_key(cell->panel);
  // An existing control cell whose host key equals this builder's key is reused.
  if (CellCtrl* c = __cell_ctrl(__cell_ctrl_FindByPanel(board, win, key, own, nullptr))) {
    guiCtrl* host = c->host;
    // The cell is bound only to an empty host; if another cell is hosted it stays bound, yet this
    // cell's gui still points at the host.
    if (!host->cell) {
      host->cell = cell;
      host->flags |= kGuiCtrlRebuild;
      host->head.key = key;
    }
    cell->gui = host;
    // An existing own slot is rebuilt with message 0 in its own window; otherwise a new slot is
    // attached with the given flags.
    if (guiCtrl* slot = c->gui) {
      slot->flags &= ~kGuiCtrlRebuild;
      c->panel(slot, slot->head.window, 0);
    } else {
      __guiCtrl_attach_new(board, c, win, flags);
    }
    return c;
  }
  // No match: a new options cell is made, the cell is bound to its host, and the host inherits the
  // group bits.
  CellCtrl* c = __cell_ctrl(__cell_ctrl_create(board, nullptr, kCtrlOptions));
  if (!c) return nullptr;
  __guiCtrl_bind(c->host, cell);
  c->host->flags |= own & kGuiCtrlGroupBits;
  __guiCtrl_attach_new(board, c, win, flags);
  return c;
}
