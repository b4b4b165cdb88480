// Edit fields: the typed value behind a field's text (read through the calculator, written
// back in the type's form), and the editing itself: one field at a time owns the caret, its
// text is a working copy until Enter commits it or Escape restores it, with selection,
// insertion, deletion, horizontal scrolling and the clipboard.
#pragma once

#include <cstdint>
#include <string>

#include "util/xstr.h"

struct gWgt;
struct gwWindow;
struct CalcContext;

// Value types (the descriptor's word 19 of an edit field).
enum gwEditType : uint32_t {
  kGwEditNone = 0,      // 0..4: no value
  kGwEditInt = 5,       // i32
  kGwEditBin = 6,       // u32 bit pattern in base-2 digits
  kGwEditHex = 7,       // u32 in hexadecimal digits without prefix
  kGwEditHexPrefix = 8, // u32 read as a number, written "0x..."
  kGwEditUInt = 9,      // u32
  kGwEditFlag = 10,     // u32 0 or 1
  kGwEditTimeMs = 11,   // u32 milliseconds, "hh:mm:ss:mmm"
  kGwEditInt64 = 12,
  kGwEditSeconds = 13,  // u64 seconds, "1wk 2d 3:04:05"
  kGwEditUInt64 = 14,
  kGwEditFloat = 15,    // f32
  kGwEditTimeSec = 16,  // f64 seconds, "hh:mm:ss:mmm"
  kGwEditAngle = 17,    // f64 degrees, remainder of 360, written with the degree sign
  kGwEditPercent = 18,  // f64 written with "%"
  kGwEditDouble = 19,   // f64
  kGwEditTypeLast = 19,
};

constexpr int32_t kGwEditMaxLenUnbounded = 1048576;  // a maximum length of 0 or less
constexpr int kGwEditWorkExtra = 129;                // room the working copy takes beyond the text
constexpr uint8_t kGwDegreeSign = 0xB0;              // Windows-1251 / 1252
constexpr int kGwEditScrollStepMax = 4;              // characters a caret move scrolls back at most
constexpr const char* kGwEditWordDelims = " .,:-+*()/";
constexpr const char* kMsgClipboardData = "clipboard data";

// --- values ------------------------------------------------------------------------------

// The text read as a double: with the calculator (an expression) or as a plain number (a
// digit or "." first, no sign). Magnitudes below 1e-307 read as 0.0. 0 when nothing reads.
int gWgtEditValueGet(gWgt* w, double* out, int useCalc);
int gWgtEditFloatGet(gWgt* w, float* out, int useCalc);
int gWgtEditIntGet(gWgt* w, int32_t* out, int useCalc);
int gWgtEditUIntGet(gWgt* w, uint32_t* out, int useCalc);
int gWgtEditInt64Get(gWgt* w, int64_t* out, int useCalc);
int gWgtEditUInt64Get(gWgt* w, uint64_t* out, int useCalc);
int gWgtEditHexGet(gWgt* w, uint32_t* out);
int gWgtEditBinGet(gWgt* w, uint32_t* out);
// Reads the text into the widget's value by its value type, clamped to the limits when they
// differ; the old value stays when reading fails.
int gWgtEditValueRead(gWgt* w, int useCalc);
// Writes the value as text in its type's form (into buffer when given, 64 bytes) and sets it.
int gWgtEditValueShow(gWgt* w, char* buffer);
// Reads the text with the calculator and writes the value back; a failed reading of a typed
// field is logged and shows the old value again.
int gwEditValueCommit(gWgt* w);
// The error text of the last evaluation, else its warning, else null.
const char* gWgtEditErrorText();
// Frees the calculator context all fields share (at toolkit exit).
void gwEditCalcFree();

// The shortest of fixed or exponent form with `digits` significant digits, trailing zeros
// and a trailing "." removed, the exponent signed with at least two digits ("1e+20").
int gwFormatSignificant(char* buffer, int size, double value, int digits);

// --- editing -----------------------------------------------------------------------------

// The one transaction of the program: the field's own text while it is edited, and the
// working copy the field shows meanwhile.
struct gWgtEditTxn {
  XStr saved;
  XStr work;
  gWgt* widget;
};
gWgtEditTxn* gWgtEditTxnGet();
// Drops the working copy (toolkit exit), unless a transaction still owns it.
void gWgtEditTxnFree();

