// The select box in the program: its twelve widgets in the draw cell's window, their painters,
// the mouse callbacks that run the editing, the cursors of the handles, and the start-up that
// puts the editing in the object host table and the views' object table.
#pragma once

#include <cstdint>

#include "sobj/set.h"

struct gWgt;

// Where image point (0, 0) of a set's objects lies in their window before the layer origin:
// the gliph's corner plus the image offset. The draw cells by default; tests install their own.
using SobjSelBoxOriginFn = int (*)(SobjSet* s, float out[2]);
void __sobj_selbox_origin_set(SobjSelBoxOriginFn fn);

// Makes the twelve widgets when the set has no frame yet.
void __sobj_selbox_create(SobjSet* s);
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
// The object state that lives until the program's clean-up: the clipboard and every undo ring
// still alive. Installed in the shell's clean-up slot by __sobj_selbox_register.
void __sobj_objects_end();
