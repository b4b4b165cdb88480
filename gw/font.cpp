// Font records: creation, reuse, reference-counted slots and release; font tables.
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gw/font.h"
#include "gw/font_internal.h"
#include "plat/gl.h"
#include "util/slots.h"
#include "util/text.h"

namespace {

// Fonts made before the window module installs its operations need their caller's context.
int defaultHasContext(gwWindow*) { return plat::glCurrentWindow() != nullptr; }

// file-local: the stand-ins of this file's slot table
constexpr gwFontWindowOps kStandIns = {
    .hasContext = defaultHasContext,
    .makeCurrent = defaultHasContext,
    .drawable = [](gwWindow*) { return 1; },
    .shuttingDown = slots::quiet<&gwFontWindowOps::shuttingDown>,
};
constinit slots::Table<gwFontWindowOps> gOps{kStandIns, "gwFontWindowOpsSet"};

// Tables other than the built-in one, registered by their owners (GUI thread only).
std::vector<const gwFontTable*>& registeredTables() {
  static std::vector<const gwFontTable*> tables;
  return tables;
}

// Fonts whose lists exist, so that a list base leads back to its font's glyph texture.
std::vector<const gwFont*>& listedFonts() {
  static std::vector<const gwFont*> fonts;
  return fonts;
}

bool isRegistered(const gwFontTable* table) {
  if (table == &kGwBuiltinFontTable) return true;
  const auto& t = registeredTables();
  return std::find(t.begin(), t.end(), table) != t.end();
}

// The all-ones source of a 32-bit caller means the same as ours.
bool isSized(gwFontSource source) { return source == kGwFontSourceSized || source == 0xFFFFFFFFu; }

bool inRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

bool sameFace(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return __strCaseCmp(a, b) == 0;
}

// Two sources name the same glyphs: equal, or the same valid table.
bool sameSource(gwFontSource a, gwFontSource b) {
  if (a == b) return true;
  const gwFontTable* ta = gwFontTableCheck(a);
  return ta && ta == gwFontTableCheck(b);
}

char* copyFace(const char* face) {
  if (!face) return nullptr;
  size_t n = std::strlen(face) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, face, n);
  return copy;
}

// Resets the given font for reuse, or allocates a new one (zero-filled). Null when out of memory.
gwFont* resetOrAllocate(gwFont* font) {
  if (font) {
    gwFontListsRelease(font);
    return font;
  }
  return static_cast<gwFont*>(std::calloc(1, sizeof(gwFont)));
}

bool storeParams(gwFont* font, int32_t width, int32_t height) {
  if (!font->params) font->params = static_cast<gwFontParams*>(std::calloc(1, sizeof(gwFontParams)));
  if (!font->params) return false;
  *font->params = gwFontParams{};
  font->params->width = width;
  font->params->height = height;
  return true;
}

// A matching font is reused, built first when it has no lists and its window can build them.
gwFont* reuse(gwFont* font) {
  if (!font->built && __gwFontHasContext(font->window)) gwFontBuild(font);
  return font;
}

// Frees what a failed creation allocated; a font that was handed in stays (reset).
gwFont* failCreate(gwFont* font, gwFont* given) {
  if (font && font != given) {
    std::free(font->face);
    std::free(font->params);
    std::free(font);
  }
  return nullptr;
}

// The given font reset, or a new one, for a font of a face with size parameters; null (and
// nothing allocated) when out of memory.
gwFont* renew(gwFont* given, int32_t kind, gwFontSource source, gwWindow* window, int32_t charset, const char* face,
              int32_t width, int32_t height) {
  gwFont* f = resetOrAllocate(given);
  if (!f) return nullptr;
  f->kind = kind;
  f->charset = charset;
  f->source = source;
  f->window = window;
  if (face && !(f->face = copyFace(face))) return failCreate(f, given);
  if (!storeParams(f, width, height)) return failCreate(f, given);
  return f;
}

}  // namespace

const gwFontWindowOps& gwFontWindowOpsGet() { return gOps(); }
int gwFontWindowOpsSet(const gwFontWindowOps& ops) { return gOps.set(ops); }
const gwFontWindowOps& gwFontWindowOpsStandIns() { return gOps.standIns(); }

