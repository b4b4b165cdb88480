// Window records: the tree, creation, opening, closing and destruction.
#include "gw/window.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "gw/input.h"
#include "gw/layout.h"
#include "gw/menu.h"
#include "gw/state.h"
#include "gw/wclass.h"
#include "gw/wgt.h"
#include "gw/font.h"
#include "plat/gl.h"
#include "plat/input.h"
#include "plat/loop.h"
#include "plat/platform.h"
#include "plat/timer.h"
#include <cassert>

// Record destruction (the native window is already gone or going).
static void gwWindowDestroyRecord(gwWindow* win);

namespace {

// Shared toolkit state, reached from outside through gwS(); gwStateReset replaces it as a whole.
gwState gState;
// The live windows: a pointer is a window only when the registry holds it.
std::unordered_set<const gwWindow*> gLive;

// Appends at the tail of the top-level list, so windows keep their creation order and the first
// window created stays the list head.
void linkTop(gwWindow* win) {
  gwWindow** at = &gState.first;
  while (*at) at = &(*at)->next;
  *at = win;
}

// The children of a top-level window form one chain through the child field: the parent's child is
// the first child, and each child's child is the next one. A new child goes at the end of that
// chain.
void linkChild(gwWindow* parent, gwWindow* win) {
  gwWindow** at = &parent->child;
  while (*at) at = &(*at)->child;
  *at = win;
}

// Takes the record out of the chain that holds it: the top-level list through next, or its
// parent's child chain through child. A record in neither chain is left as it is. A top-level
// record keeps its own child pointer, so its children must be dealt with before it is freed.
void unlink(gwWindow* win) {
  gwWindow** at = win->parent ? &win->parent->child : &gState.first;
  for (; *at; at = win->parent ? &(*at)->child : &(*at)->next)
    if (*at == win) {
      *at = win->parent ? win->child : win->next;
      return;
    }
}

// Looks at every top-level window and every child in their chains, skipping self.
bool anyOtherHolds(const gwWindow* self, uint32_t bit) {
  for (gwWindow* t = gState.first; t; t = t->next) {
    if (t != self && (t->style & bit)) return true;
    for (gwWindow* c = t->child; c; c = c->child)
      if (c != self && (c->style & bit)) return true;
  }
  return false;
}

// The platform flags of a style; fixes up the style and state words as a new native window sees them.
uint32_t nativeFlags(gwWindow* win, bool parentNative) {
  uint32_t& s = win->style;
  // A minimise or maximise box needs a caption, so either box forces the caption bit.
  if (s & (kGwStyleMinBox | kGwStyleMaxBox)) s |= kGwStyleCaption;
  // A parent without a native window cannot host a native child, so the window is made as a
  // separate window instead.
  if (!parentNative) s &= ~kGwStyleChild;
  const bool child = (s & kGwStyleChild) && win->parent;
  // A window with no caption that is not a hosted child is marked as captionless in its style.
  if (!(s & kGwStyleCaption) && !child) s |= kGwStyleNoCaption;
  if (s & kGwStyleNoCaption) win->state |= kGwStateNoCaption;
  if (child && !(s & kGwStyleCaption)) win->state |= kGwStateChildNoCaption;
  if (!win->parent && !(s & 0x1C00) && !win->closeKey) s |= kGwStyleCloseKey;
  if (s & kGwStyleCloseKey) win->closeKey = kGwCloseKeyEscape;
  // Only one window holds the exclusive bit: a window that asks for it while another window holds
  // it loses it.
  if ((s & kGwStyleExclusive) && anyOtherHolds(win, kGwStyleExclusive)) s &= ~kGwStyleExclusive;
  uint32_t f = 0;
  // Only a hosted child gets the child flag; a window that has a parent but is not hosted becomes
  // a tool window.
  if (child) f |= plat::kWinChild;
  else if (win->parent) f |= plat::kWinTool;
  if (s & kGwStyleCaption) f |= plat::kWinCaption;
  if (s & (kGwStyleSizing | kGwStyleVScroll | kGwStyleHScroll)) f |= plat::kWinSizable;
  if ((s & kGwStyleMaximized) || (win->state & kGwStateMaximized)) f |= plat::kWinMaximized;
  if ((s & kGwStyleMinimized) || (win->state & kGwStateMinimized)) f |= plat::kWinMinimized;
  if (s & kGwStyleDisabled) f |= plat::kWinDisabled;
  return f;
}

void __gwWindowClose(gwWindow* win, bool destroyArg);

}  // namespace

