// Fonts of the toolkit: 256 glyph display lists per font (one per byte of Windows-1251), the
// font-wide metrics and six metrics per character. Glyphs come from the built-in bitmap font
// table, from another registered table, or from the platform's font service (a face by name or
// a stock font); outline fonts draw scalable glyphs as GL geometry.
//
// Lists are shared by every window (one GL share group); a font still remembers the window that
// made it, whose context must be current, or made current, to build or delete them.
#pragma once

#include <cstdint>

struct gwWindow;

// Six metrics of one character, in pixels (outline fonts: in units of the em).
struct gwCharMetrics {
  float advance;
  float rightBearing;
  float leftBearing;
  float height;
  float top;     // above the baseline
  float bottom;  // below the baseline, negative downwards
};

// A glyph of a bitmap font table: rows of 1 bit per pixel padded to bytes, bottom row first
// (as glBitmap takes them), the leftmost pixel in the high bit.
struct gwFontGlyph {
  const uint8_t* rows;
  int32_t width, height;
  int32_t yOrigin;  // rows below the baseline
  int32_t xMove;    // pen advance
  gwCharMetrics metrics;
};

// A bitmap font held as program data ("TNFG").
struct gwFontTable {
  char tag[4];
  int32_t charset;
  int32_t glyphFirst, glyphLast;  // of the glyph array
  int32_t first, last;            // characters of the font
  int32_t metricsMode;            // 1: the glyph tops and bottoms are known
  float maxAdvance, lineHeight, avgWidth, descent, ascent, topGap, internalLeading;
  const gwFontGlyph* glyphs;      // glyphFirst .. glyphLast
};

// Where a font's glyphs come from: a face name, the built-in table (1), further table ids (2..9,
// none registered), a stock font (10..17), the address of a registered table (from 18 up), or
// a face with explicit size parameters (all ones; outline fonts always).
using gwFontSource = uintptr_t;
constexpr gwFontSource kGwFontSourceFace = 0;
constexpr gwFontSource kGwFontSourceBuiltin = 1;
constexpr gwFontSource kGwFontSourceStockFirst = 10;
constexpr gwFontSource kGwFontSourceStockLast = 17;
constexpr gwFontSource kGwFontSourceAnsiFixed = 11;
constexpr gwFontSource kGwFontSourceAnsiVar = 12;
constexpr gwFontSource kGwFontSourceSized = ~gwFontSource(0);

// Font kinds.
constexpr int32_t kGwFontEmpty = 0;
constexpr int32_t kGwFontBitmap = 1;
constexpr int32_t kGwFontOutline = 2;
constexpr int32_t kGwFontShared = 3;  // its lists belong to another font and are never deleted by it

constexpr int32_t kGwFontCharset = 204;         // Windows-1251
constexpr float kGwOutlineScale = 12.7f;        // pixels per em unit of outline fonts
constexpr const char* kGwFontFallbackFace = "Arial";

// Size parameters of a font made with explicit sizes.
struct gwFontParams {
  int32_t width;
  int32_t height;
  float deviation;
  float extrusion;
  int32_t format;  // outline glyphs: 0 lines, 1 polygons
};

struct gwFontAtlas;
struct gwFontExtra;

struct gwFont {
  int32_t refs;
  int32_t kind;
  gwFontSource source;
  int32_t charset;
  char* face;                 // owned copy, or null
  gwFontParams* params;       // owned, or null
  uint32_t listBase;          // 256 consecutive lists; 0 = not built
  gwWindow* window;           // whose context made the lists
  int32_t built;              // 1 bitmap lists, 2 outline lists, 0 not built
  int32_t measuredFirst, measuredLast;
  int32_t first, last;
  int32_t metricsMode;        // 1: per-character tops and bottoms are known
  float maxAdvance, lineHeight, avgWidth, descent, ascent, topGap, internalLeading, cellHeight;
  gwCharMetrics chars[256];
  int32_t defaultChar;
  gwFontAtlas* atlas;         // the same glyph pixels in a texture, for fast text drawing
  float ellipsisWidth;        // of "..." (trimmed), measured once per build; 0: not yet
  gwFont* listsOwner;         // a shared font: the font whose lists it draws (one reference)
  gwFontExtra* extra;         // glyphs of file names' characters outside the 256, made when first shown
};

// How fonts reach the GL context of their window. The window module replaces the table
// (util/slots.h); until then a font needs a context made current by its caller, and the window
// pointer is only kept.
struct gwFontWindowOps {
  int (*hasContext)(gwWindow* window);   // the window has its GL context
  int (*makeCurrent)(gwWindow* window);  // 1 when the window's context is current
  int (*drawable)(gwWindow* window);     // none of the not-drawable state bits
  int (*shuttingDown)();                 // the toolkit is exiting
};
const gwFontWindowOps& gwFontWindowOpsGet();
int gwFontWindowOpsSet(const gwFontWindowOps& ops);
const gwFontWindowOps& gwFontWindowOpsStandIns();

constexpr const char* kMsgFontBitmapsFailed = "error: wglUseFontBitmaps()";
constexpr const char* kMsgFontOutlinesFailed = "error: wglUseFontOutlines()";
constexpr const char* kMsgFontGlCodes = "\t\tcode %d, gl code %d";

// Lifetime.
gwFont* gwFontCreate(gwWindow* window, gwFont* font, gwFontSource source, const char* face, int32_t height,
                     int32_t width, int32_t charset);
gwFont* gwFontCreateStock(gwWindow* window, gwFont* font, gwFontSource source);
// Has the bitmap font of the face and size gwFontCreate will make rendered in the background
// while the program starts (plat::fontPrefetch).
void gwFontPrefetch(const char* face, int32_t height, int32_t width);
gwFont* gwFontCreateOutline(gwWindow* window, gwFont* font, const char* face, int32_t height, int32_t width,
                            int32_t format, float deviation, float extrusion, int32_t charset);
gwFont* gwFontRealize(gwFont* font, int fallBack);
void gwFontAttach(gwFont** slot, gwFont* font);
int gwFontSelect(gwFont** slot, gwFont* font);
void gwFontRelease(gwFont* font);
void gwFontSlotRelease(gwFont** slot);
void gwFontListsRelease(gwFont* font);
// A font of the window that draws the lists of a built font (kind 3, shared): the lists stay
// with their owner, which the shared font keeps alive. Null when the owner is not built.
gwFont* gwFontShare(gwFont* owner, gwWindow* window);

// Building.
gwFont* gwFontBuild(gwFont* font);
uint32_t gwFontBuildLists(gwFont* font);
gwFont* gwFontBuildOutline(gwFont* font);
uint32_t gwFontOutlines(gwFont* font);
int gwFontTableBuild(gwFont* font, const gwFontTable* table, uint32_t listBase);

// Tables.
int gwFontSourceIsTable(gwFontSource source);
int gwFontSourceIsStock(gwFontSource source);
const gwFontTable* gwFontTableCheck(gwFontSource source);
const gwFontTable* gwFontBuiltinTable();
int gwFontTableValid(const gwFontTable* table);
// Tables other than the built-in one are known by registration; an unknown address is refused
// without being read.
int gwFontTableRegister(const gwFontTable* table);
void gwFontTableUnregister(const gwFontTable* table);

// The built-in table (generated data).
extern const gwFontTable kGwBuiltinFontTable;
