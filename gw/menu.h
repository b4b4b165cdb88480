// Popup menus: two borderless toolkit windows, made on first use and shared by every menu, show
// a menu's items and the sub-items of the highlighted item. A click on an entry hands its
// indexes to the menu's selection callback.
#pragma once

#include <cstdint>

#include "util/list.h"
#include "util/xstr.h"

struct gwWindow;
struct gwFont;
struct gwMenu;

struct gwMenuItem {
  gwIListElem link;  // tag and the links of its list
  gwMenuItem* lastSub;
  gwMenuItem* hiSub;  // highlighted sub-item
  int32_t hasSubs;
  int32_t state;  // non-zero: disabled
  XStr text;
  uint32_t alignA, alignB;
  float textW;
  int32_t y;  // bottom of its row in its column
  gwIList subs;
  float subW, subH;
  int32_t selSub;
};

// The indexes of a choice, 1-based; sub 0 for an item without sub-items.
struct gwMenuSelection {
  int32_t item, sub;
};

using gwMenuSelectFn = void (*)(const gwMenuSelection* sel, void* user);
using gwMenuPaintFn = void (*)(gwMenu* menu, gwWindow* popup);

struct gwMenuCtx {
  int32_t active;
  gwMenu* current;
  float lineStep;
  int32_t top;
  int32_t spacing[5];
  int32_t marginX, marginY;  // 28, 10: added to the menu's size for its window
  float inner[4];
  float arrowW, arrowHalf, arrowPad;
  float marginXf, marginYf;
  int32_t textX, overlapX, overlapY, overlap2, itemInset, rowOffset;
  gwWindow* main;
  gwWindow* sub;
  gwFont* fonts[2];
  int32_t flipLeft, flipUp;
};

struct gwMenu {
  float w, h;        // the item column
  float subW, subH;  // the widest sub-item column
  float rowH;
  gwMenuPaintFn background;
  gwIList items;
  gwMenuItem* lastItem;
  gwMenuItem* hi;
  gwMenuSelectFn select;
  gwMenuCtx* ctx;
  void* user;
  gwIList* insert;
  int32_t selItem, selSub;
  uint32_t color;
  gwMenuPaintFn userPaint;
  // Records of the last build, taken again in order when the menu is rebuilt; off the item list, so
  // the ones a smaller rebuild leaves can never be shown or picked.
  gwIList spare;
};

// One entry of gwMenuAddItems: its text (the second word is kept free).
struct gwMenuEntry {
  const char* text;
  uintptr_t reserved;
};

constexpr uint32_t kGwMenuPopupStyle = 0x72600030u;
constexpr uint32_t kGwMenuColor = 0x04625A5Au;

gwMenuCtx* gwMenuContext();
gwMenu* gwMenuCreate(gwMenu* menu, gwMenuSelectFn select, void* user, gwMenuPaintFn paint, uint32_t color);
int gwMenuAddItems(gwMenu* menu, const gwMenuEntry* entries, int count, int withSubs);
void gwMenuItemStateSet(gwMenu* menu, int item, int sub, int state);
int gwMenuPopup(gwMenu* menu, gwWindow* win, int32_t x, int32_t y, int32_t anchorW);
// A pointer move over a popup window -> 1 when the highlight changed.
int gwMenuTrack(gwWindow* popup, int32_t x, int32_t y);
// Ends the active menu: with a click (the pointer's button) or a focus change to `win`.
void gwMenuEnd(int click, gwWindow* win);
void gwMenuFree(gwMenu* menu);
void gwMenuCtxFree();

// What the window procedure asks.
int gwMenuActive();
int gwMenuIsPopup(const gwWindow* win);
// Tracks a move over a popup and repaints it when the highlight changed.
void gwMenuTrackMove(gwWindow* popup, int32_t x, int32_t y);
// Escape goes to the menu while it is shown, wherever the pointer is.
gwWindow* gwMenuKeyTarget();
// A popup window is going: the context goes with it.
void gwMenuWindowGone(const gwWindow* win);
