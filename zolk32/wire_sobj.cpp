// The vector objects take over the views' object table and reach the toolkit and the draw cells
// through their host table.
#include "sobj/draw/draw.h"

void ZolkWireSobj() { __sobj_draw_register(); }
