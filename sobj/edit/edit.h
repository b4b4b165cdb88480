// Editing of vector objects: the select box's placement and modes, picking and moving vertices,
// resizing and rotating through the handles, the band-width handle, the undo/redo ring, the
// object clipboard and the transforms onto the image. Headless: what it needs of the widgets
// and the draw cell comes through the object host table (sobj/host.h) and its edit part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sobj/host.h"
#include "sobj/set.h"

struct Cell;
struct DrawLayer;
struct gWgt;

// Modifier bits of the toolkit's key word.
constexpr uint32_t kSobjModShift = 0x30000;
constexpr uint32_t kSobjModCtrl = 0xC0000;
constexpr uint32_t kSobjModAlt = 0x300000;

// Select-box widgets by index: frame, the eight handles 529..536, the centre handle, pivot, label.
constexpr int kSobjSelBoxCentre = 9;
// The handles' ids (their widget kinds): the four sides, then the four corners.
constexpr uint32_t kSobjHandleY0 = 529;
constexpr uint32_t kSobjHandleY1 = 530;
constexpr uint32_t kSobjHandleX0 = 531;
constexpr uint32_t kSobjHandleX1 = 532;
constexpr uint32_t kSobjHandleX0Y0 = 533;
constexpr uint32_t kSobjHandleX1Y0 = 534;
constexpr uint32_t kSobjHandleX0Y1 = 535;
constexpr uint32_t kSobjHandleX1Y1 = 536;
constexpr uint32_t kSobjHandleFirst = kSobjHandleY0;
constexpr uint32_t kSobjHandleCentre = 537;
constexpr uint32_t kSobjPivotClass = 538;
constexpr uint32_t kSobjFrameClass = 528;
inline gWgt* __sobj_handle(SobjSet* s, uint32_t id) { return s->selBox[id - kSobjHandleFirst + 1]; }

// Cursor resources.
constexpr int kSobjCursorDiagTR = 108;  // top-right to bottom-left
constexpr int kSobjCursorVert = 109;
constexpr int kSobjCursorDiagTL = 110;  // top-left to bottom-right
constexpr int kSobjCursorHorz = 111;
constexpr int kSobjCursorMove = 158;
constexpr int kSobjCursorPivot = 161;

// Drag-flag words of the select box.
constexpr uint32_t kSobjPivotDrag = 515;  // both axes and the mouse callback
constexpr uint32_t kSobjCentreDrag = 3;

constexpr const char* kSobjErrUndo = "undo";
constexpr const char* kSobjErrUndoRedo = "undo/redo";
constexpr const char* kSobjCantSelRect = "Can`t create select rect...";
constexpr const char* kSobjCantSelBox = "Can`t create select box...";
constexpr const char* kSobjCantPivot = "Can`t create pivot center...";

// A snapshot larger than this in either size is never applied.
constexpr double kSobjUndoMaxSize = 4194304.0;
constexpr int kSobjUndoRing = 20;

// The editing's part of the object host table (sobj/host.h); the setter takes the whole part,
// refused with an empty slot (logged, 0).
const SobjEditHost& __sobj_edit_host();
int __sobjEditHostSet(const SobjEditHost& host);
const SobjEditHost& __sobjEditHostStandIns();
// Sets the object host table given with the editing's slots (undo steps, commits, the select
// box) filled in; the table is copied.
int __sobj_edit_hooks_install(const SobjHost& base);

// ---------------------------------------------------------------- undo/redo ring

// The geometry words of an object as records keep them: box, band box, absolute flag, centre.
struct SobjGeomCopy {
  double box[4];
  double bandBox[4];
  uint32_t absolute;
  double centre[2];
};
void __sobj_geom_get(const SobjRecord* o, SobjGeomCopy* g);
void __sobj_geom_put(const SobjGeomCopy& g, SobjRecord* o);
bool __sobj_geom_same(const SobjGeomCopy& g, const SobjRecord* o);

struct SobjUndoRecord {
  SobjUndoRecord* next;  // towards newer steps
  SobjUndoRecord* prev;
  int32_t type;  // 0 empty, 1 snapshot, 3 created, 4 destroyed
  int32_t kind;
  SobjGeomCopy geom;
  SobjBandStyle band;
  DataBlockMask vertices;  // elemSize: components per vertex
  SobjRecord* object;      // the record holds a reference on it
  uint32_t held;           // keeps a removed object alive
};

// Per set: the ring and the handles' drag kind. The set points at it (undoRing).
struct SobjEditState {
  SobjUndoRecord ring[kSobjUndoRing];
  SobjUndoRecord* head;
  SobjUndoRecord* undo;
  SobjUndoRecord* redo;
  uint32_t handlesRotate;  // 1: handles 529..536 carry the rotate drag; 0 resize; 2 none yet
};

SobjEditState* __sobj_edit_state(SobjSet* s);
void __sobj_undo_ring_init(SobjSet* s);
// Empties every record: vertex blocks freed, references dropped, removed objects freed.
void __sobj_undo_ring_free(SobjSet* s);
// The ring goes with its records; a later push makes a new one.
void __sobj_undo_ring_destroy(SobjSet* s);
int __sobj_undo_record(SobjRecord* o, SobjUndoRecord* r, int type);
int __sobj_undo_push(SobjSet* s, SobjRecord* o, int type);
void __sobj_undo_apply(SobjSet* s, SobjRecord* o, int reason);
// direction non-zero: undo one step; 0: redo one step.
void __sobj_undo_redo(SobjSet* s, int direction);
// The program's end: every ring still alive is emptied and freed (sets that still point at one
// are not touched: nothing uses them afterwards).
void __sobj_undo_rings_end();
size_t __sobj_undo_rings_alive();
// The detach of a whole set: the run goes, then the ring with what it holds.
void __sobj_edit_detach_all(SobjSet* s);