gwState& gwS() { return gState; }

void gwStateReset() {
  // The platform's started flag outlives the reset, so a reset never leads to a second platform
  // start.
  const bool started = gState.startedPlatform;
  gState = gwState{};
  gState.startedPlatform = started;
  gwBaseColorReset();
}

gwWindow* gwWindowFirst() { return gState.first; }

gwWindow* gwWindowFromHandle(const void* ptr) {
  auto* win = static_cast<const gwWindow*>(ptr);
  // The registry is checked before the pointer is read, so a freed or foreign pointer gives null
  // without being dereferenced.
  if (!win || !gLive.count(win)) return nullptr;
  assert(win->tag == kGwWindowTag);
  return const_cast<gwWindow*>(win);
}

gwWindow* gwWindowFromHwnd(const plat::Window* hwnd) {
  if (!hwnd) return nullptr;
  // The cached record is used only while the registry still holds it and it still owns this native
  // window; gwWindowDestroyRecord also clears the cache.
  if (gState.cached && gLive.count(gState.cached) && gState.cached->hwnd == hwnd) return gState.cached;
  for (gwWindow* t = gState.first; t; t = t->next) {
    if (t->hwnd == hwnd) return gState.cached = t;
    for (gwWindow* c = t->child; c; c = c->child)
      if (c->hwnd == hwnd) return gState.cached = c;
  }
  return nullptr;
}

gwWindow* gwWindowUnderCursor(const plat::Window* hwnd) {
  int x = 0, y = 0;
  if (plat::cursorPos(&x, &y))
    if (gwWindow* w = gwWindowFromHwnd(plat::windowFromPoint(x, y))) return w;
  // When the pointer position cannot be read, or no toolkit window is under it, the given native
  // window decides.
  return gwWindowFromHwnd(hwnd);
}

// The display of the list head decides, as the first window's creation measured it.
void gwScreenRefresh() {
  // With no windows the platform is asked with a null handle.
  plat::windowScreenSize(gState.first ? gState.first->hwnd : nullptr, &gState.screenW, &gState.screenH);
}

// The native window: made from the record's style (0 on failure).
static int gwWindowMakeNative(gwWindow* win, const char* title) {
  gwWindow* p = win->parent;
  const bool parentNative = p && p->hwnd;
  const uint32_t flags = nativeFlags(win, parentNative);
  // Every style ever given to a native window is added here; gwTimersMoveFrom reads the
  // end-program bit from this union.
  gState.styleUnion |= win->style;
  int32_t frame[2];
  gwWindowFrameSize(win, frame);
  win->outerW = std::max(win->outerW, frame[0]);
  win->outerH = std::max(win->outerH, frame[1]);
  if (!(flags & plat::kWinChild)) {
    gwScreenRefresh();
    // A window placed past the screen edge is pulled back so that its right edge meets the edge,
    // e.g. screen 1920, x 2000, outer width 300 gives x 1620.
    if (gState.screenW > 0 && win->x > gState.screenW) win->x = gState.screenW - win->outerW;
    if (gState.screenH > 0 && win->y > gState.screenH) win->y = gState.screenH - win->outerH;
  }
  // Without an initialised platform the record stays without a native window.
  if (!plat::isInitialized()) return 0;
  plat::Window* h = plat::windowCreate(parentNative ? p->hwnd : nullptr, title ? title : "", win->x, win->y,
                                       win->width, win->height, flags, gwWndProc, win);
  // The window procedure gets the record during creation, so it can be destroyed before
  // windowCreate returns; the registry check catches that.
  if (!h || !gLive.count(win)) return 0;
  win->hwnd = h;
  // Per gwWindowSizeClamp, each axis of 10 is raised to the frame minimum when below it.
  gwWindowSizeClamp(win, 10, 10);
  return 1;
}

