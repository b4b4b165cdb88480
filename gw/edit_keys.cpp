// What keys and the pointer do inside edit fields: characters, deleting, the ending keys, the
// navigation keys, presses that place the caret, and the caret's blink.
#include <GL/gl.h>

#include <algorithm>
#include <ctime>

#include "gw/edit.h"
#include "gw/input.h"
#include "gw/key.h"
#include "gw/layout.h"
#include "gw/state.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/wgt_internal.h"
#include "gw/window.h"
#include "util/text.h"

namespace {

// Character codes read from gwKeyDown().ch that fields treat as commands, not as text;
// gWgtEditCharKey drops any other code below 32 except the paste code.
constexpr uint32_t kChSelectAll = 1, kChCopy = 3, kChBackspace = 8, kChTab = 9, kChCtrlEnter = 10;
constexpr uint32_t kChEnter = 13, kChPaste = 22, kChWord = 23, kChCut = 24, kChEscape = 27, kChDelete = 127;
// A press counts as a triple click only when it falls in the same clock second as the recorded
// double click and less than this many milliseconds after it.
constexpr int kTripleClickMs = 900;

bool hasText(const gWgt* w) { return w->text.str && __xstrLen(w->text.str) > 0; }
int lengthOf(const gWgt* w) { return w->text.str ? __xstrLen(w->text.str) : 0; }
uint32_t mods() { return gwKeyDown().key & kGwKeyModMask; }
bool shiftHeld() { return mods() & kGwKeyShift; }
bool ctrlHeld() { return mods() & kGwKeyCtrl; }

// Whether the field can be drawn on its own (its chain under its projection).
bool drawableAlone(const gWgt* w) { return w->drawable == 1 && w->visible && !w->hidden; }

// The field with its caret at once, presented.
void drawEdit(gWgt* w) {
  gwWindow* win = w->window;
  if (!gwWindowMakeCurrentIfDrawable(win)) return;
  // The whole window is painted first when a full redraw is pending or the field's chain cannot be
  // drawn alone; the field is then drawn over it and the window presented once.
  if (win->repaint == kGwRedrawWhole || !drawableAlone(w)) gwWindowPaint(win);
  if (w->edit && w->edit->editing) gWgtEditRedraw(win, w);
  else if (drawableAlone(w)) gWgtChainDraw(gWgtChainHead(w));
  gwWindowPresent(win);
}

// The typing of a character narrows the step a drag beyond the text scrolls by.
void narrowScrollStep(gWgt* w, float advance) {
  if (!w->font || !w->font->built) return;
  // Half the advance, truncated: an advance of 7 gives 3. A scrollStep of 0 counts as unset and
  // takes the half; otherwise the smaller value is kept, so the step only shrinks until caretHome
  // clears it.
  const int half = int(advance * 0.5f);
  if (half > 0) w->scrollStep = w->scrollStep > 0 ? std::min(w->scrollStep, half) : half;
}

int deleteKey(gWgt* w, uint32_t ch) {
  if (!hasText(w)) return 0;
  // A held key deletes one character per repeat plus one: a repeat count of 2 deletes 3
  // characters.
  int count = int(gwKeyDown().repeat) + 1;
  // Something deleted gives 1 (the field is redrawn), also when a held key deleted the selection
  // and then found nothing more to take.
  bool deleted = false;
  if (w->text.selection) {
    const bool cut = ch == kChCut || (ch == kChDelete && shiftHeld());
    if (cut) gWgtClipboardCopy(w, w->window);
    gWgtEditDeleteSelection(w);
    // A cut or a single press stops once the selection is gone; a repeated press spends one of its
    // count on the selection and deletes the rest as characters.
    if (cut || count < 2) return 1;
    --count;
    deleted = true;
  }
  // By characters: a name's are deleted whole, its marks stay.
  int done = 0;
  if (ch == kChDelete) {
    const int caret = w->text.caret;
    // Delete erases forward from the caret. The caret index is unchanged but is snapped again,
    // because the erase may leave it beside a name's marks.
    done = __gWgtEditErase(w, caret, __gWgtEditNext(w, caret, count));
    w->text.caret = __gWgtEditSnap(w, caret);
  } else {
    // Backspace erases the count of characters before the caret; the caret moves to where the
    // erased span began, and only if something was erased.
    const int from = __gWgtEditPrev(w, w->text.caret, count);
    done = __gWgtEditErase(w, from, w->text.caret);
    if (done) w->text.caret = __gWgtEditSnap(w, from);
  }
  gWgtEditScrollToCaret(w);
  return done > 0 || deleted ? 1 : 0;
}

// Tab: the next field takes the caret and is drawn.
int tabToNext(gwWindow* win, gWgt* w) {
  gWgt* next = gwFocusNext(w);
  // With no next field, 1 tells the caller to redraw the field that was left.
  if (!next) return 1;
  gWgtEditActivate(next);
  gWgtEditGeometry(next, 0.0f);
  if (!gwWindowMakeCurrentIfDrawable(win)) return 1;
  if (!drawableAlone(next)) {
    gwWindowPaintEdit(win, next);
    gwWindowPresent(win);
    // A field that cannot be drawn alone was painted with its window and presented here, so 0
    // keeps the caller from drawing again.
    return 0;
  }
  gWgtEditRedraw(win, next);
  return 1;
}

void caretHome(gWgt* w) {
  // Resets the caret, the first visible index, the selection and the caret and anchor x, then lays
  // the field out again from its start.
  w->text.caret = w->text.first = 0;
  w->text.selection = 0;
  if (w->edit) w->edit->caretX = w->edit->anchorX = 0.0f;
  gWgtEditScrollReset(w);
  // The scroll step starts again from the font, as for a field just laid out.
  w->scrollStep = 0;
  gWgtEditGeometry(w, 0.0f);
}

// After a paste: the step narrows as for each character typed.
void narrowForPasted(gWgt* w, int from) {
  // Walks from where the paste began to the caret after it, one character at a time through
  // __gWgtEditNext, so each character of a name narrows the step once.
  const int to = std::min(w->text.caret, lengthOf(w));
  for (int i = std::max(from, 0); i < to; i = __gWgtEditNext(w, i)) narrowScrollStep(w, __gWgtEditAdvance(w, i));
}

}  // namespace

