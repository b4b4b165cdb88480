// What the object code needs of the toolkit, the draw cells, the slice cell and the shell. The
// object code is headless: the drawing library fills this table at start-up with the real
// widgets and windows, and tests fill it with their own records. Empty slots do nothing.
#pragma once

#include <cstdint>

struct Cell;
struct DrawLayer;
struct DrawViewState;
struct SobjRecord;
struct SobjSet;
struct gWgt;

struct SobjHost {
  // Object widgets: siblings of the window's widget run.
  gWgt* (*next)(gWgt* w) = nullptr;
  gWgt* (*prev)(gWgt* w) = nullptr;
  SobjRecord* (*objectOf)(gWgt* w) = nullptr;   // null for widgets of another class
  int (*linked)(gWgt* w) = nullptr;             // in a window's widget list
  // Makes the object's widget after the set's last one (or before the select box's frame, the
  // draw area's anchor, or under the gliph). Null on failure.
  gWgt* (*create)(SobjSet* s, SobjRecord* o) = nullptr;
  void (*remove)(gWgt* w) = nullptr;            // unlinked, kept for undo
  int (*insert)(SobjSet* s, gWgt* anchor, gWgt* w, int before) = nullptr;
  void (*destroy)(gWgt* w) = nullptr;           // unlinked and destroyed: its destroy operation runs
  void (*kindChanged)(gWgt* w, SobjRecord* o) = nullptr;  // a new draw operation
  void (*setVisible)(gWgt* w, int visible) = nullptr;
  void (*setHidden)(gWgt* w, int hidden) = nullptr;
  int (*visible)(gWgt* w) = nullptr;
  void (*editStop)(gWgt* w) = nullptr;
  // The select box (the editing layer makes it).
  void (*selboxCreate)(SobjSet* s) = nullptr;
  void (*selboxPlace)(SobjSet* s) = nullptr;

  // The draw cell.
  DrawLayer* (*activeLayer)(Cell* drawCell) = nullptr;
  const void* (*viewLink)(Cell* drawCell) = nullptr;  // the view state a cell shows
  DrawViewState* (*view)(Cell* drawCell) = nullptr;
  int (*inStream)(Cell* drawCell) = nullptr;
  int (*windowPending)(Cell* drawCell) = nullptr;     // state word of the gliph's window
  void (*windowFlag)(Cell* drawCell) = nullptr;       // redraw state 6 unless pending already
  void (*windowRedraw)(Cell* drawCell, int alt) = nullptr;
  void (*paintNow)(Cell* drawCell) = nullptr;         // paint and swap at once
  void (*redrawAll)() = nullptr;
  SobjSet* (*setOf)(Cell* drawCell) = nullptr;
  int (*layerOrigin)(DrawLayer* layer, int32_t out[2]) = nullptr;
  // Objects' coordinates (pixel centres) to the pixels of the data the layer's source delivers,
  // x' = m[0] x + m[2] y + m[4] and y' = m[1] x + m[3] y + m[5]; 0 when they are the same.
  int (*dataMap)(DrawLayer* layer, double m[6]) = nullptr;
  // Width and height of the picture the layer's source delivers when that picture is resampled
  // (it is then larger or turned against the image); 0 when the image's own size holds.
  int (*dataSize)(DrawLayer* layer, int32_t out[2]) = nullptr;

  // The slice cell.
  void (*offer)(Cell* drawCell, DrawLayer* layer, SobjRecord* o) = nullptr;
  void (*unlinkOwner)(SobjRecord* o) = nullptr;
  void (*ownerRefresh)(Cell* owner) = nullptr;

  // The shell.
  void (*lock)() = nullptr;
  void (*unlock)() = nullptr;
  int (*guiRunning)() = nullptr;
  // 1 started, 0 none configured or pending, -1 could not be started.
  int (*delayStart)() = nullptr;
  // Editing layer: undo steps and commits.
  int (*undoRecord)(SobjSet* s, SobjRecord* o, int type) = nullptr;
  void (*editCommit)(SobjRecord* o, int flag) = nullptr;
};

// The table in use; never null (an empty table until one is installed).
const SobjHost& __sobj_host();
void __sobj_host_set(const SobjHost* host);
