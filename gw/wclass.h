// Widget classes: a widget's kind selects a class record in a class set; the class gives the
// widget its default style bits, size, colours, painter and operations. The built-in "Default"
// set and its painters; the scheme entry that windows take their colours and background from.
#pragma once

#include <cstdint>

#include "gw/color.h"
#include "gw/wgt.h"

// Sizes and text placement a class gives its widgets. A size of -1 comes from the text; the
// codes -2 (height := width), -3 (width := height) and -5 (the previous widget's) as named.
struct gwClassMetrics {
  float width, height;
  float scaleX, scaleY;    // positive and not 1.0: multiply the sizes
  uint32_t align;          // fills the empty align groups of a widget
  float textX, textY;      // default text offsets
  float frameMargin;       // per side counted by the frame bits
  float offsetX, offsetY;  // added to the position
  int32_t fixedSize;       // the class's size whatever the descriptor asks (a slider's thumb)
};

constexpr float kGwSizeFromText = -1.0f;
constexpr int kGwSizeCodeHeightFromWidth = -2;
constexpr int kGwSizeCodeWidthFromHeight = -3;
constexpr int kGwSizeCodePrevious = -5;

// The class's operations: what widget creation installs and what edit fields and sliders use.
struct gwClassOps {
  gWgtMouseFn mouse;     // taken when the widget has none
  gWgtCallback press;    // the second command callback
  gWgtClassFn handler;   // messages 0 (made) and 1 (text changed)
};

// The state words a class gives its widgets in place of the descriptor's.
struct gwClassState {
  uint32_t dragFlags;  // the drag axis of thumbs: 1 x, 2 y
  int32_t interactive, drawable, active, visible, hidden;
};

constexpr gwClassState kGwClassStateDefault = {0, 0, 1, 1, 1, 0};

struct gwClass {
  uint32_t kind = 0;  // 0 ends a table
  uint32_t style = 0;
  uint32_t align = 0;
  uint32_t extraStyle = 0;
  uint32_t selectorMask = kGwSelectorMask;
  const gwClassMetrics* metrics = nullptr;
  int32_t colorMode = 1;  // 1: one colour pair; 2: two
  uint32_t color = kGwColorClassDefault, colorFallback = kGwColorClassDefault;
  uint32_t shade = kGwColorClassDefault, shadeFallback = kGwColorClassDefault;
  gwClassState state = kGwClassStateDefault;
  gWgtPaintFn painter = nullptr;
  const gwClassOps* ops = nullptr;
  const gwClass* linked = nullptr;  // the next class of the chain (a slider's thumb)
  void* cursor = nullptr;
  void* cursorAlt = nullptr;
};

// The window scheme of a class set: the colours windows copy, their background and the caret.
struct gwClassScheme {
  const gwWindowScheme* colors;
  gwWindowPainter background;
  gWgtCaretFn caret;
};

struct gwClassSet {
  uint32_t version;  // 0x10000
  const char* name;  // "Default"
  uint32_t family;   // 1, 4, 8 or 16
  const gwClassScheme* scheme;
  const gwClass* classes;  // ends with kind 0
};

constexpr uint32_t kGwClassSetVersion = 0x10000;
constexpr uint32_t kGwClassFamilyDefault = 3;

const gwClassSet* gwClassSetByFlags(uint32_t flags);
// The first record of a table with that kind; null for kind 0, a null table, or a table that
// belongs to no known class set.
const gwClass* gwClassFind(const gwClass* table, uint32_t kind);
// The class widget creation takes: the current set's row when it has a painter, else the
// default family's.
const gwClass* gwClassLookup(uint32_t kind);
// The painter of a kind in the default family's set (the fallback of a painter that throws).
gWgtPaintFn gwClassDefaultPainter(uint32_t kind);

// The class set widget creation uses; another set must be registered first.
const gwClassSet* gwClassSetCurrent();
int gwClassSetUse(const gwClassSet* set);
int gwClassSetRegister(const gwClassSet* set);
void gwClassSetUnregister(const gwClassSet* set);
// Back to the default family (toolkit exit).
void gwClassSetReset();

// --- painters ----------------------------------------------------------------------------------

void gwFramePaint(gWgt* w, int fill, int32_t color);
void gwFramePaintDefault(gWgt* w);
void gwFramePaintColour(gWgt* w);
void gwFramePaintToggle(gWgt* w);
void gwFramePaintBase(gWgt* w);
void gwPanelFramePaint(gWgt* w, int fill, int32_t color);
void gwPanelFramePaintEmpty(gWgt* w);
void gwPanelFramePaintColour(gWgt* w);
void gwPanelFramePaintToggle(gWgt* w);
void gwPanelFramePaintBase(gWgt* w);
// Button body modes: raised or flat, each plain or lit (the hover form).
constexpr int kGwButtonRaised = 0;
constexpr int kGwButtonFlat = 1;
constexpr int kGwButtonRaisedLit = 2;
constexpr int kGwButtonFlatLit = 3;
void gwButtonPaint(gWgt* w, int mode);
void gwButtonPaintSide(gWgt* w, int mode);
void gwPushButtonPaint(gWgt* w);
void gwPushButtonPaintSide(gWgt* w);
void gwTextButtonPaint(gWgt* w);
void gwTextButtonPaintFlat(gWgt* w);
void gwTextButtonPaintSide(gWgt* w);
void gwTextButtonPaintSideFlat(gWgt* w);
void gwEditPaint(gWgt* w);
void gwTogglePaint(gWgt* w);
void gwLabelPaint(gWgt* w);
void gwLabelBoxPaint(gWgt* w);
void gwLabelFillPaint(gWgt* w);
void gwCaretPaint(gWgtEdit* e);

// Fill arguments of the frame painters.
constexpr int32_t kGwFillSet1 = -1;      // set-1 shade
constexpr int32_t kGwFillBase = -2;      // set-1 base shade
