// Panel slots and gui groups: finding, claiming, attaching, binding, building and destroying.
#include "app/panel/gui.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "graph/board.h"
#include "gw/layout.h"
#include "gw/wgt.h"
#include "gw/window.h"
#include "util/log.h"

namespace {

// A group with no window yet matches any window.
bool windowMatches(const gui* g, gwWindow* win) { return !g->window || g->window == win; }

// The group keeps only its own heap bit and takes the slot's group bits; its window changes only
// when one is given.
void takeGroup(gui* g, guiCtrl* slot, uintptr_t key, int32_t index, int32_t message, gwWindow* win) {
  g->key = key;
  if (win) g->window = win;
  g->owner = slot;
  g->flags = (g->flags & kGuiHeap) | (slot->flags & kGuiCtrlGroupBits);
  g->index = index;
  g->message = message;
}

// Three passes: a group with this key (in the indexed form, stored index = index+1, so 0 means
// none) in this window or none, then a free group with key 0, then a new one. An unwindowed group
// is adopted by win, and with a null win the first pass matches nothing.
gui* findOrAdd(guiCtrl* slot, uintptr_t key, int32_t index, int32_t message, gwWindow* win, bool ex) {
  if (!slot) return nullptr;
  gui* found = nullptr;
  // A group of that key (and index) in this window or in none.
  __guiCtrl_each(slot, [&](gui* g) {
    if (found || g->key != key || !windowMatches(g, win)) return;
    if (ex && g->index != index + 1) return;
    if (!g->window) {
      if (!win) return;
      if (ex && g->message != 0 && g->message != message) return;
      g->window = win;
    }
    found = g;
  });
  if (found) return found;
  // A free group of this window or of none.
  __guiCtrl_each(slot, [&](gui* g) {
    if (!found && g->key == 0 && windowMatches(g, win)) found = g;
  });
  if (!found) found = __gui_create(&slot->groups, slot);
  // The plain form keeps the index the group already had, so a reused indexed group keeps its
  // index.
  if (found) takeGroup(found, slot, key, ex ? index + 1 : found->index, message, win);
  return found;
}

bool liveWindow(gwWindow* win) {
  gwWindow* w = gwWindowFromHandle(win);
  return w && w->hwnd;
}

}  // namespace

// ---------------------------------------------------------------- slots

guiCtrl* __guiCtrl_create() {
  // calloc zeroes every field; the slot is marked heap-owned and its head owned by itself.
  auto* slot = static_cast<guiCtrl*>(std::calloc(1, sizeof(guiCtrl)));
  if (!slot) {
    __clibError(kMsgGuiCtrlCreate, kClibNoMemory);
    return nullptr;
  }
  slot->flags = kGuiCtrlHeap;
  slot->head.owner = slot;
  return slot;
}

guiCtrl* __guiCtrl_add(Board* board) {
  if (!board) return nullptr;
  guiCtrl* slot = __guiCtrl_create();
  if (!slot) return nullptr;
  // A slot that cannot be listed is freed at once, so every slot returned is in the board's list.
  if (!ListAppendData(&board->guiCtrls, slot)) {
    std::free(slot);
    return nullptr;
  }
  return slot;
}

// A free slot has no head key, no attach window and none of the busy bits.
guiCtrl* __guiCtrl_find_free(Board* board) {
  for (ListNode* n = board ? board->guiCtrls : nullptr; n; n = n->next) {
    auto* s = static_cast<guiCtrl*>(n->data);
    if (s && s->head.key == 0 && !s->attachWindow && !(s->flags & kGuiBusyBits)) return s;
  }
  return nullptr;
}

// Key, attach window and in-use bit must all agree, plus the match bits of the flags.
guiCtrl* __guiCtrl_find(Board* board, gwWindow* win, uintptr_t key, uint32_t flags) {
  for (ListNode* n = board ? board->guiCtrls : nullptr; n; n = n->next) {
    auto* s = static_cast<guiCtrl*>(n->data);
    if (s && s->head.key == key && s->attachWindow == win && (s->flags & kGuiCtrlInUse) &&
        (s->flags & kGuiMatchBits) == (flags & kGuiMatchBits))
      return s;
  }
  return nullptr;
}

