// Key routing: a key goes to the window's close key, the active edit field, the focus widget's
// key callbacks, the window's key callback and the accelerators of the window and its
// relatives, in that order. Keys never reach the default window procedure.
#include "gw/edit.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/menu.h"
#include "gw/state.h"
#include "gw/wgt.h"
#include "gw/wgt_internal.h"
#include "gw/window.h"
#include "plat/input.h"
#include "plat/loop.h"

namespace {

bool usable(const gWgt* w) { return w && w->active && w->visible && !w->hidden; }

// The active edit field while it can take keys.
gWgt* usableEdit() {
  gWgt* f = gwInput().activeEdit;
  if (!f || !__gWgtRegistered(f) || !gwWindowFromHandle(f->window) || !f->window->hwnd || !usable(f)) return nullptr;
  return f;
}

// The press widget when it can take the keys of the window.
gWgt* focusOf(gwWindow* target) {
  gWgt* p = gwInput().press;
  return p && __gWgtRegistered(p) && p->window == target && usable(p) ? p : nullptr;
}

bool tryAccels(gwWindow* w) {
  if (!w->accelList.first) return false;
  if (!gwAccelDispatch(w)) return false;
  return true;
}

}  // namespace

// Sets the window's deferred state before the callback. A vanished window also returns 1, so
// callers stop routing. A result below 1 returns 0 and lets routing go on; a result of 2 also
// redraws the widget alone.
int gWgtKeyCallbackCall(gwWindow* win, gWgt* w, int (*fn)(gWgt*, const gwInputEvent*, void*)) {
  win->state |= kGwStateDeferred;
  const int r = fn(w, &gwKeyDown(), w->user);
  if (!gwCallbackReturn(win, w)) return 1;
  if (r < 1) return 0;
  if (r == 2) gWgtRedrawAlone(w);
  return 1;
}

// Only the first entry whose key matches (a key of 0 matches any key) decides the result; later
// entries are never tried. The key is compared without its kGwKeyNormalizeMask bits, and nothing
// runs unless the window can be made current.
int gwAccelDispatch(gwWindow* win) {
  if (!gwWindowMakeCurrentIfDrawable(win)) return 0;
  const uint32_t key = gwKeyDown().key & ~kGwKeyNormalizeMask;
  for (ListNode* n = win->accelList.first; n; n = n->next) {
    auto* e = static_cast<gwAccelEntry*>(n->data);
    if (!e || (e->key && e->key != key)) continue;
    if (e->kind == kGwAccelFunction) return e->fn && e->fn(win, &gwKeyDown()) == 1 ? 1 : 0;
    if (e->kind == kGwAccelPress) {
      // A press entry without a key matches every key but ends the search unhandled.
      if (!e->key) return 0;
      gWgt* w = e->widget;
      // A widget that is gone or cannot take keys still counts the key as handled, with no action.
      if (!__gWgtRegistered(w) || !usable(w)) return 1;
      if (w->window != win) return 0;
      // Stored so that the key-up route can run a command-on-release for this widget; mode 0 marks
      // the press as key activation.
      gwInput().keyPress = w;
      return gWgtMouseHandler(win, w, 0) != 0 ? 1 : 0;
    }
    if (e->kind == kGwAccelKeyCallback) {
      gWgt* w = e->widget;
      if (!__gWgtRegistered(w) || !usable(w)) return 1;
      if (w->window != win || !w->keyFn2) return 0;
      return gWgtKeyCallbackCall(win, w, w->keyFn2);
    }
    return 0;
  }
  return 0;
}

