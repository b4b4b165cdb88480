// The tab strip: a custom widget with a row of labelled tabs, each standing for one panel.
// Tabs live in groups (one per group id; the current group is the one shown); tabs that do
// not fit are reached with two scroll arrows at the strip's end. A press on a tab makes it
// current and runs the widget's command callback.
#pragma once

#include <cstdint>

#include "gw/color.h"
#include "util/list.h"
#include "util/xstr.h"

struct gWgt;
struct gwWindow;
struct gwFont;

constexpr uint32_t kWgtKindTab = 545;
constexpr uint32_t kWgtTabStyle = 0x20024000;  // command on press, top-left, in the current group
constexpr uint32_t kWgtTabColor = 0x047D7373;
constexpr uint32_t kWgtTabSchemeBase = 0x0439407D;
constexpr float kWgtTabGap = 3.0f;
constexpr float kWgtTabInset = 3.0f;
constexpr float kWgtTabEmptyLabel = 8.0f;  // a label that measures 0
constexpr float kWgtTabArrowZone = 7.0f;   // the first arrow: this far past the strip end
constexpr float kWgtTabArrowsWidth = 16.0f;

constexpr const char* kMsgTabAllocWgt = "wgt tab:";
constexpr const char* kMsgTabAllocGroup = "Can`t alloc memory for tab obj...";
constexpr const char* kMsgTabAllocTab = "Can`t alloc memory for tab data...";

// Label of a tab: the text to show. A heap string is shared, any other text copied; `work` is
// a string the callback may fill and return.
using wgtTabLabelFn = XStr (*)(void* user, int32_t index, XStr* work);
using wgtTabStateFn = int32_t (*)(void* user);

// What adding a tab takes.
struct wgtTabDesc {
  int32_t state = 0;
  wgtTabLabelFn label = nullptr;
  wgtTabStateFn stateOf = nullptr;
  void* user = nullptr;
  uintptr_t extra = 0;
  uint32_t group = 0;
};

struct wgtTabObj {
  XStr label;
  XStr work;
  uint32_t textStyle;
  float inset;
  gwFont* font;
  float width;
  int32_t state;
  wgtTabLabelFn labelOf;
  wgtTabStateFn stateOf;
  void* user;
  uintptr_t extra;
  uint32_t group;
};

struct wgtTabGroup {
  uint32_t overflow;     // the arrows are needed
  uint32_t count;
  ListNode* firstVisible;
  ListNode* firstHidden;  // first tab past the strip end; null: all fit
  ListHT tabs;            // wgtTabObj*
  ListNode* current;
  ListNode* previous;
  uint32_t id;
};

struct wgtTabCtrl {
  float stripEnd;
  float creation;         // kept from creation; nothing reads it
  float gap;
  wgtTabGroup* current;
  ListHT groups;          // wgtTabGroup*
  void* owner;
  float runEnd;           // x at which the visible run ends
  int8_t colors[kGwShades][3];
};

// Creation in the window's current layout group: initial size 3.0 x height. Null on failure.
gWgt* wgtTabCreate(gwWindow* win, uint32_t textStyle, float height, float creation, void* owner);
// 0 failed, 1 a new tab, 2 the tab of that user data existed (its state word copied).
int wgtTabObjAlloc(gWgt* w, const wgtTabDesc* desc, int makeCurrent);
// One tab, or every tab of the current group for null.
void wgtTabRemove(gWgt* w, ListNode* tab);
// 1 when a tab was removed; group 0: the current group; user null: all tabs.
int wgtTabRemoveByData(gWgt* w, uint32_t group, void* user);
void wgtTabUpdateAll(gWgt* w);
// 1 when it freed tab groups, 0 when there were none.
int wgtTabClear(gWgt* w);
void wgtTabPosSet(gWgt* w, float stripEnd);
// Scrolls the current group's run: towards the end (the first hidden tab leads), or towards the
// start (back as far as the tabs up to the old first still fit, else from the first tab).
void wgtTabScroll(gWgt* w, int towardsEnd);
// Label and width of one tab.
void wgtTabLabelUpdate(gWgt* w, wgtTabObj* tab, int32_t index);

// Callbacks of the widget.
void wgtTabPaint(gWgt* w);
int wgtTabHit(gWgt* w, void* user);
void wgtTabDataFree(void* ctrl);

// Readers.
wgtTabCtrl* wgtTabCtrlOf(const gWgt* w);
// The current tab's record of the current group, or null.
wgtTabObj* wgtTabCurrent(const gWgt* w);
wgtTabObj* wgtTabPrevious(const gWgt* w);
inline wgtTabObj* wgtTabOf(const ListNode* n) { return n ? static_cast<wgtTabObj*>(n->data) : nullptr; }
