// Editing of edit fields: the active field and its transaction, the caret and the visible part
// of the text, selection, insertion and deletion, and the clipboard.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gw/edit.h"
#include "gw/font.h"
#include "gw/font_internal.h"
#include "gw/input.h"
#include "gw/state.h"
#include "gw/text.h"
#include "gw/wgt.h"
#include "gw/wgt_internal.h"
#include "gw/window.h"
#include "plat/clipboard.h"
#include "plat/cp1251.h"
#include "plat/timer.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/text.h"

namespace {

gWgtEditTxn gTxn{};

constexpr float kCaretMinHeight = 6.0f;

const char* textOf(const gWgt* w) { return w->text.str ? w->text.str.c_str() : ""; }
int lengthOf(const gWgt* w) { return w->text.str ? __xstrLen(w->text.str) : 0; }
bool hasFont(const gWgt* w) { return w->font && w->font->built; }

float scaleOf(const gwFont* f) { return f->built == kGwFontOutline ? kGwOutlineScale : 1.0f; }

// Width of the characters [from, to) of the text.
float span(const gWgt* w, int from, int to) {
  if (!hasFont(w) || to <= from) return 0.0f;
  if (!__gWgtEditNamed(w)) return gwTextWidthN(w->font, textOf(w) + from, to - from, 0);
  const std::string part = __gWgtEditPart(w, from, to, nullptr);
  return gwTextWidthN(w->font, part.c_str(), int(part.size()), 0);
}

int32_t maxLenOf(const gWgt* w) { return w->text.maxLen > 0 ? w->text.maxLen : kGwEditMaxLenUnbounded; }

// Room in the working copy for n bytes more; the widget follows a copy that moved.
bool workReserve(gWgt* w, int need) {
  if (__xstrLen(gTxn.work) + need + 1 <= gTxn.work.head()->cap) return true;
  if (!__xstrReserve(&gTxn.work, size_t(__xstrLen(gTxn.work)) + size_t(need) + kGwEditWorkExtra)) return false;
  w->text.str = gTxn.work;
  return true;
}

void setLength(XStr s, int len) {
  s.data()[len] = '\0';
  s.head()->len = len;
}

bool isMark(char c) { return c == kNameMarkOpen || c == kNameMarkClose; }

// Takes [from, to) out of the working copy -> the bytes taken. A name's marks in the span stay,
// so that what is left of the name, and the text after it, read as before.
int eraseSpan(gWgt* w, int from, int to) {
  const int len = lengthOf(w);
  char* d = w->text.str.data();
  if (!__gWgtEditNamed(w)) {
    std::memmove(d + from, d + to, size_t(len - to) + 1);
    setLength(w->text.str, len - (to - from));
    return to - from;
  }
  int kept = from;
  for (int i = from; i < to; ++i)
    if (isMark(d[i])) d[kept++] = d[i];
  std::memmove(d + kept, d + to, size_t(len - to) + 1);
  setLength(w->text.str, len - (to - kept));
  return to - kept;
}

// What is typed inside a name goes in as the name's bytes are, UTF-8: whole characters, as many
// as the room takes.
std::string asNameBytes(const std::string& typed, size_t room) {
  std::string out;
  for (char c : typed) {
    std::string one;
    __utf8Append(one, plat::cp1251ToUnicode(uint8_t(c)));
    if (out.size() + one.size() > room) break;
    out += one;
  }
  return out;
}

// Pasted into a name: the desktop's UTF-8 as it is (the code page would lose what it lacks), its
// printable start with tabs as blanks, whole characters as many as the room takes.
bool clipboardNameBytes(size_t room, std::string* out) {
  std::string utf8;
  if (!plat::clipboardHasText() || !plat::clipboardGetUtf8(&utf8)) return false;
  utf8.resize(size_t(std::max(__strPrintableLen(utf8.c_str()), 0)));
  if (utf8.size() > room) {
    size_t cut = room;
    while (cut > 0 && (uint8_t(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.resize(cut);
  }
  __strTabsToSpaces(utf8.data());
  *out = std::move(utf8);
  return !out->empty();
}

void caretTimerStart(gwWindow* win) {
  gwState& s = gwS();
  if (s.timer3 || !win || !win->hwnd) return;
  if (plat::timerSet(win->hwnd, kGwTimerCaret, kGwTimerCaretMs)) s.timer3 = win;
}

// The transaction ends: the widget gets its own text back, the working copy goes.
void txnEnd() {
  if (gTxn.widget && __gWgtRegistered(gTxn.widget)) gTxn.widget->text.str = gTxn.saved;
  else __xstrClear(&gTxn.saved);
  gTxn.saved = nullptr;
  __xstrClear(&gTxn.work);
  gTxn.widget = nullptr;
}

}  // namespace

gWgtEditTxn* gWgtEditTxnGet() { return &gTxn; }

void gWgtEditTxnFree() {
  if (!gTxn.widget) __xstrClear(&gTxn.work);
}

float gWgtEditTextLeft(const gWgt* w) { return w->x + w->text.x; }

int gWgtEditVisibleCount(gWgt* w) {
  if (!w->edit || !hasFont(w)) return w->text.count;
  const int len = lengthOf(w);
  w->text.first = std::clamp(w->text.first, 0, len);
  const char* s = textOf(w);
  float sum = 0.0f;
  int n = 0;
  if (!__gWgtEditNamed(w)) {
    for (int i = w->text.first; i < len; ++i) {
      const float a = w->font->chars[uint8_t(s[i])].advance * scaleOf(w->font);
      if (sum + a > w->edit->areaW) break;
      sum += a;
      ++n;
    }
  } else {
    // Whole characters: the count ends where one does.
    int lead = 0;
    const std::string rest = __gWgtEditPart(w, w->text.first, len, &lead);
    gwTextGlyphs glyphs(w->font, rest);
    for (gwTextGlyph g; glyphs.next(g);) {
      const float a = g.metrics->advance * scaleOf(w->font);
      if (sum + a > w->edit->areaW) break;
      sum += a;
      n = int(g.end) - lead;
    }
  }
  w->text.count = n;
  w->text.cut = 0;
  return n;
}

void gWgtEditCaretUpdate(gWgt* w) {
  if (!w->edit) return;
  const int len = lengthOf(w);
  w->text.caret = std::clamp(w->text.caret, 0, len);
  w->text.selection = std::clamp(w->text.caret + w->text.selection, 0, len) - w->text.caret;
  w->edit->caretX = span(w, w->text.first, w->text.caret);
  w->edit->anchorX = span(w, w->text.first, w->text.caret + w->text.selection);
}

// The view follows an index: it scrolls back a few characters when the index stands at or
// before the first visible one, and forward until the index is visible.
static void scrollToIndex(gWgt* w, int idx) {
  gWgtText& t = w->text;
  const int len = lengthOf(w);
  idx = std::clamp(idx, 0, len);
  if (idx <= t.first && t.first > 0) {
    // In characters: a name's take more than a byte each.
    const int half = __gWgtEditChars(w, t.first, t.first + t.count) / 2, before = __gWgtEditChars(w, 0, idx);
    int step = half > before ? std::min(kGwEditScrollStepMax, before) : std::min(kGwEditScrollStepMax, half);
    step = std::max(step, 1);
    t.first = __gWgtEditPrev(w, idx, step);
  }
  while (t.first < idx && span(w, t.first, idx) > w->edit->areaW) t.first = __gWgtEditNext(w, t.first);
  gWgtEditVisibleCount(w);
  gWgtEditCaretUpdate(w);
}

void gWgtEditScrollToCaret(gWgt* w) {
  if (w && w->edit) scrollToIndex(w, w->text.caret);
}

int gWgtEditScrollLeft(gWgt* w) {
  if (!w || !w->edit) return 0;
  const int before = w->text.first;
  scrollToIndex(w, w->text.caret + w->text.selection);
  return w->text.first != before;
}

void gWgtEditScrollReset(gWgt* w) {
  if (!w || !w->edit) return;
  w->text.first = 0;
  w->text.caret = 0;
  w->text.selection = 0;
  w->edit->scrollX = 0.0f;
  gWgtEditVisibleCount(w);
  gWgtEditCaretUpdate(w);
}

void gWgtEditScrollBy(gWgt* w, float pixels) {
  if (!w || !w->edit || !hasFont(w) || pixels == 0.0f) return;
  gWgtText& t = w->text;
  const int len = lengthOf(w);
  float moved = 0.0f;
  // Backward for a positive distance, forward for a negative one, whole characters.
  while (moved < std::fabs(pixels)) {
    if (pixels > 0.0f) {
      if (t.first <= 0) break;
      t.first = __gWgtEditPrev(w, t.first);
      moved += __gWgtEditAdvance(w, t.first);
    } else {
      if (t.first >= len || t.first + t.count >= len) break;
      moved += __gWgtEditAdvance(w, t.first);
      t.first = __gWgtEditNext(w, t.first);
    }
  }
  gWgtEditVisibleCount(w);
  gWgtEditCaretUpdate(w);
}

void gWgtEditGeometry(gWgt* w, float) {
  if (!w || !w->edit || !hasFont(w)) return;
  gWgtEdit* e = w->edit;
  const gwFont* f = w->font;
  const float k = scaleOf(f);
  e->caretH = std::max((f->ascent + f->descent) * k, kCaretMinHeight);
  e->x = gWgtEditTextLeft(w);
  e->y = w->y;
  // The caret stands on the text's baseline, measured from the edge the projection starts at.
  float y = (w->style & kGwSelectorBottom) ? w->text.y - f->descent * k : w->outerH - w->text.y - f->ascent * k;
  e->caretY = std::clamp(y, 0.0f, std::max(0.0f, w->outerH - e->caretH));
  e->areaW = w->w - w->text.offX;
  if (e->areaW <= 0.0f) e->areaW = 0.0f;
  if (w->scrollStep <= 0) w->scrollStep = std::max(1, int(f->maxAdvance * k));
  gWgtEditVisibleCount(w);
  gWgtEditCaretUpdate(w);
}

int gWgtEditCaretAtX(gWgt* w, float x) {
  if (!w || !w->edit || !hasFont(w)) return 0;
  const int old = w->text.caret;
  w->text.caret = __gWgtEditHit(w, std::max(0.0f, x));
  // Past the text area the view moves on.
  if (x > w->edit->areaW) scrollToIndex(w, w->text.caret);
  gWgtEditCaretUpdate(w);
  return w->text.caret != old;
}

void gWgtEditCaretFromMouse(gWgt* w, float x) {
  if (!w || !w->edit) return;
  const float left = gWgtEditTextLeft(w);
  gWgtEditCaretAtX(w, std::clamp(x, left, left + w->edit->areaW) - left);
  w->text.selection = 0;
  gWgtEditCaretUpdate(w);
}

int gWgtEditDragTo(gWgt* w, float x, float) {
  if (!w || !w->edit || !hasFont(w)) return 0;
  const float rel = x - gWgtEditTextLeft(w);
  const int oldEnd = w->text.caret + w->text.selection, oldFirst = w->text.first;
  int end;
  if (rel < 0.0f) {
    if (w->edit->caretX - rel < float(w->scrollStep) && w->text.first == 0) return 0;
    end = __gWgtEditPrev(w, w->text.first);
  } else if (rel > w->edit->areaW) {
    end = __gWgtEditNext(w, w->text.first + w->text.count);
  } else {
    // A character is taken once the pointer passes half its advance.
    end = __gWgtEditHit(w, rel);
  }
  w->text.selection = end - w->text.caret;
  scrollToIndex(w, end);
  return end != oldEnd || w->text.first != oldFirst;
}

int gWgtEditSelectWord(gWgt* w) {
  if (!w || !w->edit || !lengthOf(w)) return 0;
  const char* s = textOf(w);
  const int len = lengthOf(w);
  int lo = std::clamp(std::min(w->text.caret, w->text.caret + w->text.selection), 0, len);
  int hi = std::clamp(std::max(w->text.caret, w->text.caret + w->text.selection), 0, len);
  // The word steps of the keys: a word runs to the blanks after it, a run of delimiters is a
  // word of its own. The selection's end grows to the end of the word its last character is in.
  const bool empty = hi == lo;
  lo -= __txtWordStart(s + lo, lo, kGwEditWordDelims);
  const int from = empty ? lo : hi - 1 - __txtWordStart(s + hi - 1, hi - 1, kGwEditWordDelims);
  hi = std::max(hi, from + __txtWordLen(s + from, kGwEditWordDelims));
  // The delimiters are ASCII: within a name only its marks can stand beside a word's edge.
  lo = __gWgtEditSnap(w, lo);
  hi = __gWgtEditSnap(w, hi);
  const int oldCaret = w->text.caret, oldSel = w->text.selection;
  w->text.caret = lo;
  w->text.selection = hi - lo;
  scrollToIndex(w, hi);
  return w->text.caret != oldCaret || w->text.selection != oldSel;
}

void gWgtEditSelectAll(gWgt* w, int select) {
  if (!w || !w->edit) return;
  const int len = lengthOf(w);
  w->text.caret = select ? 0 : len;
  w->text.selection = select ? len : 0;
  scrollToIndex(w, len);
}

gWgt* gWgtEditActivate(gWgt* w) {
  gwInputState& in = gwInput();
  gWgt* prev = in.activeEdit;
  if (!w || !w->edit) return prev;
  // A value type's last character that cannot end a number (a unit sign) goes for editing.
  if (w->valueType && w->text.str && gTxn.widget != w) {
    const int len = lengthOf(w);
    const char last = len > 0 ? textOf(w)[len - 1] : '0';
    if (!__chrIsAlnum(last) && last != '.') {
      std::string cut(textOf(w), size_t(len - 1));
      __xstrAssign(&w->text.str, cut.c_str());
      if (w->text.first > len - 1) w->text.first = len - 1;
      if (w->text.caret > len - 1) w->text.caret = len - 1;
      gWgtEditVisibleCount(w);
    }
    gWgtEditValueRead(w, 0);
  }
  w->pressed = 1;
  w->edit->editing = 1;
  w->edit->caretShown = 1;
  w->edit->caretFlag = 1;
  in.activeEdit = w;
  caretTimerStart(w->window);
  return prev;
}

void gWgtEditStop(gWgt* w) {
  if (!w) return;
  gwInputState& in = gwInput();
  if (in.activeEdit == w) in.activeEdit = nullptr;
  w->pressed = 0;
  if (gTxn.widget == w) txnEnd();
  w->text.first = 0;
  w->text.selection = 0;
  if (w->edit) {
    w->edit->editing = 0;
    w->edit->caretShown = 0;
    w->edit->caretFlag = 0;
  }
}

// Starts the transaction for the field (committing another field's first) -> 1, 0 on failure.
static int gWgtEditBegin(gWgt* w) {
  if (gTxn.widget == w) return 1;
  if (gTxn.widget) {
    gWgt* other = gTxn.widget;
    if (!gWgtEditCommit(&gTxn)) return 0;
    (void)other;
  }
  const int len = lengthOf(w);
  XStr work = __xstrAlloc(size_t(len) + kGwEditWorkExtra);
  if (!work) return 0;
  std::memcpy(work.data(), textOf(w), size_t(len) + 1);
  work.head()->len = len;
  gTxn.saved = w->text.str;
  gTxn.work = work;
  gTxn.widget = w;
  w->text.str = work;
  return 1;
}

int gWgtEditCommit(gWgtEditTxn* txn) {
  if (!txn || !txn->widget) return 1;
  gWgt* w = txn->widget;
  XStr edited = txn->work;
  txn->work = nullptr;
  w->text.str = txn->saved;
  txn->saved = nullptr;
  txn->widget = nullptr;
  if (__xstrLen(edited) > 0)
    __xstrAssign(&w->text.str, edited.c_str());
  else
    __xstrClear(&w->text.str);
  __xstrRelease(edited);
  w->text.first = 0;
  __gWgtTextRelayout(w);
  gWgtEditGeometry(w, 0.0f);
  if (!w->enter) {
    gwEditValueCommit(w);
    return 1;
  }
  gwWindow* win = w->window;
  win->state |= kGwStateDeferred;
  w->enter(w, w->user);
  if (!gwCallbackReturn(win, w)) return 0;
  gwWindowRedrawPending(win);
  return 1;
}

gWgt* gWgtEditCancel(gWgt* w) {
  if (w && gTxn.widget == w) txnEnd();
  return w;
}

int gWgtEditRelease(gWgt* w) {
  if (!w) return 0;
  w->pressed = 0;
  w->text.selection = 0;
  if (w->edit) {
    w->edit->caretShown = w->edit->caretFlag = 0;
    w->edit->caretX = w->edit->scrollX;
  }
  if (gTxn.widget == w) return gWgtEditCommit(&gTxn);
  return 1;
}

void gWgtEditReshow(gWgt* w) {
  if (!w || (w->valueType != kGwEditAngle && w->valueType != kGwEditPercent)) return;
  if (!gWgtEditValueShow(w, nullptr)) gWgtEditScrollReset(w);
}

void gWgtEditReshowEnd(gWgt* w) {
  gWgtEditCancel(w);
  gWgtEditReshow(w);
}

void gWgtEditDeleteSelection(gWgt* w) {
  if (!w || !w->text.selection || !gWgtEditBegin(w)) return;
  const int len = lengthOf(w);
  const int lo = std::clamp(std::min(w->text.caret, w->text.caret + w->text.selection), 0, len);
  const int hi = std::clamp(std::max(w->text.caret, w->text.caret + w->text.selection), 0, len);
  eraseSpan(w, lo, hi);
  w->text.caret = __gWgtEditSnap(w, lo);
  w->text.selection = 0;
  scrollToIndex(w, w->text.caret);
}

int gWgtEditInsert(gWgt* w, int fromClipboard) {
  if (!w || !w->edit) return 0;
  gWgtEditDeleteSelection(w);
  const int room = maxLenOf(w) - lengthOf(w);
  if (room <= 0) return 0;
  bool named = false;
  const int at = __gWgtEditPlace(w, w->text.caret, &named);
  std::string ins;
  if (fromClipboard && named) {
    if (!clipboardNameBytes(size_t(room), &ins)) return 0;
  } else if (fromClipboard) {
    XStrVar clip;
    if (!gWgtClipboardPaste(w->window, room, &clip.s)) return 0;
    ins = clip.s.c_str();
  } else {
    const gwInputEvent& k = gwKeyDown();
    if (!k.ch) return 0;
    ins.assign(std::min<size_t>(size_t(k.repeat) + 1, size_t(room)), char(k.ch));
    if (named) ins = asNameBytes(ins, size_t(room));
  }
  if (ins.empty() || !gWgtEditBegin(w)) return 0;
  const int n = int(std::min<size_t>(ins.size(), size_t(room)));
  if (!workReserve(w, n)) return 0;
  const int len = lengthOf(w);
  char* d = w->text.str.data();
  std::memmove(d + at + n, d + at, size_t(len - at) + 1);
  std::memcpy(d + at, ins.data(), size_t(n));
  setLength(w->text.str, len + n);
  w->text.caret = __gWgtEditSnap(w, at + n);
  w->text.selection = 0;
  scrollToIndex(w, w->text.caret);
  return 1;
}

// Deletes [from, to) of the field's text (in the working copy).
int __gWgtEditErase(gWgt* w, int from, int to) {
  const int len = lengthOf(w);
  from = std::clamp(from, 0, len);
  to = std::clamp(to, 0, len);
  if (to <= from || !gWgtEditBegin(w)) return 0;
  return eraseSpan(w, from, to);
}

int gWgtClipboardPaste(gwWindow*, int room, XStr* out) {
  if (!out || room <= 0 || !plat::clipboardHasText()) return 0;
  std::string text;
  if (!plat::clipboardGetText(&text) || text.size() < 1) return 0;
  if (text.size() > size_t(room)) text.resize(size_t(room));
  const int printable = __strPrintableLen(text.c_str());
  if (printable <= 0) return 0;
  text.resize(size_t(printable));
  if (!__xstrAssign(out, text.c_str())) {
    __clibError(kMsgClipboardData, kClibNoMemory);
    return 0;
  }
  __strTabsToSpaces(out->data());
  return 1;
}

int gWgtClipboardCopy(const gWgt* w, gwWindow*) {
  if (!w) return 0;
  const int len = lengthOf(w);
  int lo = 0, hi = len;
  if (w->text.selection) {
    lo = std::clamp(std::min(w->text.caret, w->text.caret + w->text.selection), 0, len);
    hi = std::clamp(std::max(w->text.caret, w->text.caret + w->text.selection), 0, len);
  }
  // A name the selection starts inside goes with its mark: the clipboard gets its UTF-8.
  const std::string part = __gWgtEditPart(w, lo, hi, nullptr);
  if (!plat::clipboardSetText(part)) {
    __clibError(kMsgClipboardData, kClibNoMemory);
    return 0;
  }
  return 1;
}

void gwEditForgetWidget(const gWgt* w) {
  if (gTxn.widget == w) txnEnd();
}