gwWindow* gwWindowCreate(int32_t x, int32_t y, int32_t width, int32_t height, gwWindow* parent, void* user,
                         uint32_t style) {
  plat::assertGuiThread(__func__);
  // A parent that is not a live window makes creation fail before anything is allocated.
  if (parent && !(parent = gwWindowFromHandle(parent))) return nullptr;
  // calloc zeroes every field, so all links, callbacks and handles start out null.
  auto* win = static_cast<gwWindow*>(std::calloc(1, sizeof(gwWindow)));
  if (!win) return nullptr;
  win->tag = kGwWindowTag;
  win->x = win->savedX = x;
  win->y = win->savedY = y;
  win->width = win->outerW = std::max(width, 1);
  win->height = win->outerH = std::max(height, 1);
  win->state = kGwStateNew;
  win->set1.base = win->set2.base = kGwNoBase;
  const gwClassScheme* scheme = gwClassSetCurrent()->scheme;
  const gwWindowScheme& colors = scheme && scheme->colors ? *scheme->colors : kGwDefaultScheme;
  std::memcpy(win->set1.delta, colors.delta1, sizeof win->set1.delta);
  std::memcpy(win->set2.delta, colors.delta2, sizeof win->set2.delta);
  std::memcpy(win->slots, colors.slots, sizeof win->slots);
  // The record is registered before linking and native creation, because gwWindowFromHandle and
  // the window procedure look records up in the registry.
  gLive.insert(win);
  const bool firstEver = !gState.first;
  if ((style & kGwStyleChild) && parent) {
    // Child chains hang off top-level windows only.
    while (parent->parent) parent = parent->parent;
    win->parent = parent;
    win->owner = parent->owner;
    linkChild(parent, win);
  } else {
    // The owner is the parent's owner when it has one, else the parent itself, so owners never
    // form chains.
    win->owner = parent ? (parent->owner ? parent->owner : parent) : nullptr;
    win->parent = nullptr;
    linkTop(win);
  }
  // Only the very first window of the program gets the first-window colour scheme.
  if (firstEver) gwColorScheme(win, kGwFirstWindowScheme);
  // From here until gwWindowOpen, setters given a null window act on this record.
  gState.building = win;
  gwWindowPainterSet(win, scheme ? scheme->background : nullptr, win->slots[kGwSlots - 1]);
  __layoutCreate(&win->layout, win);
  __gwLayoutDataReset(win, 0);
  gwWindowSetCurrent(win);
  win->user = user;
  win->style = style;
  if (!gwWindowMakeNative(win, nullptr)) {
    if (gLive.count(win) && win->hwnd) {
      plat::windowSetUserData(win->hwnd, nullptr);
      plat::windowDestroy(win->hwnd);
      win->hwnd = nullptr;
      win->hasDC = win->hasGL = 0;
    }
    // On failure the record lives on without a native window, unless it was destroyed during the
    // attempt; gwWindowOpen with kGwStyleMakeNative can make the native window later.
    return gLive.count(win) ? win : nullptr;
  }
  gwWindowFontSetup(win, nullptr, kGwFontSetupDefault);
  return win;
}

int gwWindowOpen(gwWindow* win, const char* title, uint32_t style) {
  plat::assertGuiThread(__func__);
  if (!(win = gwWindowFromHandle(win))) return 0;
  if (!win->hwnd && (style & kGwStyleMakeNative)) {
    // A style of exactly kGwStyleMakeNative keeps the record's style; any other style replaces it,
    // without that bit.
    if (style != kGwStyleMakeNative) win->style = style & ~kGwStyleMakeNative;
    if (!(style & kGwStyleNoLayout) && !win->layout) __layoutCreate(&win->layout, win);
    if (!(style & kGwStyleKeepLayoutState)) __gwLayoutDataReset(win, 0);
    gwWindowSetCurrent(win);
    if (!gwWindowMakeNative(win, title)) return 0;
    gwWindowFontSetup(win, nullptr, kGwFontSetupDefault);
  }
  // A window with no native window cannot be opened.
  if (!win->hwnd) return 0;
  // The & binds before ?:, so the given style is used when it holds any bit besides
  // kGwStyleMakeNative; otherwise the record's style decides, e.g. style == kGwStyleMakeNative
  // gives win->style.
  const uint32_t s = style & ~kGwStyleMakeNative ? style : win->style;
  // Opening ends the building phase: setters given null no longer reach this window.
  gState.building = nullptr;
  gwCarriedFontReset();
  gwWindowLayout(win);
  // Only a top-level window is fitted to its layout when centred.
  if ((s & kGwStyleCentre) && !win->parent) gwWindowFitLayout(win, 0);
  // The layout is deleted only after gwWindowLayout has run once.
  if (s & kGwStyleNoLayout) gwLayoutDeleteAll(&win->layout);
  if (!win->layout && (s & kGwStyleKeepLayoutState)) gwLayoutStateFree(win);
  if (title) plat::windowSetTitle(win->hwnd, title);
  if (s & kGwStyleShown) gwWindowShow(win, 1);
  return 1;
}

