// Guarded first drawing: a painter runs under a guard until it has once returned normally, and
// from then on is called directly; one that throws gives way to the default family's painter.
#include "gw/wclass.h"
#include "gw/window.h"

namespace {

template <typename Fn>
bool guarded(Fn fn) {
  try {
    fn();
    return true;
  } catch (...) {
    return false;
  }
}

// The rule of the three entries: `painter` is the record's painter word, `entry` its draw word.
template <typename Rec, typename Paint, typename Entry>
void drawFirst(Rec* rec, Paint& painter, Entry& entry, Paint fallback) {
  if (!rec || !painter) return;
  if (guarded([&] { painter(rec); })) {
    entry = painter;
    return;
  }
  if (!fallback || fallback == painter) return;
  painter = fallback;
  if (guarded([&] { painter(rec); })) entry = painter;
}

}  // namespace

void gWgtDrawFirst(gWgt* w) {
  if (w) drawFirst(w, w->paint, w->draw, gwClassDefaultPainter(w->kind));
}

void gwWindowDrawFirst(gwWindow* win) {
  if (win) drawFirst(win, win->painter, win->background, gwClassSetByFlags(kGwClassFamilyDefault)->scheme->background);
}

void gWgtEditCaretDrawFirst(gWgtEdit* e) {
  if (e) drawFirst(e, e->caretPaint, e->caret, gwClassSetByFlags(kGwClassFamilyDefault)->scheme->caret);
}