void gwClockNow(int32_t* seconds, uint16_t* millis) {
  // Gives wall-clock seconds and milliseconds in the same form as dblSeconds and dblMillis, which
  // gWgtEditTripleClick compares with them.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  *seconds = int32_t(ts.tv_sec);
  *millis = uint16_t(ts.tv_nsec / 1000000);
}

// Ends editing by Tab, Ctrl+Enter, Enter or Escape -> 1, 0 when the commit stopped.
static int gWgtEditEnd(gwWindow* win, gWgt* w, uint32_t ch) {
  gwInputState& in = gwInput();
  // Clears the active field only if it is this one; the anchor x then takes the caret x so a later
  // Shift selection starts from the caret.
  if (in.activeEdit == w) in.activeEdit = nullptr;
  w->pressed = 0;
  if (w->edit) {
    w->edit->editing = 0;
    w->edit->caretShown = 0;
    w->edit->anchorX = w->edit->caretX;
  }
  w->text.selection = 0;
  const bool escape = ch == kChEscape;
  // With a transaction open on this field, Escape cancels it and returns the caret home; any other
  // ending key commits it, and a refused commit returns 0 so nothing is drawn.
  if (gWgtEditTxnGet()->widget == w) {
    if (escape) {
      gWgtEditCancel(w);
      caretHome(w);
    } else if (!gWgtEditCommit(gWgtEditTxnGet())) {
      return 0;
    }
  } else if (!escape) {
    // Without a transaction, the enter callback runs with the window marked deferred, and
    // gwCallbackReturn decides whether ending goes on. A field with no callback gets its typed
    // value read and shown again by gwEditValueCommit.
    if (w->enter) {
      win->state |= kGwStateDeferred;
      w->enter(w, w->user);
      if (!gwCallbackReturn(win, w)) return 0;
      if (win->repaint != kGwRedrawWhole && w->drawable && gwWindowMakeCurrentIfDrawable(win)) gwWidgetsDraw(win);
    } else {
      gwEditValueCommit(w);
    }
  }
  if (escape) gWgtEditReshow(w);
  // Tab hands the caret to the next field; Ctrl+Enter also sends the caret home.
  if (ch == kChTab) return tabToNext(win, w);
  if (ch == kChCtrlEnter) caretHome(w);
  return 1;
}

