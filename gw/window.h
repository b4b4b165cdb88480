// Toolkit windows: the record, the window tree, creation, opening, closing and destruction,
// repainting, placement, and the window procedure that turns platform messages into
// toolkit actions.
#pragma once

#include <atomic>
#include <cstdint>

#include "gw/color.h"
#include "gw/key.h"
#include "plat/window.h"
#include "util/list.h"
#include "util/rect.h"

struct gwFont;
struct gwLayout;
struct gwLayoutState;
struct gWgt;

constexpr uint32_t kGwWindowTag = 0x4757494Eu;  // "NIWG"

// Style word bits.
constexpr uint32_t kGwStyleCentre = 0x1;
constexpr uint32_t kGwStyleChild = 0x40;
constexpr uint32_t kGwStyleCaption = 0x100;
constexpr uint32_t kGwStyleSizing = 0x200;
constexpr uint32_t kGwStyleSysMenu = 0x400;
constexpr uint32_t kGwStyleMinBox = 0x800;
constexpr uint32_t kGwStyleMaxBox = 0x1000;
constexpr uint32_t kGwStyleBorder = 0x2000;
constexpr uint32_t kGwStyleVScroll = 0x4000;
constexpr uint32_t kGwStyleHScroll = 0x8000;
constexpr uint32_t kGwStyleDblClickMax = 0x10000;
constexpr uint32_t kGwStyleNoCaption = 0x20000;
constexpr uint32_t kGwStyleNoHover = 0x40000;
constexpr uint32_t kGwStyleExclusive = 0x80000;
constexpr uint32_t kGwStyleEndsProgram = 0x100000;
constexpr uint32_t kGwStyleCloseKey = 0x200000;
constexpr uint32_t kGwStyleShown = 0x400000;
constexpr uint32_t kGwStyleMaximized = 0x800000;
constexpr uint32_t kGwStyleMinimized = 0x1000000;
constexpr uint32_t kGwStyleDisabled = 0x8000000;
constexpr uint32_t kGwStyleMakeNative = 0x10000000;  // gwWindowOpen: make the native window when missing
constexpr uint32_t kGwStyleNoLayout = 0x20000000;
constexpr uint32_t kGwStyleKeepLayoutState = 0x40000000;
constexpr uint32_t kGwStyleReapply = 0x80000000u;

// State word bits.
constexpr uint32_t kGwStateNoCaption = 0x1;
constexpr uint32_t kGwStateChildNoCaption = 0x2;
constexpr uint32_t kGwStateDestroying = 0x10;
constexpr uint32_t kGwStateDeferred = 0x20;
constexpr uint32_t kGwStateSizeMove = 0x80;  // never set here: no desktop size/move loop holds the program
constexpr uint32_t kGwStateMinimized = 0x100;
constexpr uint32_t kGwStateMaximized = 0x200;
constexpr uint32_t kGwStateInactive = 0x400;
constexpr uint32_t kGwStateHidden = 0x800;
constexpr uint32_t kGwStateNew = 0x1000;
constexpr uint32_t kGwStateMinChild = 0x80000;
constexpr uint32_t kGwStateNotDrawable = 0x81C;
constexpr uint32_t kGwStateNotShownForKeys = 0x1D3C;

// Repaint-pending codes.
constexpr uint32_t kGwRedrawNone = 0;
constexpr uint32_t kGwRedrawNoPresent = 4;
constexpr uint32_t kGwRedrawListed = 5;
constexpr uint32_t kGwRedrawWhole = 6;

// Exit flags.
constexpr uint32_t kGwExitQuitting = 0x4;  // the quit message is posted
constexpr uint32_t kGwExitExiting = 0x8;   // close queries are no longer asked, timers stay

// The close key that style 0x200000 sets: Escape.
constexpr uint32_t kGwCloseKeyEscape = 0x1900;

// The window timers: timer 1 drives auto-repeat and hover, timer 3 blinks the caret.
constexpr uintptr_t kGwTimerInput = 1;
constexpr uint32_t kGwTimerInputMs = 100;
constexpr uintptr_t kGwTimerCaret = 3;
constexpr uint32_t kGwTimerCaretMs = 500;

// At most this many characters of a child's title go into its parent's title.
constexpr int kGwChildTitleMax = 29;

