// What the views need of the vector objects: the set every draw cell keeps and the operations
// the views call on it. The vector objects' drawing library replaces the table at start-up
// (util/slots.h); until then the stand-ins serve a set with no objects: every operation leaves
// it as it is, draws nothing and answers 0.
#pragma once

#include <cstdint>

struct gWgt;
struct Cell;
struct DrawLayer;
struct SliceStatValues;

// The set itself is the vector objects' record.
#include "sobj/set.h"

// The style item a set points at; the draw cell keeps one inline.
struct SobjStyleItem {
  uint32_t words[8] = {};
};

struct DrawSobjOps {
  void (*selboxHide)(SobjSet* set);
  void (*selboxUpdate)(SobjSet* set);
  void (*detachAll)(SobjSet* set, int flag);
  void (*pointsDelete)(SobjSet* set);
  // Moves the objects that lie on the layer by whole pixels.
  void (*setShift)(SobjSet* set, DrawLayer* layer, const int32_t offset[2]);
  void (*layerVertices)(SobjSet* set, DrawLayer* layer, int flag);
  void (*undoRingInit)(SobjSet* set);
  // Non-zero when something changed.
  int (*editReset)(SobjSet* set);
  // Shows (1) or hides (0) the widgets of the set's objects.
  void (*widgetsShow)(SobjSet* set, int show);
  // Drawing with the mouse: the widget of the object made or extended
  // from the input with the active layer's origin, or null; the end of the line being drawn in
  // cell coordinates (1) or none (0); the rubber band of a line and of a curve being entered.
  gWgt* (*createFromInput)(Cell* drawCell, const SobjInput* input, const int32_t origin[2]);
  int (*lastVertex)(Cell* drawCell, float out[2]);
  void (*linePoints)(float dx, float dy);
  void (*curvePreview)(const float* points, uint32_t count, const float cursor[2]);
  // Keys: the edit-mode cycle and the role switch of the current object (1 when done).
  int (*modeCycle)(SobjSet* set);
  int (*classSwitch)(SobjSet* set);
  // Keys of the editing: the clipboard, transform, undo and redo keys
  // with the toolkit's modifier bits (1 when the key was one of them); the arrow keys' move of
  // the current object or its selected vertices.
  int (*editKey)(SobjSet* set, uint32_t key, uint32_t mods);
  void (*move)(SobjSet* set, int32_t dx, int32_t dy);
  // The current object laid out again after its picture moved (1 when views were redrawn).
  int (*updateCurrent)(SobjSet* set);
  // The statistics list's value lines written from an average object's values (1 when written).
  int (*statText)(gWgt* list, const SliceStatValues* values);
};

const DrawSobjOps& __drawSobj();
int __drawSobjOpsSet(const DrawSobjOps& ops);
const DrawSobjOps& __drawSobjStandIns();