namespace {

// Destroys a record at once: its children first, its native window without messages.
void destroyNow(gwWindow* win) {
  while (win->child && !win->parent) destroyNow(win->child);
  // For a top-level window the loop above destroys each child in turn; each destruction unlinks
  // that child, so win->child moves on. A child's child field is its next sibling, so a child
  // never destroys its siblings here.
  gwWindowDestroyRecord(win);
}

// Close of one window: at once when it has no native window, while quitting or while it is
// being destroyed already; else through the close message, so that its close query decides.
void __gwWindowClose(gwWindow* win, bool) {
  if (!win->hwnd || (gState.exitFlags & kGwExitQuitting) || (win->state & kGwStateDestroying)) {
    destroyNow(win);
    return;
  }
  // The close message goes to the native window, so its handling, not this call, decides whether
  // and when the window goes.
  plat::send(win->hwnd, plat::kMsgClose, 0, 0);
}

}  // namespace

int gwWindowClose(gwWindow* win) {
  plat::assertGuiThread(__func__);
  if (win) {
    if (!(win = gwWindowFromHandle(win))) return 0;
    __gwWindowClose(win, true);
    return 1;
  }
  // A null window closes every top-level window.
  if (!gState.first) return 0;
  std::vector<gwWindow*> all;
  // The list is copied first because each close can unlink and free records; the registry check
  // skips any that earlier closes have already destroyed.
  for (gwWindow* t = gState.first; t; t = t->next) all.push_back(t);
  for (gwWindow* t : all)
    if (gLive.count(t)) __gwWindowClose(t, true);
  return 1;
}

void gwWindowDestroyAll() {
  while (gState.first) destroyNow(gState.first);
}

static void gwWindowDestroyRecord(gwWindow* win) {
  // A second destruction of the same pointer does nothing.
  if (!gLive.count(win)) return;
  if (gState.keyWindow == win) gState.keyWindow = nullptr;
  if (gState.cached == win) gState.cached = nullptr;
  // The destroy callback runs after the key and cached pointers are cleared, but while the
  // record's fields are still whole.
  if (win->onDestroy) win->onDestroy(win, win->user);
  if (gState.animated == win) gState.animated = nullptr;
  if (gState.building == win) gState.building = nullptr;
  if (gState.current == win) gState.current = nullptr;
  if (gState.timer1 == win) gState.timer1 = nullptr;
  if (gState.timer3 == win) gState.timer3 = nullptr;
  gwMenuWindowGone(win);
  gwInputForgetWindow(win);
  ListBeginFreeNodes(&win->redrawList);
  std::free(win->owned);
  win->owned = nullptr;
  gWgtFreeList(&win->widgets);
  ListBeginFree(&win->accelList, std::free);
  gwLayoutFree(&win->layout);
  gwLayoutStateFree(win);
  gwWindowFontRelease(win);
  if (win->hwnd) {
    plat::Window* h = win->hwnd;
    // The handle is cleared and the user data detached before the native destruction, so messages
    // it sends no longer reach this record.
    win->hwnd = nullptr;
    plat::windowSetUserData(h, nullptr);
    plat::windowDestroy(h);
  }
  // Children left in the chain become top-level records of nobody: they go too.
  if (!win->parent)
    while (win->child) destroyNow(win->child);
  // Unlinking comes after the children are gone, since for a top-level window unlink does not
  // carry its child chain over.
  unlink(win);
  std::free(win->savedTitle);
  // Leaving the registry and zeroing the tag make the freed pointer fail gwWindowFromHandle.
  gLive.erase(win);
  win->tag = 0;
  std::free(win);
}