namespace {

// The slot takes the cell and builds once when it knows a window.
guiCtrl* settle(guiCtrl* slot, Cell* cell, gwWindow* win, uint32_t flags, bool takeCell) {
  if (takeCell) {
    slot->cell = cell;
    slot->flags |= (flags & kGuiCtrlGroupBits) | kGuiCtrlInUse | kGuiCtrlRebuild;
    slot->head.key = __gui_key(cell->panel);
  }
  if (!slot->attachWindow) slot->attachWindow = win;
  cell->gui = slot;
  if (win && (slot->flags & kGuiCtrlRebuild)) {
    slot->flags &= ~kGuiCtrlRebuild;
    cell->panel(slot, win, 0);
  }
  return slot;
}

}  // namespace

// With nonzero flags, a slot with the same key, window and match bits is reused, taking the cell
// only if it has none; otherwise a new slot is used.
guiCtrl* __guiCtrl_attach(Board* board, Cell* cell, gwWindow* win, uint32_t flags) {
  if (!cell || !cell->panel) return nullptr;
  if (flags)
    if (guiCtrl* s = __guiCtrl_find(board, win, __gui_key(cell->panel), flags))
      return settle(s, cell, win, flags, !s->cell);
  return __guiCtrl_attach_new(board, cell, win, flags);
}

guiCtrl* __guiCtrl_attach_new(Board* board, Cell* cell, gwWindow* win, uint32_t flags) {
  // A new slot needs a window, since settle builds at once.
  if (!cell || !cell->panel || !win) return nullptr;
  guiCtrl* s = __guiCtrl_find_free(board);
  if (!s) s = __guiCtrl_add(board);
  if (!s) return nullptr;
  return settle(s, cell, win, flags, true);
}

int __guiCtrl_unbind(guiCtrl* slot, Cell* newCell) {
  if (!slot || !slot->cell) return 0;
  Cell* old = slot->cell;
  if (old->gui == slot) old->gui = nullptr;
  slot->cell = nullptr;
  // The groups survive only when a different new cell has the same builder key; for example,
  // binding a second cell with the same builder keeps the panel.
  const bool keep = newCell && newCell != old && __gui_key(newCell->panel) == slot->head.key;
  if (!keep) __guiCtrl_clear(slot);
  return 1;
}

int __guiCtrl_bind(guiCtrl* slot, Cell* cell) {
  if (!slot || !cell || !cell->panel) return 0;
  if (slot->cell == cell) {
    cell->gui = slot;
    return 1;
  }
  // The old cell is released first; a cell still held by another slot is taken from it, and that
  // slot is cleared.
  __guiCtrl_unbind(slot, cell);
  if (cell->gui && cell->gui != slot) __guiCtrl_unbind(cell->gui, nullptr);
  slot->cell = cell;
  cell->gui = slot;
  slot->head.key = __gui_key(cell->panel);
  slot->head.owner = slot;
  return 1;
}

void __guiCtrl_clear(guiCtrl* slot) {
  if (!slot) return;
  // The list is detached before its groups are destroyed, so nothing walking the slot meanwhile
  // sees them; the head is reset and the rebuild bit set so the next settle builds again.
  ListNode* groups = slot->groups;
  slot->groups = nullptr;
  for (ListNode* n = groups; n; n = n->next) __gui_destroy(static_cast<gui*>(n->data));
  ListFreeNodes(&groups);
  __gui_data_destroy(&slot->head);
  slot->head.owner = slot;
  slot->flags |= kGuiCtrlRebuild;
  std::free(slot->groupArray);
  slot->groupArray = nullptr;
  slot->groupCount = 0;
}

