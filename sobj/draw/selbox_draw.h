// The select box in the program: its twelve widgets in the draw cell's window, their painters,
// the mouse callbacks that run the editing, the cursors of the handles, and the start-up that
// puts the editing in the object host table and the views' object table.
#pragma once

#include <cstdint>

#include "sobj/set.h"

struct gWgt;
struct gwWindow;

// Where image point (0, 0) of a set's objects lies in their window before the layer origin:
// the gliph's corner plus the image offset. The draw cells by default; tests install their own.
using SobjSelBoxOriginFn = int (*)(SobjSet* s, float out[2]);
// Null is refused (logged, 0); the stand-in puts the draw cells back.
int __sobjSelboxOriginSet(SobjSelBoxOriginFn fn);
SobjSelBoxOriginFn __sobjSelboxOriginStandIn();

// One handle (ids 529 to 537) of the set's select box, a child of the frame in the area window,
// with its press and release callback and cursor; null when it could not be made.
gWgt* __sobj_handle_create(gwWindow* window, gWgt* frame, SobjSet* s, uint32_t id);
// The drag callbacks of the resize handles 529 to 536: the edge at y, at y + height, at x, at
// x + width, and the corners (x, y), (x + width, y), (x, y + height), (x + width, y + height).
void __sobj_resize_y0(gWgt* handle);
void __sobj_resize_y1(gWgt* handle);
void __sobj_resize_x0(gWgt* handle);
void __sobj_resize_x1(gWgt* handle);
void __sobj_resize_x0y0(gWgt* handle);
void __sobj_resize_x1y0(gWgt* handle);
void __sobj_resize_x0y1(gWgt* handle);
void __sobj_resize_x1y1(gWgt* handle);
// The painters, for tests.
void __sobj_selbox_frame_paint(gWgt* w);
void __sobj_selbox_handle_paint(gWgt* w);
void __sobj_selbox_centre_paint(gWgt* w);
void __sobj_selbox_pivot_paint(gWgt* w);
void __sobj_selbox_label_paint(gWgt* w);
// The cursor of a cursor resource number (108 to 174): shared, made on first use.
void* __sobj_cursor(int resource);

// Fills the editing slots of the object host table and the views' object table; after
// __sobj_draw_register.
void __sobj_selbox_register();