void gwKeyDownRoute(gwWindow* msgWin, uint32_t vk, plat::LParam l) {
  gwInputEvent& down = gwKeyDown();
  // A key that yields no word leaves the cleared down record and routes nowhere.
  if (!gwKeyToChar(&down, vk, l)) return;
  gwInputState& in = gwInput();
  // Cleared on each key-down, so only a press accelerator of this key can leave a widget for its
  // key-up.
  in.keyPress = nullptr;
  gwState& s = gwS();
  // Escape closes a shown menu wherever the pointer is.
  if (gwWindow* menu = gwMenuKeyTarget(); menu && down.key == menu->closeKey) {
    plat::send(menu->hwnd, plat::kMsgClose, 0, 0);
    return;
  }
  gWgt* field = usableEdit();
  gwWindow* target = nullptr;
  if (field)
    target = field->window;
  else if (s.keyWindow && gwWindowFromHandle(s.keyWindow) && s.keyWindow->hwnd)
    target = s.keyWindow;
  else
    target = gwWindowUnderCursor(msgWin ? msgWin->hwnd : nullptr);
  if (!target) return;
  // Remembered so that the key-up and later key-downs reach the same window while it lives.
  s.keyWindow = target;
  if (target->closeKey && target->closeKey == down.key) {
    plat::send(target->hwnd, plat::kMsgClose, 0, 0);
    return;
  }
  if (field) {
    if (down.ch) {
      // Escape typed into the field still passes on to the later handlers; any other character
      // ends there. A key without a character goes to the field's navigation and passes on only
      // when that does not take it.
      const bool escape = down.ch == 27;
      gWgtEditChar(field);
      if (!escape) return;
    } else if (gWgtEditNavKey(field)) {
      return;
    }
    // The edit handling may have destroyed the window.
    if (!gwWindowFromHandle(target)) return;
  }
  gWgt* focus = focusOf(target);
  if (focus && focus->keyFn) {
    if (!gwWindowMakeCurrentIfDrawable(target)) return;
    if (gWgtKeyCallbackCall(target, focus, focus->keyFn)) return;
  }
  if (!gwWindowFromHandle(target)) return;
  if (target->onKeyDown && target->onKeyDown(target, &down)) {
    if (gwWindowFromHandle(target)) gwWindowMakeCurrent(target);
    return;
  }
  if (!gwWindowFromHandle(target)) return;
  // Read again because the window's key callback may have changed or dropped the press widget.
  focus = focusOf(target);
  if (focus && focus->keyFn2) {
    if (!gwWindowMakeCurrentIfDrawable(target)) return;
    if (gWgtKeyCallbackCall(target, focus, focus->keyFn2)) return;
  }
  if (!gwWindowFromHandle(target)) return;
  if (tryAccels(target)) {
    if (gwWindowFromHandle(target)) gwWindowMakeCurrent(target);
    return;
  }
  // Relatives: a child tries its parent and its siblings, a top-level window its children.
  gwWindow* top = target->parent ? target->parent : target;
  // Walks top, then the chain of child links from it, skipping the target already tried.
  for (gwWindow* r = top; r; r = r == top ? top->child : r->child) {
    if (r == target || !gwWindowFromHandle(r)) continue;
    // Child windows with a minimize or maximize box keep their accelerators to themselves.
    if (r->parent && (r->style & (kGwStyleMinBox | kGwStyleMaxBox))) continue;
    if (tryAccels(r)) {
      if (gwWindowFromHandle(target)) gwWindowMakeCurrent(target);
      return;
    }
  }
  if (gwWindowFromHandle(target)) gwWindowMakeCurrent(target);
}

void gwKeyUpRoute(gwWindow* msgWin, uint32_t vk, plat::LParam l) {
  gwState& s = gwS();
  // The remembered key window when it still exists, else the window under the pointer.
  gwWindow* w = s.keyWindow && gwWindowFromHandle(s.keyWindow) ? s.keyWindow
                                                                : gwWindowUnderCursor(msgWin ? msgWin->hwnd : nullptr);
  if (!w) return;
  gwInputEvent& up = gwKeyUp();
  gwKeyUpToChar(&up, vk, l);
  gwKeyDownAfterRelease(&gwKeyDown(), up, l);
  // The key window stays remembered only while the down record still holds a key.
  s.keyWindow = gwKeyDown().key ? w : nullptr;
  if (!up.key) return;
  gwInputState& in = gwInput();
  // The window's key-up callback is offered the key only when no edit field is active; when it
  // takes it, keyPress stays set.
  if (!in.activeEdit && w->onKeyUp && w->onKeyUp(w, &up)) return;
  gWgt* kw = in.keyPress;
  if (!kw || in.activeEdit) return;
  in.keyPress = nullptr;
  if (!__gWgtRegistered(kw)) return;
  gwWindow* kwin = kw->window;
  bool ran = false;
  // Only a widget left pressed by a command-on-release accelerator runs its command here, and its
  // pressed flag is cleared first.
  if (kw->pressed && kw->active && (kw->style & kGwStyleCommandOnRelease)) {
    kw->pressed = 0;
    if (kw->command && !(kw->style & kGwStyleNoCommand)) {
      if (!gwCallbackRun(kwin, kw, kw->command)) return;
      ran = true;
    }
  }
  if (!__gWgtRegistered(kw) || !gwWindowFromHandle(kwin)) return;
  if (kwin != w && kwin->cursor) plat::cursorSet(static_cast<plat::Cursor*>(kwin->cursor));
  if (!gwWindowMakeCurrentIfDrawable(kwin)) return;
  // The whole window is painted when it asks for it or the widget cannot be drawn alone. Otherwise
  // only the widget's chain is drawn, and after a command all widgets are drawn too.
  if (kwin->repaint == kGwRedrawWhole || !(kw->drawable == 1 && kw->visible && !kw->hidden)) {
    gwWindowPaint(kwin);
  } else {
    gWgtChainDraw(gWgtChainHead(kw));
    if (ran) gwWidgetsDraw(kwin);
  }
  gwWindowPresent(kwin);
  if (gwWindowFromHandle(w)) gwWindowMakeCurrent(w);
}