using gwWindowFn = void (*)(gwWindow* win);
using gwWindowKeyFn = int (*)(gwWindow* win, const gwInputEvent* key);
using gwWindowUserFn = void (*)(gwWindow* win, void* user);
using gwWindowQueryFn = int (*)(gwWindow* win, void* user);
using gwWindowShowFn = void (*)(gwWindow* win, int shown);
using gwWindowSysFn = int (*)(gwWindow* win, int what);
using gwWindowCopyDataFn = void (*)(gwWindow* win, const void* data);
using gwWindowChildMsgFn = int (*)(gwWindow* win, uint32_t msg);

struct gwWindow {
  uint32_t tag;              // "NIWG"
  plat::Window* hwnd;        // the native window, null while it has none
  int32_t hasDC;             // the native window is usable
  int32_t hasGL;             // its GL context can be made current
  uint32_t repaint;          // repaint-pending code, cleared by each repaint
  gwWindowFn background;     // background paint entry (null: clear the colour buffer)
  gwWindowFn idle;           // mode 1 of the loop calls it before each idle repaint
  // State bits: written on the GUI thread, read also by timer threads without a lock (a frame
  // step skips a hidden window), so the word is atomic.
  std::atomic<uint32_t> state;
  gwWindowFn onResize;       // after the viewport changed
  gwWindowFn onDoubleClick;  // double click outside any widget
  gwWindowKeyFn onKeyDown, onKeyUp;  // non-zero = handled
  int32_t width, height;     // client size, at least 1
  int32_t minTrackW, minTrackH;
  void* cursor;              // current and default cursor (plat::Cursor)
  void* cursorDefault;
  int32_t picking;           // 1 while a selection pass renders this window
  gwIList widgets;           // top-level widgets in drawing order
  ListHT redrawList;         // widgets whose redraw waits
  ListHT accelList;          // shortcut entries
  gwColorSet1 set1;
  gwColorSet2 set2;
  gwColorWord slots[kGwSlots];  // colour slots 1-15
  gwWindowSysFn onSysCommand;  // kept; nothing on this platform calls it
  gwWindowCopyDataFn onCopyData;
  gwWindowChildMsgFn onChildMessage;
  gwWindow* child;           // in a parent: its first child; in a child: the next child
  gwWindow* next;            // next top-level window
  gwWindow* parent;
  gwWindow* owner;
  gwFont* font;
  uint32_t style;
  uint32_t savedFrame;       // frame style bits taken away while maximised inside the parent
  void* palette;             // never needed: every format here is RGBA
  void* user;
  int32_t x, y;              // position (screen; outer window)
  int32_t savedX, savedY;
  int32_t outerW, outerH;
  uint32_t closeKey;
  gwWindowQueryFn onCloseQuery;
  gwWindowUserFn onDestroy;
  gwWindowShowFn onShow;
  gwWindowPainter painter;
  int32_t fullScreen;        // kept; nothing on this platform sets it
  gwLayout* layout;
  gwLayoutState* layoutState;
  void* owned;               // one heap block freed with the window
  char* savedTitle;          // the parent's own title while a child is maximised in it
  int32_t maxInParent;       // a child: maximised inside its parent (the parent's title names it)
  uint32_t widgetCounter;
  int32_t chainDrawing;      // 1 while a chain head is drawn on behalf of one of its members
  // Work that waits for the window's queued paint (it comes once the input queue is empty); any
  // whole paint of the window runs it first. It may paint the window itself.
  gwWindowFn beforePaint;
  uint32_t paints;           // whole-window paints so far
};

// Window list and tree.
gwWindow* gwWindowFirst();
// The window when it is a live toolkit window, else null.
gwWindow* gwWindowFromHandle(const void* ptr);
// The window record of a native window (one-entry cache, then the tree).
gwWindow* gwWindowFromHwnd(const plat::Window* hwnd);
// The record of the native window under the pointer; else that of hwnd.
gwWindow* gwWindowUnderCursor(const plat::Window* hwnd);

// Interface operations.
gwWindow* gwWindowCreate(int32_t x, int32_t y, int32_t width, int32_t height, gwWindow* parent, void* user,
                         uint32_t style);
int gwWindowOpen(gwWindow* win, const char* title, uint32_t style);
int gwWindowClose(gwWindow* win);
// Destroys every window, each top-level window's children first.
void gwWindowDestroyAll();
// Ends a deferred destruction (state 0x20): destroys the record when it was asked for meanwhile.
// Returns 1 when the window still exists.
int gwWindowDeferEnd(gwWindow* win);

