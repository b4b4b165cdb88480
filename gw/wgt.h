// Widgets: the record every control of a toolkit window is, the descriptor callers fill to
// make one, creation through the widget classes, drawing and redraw, and the operations that
// change a widget afterwards (text, position, colour, state, linking).
#pragma once

#include <cstdint>

#include "util/list.h"
#include "util/xstr.h"

struct gwWindow;
struct gwFont;
struct gwLayout;
struct gwGrpRow;
struct gwClass;
struct gwClassOps;
struct gWgt;

constexpr uint32_t kGwWgtTag = 0x47574754u;  // "TGWG"

// Style word.
constexpr uint32_t kGwStyleInGroup = 0x1000;    // place in the window's current layout group
constexpr uint32_t kGwStyleFree = 0x2000;       // not in a group
constexpr uint32_t kGwSelectorMask = 0xFC000u;  // corner anchors, also the projection
constexpr uint32_t kGwSelectorLeft = 0x4000u;     // x grows rightwards from the left edge
constexpr uint32_t kGwSelectorCentreX = 0x8000u;
constexpr uint32_t kGwSelectorRight = 0x10000u;
constexpr uint32_t kGwSelectorTop = 0x20000u;
constexpr uint32_t kGwSelectorMiddle = 0x40000u;
constexpr uint32_t kGwSelectorBottom = 0x80000u;  // y grows upwards from the bottom edge
constexpr uint32_t kGwSelectorDefault = 0x25000u;  // top-left list, current group
// The corners a window's layout groups and anchored widgets are measured from.
constexpr uint32_t kGwSelectorPlain = kGwSelectorTop | kGwSelectorLeft;  // top-left corner, y downwards
constexpr uint32_t kGwSelectorTopRight = kGwSelectorTop | kGwSelectorRight;
constexpr uint32_t kGwSelectorBottomLeft = kGwSelectorBottom | kGwSelectorLeft;
constexpr uint32_t kGwSelectorBottomRight = kGwSelectorBottom | kGwSelectorRight;
constexpr uint32_t kGwStyleFrameMask = 0xF00000u;
constexpr uint32_t kGwStyleFrameX = 0x300000u;  // one bit per side that counts horizontally
constexpr uint32_t kGwStyleFrameY = 0xC00000u;
constexpr uint32_t kGwStyleMomentary = 0x1000000u;
constexpr uint32_t kGwStyleToggle = 0x2000000u;
constexpr uint32_t kGwStyleCommandOnRelease = 0x10000000u;
constexpr uint32_t kGwStyleCommandOnPress = 0x20000000u;
constexpr uint32_t kGwStyleNoCommand = 0x40000000u;

// Align flags (text layout and edit fields; the layout alignment groups come with them).
constexpr uint32_t kGwAlignFit = 0x1;          // fit the text into the width
constexpr uint32_t kGwAlignEllipsis = 0x2;     // with fit: end a cut text with "..."
constexpr uint32_t kGwAlignWiden = 0x4;        // widen to the text
constexpr uint32_t kGwAlignTextWidth = 0x8;    // width from the text
constexpr uint32_t kGwAlignNegOffsets = 0x30;  // text offsets may be negative
constexpr uint32_t kGwAlignNoOffX = 0x40;      // no class default for the text offset x
constexpr uint32_t kGwAlignNoOffY = 0x80;
constexpr uint32_t kGwAlignSpan = 0x100;       // line height from the largest character span
constexpr uint32_t kGwAlignHeight = 0x200;     // line height from the string height
constexpr uint32_t kGwAlignTrim = 0x300;       // either: widths trimmed by the outer bearings
constexpr uint32_t kGwAlignEdit = 0x800;       // editable text field
constexpr uint32_t kGwAlignTextLeft = 0x4000;
constexpr uint32_t kGwAlignTextCentreX = 0x8000;
constexpr uint32_t kGwAlignTextRight = 0x10000;
constexpr uint32_t kGwAlignTextTop = 0x20000;
constexpr uint32_t kGwAlignTextMiddle = 0x40000;
constexpr uint32_t kGwAlignOwnTextColors = 0x400;
constexpr uint32_t kGwAlignReadOnly = 0x1000000;
constexpr uint32_t kGwAlignCaretFirst = 0x2000000;
constexpr uint32_t kGwAlignFixedHeight = 0x4000000;
// The groups a class's default align flags fill when a widget leaves them empty: the text's place
// (both axes), its offsets and its line height; and its width.
constexpr uint32_t kGwAlignPlaceGroup = 0xFC3F0;
constexpr uint32_t kGwAlignWidthGroup = 0xF;