void __guiCtrl_destroy(Board* board, guiCtrl* slot) {
  if (!slot) return;
  // Every cell on the board that points at this slot loses that pointer before the slot is freed.
  for (ListNode* n = board ? board->cells : nullptr; n; n = n->next)
    if (auto* c = static_cast<Cell*>(n->data); c && c->gui == slot) c->gui = nullptr;
  if (slot->cell && slot->cell->gui == slot) slot->cell->gui = nullptr;
  slot->cell = nullptr;
  __guiCtrl_clear(slot);
  std::free(slot);
}

void __guiCtrl_free(guiCtrl* slot) {
  if (!slot) return;
  __guiCtrl_clear(slot);
  std::free(slot);
}

void __guiCtrl_remove(Board* board, guiCtrl* slot) {
  // Only heap slots are removed, and only while the board still has cells.
  if (!board || !slot || !(slot->flags & kGuiCtrlHeap) || !board->cells) return;
  ListRemoveData(&board->guiCtrls, slot);
  __guiCtrl_destroy(board, slot);
}

void __guiCtrl_list_free(Board* board) {
  if (!board) return;
  ListNode* slots = board->guiCtrls;
  board->guiCtrls = nullptr;
  for (ListNode* n = slots; n; n = n->next) {
    auto* s = static_cast<guiCtrl*>(n->data);
    if (!s) continue;
    // While cells exist their back-pointers are cleared through unbind and destroy; with no cells
    // the slots are simply freed.
    if (board->cells) {
      __guiCtrl_unbind(s, nullptr);
      __guiCtrl_destroy(board, s);
    } else {
      __guiCtrl_free(s);
    }
  }
  ListFreeNodes(&slots);
}

// Groups in the window leave both the list and the index array; if no array entry is left, the
// array is freed and the slot marked for rebuild, which also happens when it had no array.
void __guiCtrl_wgt_remove(guiCtrl* slot, gwWindow* win) {
  if (!slot) return;
  for (ListNode* n = slot->groups; n;) {
    ListNode* next = n->next;
    auto* g = static_cast<gui*>(n->data);
    if (g && g->window == win) {
      for (uint32_t i = 0; i < slot->groupCount; ++i)
        if (slot->groupArray[i] == g) slot->groupArray[i] = nullptr;
      ListRemoveNode(&slot->groups, n);
      __gui_destroy(g);
    }
    n = next;
  }
  if (slot->head.window == win) {
    for (uint32_t i = 0; i < slot->groupCount; ++i)
      if (slot->groupArray[i] == &slot->head) slot->groupArray[i] = nullptr;
    __gui_data_destroy(&slot->head);
    slot->head.owner = slot;
  }
  bool left = false;
  for (uint32_t i = 0; i < slot->groupCount; ++i) left = left || slot->groupArray[i];
  if (!left) {
    slot->flags |= kGuiCtrlRebuild;
    std::free(slot->groupArray);
    slot->groupArray = nullptr;
    slot->groupCount = 0;
  }
}

// Matching groups are collected first, so fn may change the slot's list.
void __guiCtrl_foreach(guiCtrl* slot, uintptr_t key, void (*fn)(gui* g)) {
  if (!fn) return;
  std::vector<gui*> all;
  __guiCtrl_each(slot, [&](gui* g) {
    if (g->key == key && g->window && g->widgets) all.push_back(g);
  });
  for (gui* g : all) fn(g);
}

// ---------------------------------------------------------------- ownership

int __gui_owner_test(guiCtrl* slot, CellPanelFn builder) {
  if (!slot || !builder) return 0;
  const uintptr_t key = __gui_key(builder);
  if (!slot->cell) return key == slot->head.key && slot->head.window ? 1 : 0;
  if (builder != slot->cell->panel) return 0;
  if (slot->head.key == 0) slot->head.key = key;
  return slot->head.key == key ? 1 : 0;
}

