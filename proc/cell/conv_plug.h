// The "convolution" plug-in: a 3x3 filter stage that works on a convertor to which an
// instance of it is attached. The kernel selection is shared by all instances.
#pragma once

#include "app/plugin/plugin.h"
#include "proc/convolve/convolver.h"

int __convolver_plug_global_init(void* argument);
int __convolver_init(PlugIfaceOps* ops, Cell* cell);
void __convolver_free(PlugIfaceOps* ops);
// Puts the stage's process operation into the instance's process slot.
int __convolver_select(PlugIfaceInstance* instance);
// The stage's process operation (the instance, a CellAreaRequest): the method's process op
// over the stages before it.
int __convolver_plug_process(void* instance, void* request);
// The parameters of a convolution instance, or null.
ConvLocal* __convolver_plug_local(PlugIfaceInstance* instance);