// gWgtAdd call flags.
constexpr uint32_t kGwAddNewRow = 0x40;
constexpr uint32_t kGwAddBefore = 0x2000000;
constexpr uint32_t kGwAddAfter = 0x4000000;
constexpr uint32_t kGwAddNotPlaced = 0x40000000;

// Kinds.
constexpr uint32_t kGwKindGroup = 2;         // group frame (container)
constexpr uint32_t kGwKindCustom = 512;      // from here up: no class, a paint function required
constexpr uint32_t kGwKindClassFirst = 1;
constexpr uint32_t kGwKindClassLast = 511;

// Class handler messages.
constexpr int kGwMsgCreated = 0;
constexpr int kGwMsgTextChanged = 1;

// gWgtSetState codes.
constexpr int kGwStateHide = 1;
constexpr int kGwStateShow = 3;
constexpr int kGwStateRedraw = 5;
constexpr int kGwStateRedrawAll = 6;

constexpr int32_t kGwTextMaxDefault = 256;
constexpr uint32_t kGwShadeDefault = 0x0F1A1A1Au;        // lighter by 26: a widget's default shade word
constexpr uint32_t kGwShadeClassDefault = 0x0F080808u;   // a class shade word that moves nothing

using gWgtPaintFn = void (*)(gWgt* w);
// Command, press and Enter callbacks: (widget, user data); only the press callback's result is
// read (0: stop after the drag set-up).
using gWgtCallback = int (*)(gWgt* w, void* user);
using gWgtMouseFn = void (*)(gWgt* w, const int32_t* pos);
using gWgtClassFn = int (*)(gWgt* w, int msg, intptr_t arg);
using gWgtReleaseFn = void (*)(void* data);
struct gwInputEvent;
// Key callbacks of a widget: (widget, key-down record, user data) -> below 1 not handled,
// 2 handled and the widget redrawn, other values handled.
using gWgtKeyFn = int (*)(gWgt* w, const gwInputEvent* key, void* user);
// Wheel callback: (widget, signed delta, 120 a notch; the message's key flags).
using gWgtWheelFn = void (*)(gWgt* w, int delta, uint32_t keys);

// "Installed but never called": a callback word holding one of these counts as none. Descriptors
// and class tables use them where a caller means "no callback, and take no default either".
int gWgtCallbackNever(gWgt* w, void* user);
void gWgtMouseNever(gWgt* w, const int32_t* pos);
void gWgtPaintNever(gWgt* w);
inline constexpr gWgtCallback kGwCallbackNever = &gWgtCallbackNever;
inline constexpr gWgtMouseFn kGwMouseNever = &gWgtMouseNever;
inline constexpr gWgtPaintFn kGwPaintNever = &gWgtPaintNever;

// What callers fill before each gWgtAdd. Zero the whole record once, then set the fields each
// widget needs; fields left zero take the defaults.
struct gWgtDesc {
  uint32_t version;   // 1
  uint32_t kind;      // class kind; 0 or 512 and up: custom (paint required)
  uint32_t style;     // selector and placement bits (callers set 0x1000)
  float width;        // inner size; negative: the class's default
  float height;
  float x, y;         // offsets added to the position the layout gives
  float outerW, outerH;
  uint32_t color;     // colour word; 0x7xxxxxxx: the class's colour
  uint32_t shade;     // shade word applied to the colour
  const char* text;   // label or initial text (copied) ...
  XStr textStr;       // ... or a string that the widget shares
  gWgtPaintFn paint;
  gWgtCallback command;
  gWgtMouseFn mouse;
  uint32_t align;
  float textX, textY;
  uint32_t valueType;             // edit fields: the value type 0..19
  gWgtReleaseFn customRelease;    // kinds 512 and up: releases the custom data word
};