namespace {

// Select-all, copy and select-word act alike in editable and read-only fields: the key's
// result, or -1 when the key is none of them. Only select-all in an editable field says an
// empty field needs no redraw; the others ask for one whether or not there was text to select.
int selectionKey(gwWindow* win, gWgt* w, uint32_t ch, bool readOnly) {
  switch (ch) {
    case kChSelectAll:
      if (!hasText(w)) return readOnly ? 1 : 0;
      gWgtEditSelectAll(w, 1);
      return 1;
    case kChCopy:
      // Copying changes nothing on screen, so no redraw is asked for.
      gWgtClipboardCopy(w, win);
      return 0;
    case kChWord:
      if (hasText(w)) gWgtEditSelectWord(w);
      return 1;
    default:
      return -1;
  }
}

}  // namespace

int gWgtEditCharKey(gwWindow* win, gWgt* w) {
  const uint32_t ch = gwKeyDown().ch;
  if (const int r = selectionKey(win, w, ch, false); r >= 0) return r;
  switch (ch) {
    case kChTab:
    case kChCtrlEnter:
    case kChEnter:
    case kChEscape:
      return gWgtEditEnd(win, w, ch);
    case kChBackspace:
    case kChCut:
    case kChDelete:
      return deleteKey(w, ch);
    default:
      break;
  }
  // Paste is itself a control code, so it is let through here while every other code below 32 is
  // ignored.
  if (ch != kChPaste && ch < 32) return 0;
  // The start of the selection, where inserted text begins: caret 5 with selection -3 gives 2, and
  // with selection +3 gives 5.
  const int from = w->text.caret + std::min(w->text.selection, 0);
  if (!gWgtEditInsert(w, ch == kChPaste)) return 0;
  // A typed byte narrows the step by its own advance in the font's byte table; a paste goes
  // character by character instead.
  if (ch != kChPaste) narrowScrollStep(w, w->font ? w->font->chars[uint8_t(ch)].advance : 0.0f);
  else narrowForPasted(w, from);
  return 1;
}

int gWgtEditKeyReadOnly(gwWindow* win, gWgt* w) {
  const uint32_t ch = gwKeyDown().ch;
  if (const int r = selectionKey(win, w, ch == kChCut ? kChCopy : ch, true); r >= 0) return r;  // cutting copies here
  switch (ch) {
    case kChTab:
    case kChCtrlEnter:
    case kChEnter:
    case kChEscape: {
      gwInputState& in = gwInput();
      // Read-only fields end without reading or committing anything: the caret goes home, editing
      // stops, and Tab still moves on.
      if (in.activeEdit == w) in.activeEdit = nullptr;
      w->pressed = 0;
      caretHome(w);
      if (w->edit) w->edit->editing = w->edit->caretShown = 0;
      return ch == kChTab ? tabToNext(win, w) : 1;
    }
    default:
      return 0;
  }
}

void gWgtEditChar(gWgt* w) {
  gwWindow* win = w->window;
  // The read-only flag lives in the text's align bits and chooses the handler.
  const int r = (w->text.align & kGwAlignReadOnly) ? gWgtEditKeyReadOnly(win, w) : gWgtEditCharKey(win, w);
  // Draws only when the handler asked for it and both the window and the field are still known.
  if (r != 1 || !gwWindowFromHandle(win) || !__gWgtRegistered(w)) return;
  drawEdit(w);
}