int __gwFontHasContext(gwWindow* window) { return gOps().hasContext(window); }
int __gwFontMakeCurrent(gwWindow* window) { return gOps().makeCurrent(window); }
static int __gwFontDrawable(gwWindow* window) { return gOps().drawable(window); }
static int __gwFontShuttingDown() { return gOps().shuttingDown(); }

void __gwFontListed(const gwFont* font) {
  auto& f = listedFonts();
  if (std::find(f.begin(), f.end(), font) == f.end()) f.push_back(font);
}

const gwFont* __gwFontOfListBase(uint32_t listBase) {
  if (!listBase) return nullptr;
  for (const gwFont* font : listedFonts()) {
    if (font->listBase == listBase) return font;
  }
  return nullptr;
}

// --- tables ------------------------------------------------------------------------------

int gwFontSourceIsTable(gwFontSource source) {
  if (isSized(source)) return 0;
  return source == 1 || (source >= 2 && source <= 9) || source >= 18;
}

int gwFontSourceIsStock(gwFontSource source) {
  return source >= kGwFontSourceStockFirst && source <= kGwFontSourceStockLast;
}

const gwFontTable* gwFontBuiltinTable() { return &kGwBuiltinFontTable; }

const gwFontTable* gwFontTableCheck(gwFontSource source) {
  if (!gwFontSourceIsTable(source)) return nullptr;
  if (source == kGwFontSourceBuiltin) return gwFontBuiltinTable();
  if (source < 18) return nullptr;  // table ids without a table
  const auto* table = reinterpret_cast<const gwFontTable*>(source);
  return gwFontTableValid(table) ? table : nullptr;
}

int gwFontTableValid(const gwFontTable* table) {
  // Only known records are read: a stray address is refused as it is.
  if (!table || !isRegistered(table)) return 0;
  const gwFontTable& t = *table;
  if (std::memcmp(t.tag, "TNFG", 4) != 0 || !t.glyphs) return 0;
  if (!(0 <= t.glyphFirst && t.glyphFirst <= t.glyphLast && t.glyphLast <= 255)) return 0;
  if (!(0 <= t.first && t.first <= t.last && t.last <= 255)) return 0;
  if (t.metricsMode != 0 && t.metricsMode != 1) return 0;
  if (!inRange(t.maxAdvance, 0, 200) || !inRange(t.lineHeight, 0, 200) || !(t.descent >= 0)) return 0;
  if (!inRange(t.avgWidth, 0, t.maxAdvance) || !inRange(t.ascent, 0, t.lineHeight)) return 0;
  if (!inRange(t.topGap, 0, 200) || !inRange(t.internalLeading, 0, 200)) return 0;
  return 1;
}

int gwFontTableRegister(const gwFontTable* table) {
  if (!table) return 0;
  if (!isRegistered(table)) registeredTables().push_back(table);
  return 1;
}

void gwFontTableUnregister(const gwFontTable* table) {
  auto& t = registeredTables();
  t.erase(std::remove(t.begin(), t.end(), table), t.end());
}

// --- lifetime ------------------------------------------------------------------------------

gwFont* gwFontCreate(gwWindow* window, gwFont* font, gwFontSource source, const char* face, int32_t height,
                     int32_t width, int32_t charset) {
  if (charset > 255) charset = kGwFontCharset;
  // Tables are made by gwFontCreateStock; asked here they give the stock font.
  if (gwFontSourceIsTable(source)) return gwFontCreateStock(window, font, kGwFontSourceFace);
  if (isSized(source) && !face) return nullptr;

  if (font && font->kind == kGwFontBitmap && font->source == source && font->window == window &&
      font->charset == charset) {
    bool same = true;
    if (isSized(source)) {
      same = font->params && font->params->width == width && font->params->height == height &&
             sameFace(font->face, face);
    }
    if (same) return reuse(font);
  }

  gwFont* f = renew(font, kGwFontBitmap, source, window, charset, face, width, height);
  if (f && __gwFontHasContext(window)) gwFontBuild(f);
  return f;
}

gwFont* gwFontCreateStock(gwWindow* window, gwFont* font, gwFontSource source) {
  if (font && font->kind == kGwFontBitmap && font->window == window && sameSource(font->source, source)) {
    return reuse(font);
  }
  gwFont* f = resetOrAllocate(font);
  if (!f) return nullptr;
  f->kind = kGwFontBitmap;
  f->source = source;
  f->window = window;
  if (!f->charset) f->charset = kGwFontCharset;
  if (__gwFontHasContext(window)) gwFontBuild(f);
  return f;
}