constexpr uint32_t kGwDescVersion = 1;

// A typed 8-byte value of an edit field (its type is the value type).
union gWgtValue {
  int32_t i32;
  uint32_t u32;
  int64_t i64;
  uint64_t u64;
  float f32;
  double f64;
};

// The text of a widget and its layout; layout, drawing and editing take it as one unit.
struct gWgtText {
  float x, y;           // baseline-left point from the widget's lower-left corner on the screen
  uint32_t baseColor;   // text colour pair (align 0x400) and the colours gWgtColorReset goes back to
  uint32_t baseShade;
  XStr str;
  int32_t first;        // first visible character
  int32_t count;        // visible characters
  int32_t cut;          // "..." follows the visible part
  float caretHalf;      // half width of the caret area
  int32_t caret;
  int32_t selection;    // signed: negative when the selection lies before the caret
  int32_t maxLen;
  uint32_t align;
  float offX, offY;     // offsets of the text inside the widget
};

// Caret painter of an edit state.
struct gWgtEdit;
using gWgtCaretFn = void (*)(gWgtEdit* e);

// The edit state of an editable field (the editing itself comes with edit fields).
struct gWgtEdit {
  int32_t editing;
  int32_t caretShown;
  int32_t caretFlag;    // the caret is to be drawn
  gWgtCaretFn caret;    // starts as the guarded first draw
  gWgtCaretFn caretPaint;  // the class set's caret painter
  float scrollX;        // scroll offset: where the visible part starts
  float areaW;          // text-area width
  float caretX, anchorX;
  float x, y;           // moves with the widget
  float caretY, caretH;
};

// The flags word of a widget: which axes the drag moves, how the dragged position is measured, and
// where pointer moves go.
constexpr uint32_t kGwDragX = 0x1, kGwDragY = 0x2, kGwDragAbsolute = 0x8, kGwDragCentreX = 0x10,
                   kGwDragCentreY = 0x20, kGwDragInWindow = 0x40;
constexpr uint32_t kGwDragMouse = 0x200;        // pointer moves go to the mouse callback
constexpr uint32_t kGwDragKeepX = 0x1000, kGwDragKeepY = 0x2000;  // computed but not applied
constexpr uint32_t kGwDragHoverMoves = 0x10000;  // moves without a button too, while hovered

struct gWgt {
  gwIListElem link;     // tag "TGWG" and the links of the window's widget list
  uint32_t flags;       // kGwDrag* bits
  int32_t interactive;  // has a command or mouse callback or editable text
  int32_t drawable, active, visible, hidden;
  uint32_t id;
  int32_t pressed;      // pressed / on (toggle state)
  int32_t hover;        // highlighted under the pointer
  uint32_t style;
  float x, y, outerW, outerH, savedX, savedY, w, h;
  gWgtPaintFn draw;     // starts as the guarded first draw of the paint function
  gWgtMouseFn mouse;
  gWgtCallback press;   // from the class: runs on each press
  gWgtCallback command;
  gWgtCallback enter;
  void* user;
  // Chain: members follow their head; a head's tail word names its last member (itself when
  // alone), a member's names its head.
  gWgt* chainNext;
  gWgt* chainPrev;
  gWgt* chainLink;
  gwWindow* window;
  void* cursor;         // the widget's cursor and its second (the class's pair)
  void* cursorAlt;
  gWgtPaintFn paint;
  int32_t visibleInit;
  gwLayout* layout;     // own layout of a chain head whose members are laid out
  gWgtReleaseFn userRelease;
  uint32_t shortcut;
  uint32_t color, shade;
  gWgtText text;
  uint32_t creationColor;
  uint32_t kind;
  void* custom;                 // custom data word of kinds 512 and up
  gWgtReleaseFn customRelease;  // ... and its release
  uint32_t valueType;
  gWgtValue value, lower, upper;
  gwFont* font;
  gWgtEdit* edit;
  gWgtClassFn handler;
  const gwClassOps* ops;        // the class's operations (edit fields, sliders)
  // Layout row membership: the row, its first widget and the next widget of the row.
  gwGrpRow* row;
  gWgt* rowFirst;
  gWgt* rowNext;
  int32_t noPick;       // left out of the selection pass
  gWgtKeyFn keyFn;      // key callback of the focus widget, and the second one
  gWgtKeyFn keyFn2;
  gWgtWheelFn wheel;
  gWgtPaintFn moved;    // after the built-in drag moved the widget (none: the window repaints)
  int32_t scrollStep;   // edit fields: pixels a drag beyond the text box scrolls at least
  int32_t listed;       // a chain head in its window's widget list
};