// Placement.
int gwWindowResize(gwWindow* win, int32_t width, int32_t height, const int32_t* pos);
void gwWindowFitLayout(gwWindow* win, int visibleOnly);
void gwWindowShow(gwWindow* win, int show);
void gwWindowMaximizeToggle(gwWindow* win, const IRect* restore);
void gwWindowRectsUpdate(gwWindow* win, const plat::Window* hwnd);
int __gwWindowPosGet(const gwWindow* win, int32_t point[2]);
int gwWindowPosGet(const gwWindow* win, int32_t point[2]);
void gwWindowSizeGet(const gwWindow* win, int32_t size[2]);
// Wanted size per axis: below the frame minimum -> the minimum; above the outer size -> half of it.
void gwWindowSizeClamp(gwWindow* win, int32_t wantW, int32_t wantH);
// The outer size of a 1 x 1 client with the window's frame.
void gwWindowFrameSize(const gwWindow* win, int32_t size[2]);
// Number of link steps from the first child to the child.
int gwWindowChildIndex(const gwWindow* first, const gwWindow* child);

// Setters: on the window, or on the window being built when given null.
void gwWindowDestroyCallbackSet(gwWindow* win, gwWindowUserFn fn);
void gwWindowCloseQuerySet(gwWindow* win, gwWindowQueryFn fn);
void gwWindowStyleSet(gwWindow* win, uint32_t flags);
int gwWindowCloseKeySet(gwWindow* win, uint32_t key);
void* gwWindowCursorSet(gwWindow* win, void* cursor);
gwWindow* gwWindowBeingBuilt();

// Repainting.
// Runs the window's before-paint work, then clears the pending code, paints the background and
// every shown widget under its projection; the caller presents.
void gwWindowPaint(gwWindow* win);
// Makes the window's context current; the second form refuses windows that are not drawable.
int gwWindowMakeCurrent(gwWindow* win);
int gwWindowMakeCurrentIfDrawable(gwWindow* win);
int gwWindowPresent(gwWindow* win);
int gwWindowIsDrawable(const gwWindow* win);
// Repaints every window with a pending repaint (each top-level window, then its children).
void gwRedrawAll();
// Flushes the window's pending repaint now and presents.
void gwWindowRedraw(gwWindow* win);
// Draws every shown widget over what the window shows, at once (no background, nothing pending
// is cleared).
void gwWindowRedrawFront(gwWindow* win);
// Asks for a paint of the whole window once the input queue is empty (the loop's paint message);
// the window's before-paint work runs first.
void gwWindowInvalidate(gwWindow* win);

// Offers a message to each child with a child-message handler until one takes it.
int gwWindowChildDispatch(gwWindow* win, uint32_t msg);
// Runs a modal loop for the window (see the toolkit's modal loop rules): the window's state
// word when it became new or is being destroyed, 0 when it went away or the quit message came,
// kGwModalNoMessage when no message could be taken.
constexpr int kGwModalNoMessage = -1;
int gwModalLoop(gwWindow* win, const int32_t* result);

// The window procedure every toolkit window gets.
plat::LResult gwWndProc(plat::Window* hwnd, uint32_t msg, plat::WParam w, plat::LParam l);

// System cursors by toolkit id: 4 arrow, 8 I-beam, 12 cross, 16 up-arrow.
// The toolkit's own cursors by id (others give none).
constexpr uint32_t kGwCursorArrow = 4;
constexpr uint32_t kGwCursorIBeam = 8;
constexpr uint32_t kGwCursorCross = 12;
constexpr uint32_t kGwCursorUpArrow = 16;
void* gwCursorGet(uint32_t id);
int gwCursorClientPos(const gwWindow* win, int32_t point[2]);

// A window's font once its GL context exists: mode 0 or 1 with a face, that face at -12; without
// one, the toolkit's default font selector, else the stock fonts; mode 2 an outline font. A font
// without glyph lists gives way to an outline "Arial"; null when that fails too.
constexpr int kGwFontSetupDefault = 0;  // a face when given, else the default font selector
constexpr int kGwFontSetupFace = 1;     // the same
constexpr int kGwFontSetupOutline = 2;
gwFont* gwWindowFontSetup(gwWindow* win, const char* face, int mode);
void gwWindowFontRelease(gwWindow* win);
// Lets fonts reach their window's GL context (installed at toolkit start).
void gwWindowFontOpsInstall();

// The bitmap font carried into the windows made next is dropped (opening a window, the loop).
void gwCarriedFontReset();