int __gui_owner_claim(guiCtrl* slot, CellPanelFn builder) {
  if (!slot || !slot->cell) return 0;
  const uintptr_t own = __gui_key(slot->cell->panel);
  if (slot->head.key == 0) {
    slot->head.key = own;
    return 1;
  }
  // Fails only when the head key is not the bound cell's and belongs to the claiming builder.
  if (slot->head.key != own && slot->head.key == __gui_key(builder)) return 0;
  return 1;
}

// ---------------------------------------------------------------- groups

gui* __gui_create(ListNode** list, guiCtrl* owner) {
  auto* g = static_cast<gui*>(std::calloc(1, sizeof(gui)));
  if (!g || (list && !ListAppendData(list, g))) {
    std::free(g);
    __clibLog("%s", kMsgGuiCreate);
    return nullptr;
  }
  g->flags = kGuiHeap;
  g->owner = owner;
  return g;
}

gui* __gui_find_or_add(guiCtrl* slot, uintptr_t key, gwWindow* win) {
  return findOrAdd(slot, key, 0, 0, win, false);
}

gui* __gui_find_or_add_ex(guiCtrl* slot, uintptr_t key, int32_t index, int32_t message, gwWindow* win) {
  return findOrAdd(slot, key, index, message, win, true);
}

// A lookup never creates anything and needs the index array to exist; otherwise the array is sized
// by the first count given, and later counts are ignored.
gui* __gui_array_create(gwWindow* win, guiCtrl* slot, uintptr_t key, int32_t index, int32_t count, int32_t message) {
  if (!slot || index < 0) return nullptr;
  if (message == kPanelLookUp) {
    if (!slot->groupArray) return nullptr;
    gui* found = nullptr;
    __guiCtrl_each(slot, [&](gui* g) {
      if (!found && g->key == key && g->index == index + 1 && g->group && (!win || g->window == win)) found = g;
    });
    return found;
  }
  gui* g = __gui_find_or_add_ex(slot, key, index, message, win);
  if (!g) return nullptr;
  if (!slot->groupArray && count > 0) {
    slot->groupArray = static_cast<gui**>(std::calloc(static_cast<size_t>(count), sizeof(gui*)));
    if (!slot->groupArray) {
      __clibError(kMsgGuiArray, kClibNoMemory);
      return nullptr;
    }
    slot->groupCount = static_cast<uint32_t>(count);
  }
  return g;
}

int __gui_create_wgt_array(gui* g, int32_t count) {
  // A second call on a gui that already has widgets returns 0, which callers use to build only
  // once.
  if (!g || g->widgets || count < 1) return 0;
  g->widgets = static_cast<gWgt**>(std::calloc(static_cast<size_t>(count), sizeof(gWgt*)));
  if (!g->widgets) {
    __clibLog("%s", kMsgGuiWgtArray);
    return 0;
  }
  g->count = count;
  return 1;
}

// A gui whose widget array fails the check is destroyed.
int __gui_wgt_array_check(gwWindow*, gui* g, int32_t count) {
  if (g && __gWgt_check_array(g->widgets, count)) return 1;
  __gui_data_destroy(g);
  return 0;
}

gui* __gui_group_create(gwWindow* win, guiCtrl* slot, uint32_t selector, uintptr_t key, int32_t widgets,
                        int32_t index, int32_t count, int32_t message, GuiCreateFn create, GuiUpdateFn update) {
  gui* g = __gui_array_create(win, slot, key, index, count, message);
  if (!g) return nullptr;
  if (!win) win = g->window;
  if (message != kPanelLookUp) {
    if (__gui_create_wgt_array(g, widgets)) {
      gwGrp* group = nullptr;
      // Unframed slots share the window's default group, locked; framed slots get a group of their
      // own.
      if (!(slot->flags & kGuiFramed)) {
        if ((group = gwGrpGetDefault(win, selector))) {
          gwGrpSetCurrent(group);
          ++group->lock;
          g->group = group;
        }
      } else {
        group = __gui_frame_create(g, selector);
      }
      if (!group) {
        __gui_data_destroy(g);
        return nullptr;
      }
      gWgtSetCurrent(win, nullptr);
      if (create) create(win, g, g->widgets);
      // The created widgets are checked, and a framed group is laid out once they exist.
      if (!__gui_wgt_array_check(win, g, widgets)) return nullptr;
      if (slot->flags & kGuiFramed) __gui_frame_layout(g);
    }
    if (!g->widgets) return nullptr;
    // Each index is filled once, and only within the array's size.
    if (slot->groupArray && static_cast<uint32_t>(index) < slot->groupCount && !slot->groupArray[index])
      slot->groupArray[index] = g;
  }
  if (update) update(win, slot, g, message);
  return g;
}