// A widget is drawn when it is drawable, visible and not hidden.
inline bool gWgtShown(const gWgt* w) { return w->drawable && w->visible && !w->hidden; }
// The head of a widget's chain (the widget itself when it heads one or is alone).
gWgt* gWgtChainHead(gWgt* w);
// Loads the widget's orthographic projection over the window's client area (nothing for a
// selector of 0). In a pick pass the pick matrix goes first.
void gWgtProjection(const gWgt* w, int width, int height, const float* pick = nullptr);

// --- normalising ---------------------------------------------------------------------------

uint32_t gwSelectorNormalize(uint32_t style);
uint32_t gwAlignNormalize(uint32_t align);

// --- creation ------------------------------------------------------------------------------

// The working item a widget is made from: the descriptor's fields, the state words, and what
// the class adds.
struct gWgtItem {
  gWgtDesc d;
  uint32_t dragFlags;
  int32_t interactive, drawable, active, visible, hidden;
  gWgtCallback press;
  gWgtClassFn handler;
  void* cursor;
  void* cursorAlt;
  const gwClassOps* ops;
  int32_t widthFromText, heightFromText;  // the class sizes the widget from its text
};

gWgt* gWgtAdd(gwWindow* win, gWgt* prev, const gWgtDesc* desc, uint32_t callFlags);
gWgt* gWgtCreate(gwWindow* win, gWgt* prev, const gWgtItem* item, uint32_t callFlags);
gWgt* gWgtGroupCreate(gWgt* prev, gWgtItem* item, uint32_t callFlags);
int gWgtDescParse(gWgtItem* item, const gWgtDesc* desc, gwWindow* win, uint32_t callFlags);
// Releases what the widget owns (not the record).
void gWgtDestroy(gWgt* w);

// The window (and a font of it) that the following calls make widgets in.
void gWgtSetCurrent(gwWindow* win, gwFont* font);
void gWgtSetCallback(gWgt* w, gWgtCallback fn, void* user);
void gWgtSetCallback2(gWgt* w, gWgtCallback fn, void* user);
void gWgtMouseCallbackSet(gWgt* w, gWgtMouseFn fn);
void gWgtStyleDefaultSet(gwWindow* win, uint32_t bits);
void gWgtStyleDefaultClear(gwWindow* win, uint32_t bits);
// Binds a shortcut key (kind 2: the key presses the widget; kind 3: its second key callback
// gets the key). Widget 0: the last made in the current window.
int gWgtKeyBind(gWgt* w, uint32_t key, uint32_t kind);
// The widget when it lives in a live window's lists, else null; the second form: 1, or -1 for
// no widget, -2 for no live window, 0 when not linked.
gWgt* gWgtValid(const void* w);
int gWgtIsLinked(const gWgt* w);
constexpr const char* kMsgWgtsNotCreated = "Can't create wgts";
int __gWgt_check_array(gWgt* const* widgets, int count);

