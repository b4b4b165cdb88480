// A window's font, made once its native window and GL context exist.
#include "gw/font.h"
#include "gw/gw.h"
#include "gw/layout.h"
#include "gw/state.h"
#include "gw/window.h"

namespace {

constexpr int32_t kFaceHeight = -12;
constexpr gwFontSource kStockFallbacks[] = {12, 13, 16};  // ANSI variable, system, system fixed

bool built(const gwFont* f) { return f && f->built; }

// The bitmap-table font of the window set up last, carried into the windows made next (one
// reference): they draw its lists instead of building their own.
gwFont* gCarried = nullptr;

void carry(gwFont* f) {
  if (f == gCarried) return;
  gwFont* old = gCarried;
  gCarried = f;
  if (f) ++f->refs;
  gwFontRelease(old);
}

// The carried font when it holds the glyphs of the selector's table.
gwFont* carriedFor(intptr_t sel) {
  if (!gCarried || !built(gCarried) || !gwFontSourceIsTable(static_cast<gwFontSource>(sel))) return nullptr;
  const gwFontTable* want = gwFontTableCheck(static_cast<gwFontSource>(sel));
  return want && want == gwFontTableCheck(gCarried->source) ? gCarried : nullptr;
}

gwFont* discard(gwFont* f) {
  if (f && !f->refs) gwFontRelease(f);
  return nullptr;
}

// The toolkit's default font selector: a table (a failed one falls back to the platform default
// for later windows), a stock font, or "Arial".
gwFont* fromSelector(gwWindow* win) {
  const intptr_t sel = gwDefaultFontGet();
  gwFont* f = nullptr;
  if (sel == kGwFontArial) {
    f = gwFontCreate(win, nullptr, kGwFontSourceFace, kGwFontFallbackFace, kFaceHeight, 0, kGwFontCharset);
  } else if (gwFont* carried = carriedFor(sel)) {
    f = gwFontShare(carried, win);
  } else {
    f = gwFontCreateStock(win, nullptr, static_cast<gwFontSource>(sel));
    if (!built(f) && gwFontSourceIsTable(static_cast<gwFontSource>(sel))) gwDefaultFontSet(0);
  }
  return f;
}

}  // namespace

gwFont* gwWindowFontSetup(gwWindow* win, const char* face, int mode) {
  if (mode < 0 || !(win = gwWindowFromHandle(win)) || !gwWindowMakeCurrentIfDrawable(win)) return nullptr;
  gwFont* f = nullptr;
  if (mode <= kGwFontSetupFace && face) {
    f = gwFontCreate(win, nullptr, kGwFontSourceFace, face, kFaceHeight, 0, kGwFontCharset);
  } else if (mode <= kGwFontSetupFace) {
    f = fromSelector(win);
    for (gwFontSource stock : kStockFallbacks) {
      if (built(f)) break;
      discard(f);
      f = gwFontCreateStock(win, nullptr, stock);
    }
  } else if (mode == kGwFontSetupOutline) {
    f = gwFontCreateOutline(win, nullptr, face ? face : kGwFontFallbackFace, kFaceHeight, 0, 0, 0.0f, 0.0f,
                            kGwFontCharset);
  }
  if (!built(f)) {
    discard(f);
    f = gwFontCreateOutline(win, nullptr, kGwFontFallbackFace, kFaceHeight, 0, 0, 0.0f, 0.0f, kGwFontCharset);
    if (!built(f)) return discard(f);
  }
  gwFont* old = win->font;
  gwFontSelect(&win->font, f);
  // The next widgets take the window's font unless a font of their own was made current.
  if (win->layoutState && (!win->layoutState->font || win->layoutState->font == old)) win->layoutState->font = win->font;
  if (f->kind == kGwFontBitmap && gwFontSourceIsTable(f->source)) carry(f);
  return f;
}

void gwCarriedFontReset() { carry(nullptr); }

void gwWindowFontRelease(gwWindow* win) { gwFontSlotRelease(&win->font); }

void gwWindowFontOpsInstall() {
  static const gwFontWindowOps ops = {
      [](gwWindow* w) { return w && gwWindowFromHandle(w) && w->hasGL ? 1 : 0; },
      [](gwWindow* w) { return gwWindowFromHandle(w) ? gwWindowMakeCurrent(w) : 0; },
      // A hidden or closing window still draws into its own framebuffer: lists can be made and freed.
      [](gwWindow* w) { return gwWindowFromHandle(w) && w->hasGL ? 1 : 0; },
      [] { return (gwS().exitFlags & kGwExitQuitting) ? 1 : 0; },
  };
  gwFontWindowOpsSet(ops);
}