int gWgtEditNavKey(gWgt* w) {
  const uint32_t key = gwKeyDown().key;
  const uint32_t k = key & 0xFFFFu;
  // The low 16 bits hold the key; the key-code bits, shifted down by 8, select the case below.
  const uint32_t code = (k & kGwKeyCodeMask) >> 8;
  // A zero key is taken with nothing to do; a key carrying character bits returns 0 and is left to
  // the character handler.
  if (k == 0 || (k & kGwKeyCharMask)) return k == 0 ? 1 : 0;
  const bool shift = key & kGwKeyShift, ctrl = key & kGwKeyCtrl;
  const int len = lengthOf(w);
  const char* s = w->text.str ? w->text.str.c_str() : "";
  switch (code) {
    case kGwKeyPageUp:
    case kGwKeyPageDown:
    case kGwKeyUp:
    case kGwKeyDown:
      // These keys are taken without any change or redraw.
      return 1;
    case kGwKeyHome:
      if (hasText(w)) caretHome(w);
      break;
    case kGwKeyEnd:
      // End goes through gWgtEditSelectAll with 0, where a Ctrl+Shift press passes 1.
      if (hasText(w)) gWgtEditSelectAll(w, 0);
      break;
    case kGwKeyInsert:
      // Ctrl+Shift+Insert is not handled. Shift+Insert pastes unless the field is read-only, and
      // Ctrl+Insert copies without a redraw.
      if (shift && ctrl) return 0;
      if (shift) {
        if (w->text.align & kGwAlignReadOnly) return 1;
        const int from = w->text.caret + std::min(w->text.selection, 0);
        if (gWgtEditInsert(w, 1)) narrowForPasted(w, from);
        break;
      }
      if (ctrl) {
        gWgtClipboardCopy(w, w->window);
        return 1;
      }
      return 0;
    case kGwKeyRight:
    case kGwKeyLeft: {
      if (!hasText(w)) return 1;
      // The moving end of the selection, which is the caret itself when nothing is selected.
      const int end = w->text.caret + w->text.selection;
      const int repeat = int(gwKeyDown().repeat) + 1;
      int next;
      // Ctrl steps by words over raw bytes, and a left word step moves at least one byte; plain
      // arrows step by characters, once per repeat.
      if (code == kGwKeyRight)
        next = ctrl ? end + __txtWordLen(s + end, kGwEditWordDelims) : __gWgtEditNext(w, end, repeat);
      else
        next = ctrl ? end - std::max(1, __txtPrevWord(s + end, end, kGwEditWordDelims))
                    : __gWgtEditPrev(w, end, repeat);
      next = std::clamp(next, 0, len);
      // A word's edge beside a name's marks: a step still moves by a character at least.
      if (ctrl && __gWgtEditNamed(w)) {
        next = __gWgtEditSnap(w, next);
        if (code == kGwKeyRight && next <= end) next = __gWgtEditNext(w, end);
        if (code == kGwKeyLeft && next >= end) next = __gWgtEditPrev(w, end);
      }
      // No movement means nothing to draw.
      if (next == end) return 1;
      if (shift) {
        // Shift keeps the caret and moves the selection's far end: caret 4 and next 7 give
        // selection 3.
        w->text.selection = next - w->text.caret;
      } else {
        w->text.caret = next;
        w->text.selection = 0;
      }
      gWgtEditScrollLeft(w);
      // Taken after gWgtEditScrollLeft, so the anchor takes the caret x the scroll leaves.
      if (!shift && w->edit) w->edit->anchorX = w->edit->caretX;
      break;
    }
    default:
      return 0;
  }
  drawEdit(w);
  return 1;
}

int gWgtEditEndActive(gWgt* field) {
  // With no field there is nothing to end. Otherwise the result is gWgtEditRelease's, and
  // gWgtEditPress treats 0 as a refusal.
  if (!field) return 1;
  gwInputState& in = gwInput();
  if (in.activeEdit == field) in.activeEdit = nullptr;
  if (field->edit) field->edit->editing = 0;
  return gWgtEditRelease(field);
}