int gwWindowDeferEnd(gwWindow* win) {
  if (!(win = gwWindowFromHandle(win))) return 0;
  win->state &= ~kGwStateDeferred;
  // Destroying with no native window means gwWindowOnDestroy ran while the window was deferred and
  // skipped the record; the record goes now, and 0 tells the caller it is gone.
  if ((win->state & kGwStateDestroying) && !win->hwnd) {
    gwWindowDestroyRecord(win);
    return 0;
  }
  return 1;
}

void gwTimersStart(gwWindow* win) {
  if (!win->hwnd) return;
  // Each timer has one owner window; it is claimed only when unowned and only if the platform sets
  // it.
  if (!gState.timer1 && plat::timerSet(win->hwnd, kGwTimerInput, kGwTimerInputMs)) gState.timer1 = win;
  if (!gState.timer3 && plat::timerSet(win->hwnd, kGwTimerCaret, kGwTimerCaretMs)) gState.timer3 = win;
}

// Moves the timers a closing window holds.
static void gwTimersMoveFrom(gwWindow* win) {
  // While exiting, or once any window has been given the end-program style, the timers are only
  // dropped, never handed on.
  const bool keep = (gState.exitFlags & kGwExitExiting) || (gState.styleUnion & kGwStyleEndsProgram);
  if (gState.timer3 == win) {
    if (win->hwnd) plat::timerKill(win->hwnd, kGwTimerCaret);
    gState.timer3 = nullptr;
    gWgt* edit = gwInput().activeEdit;
    gwWindow* to = edit ? gwWindowFromHandle(edit->window) : nullptr;
    // The caret timer moves to the window of the active edit widget, if that is another live
    // window with a native window.
    if (!keep && to && to != win && to->hwnd && plat::timerSet(to->hwnd, kGwTimerCaret, kGwTimerCaretMs))
      gState.timer3 = to;
  }
  if (gState.timer1 == win) {
    if (win->hwnd) plat::timerKill(win->hwnd, kGwTimerInput);
    gState.timer1 = nullptr;
    // The input timer moves to the first other top-level window that has a native window and is
    // not being destroyed.
    if (!keep)
      for (gwWindow* t = gState.first; t; t = t->next)
        if (t != win && t->hwnd && !(t->state & kGwStateDestroying) &&
            plat::timerSet(t->hwnd, kGwTimerInput, kGwTimerInputMs)) {
          gState.timer1 = t;
          break;
        }
  }
}

void gwWindowOnClose(gwWindow* win) {
  // Once exiting, close queries are no longer asked; a query returning 0 keeps the window open.
  if (!(gState.exitFlags & kGwExitExiting) && win->onCloseQuery && !win->onCloseQuery(win, win->user)) return;
  plat::windowShow(win->hwnd, plat::kShowHide);
  // Hiding sends messages that can destroy the record, so it is checked again.
  if (!gLive.count(win)) return;
  if (win->onShow) win->onShow(win, 0);
  gwTimersMoveFrom(win);
  win->state |= kGwStateDestroying;
  // Last means the only top-level window.
  const bool last = !win->parent && win == gState.first && !win->next;
  if (last || (win->style & (kGwStyleEndsProgram | kGwStyleExclusive))) {
    gState.exitFlags |= kGwExitExiting;
    // A child with the end-program or exclusive style closes every top-level window, its own
    // parent last.
    if (win->parent) {
      std::vector<gwWindow*> others;
      for (gwWindow* t = gState.first; t; t = t->next)
        if (t != win->parent) others.push_back(t);
      others.push_back(win->parent);
      for (gwWindow* t : others)
        if (gLive.count(t)) __gwWindowClose(t, true);
      return;
    }
  }
  // A child goes with its parent's native window.
  if (!win->parent) plat::windowDestroy(win->hwnd);
}