// ---------------------------------------------------------------- select box

struct SobjSelBoxPlace {
  float x, y, w, h;    // frame
  float handle[8][2];  // handles 529..536, the widget's corner
  float centre[2];     // centre handle
};

// Frame and handle positions for a box (x, y, w, h) with the layer origin.
void __sobj_selbox_geometry(const double box[4], const int32_t origin[2], SobjSelBoxPlace* out);
// Resize cursor of handle 529..536 for a frame of size (w, h).
int __sobj_handle_cursor(uint32_t id, float w, float h);
// Rotate cursor for the direction (dx, dy) from the pivot; 0 for no direction.
int __sobj_rotate_cursor(double dx, double dy);
uint32_t __sobj_selbox_mode_next(uint32_t mode, int shift);

void __sobj_selbox_show(SobjSet* s);
void __sobj_selbox_update(SobjSet* s);
void __sobj_selbox_hide(SobjSet* s);
void __sobj_selbox_place(SobjSet* s);
void __sobj_centre_place(SobjSet* s, SobjRecord* o);
void __sobj_handles_mode(SobjSet* s, int rotate, float w, float h, SobjRecord* o);
void __sobj_rotate_cursors(SobjSet* s, SobjRecord* o);
void __sobj_selbox_mode_step(SobjSet* s, SobjRecord* o, uint32_t mods);
void __sobj_selbox_mode_switch(SobjSet* s, SobjRecord* o, uint32_t mods);
// The label's value typed: the band width less one. 1 when the band changed.
int __sobj_band_width_edit(SobjSet* s, uint32_t value);
// Upper bound of a typed band width for the object.
uint32_t __sobj_band_width_limit(const SobjRecord* o);
// Press (pressed 1) or release of the centre handle, and of the pivot.
void __sobj_centre_input(SobjSet* s, int pressed, int dbl, uint32_t mods);
void __sobj_pivot_input(SobjSet* s, int pressed, int dbl, uint32_t mods);
void __sobj_pivot_drag(SobjSet* s, int dx, int dy);

// ---------------------------------------------------------------- editing

// Picks a vertex at image point (x, y) (0.5 is added) with the modifiers; the hit index or -1.
int __sobj_vertex_pick(SobjRecord* o, float x, float y, uint32_t mods);
void __sobj_points_move(SobjRecord* o, int32_t dx, int32_t dy);

// Object widget press and release: pressed, double click, whether the mouse moved during the
// press, the modifiers, and the mouse in window pixels.
struct SobjPress {
  int pressed;
  int dbl;
  int moved;
  uint32_t mods;
  float mx, my;
};
void __sobj_edit_input(SobjSet* s, SobjRecord* o, const SobjPress& p);
void __sobj_edit_drag(SobjSet* s, SobjRecord* o, int32_t dx, int32_t dy);
void __sobj_move(SobjSet* s, int32_t dx, int32_t dy);
void __sobj_set_shift(SobjSet* s, DrawLayer* layer, int32_t dx, int32_t dy);

// Handles 529..536: press (pressed 1, with the handle's position) and release.
void __sobj_handle_input(SobjSet* s, gWgt* handle, int pressed);
// One resize step of handle id by the mouse movement.
void __sobj_resize(SobjSet* s, uint32_t id, int32_t dx, int32_t dy, uint32_t mods);
// One rotate step: the handle's start and current position.
void __sobj_rotate(SobjSet* s, gWgt* handle, const float start[2], const float now[2], uint32_t mods);
void __sobj_bandwidth_drag(SobjSet* s, int32_t dx, int32_t dy, uint32_t mods);

// Finishing edits.
void __sobj_edit_commit_set(SobjSet* s, SobjRecord* o);
int __sobj_update_current(SobjSet* s);
int __sobj_edit_reset(SobjSet* s);

// The process-wide edit state (one edit at a time), for tests.
struct SobjEditBoxes {
  double start[4];
  double work[4];
  float aspect[2];
  double startPoint[2];
};
SobjEditBoxes& __sobj_edit_boxes();

// ---------------------------------------------------------------- clipboard and transforms

struct SobjClipboard {
  uint32_t valid;
  int32_t kind;
  SobjGeomCopy geom;
  SobjBandStyle band;
  DataBlockMask vertices;
  int32_t currentVertex;
  int32_t selected;
  int32_t cls;
};

const SobjClipboard& __sobj_clipboard();
void __sobj_clipboard_free();
void __sobj_copy(SobjSet* s);
gWgt* __sobj_paste(SobjSet* s, int placement);
void __sobj_transform(SobjSet* s, const double* rect, const double* first, const double* second, int op, int useImage);
// Draw-cell keys of the clipboard, transforms and undo: 1 when the key was one of them.
int __sobj_edit_key(SobjSet* s, uint32_t key, uint32_t mods);

// Tests: the next n reserves of the editing fail.
void __sobj_edit_fail_reserves(int n);