gwFont* gwFontCreateOutline(gwWindow* window, gwFont* font, const char* face, int32_t height, int32_t width,
                            int32_t format, float deviation, float extrusion, int32_t charset) {
  if (charset > 255) charset = kGwFontCharset;
  gwFont* f = renew(font, kGwFontOutline, kGwFontSourceSized, window, charset, face, width, height);
  if (!f) return nullptr;
  f->params->deviation = deviation;
  f->params->extrusion = extrusion;
  f->params->format = format;
  if (__gwFontHasContext(window)) gwFontBuildOutline(f);
  return f;
}

gwFont* gwFontRealize(gwFont* font, int fallBack) {
  if (!font) return nullptr;
  if (font->built) return font;
  if (font->kind == kGwFontBitmap) {
    if (gwFontBuild(font)) return font;
    if (!fallBack) return nullptr;
    for (gwFontSource stock : {kGwFontSourceAnsiVar, kGwFontSourceAnsiFixed}) {
      std::free(font->face);
      font->face = nullptr;
      font->source = stock;
      if (gwFontBuild(font)) return font;
    }
    return nullptr;
  }
  if (font->kind == kGwFontOutline) {
    if (gwFontBuildOutline(font)) return font;
    if (!fallBack) return nullptr;
    char* face = copyFace(kGwFontFallbackFace);
    if (!face) return nullptr;
    std::free(font->face);
    font->face = face;
    return gwFontBuildOutline(font) ? font : nullptr;
  }
  return nullptr;
}

void gwFontAttach(gwFont** slot, gwFont* font) {
  if (!slot) return;
  if (!*slot) {
    *slot = font;
    if (font) ++font->refs;
    return;
  }
  gwFontSelect(slot, font);
}

int gwFontSelect(gwFont** slot, gwFont* font) {
  if (!slot) return 1;
  gwFont* old = *slot;
  if (old == font || (old && font && font->window != old->window)) return 1;
  if (font) ++font->refs;
  *slot = font;
  gwFontRelease(old);
  return 0;
}

void gwFontRelease(gwFont* font) {
  if (!font) return;
  if (font->refs > 1) {
    --font->refs;
    return;
  }
  gwFontListsRelease(font);
  std::free(font->params);
  std::free(font);
}

gwFont* gwFontShare(gwFont* owner, gwWindow* window) {
  if (!owner || owner->built != 1 || owner->kind != kGwFontBitmap) return nullptr;
  auto* f = static_cast<gwFont*>(std::calloc(1, sizeof(gwFont)));
  if (!f) return nullptr;
  *f = *owner;
  f->refs = 0;
  f->kind = kGwFontShared;
  f->window = window;
  f->face = nullptr;
  f->params = nullptr;
  f->listsOwner = owner;
  ++owner->refs;
  return f;
}

void gwFontSlotRelease(gwFont** slot) {
  if (!slot) return;
  gwFont* font = *slot;
  *slot = nullptr;
  gwFontRelease(font);
}

void gwFontListsRelease(gwFont* font) {
  if (!font) return;
  font->built = 0;
  const bool owned = font->kind != kGwFontShared;
  // GL objects go only while their context can be made current; otherwise they went with it.
  const bool live = owned && __gwFontHasContext(font->window) && !__gwFontShuttingDown() &&
                    __gwFontDrawable(font->window) && __gwFontMakeCurrent(font->window);
  if (font->listBase && live) glDeleteLists(font->listBase, 256);
  auto& listed = listedFonts();
  listed.erase(std::remove(listed.begin(), listed.end(), font), listed.end());
  if (font->atlas && owned) __gwFontAtlasFree(font->atlas, live);
  if (font->extra && owned) __gwFontExtraFree(font->extra, live);
  font->listBase = 0;
  font->atlas = nullptr;
  font->extra = nullptr;
  font->ellipsisWidth = 0.0f;
  font->kind = kGwFontEmpty;
  font->source = 0;
  font->window = nullptr;
  std::free(font->face);
  font->face = nullptr;
  if (font->params) *font->params = gwFontParams{};
  // A shared font lets go of the font whose lists it drew.
  gwFont* owner = font->listsOwner;
  font->listsOwner = nullptr;
  gwFontRelease(owner);
}