// Shortcut entries of a window's accelerator list, by what a matching key does.
constexpr uint32_t kGwAccelFunction = 1;     // calls the entry's function
constexpr uint32_t kGwAccelPress = 2;        // presses the widget
constexpr uint32_t kGwAccelKeyCallback = 3;  // calls the widget's second key callback
struct gwAccelEntry {
  uint32_t key;   // normalised; 0: any key
  uint32_t kind;  // kGwAccel*
  gWgt* widget;
  int (*fn)(gwWindow* win, const gwInputEvent* key);  // kind 1: 1 when it handled the key
};
// A kind-1 entry: the function gets the window's keys that match (key 0: every key).
int gwAccelFunctionAdd(gwWindow* win, uint32_t key, int (*fn)(gwWindow*, const gwInputEvent*));

// --- drawing and redraw --------------------------------------------------------------------

void gWgtSetState(gWgt* w, int code);
void gwWindowRedrawMode(gWgt* w, int code);
void gWgtRedrawNow(gWgt* w);
void gwWindowRedrawPending(gwWindow* win);
int gwWidgetsDraw(gwWindow* win);
void gWgtEditRedraw(gwWindow* win, gWgt* w);
void gWgtEditCaretRedraw(gwWindow* win, gWgt* w);
void gwWindowPaintEdit(gwWindow* win, gWgt* w);
// Draws a chain head and its shown members under the head's projection.
void gWgtChainDraw(gWgt* head);

// Guarded first drawing: the paint function runs under a guard; after a normal return it is
// called directly from then on; one that throws gives way to the default family's painter.
void gWgtDrawFirst(gWgt* w);
void gwWindowDrawFirst(gwWindow* win);
void gWgtEditCaretDrawFirst(gWgtEdit* e);

// --- state, position and text ----------------------------------------------------------------

void gWgtSetText(gWgt* w, const char* text);
void gWgtSetText(gWgt* w, XStr text);
float gWgtTextMeasure(gWgt* w);
// Lays a text block out against the font: outer points at {outer width, outer height}, size
// at {width, height}; both may grow. Returns the text width.
float gWgtTextLayout(const gwFont* font, gWgtText* t, float* outer, float* size);
void gWgtTextChanged(gWgt* w);
void gWgtMoveTo(gWgt* w, float x, float y);
void gWgtMove(gWgt* w, float x, float y);
void gWgtChainShift(gWgt* first, float dy);
// Moves a widget by a distance: x (or y), saved position and edit state; a group widget's
// members with it.
void gWgtShift(gWgt* w, float dx, float dy);
void gWgtColorSet(gWgt* w, uint32_t color);
void gWgtColorReset(gWgt* w);
int gWgtCheckSet(gWgt* w, int value);
void gWgtEnable(gWgt* w);
void gWgtDisable(gWgt* w);
gwWindow* gWgtWindowGet(gWgt* w);
void gwWindowSetCurrent(gwWindow* win);
gwWindow* gwWindowCurrentGet(gwWindow* win);
void gwWindowRedrawAll(gwWindow* win);
int gWgtInsert(gWgt* ref, gWgt* w, uint32_t flags);
void gWgtRemove(gWgt* w);
void gWgtUnlink(gWgt* w, int detach);
void gWgtUnlinkRange(gWgt* first, gWgt* last);
void gWgtFreeChain(gWgt* w);
void gWgtFreeList(gwIList* list);

// --- text drawing of widgets -----------------------------------------------------------------

struct gwTextRun;
// The widget's text in the current colour at its text position, engraved when the widget is
// disabled (the window's shade A; gwTextOut: shade B), "..." when cut.
void gwTextDraw(gWgt* w, const char* text, int count);
void gwTextOut(gWgt* w, const char* text, int count);
void gwTextDrawPlain(gWgt* w, const char* text, int count);
// A fitted run at the widget's orientation, moved by (x, y) from the widget's lower-left corner.
void gwTextFitDraw(gWgt* w, const gwTextRun* run, float x, float y);
