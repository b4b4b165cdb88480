// Drawing of vector objects: the per-kind draw operations of the object widgets, their labels,
// the curve preview and line points of the object being entered, and the start-up that puts
// the object code in the views' and toolkit's hands.
#pragma once

#include <cstdint>

#include "sobj/set.h"

struct gWgt;
struct gwFont;

// Where a set's objects lie in their window: the origin of image point (0, 0) is gliph + image
// offset + layer origin; the view rectangle W x H is the visible image area from the gliph's
// corner plus the image offset.
struct SobjDrawFrame {
  float gliphX, gliphY, gliphW, gliphH;
  int32_t imageX, imageY;  // image offset (window pixels from the gliph's corner)
  int32_t viewW, viewH;
  int32_t layerX, layerY;  // the object's layer origin
};

using SobjFrameFn = int (*)(const SobjRecord* o, SobjDrawFrame* out);
// The frame of a draw cell's objects (0 without a cell or gliph).
int __sobj_draw_cell_frame(Cell* drawCell, SobjDrawFrame* out);
// The frame source: the draw cells once wired, the empty frame before; tests install their own.
// Null is refused (logged, 0).
int __sobjDrawFrameSet(SobjFrameFn fn);
SobjFrameFn __sobjDrawFrameStandIn();

using SobjDrawFn = void (*)(gWgt* w);
SobjDrawFn __sobj_draw_func(const SobjRecord* o);
// Filled rectangles of a region list (x0, y0, x1, y1 each).
void __sobj_draw_rects(uint32_t count, const int32_t* rects);

// The label beside an object (paint pass); the origin is the object's origin.
void __sobj_label_draw(gWgt* w, const SobjRecord* o, const SobjDrawFrame& f, int lineFamily);

// The object being entered: a line of GL points from the origin to (dx, dy), and the preview of
// a curve through the entered points and the cursor.
void DrawLinePoints(float dx, float dy);
void DrawCurvePreview(const float* points, uint32_t count, const float cursor[2]);

// Every object of the set that lies on the layer gets its vertex operation (a full update,
// the centre recomputed); the views call it through their object table.
void __sobj_layer_vertices(SobjSet* set, DrawLayer* layer, int flag);

// Installs the object operations in the views and the host table over the toolkit and the draw
// cells. Called once at start.
void __sobj_draw_register();
