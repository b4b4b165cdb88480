// The object set a draw cell keeps, the creation input its mouse handling fills, and the
// operations on sets: membership, the current object, removal, creation and redraw.
#pragma once

#include <cstdint>

#include "sobj/object.h"

struct Cell;
struct DrawLayer;
struct gWgt;

constexpr int kSobjSelBoxWidgets = 12;
constexpr uint32_t kSobjModeBoxShown = 6;   // the select box is shown (whole-object editing)
constexpr uint32_t kSobjModePivotShown = 7; // and its pivot; the handles rotate
constexpr int kSobjSelBoxFrame = 0;
constexpr int kSobjSelBoxPivot = 10;
constexpr int kSobjSelBoxLabel = 11;

// Widget class of object widgets.
constexpr uint32_t kSobjWidgetClass = 541;

// The select box's widgets: the frame first, the eight resize handles 529..536 and the centre
// handle 537 chained behind it, the pivot eleventh, the band-width label twelfth.
using SobjSelectBox = gWgt* [kSobjSelBoxWidgets];

// The vector objects of one view. Copied whole with the view's saved block.
struct SobjSet {
  Cell* owner = nullptr;          // the draw cell
  gWgt* first = nullptr;          // object widgets, first to last (a run of siblings)
  gWgt* last = nullptr;
  uint32_t enabled = 0;           // objects are shown
  uint32_t editing = 0;           // 1 once an object was made current, 0 when none is
  SobjRecord* current = nullptr;
  gWgt* currentWidget = nullptr;
  SobjSelectBox selBox = {};
  uint32_t mode = 0;              // below 6 vertex editing; 6 whole object; 7 rotate handles
  int32_t labelMode = 0;          // 0..3
  int32_t fillMode = 0;           // 0..3
  uint32_t markerOff = 0;         // the area kinds hide the statistics marker
  SobjRecord* lastLine = nullptr; // the object further clicks of a line tool extend
  gWgt* pointsWidget = nullptr;   // the widget of the class-1 Point object
  uint32_t moved = 0;             // the current object is being moved: show its edit copy
  uint32_t drag = 0;              // a select-box handle is held
  void* style = nullptr;          // the draw cell's style item
  uint32_t undoWord = 0;
  void* undoRing = nullptr;
};

// What the draw cell's mouse handling (or the paste) fills to make or extend an object.
struct SobjInput {
  uint32_t active = 0;
  int32_t kind = 0;
  int32_t mode = 0;          // 1: append points stepped along the segment
  uint32_t forceNew = 0;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int32_t cls = 0;
  int32_t spacing = 0;
  int32_t segments = 0;      // Polygon vertices
  const DataBlockE* data = nullptr;  // vertices to take instead of the rectangle
  uint32_t components = 0;
};

// Membership and lookup.
int __sobj_in_set(SobjSet* s, SobjRecord* o);
SobjRecord* __sobj_set_find_id(SobjSet* s, SobjRecord* o, uint32_t serial);
void __sobj_set_current(gWgt* w);
void __sobj_attach(SobjRecord* o, Cell* drawCell, DrawLayer* layer);
void __sobj_select_reset(SobjRecord* o);
int __sobj_mode_cycle(SobjSet* s);
int __sobj_remove(SobjSet* s, SobjRecord* o, SobjRecord* hint);
void __sobj_points_delete(SobjSet* s);
void __sobj_detach_all(SobjSet* s);
int __sobj_link_widget(SobjSet* s, SobjRecord* o);
int __sobj_last_vertex(Cell* drawCell, float out[2]);
void __sobj_cell_unlink(SobjRecord* o);
void __sobj_refresh(SobjSet* s, Cell* owner, int32_t cls);
// The widget's destroy operation: unlinks the object from its set and owner, releases it once.
void __sobj_widget_destroy(SobjRecord* o);

// Kind switch.
int __sobj_class_switch(SobjSet* s);
int __sobj_class_set(SobjRecord* o, int32_t kind, int32_t cls);

// Creation.
gWgt* __sobj_create_from_input(Cell* drawCell, const SobjInput* in, const SobjBandStyle* band,
                               const int32_t* offset);
int __sobj_rebuild(SobjRecord* o, const SobjInput* in, const SobjBandStyle* band);
void __sobj_update_recentre(SobjRecord* o, int reason);

// Redraw notifiers.
void __sobj_redraw_owner(SobjSet* s, Cell* owner);
void __sobj_redraw(SobjSet* s);
void __sobj_redraw_drag(SobjSet* s);

// Editing hooks of the next layer (select box, undo); no-ops until it is installed.
// Keeps a step for undo: the editing layer's __sobj_undo_push, reached through the host slot
// (this layer can't call that one by its name).
int __sobj_undo_keep(SobjSet* s, SobjRecord* o, int type);
void __sobj_edit_commit(SobjRecord* o, int flag);
constexpr int kSobjUndoChanged = 1;
constexpr int kSobjUndoCreated = 3;
constexpr int kSobjUndoDestroyed = 4;
constexpr const char* kSobjCantUndo = "$can`t undo";
constexpr const char* kSobjCantCreate = "Can`t create simle obj...";
constexpr const char* kSobjDelayFailed = "Can`t start the delayed action of a new object...";