void __gui_group_release(gui* g) {
  if (!g || !g->group) return;
  // The lock never goes below zero.
  if (g->group->lock > 0) --g->group->lock;
  g->group = nullptr;
}

void __gui_data_destroy(gui* g) {
  if (!g) return;
  try {
    std::free(g->widgets);
    g->widgets = nullptr;
    g->count = 0;
    // The widget array is always freed, but group, frame and layout are touched only while the
    // app's gui runs and the window still has a platform window.
    if (AppGuiRunning.load() && liveWindow(g->window)) {
      gwGrp* group = g->group;
      __gui_group_release(g);
      if (g->frame) gWgtUnlink(g->frame, 1);
      g->frame = nullptr;
      if (group) gwGrpClear(group);
    }
    __xstrClear(&g->title);
    const uint32_t heap = g->flags & kGuiHeap;
    // Everything is zeroed, owner included, except the heap bit; callers that need the owner set
    // it again.
    std::memset(static_cast<void*>(g), 0, sizeof(gui));
    g->flags = heap;
  } catch (...) {
    __clibError("__gui_data_destroy", kClibException);
  }
}

void __gui_destroy(gui* g) {
  if (!g) return;
  // The heap bit is read before the data is zeroed, and only heap groups are freed.
  const bool heap = g->flags & kGuiHeap;
  __gui_data_destroy(g);
  if (heap) std::free(g);
}

// ---------------------------------------------------------------- building

// No caller: every panel is built whole (message 0 when its slot is attached) or through its
// standing message; nothing asks a cell for its parts one by one. Kept as the framework's
// service for a builder with numbered parts (the draw area's pages answer them).
void __cell_panel_build_all(Cell* cell, gwWindow* win, guiCtrl* slot) {
  if (!cell || !cell->panel) return;
  for (int32_t i = 1; i <= cell->panelCount; ++i) cell->panel(slot, win, i);
}

void __cell_panel_rebuild(Cell* cell, int positiveOnly) {
  guiCtrl* slot = cell ? cell->gui : nullptr;
  if (!slot || !cell->panel) return;
  // Groups are snapshotted because the builder may change the list. Message 0 builds the whole
  // panel, so the loop stops there, and after a negative message only positive messages are
  // rebuilt.
  std::vector<gui*> groups;
  __guiCtrl_each(slot, [&](gui* g) { groups.push_back(g); });
  for (gui* g : groups) {
    if (!g->window || (positiveOnly && g->message <= 0)) continue;
    const int32_t message = g->message;
    cell->panel(slot, g->window, message);
    if (message == 0) break;
    if (message < 0) positiveOnly = 1;
  }
}

void __cell_panel_refresh(Cell* cell) {
  guiCtrl* slot = cell ? cell->gui : nullptr;
  if (!slot || !cell->panel) return;
  // The head's standing message is built first; unless it was 0, the other groups follow, and only
  // the positive ones when that message was negative.
  if (slot->head.window) {
    const int32_t message = slot->head.message;
    cell->panel(slot, slot->head.window, message);
    if (message == 0) return;
    __cell_panel_rebuild(cell, message < 0);
    return;
  }
  __cell_panel_rebuild(cell, 0);
}