namespace {

// True only for a top-level window whose child chain is not empty.
bool hasChildren(const gwWindow* win) { return !win->parent && win->child; }

bool anyNative() {
  for (gwWindow* t = gState.first; t; t = t->next) {
    if (t->hwnd) return true;
    for (gwWindow* c = t->child; c; c = c->child)
      if (c->hwnd) return true;
  }
  return false;
}

void postQuitOnce() {
  // The flag keeps the quit message from being posted twice.
  if (gState.exitFlags & kGwExitQuitting) return;
  gState.exitFlags |= kGwExitQuitting;
  plat::postQuit(0);
}

}  // namespace

void gwWindowOnDestroy(gwWindow* win) {
  const bool last = win == gState.first && !win->next;
  // Quit is posted when the only top-level window, or a top-level window with the end-program or
  // exclusive style, loses its native window.
  if ((last || (win->style & (kGwStyleEndsProgram | kGwStyleExclusive))) && !win->parent) postQuitOnce();
  // A child keeps its last position in its parent's client coordinates.
  if (win->parent && win->parent->hwnd) {
    int32_t pos[2];
    __gwWindowPosGet(win, pos);
    win->x = pos[0];
    win->y = pos[1];
  }
  // The font's lists go while the window's context still exists: its widgets let go of it too.
  for (auto* e = win->widgets.first; e; e = e->next)
    for (gWgt* w = reinterpret_cast<gWgt*>(e); w; w = w->chainNext) gwFontSlotRelease(&w->font);
  if (win->layoutState) win->layoutState->font = nullptr;
  gwWindowFontRelease(win);
  win->hwnd = nullptr;
  win->hasDC = win->hasGL = 0;
  win->state |= kGwStateDestroying;
  gwWindow* parent = win->parent;
  // A deferred record, or a top-level window whose children remain, keeps its record;
  // gwWindowDeferEnd or the last child's destruction removes it later.
  if (!(win->state & kGwStateDeferred) && !hasChildren(win)) {
    gwWindow* family = parent ? parent : win;
    // Siblings that were closed before go with this one.
    if (parent) {
      std::vector<gwWindow*> gone;
      for (gwWindow* c = parent->child; c; c = c->child)
        if (c != win && (c->state & kGwStateDestroying) && !(c->state & kGwStateDeferred)) gone.push_back(c);
      // Collected first, since each destruction unlinks from the chain being walked.
      for (gwWindow* c : gone) gwWindowDestroyRecord(c);
    }
    gwWindowDestroyRecord(win);
    // A parent that was closed while its children lived goes once its last child is gone, unless
    // it is deferred or still has a native window.
    if (family != win && gLive.count(family) && (family->state & kGwStateDestroying) && !family->hwnd &&
        !family->child && !(family->state & kGwStateDeferred))
      gwWindowDestroyRecord(family);
  }
  // Once no record has a native window, the program quits.
  if (!anyNative()) postQuitOnce();
}

gwWindow* gwWindowBeingBuilt() { return gState.building; }

namespace {
// A null window means the window being built; a non-null one must be live.
gwWindow* target(gwWindow* win) { return win ? gwWindowFromHandle(win) : gState.building; }
}  // namespace

void gwWindowDestroyCallbackSet(gwWindow* win, gwWindowUserFn fn) {
  if ((win = target(win))) win->onDestroy = fn;
}
void gwWindowCloseQuerySet(gwWindow* win, gwWindowQueryFn fn) {
  if ((win = target(win))) win->onCloseQuery = fn;
}

void gwWindowStyleSet(gwWindow* win, uint32_t flags) {
  if (!(win = target(win))) return;
  // The reapply bit stands for the flags that the previous call added.
  if (flags & kGwStyleReapply) flags = (flags & ~kGwStyleReapply) | gState.lastAdded;
  if (flags & kGwStyleExclusive) {
    // Windows with a parent or an owner cannot take the exclusive bit; a top-level window takes it
    // from every other top-level window.
    if (win->parent || win->owner) {
      flags &= ~kGwStyleExclusive;
    } else {
      for (gwWindow* t = gState.first; t; t = t->next)
        if (t != win) t->style &= ~kGwStyleExclusive;
    }
  }
  if (flags & kGwStyleCloseKey) win->closeKey = kGwCloseKeyEscape;
  // Bits are only added here; removing them takes other calls.
  win->style |= flags;
  gState.lastAdded = flags;
  gState.styleUnion |= flags;
}