int gWgtEditPress(gwWindow* win, gWgt* w, int mode) {
  gWgtText& t = w->text;
  gWgtEdit* e = w->edit;
  // The layout is brought up to date first, so the text left and area width used for the hit below
  // are current.
  gWgtEditGeometry(w, 0.0f);
  if (shiftHeld() && ctrlHeld()) {
    gWgtEditSelectAll(w, 1);
  } else if (mode != 0) {
    const gwInputState& in = gwInput();
    const float left = gWgtEditTextLeft(w);
    // The pointer x is clamped into the text area and made relative to the text's left edge: left
    // 10, width 100 and pointer 150 give 100.
    const float x = std::clamp(float(in.x), left, left + e->areaW) - left;
    const int idx = std::clamp(__gWgtEditHit(w, x), 0, lengthOf(w));
    if (!shiftHeld()) {
      t.caret = idx;
      t.selection = 0;
      gWgtEditCaretUpdate(w);
      e->anchorX = e->caretX;
      if (ctrlHeld()) gWgtEditSelectWord(w);
    } else {
      t.selection = idx - t.caret;
      gWgtEditCaretUpdate(w);
    }
  } else {
    // Mode 0 puts the caret at the selection's moving end and drops the selection.
    t.caret += t.selection;
    t.selection = 0;
    gWgtEditCaretUpdate(w);
    e->anchorX = e->caretX;
    if (ctrlHeld()) gWgtEditSelectWord(w);
  }
  e->editing = 1;
  e->caretShown = 1;
  if (gwInput().activeEdit != w) {
    // Taking the caret returns the field that held it before, which must end editing before
    // anything is drawn.
    gWgt* prev = gWgtEditActivate(w);
    gWgtEditGeometry(w, 0.0f);
    if (prev && prev != w && __gWgtRegistered(prev)) {
      gwWindow* other = prev->window;
      const int ended = gWgtEditEndActive(prev);
      if (!ended) {
        // If the previous field refuses to end and is in this window, -1 reports it; in another
        // window this field is still drawn below.
        if (other == win) return -1;
      } else if (gwWindowFromHandle(other) && __gWgtRegistered(prev)) {
        // A previous field in another window: this field is drawn and presented in its window,
        // then the other field in its own, and this window is made current again.
        if (other != win) {
          if (gwWindowMakeCurrentIfDrawable(win)) {
            gWgtEditRedraw(win, w);
            gwWindowPresent(win);
          }
          drawEdit(prev);
          gwWindowMakeCurrent(win);
          return 1;
        }
        if (gwWindowMakeCurrentIfDrawable(win)) {
          // Same window: the previous field's chain is drawn without its caret and then this
          // field, or the field is painted with its window, and everything is presented once.
          if (drawableAlone(prev)) {
            gWgtChainDraw(gWgtChainHead(prev));
            gWgtEditRedraw(win, w);
          } else {
            gwWindowPaintEdit(win, w);
          }
          gwWindowPresent(win);
        }
        return 1;
      }
    }
  }
  drawEdit(w);
  return 1;
}

int gWgtEditTripleClick(gwWindow* win, gWgt* w) {
  if (!w || !w->edit || !w->edit->editing) return 0;
  const gwInputState& in = gwInput();
  int32_t s;
  uint16_t ms;
  gwClockNow(&s, &ms);
  // Only the same second counts: a double click at 12 s 345 ms and a press at 12 s 900 ms are 555
  // ms apart and qualify, while one crossing into the next second never does.
  if (s != in.dblSeconds || int(ms) - int(in.dblMillis) >= kTripleClickMs) return 0;
  // Select-all needs text and a window font, yet the press is taken either way.
  if (hasText(w) && win->font) {
    gWgtEditSelectAll(w, 1);
    drawEdit(w);
  }
  return 1;
}

void gWgtEditCaretBlink() {
  gWgt* f = gwInput().activeEdit;
  // Only the active field, while visible and editing, blinks.
  if (!f || !f->edit || !f->active || !f->visible || !f->edit->editing) return;
  gwWindow* win = f->window;
  if (!gwWindowMakeCurrentIfDrawable(win)) return;
  // The flag flips after each draw, so calls alternate between the two branches; while the window
  // is being sized or moved, both branches repaint through the window rather than the field alone.
  if (f->edit->caretShown) {
    if (win->state & kGwStateSizeMove)
      gwWindowPaintEdit(win, f);
    else
      gWgtEditCaretRedraw(win, f);
    f->edit->caretShown = 0;
  } else {
    if ((win->state & kGwStateSizeMove) || win->repaint == kGwRedrawWhole || !drawableAlone(f))
      gwWindowPaint(win);
    else
      gWgtChainDraw(gWgtChainHead(f));
    f->edit->caretShown = 1;
  }
  gwWindowPresent(win);
}