gWgt* gWgtEditActivate(gWgt* w);
void gWgtEditStop(gWgt* w);
int gWgtEditCommit(gWgtEditTxn* txn);
gWgt* gWgtEditCancel(gWgt* w);
int gWgtEditRelease(gWgt* w);
void gWgtEditReshow(gWgt* w);
void gWgtEditReshowEnd(gWgt* w);
int gWgtEditInsert(gWgt* w, int fromClipboard);
void gWgtEditDeleteSelection(gWgt* w);
// Clipboard: at most room characters of its printable prefix, tabs as blanks (Windows-1251).
// 1 with the text, 0 when there is none.
int gWgtClipboardPaste(gwWindow* win, int room, XStr* out);
int gWgtClipboardCopy(const gWgt* w, gwWindow* win);
int gWgtEditSelectWord(gWgt* w);
void gWgtEditSelectAll(gWgt* w, int select);
void gWgtEditGeometry(gWgt* w, float textWidth);
int gWgtEditScrollLeft(gWgt* w);
int gWgtEditCaretAtX(gWgt* w, float x);
int gWgtEditDragTo(gWgt* w, float x, float y);
void gWgtEditCaretFromMouse(gWgt* w, float x);
void gWgtEditScrollBy(gWgt* w, float pixels);
int gWgtEditVisibleCount(gWgt* w);
void gWgtEditScrollReset(gWgt* w);
void gWgtEditScrollToCaret(gWgt* w);
// Caret x and anchor x from the caret, the selection and the first visible character.
void gWgtEditCaretUpdate(gWgt* w);
// The text-box left edge and visible width in the widget's projection.
float gWgtEditTextLeft(const gWgt* w);

// --- keys and pointer (the routing calls these) -----------------------------------------------

void gWgtEditChar(gWgt* w);
int gWgtEditCharKey(gwWindow* win, gWgt* w);
int gWgtEditKeyReadOnly(gwWindow* win, gWgt* w);
int gWgtEditNavKey(gWgt* w);
// The edit branch of a press (mode 1 press, 2 double click, 0 key activation) -> 1, -1 when
// ending the previous field closed this window.
int gWgtEditPress(gwWindow* win, gWgt* w, int mode);
// Ends the active field's editing (committing its working copy) -> 1, 0 when a callback closed
// its window.
int gWgtEditEndActive(gWgt* field);
// Triple click: the whole text when the press comes within the double click's second.
int gWgtEditTripleClick(gwWindow* win, gWgt* w);
void gWgtEditCaretBlink();

// Inside the toolkit: deletes [from, to) of the field's text in its working copy -> the count of
// bytes taken; the marks of a name in the span stay.
int __gWgtEditErase(gWgt* w, int from, int to);
// The characters of a field's text: a byte, or a character of a file name the text carries
// between marks (util/name_marks.h), its marks going with it. Indices stay bytes and stand at
// characters' ends; in a text without a name every byte is a character.
bool __gWgtEditNamed(const gWgt* w);
// n characters on from i (the text's end at most), n back (0 at least).
int __gWgtEditNext(const gWgt* w, int i, int n = 1);
int __gWgtEditPrev(const gWgt* w, int i, int n = 1);
// An index moved to the end of a character: beside a character's marks to that side of them,
// inside its bytes to its start.
int __gWgtEditSnap(const gWgt* w, int i);
int __gWgtEditChars(const gWgt* w, int from, int to);
// The advance of the character at i in the field's font (unscaled), 0 at the end.
float __gWgtEditAdvance(const gWgt* w, int i);
// The bytes [from, to) as the font reads them: a name the span starts inside gets its opening
// mark in front; lead says how many bytes were put there.
std::string __gWgtEditPart(const gWgt* w, int from, int to, int* lead);
// The caret index a point x pixels right of the first visible character stands nearest to.
int __gWgtEditHit(const gWgt* w, float x);
// Where text put in at index i goes: at a name's edge inside the name, which then grows (a field
// that shows a name keeps what is typed in it in the name); named says whether it is in one.
int __gWgtEditPlace(const gWgt* w, int i, bool* named);
// The transaction of a widget that goes away ends without a commit.
void gwEditForgetWidget(const gWgt* w);
// The real-time clock in seconds and milliseconds (double and triple clicks).
void gwClockNow(int32_t* seconds, uint16_t* millis);