int gwWindowCloseKeySet(gwWindow* win, uint32_t key) {
  if (!(win = target(win))) return 0;
  key = gwKeyNormalize(key);
  // A captionless top-level window cannot lose its close key: key 0 is refused and returns 0.
  if (key == 0 && !win->parent && (win->state & kGwStateNoCaption)) return 0;
  win->closeKey = key;
  // The close-key style bit follows the key: set only for Escape.
  if (key == kGwCloseKeyEscape)
    win->style |= kGwStyleCloseKey;
  else
    win->style &= ~kGwStyleCloseKey;
  return 1;
}

void* gwWindowCursorSet(gwWindow* win, void* cursor) {
  if (!(win = target(win))) return nullptr;
  // Returns the previous default cursor; the current cursor is reset to the new default.
  void* old = win->cursorDefault;
  win->cursor = win->cursorDefault = cursor;
  return old;
}

void* gwCursorGet(uint32_t id) {
  // Valid ids are multiples of 4 from 4 to 16: e.g. 8 gives k 2 and the second stored cursor; 0, 6
  // and 20 give null.
  if (id & 3u) return nullptr;
  const uint32_t k = id / 4;
  if (k < 1 || k > 4) return nullptr;
  return gState.cursors[k - 1];
}

// No caller in the toolkit: a slider drags by the position its pointer event carries, which a
// child window (a rectangle inside its parent) and an injected event have while the live pointer
// may stand elsewhere.
int gwCursorClientPos(const gwWindow* win, int32_t point[2]) {
  int x = 0, y = 0;
  // When the pointer cannot be read, point is left untouched and 0 is returned.
  if (!plat::cursorPos(&x, &y)) return 0;
  // Without a live window that has a native window, the point stays in screen coordinates.
  if (win && (win = gwWindowFromHandle(win)) && win->hwnd) plat::windowScreenToClient(win->hwnd, &x, &y);
  point[0] = x;
  point[1] = y;
  return 1;
}

int gwWindowChildIndex(const gwWindow* first, const gwWindow* child) {
  int n = 0;
  // When child is not in the chain, the result is the chain's length; first == child gives 0.
  for (const gwWindow* c = first; c && c != child; c = c->child) ++n;
  return n;
}

int gwWindowChildDispatch(gwWindow* win, uint32_t msg) {
  // Only a top-level window dispatches; a child is refused.
  if (!(win = gwWindowFromHandle(win)) || win->parent) return 0;
  for (gwWindow* c = win->child; c; c = c->child)
    if (!(c->state & kGwStateNotShownForKeys) && c->onChildMessage && c->onChildMessage(c, msg)) return 1;
  return 0;
}

int gwModalLoop(gwWindow* win, const int32_t* result) {
  if (!(win = gwWindowFromHandle(win))) return 0;
  // With a result pointer no loop runs; a non-zero result is returned as it is.
  if (result) return *result ? *result : static_cast<int>((win->state & kGwStateDestroying) + kGwStateNew);
  // A window that is new or already being destroyed returns its state word without looping.
  if (win->state & (kGwStateNew | kGwStateDestroying)) return static_cast<int>(win->state);
  if (!win->hwnd) return 0;
  plat::Window* hwnd = win->hwnd;
  plat::Msg msg;
  int got;
  while ((got = plat::getMessage(&msg)) > 0) {
    // Messages of other windows are dropped, except paints.
    if (msg.win == hwnd || msg.message == plat::kMsgPaint) plat::dispatchMessage(msg);
    // Dispatching can destroy the record or its native window; either ends the loop with 0.
    if (!gLive.count(win) || !win->hwnd) return 0;
    if (win->state & (kGwStateNew | kGwStateDestroying)) return static_cast<int>(win->state);
  }
  // getMessage gives 0 for the quit message and a negative value when no message could be taken.
  return got < 0 ? kGwModalNoMessage : 0;
}
