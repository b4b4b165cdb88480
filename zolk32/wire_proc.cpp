// The processing cells fill their service slots (convertor, bitmap convertor, the built-in
// plug-ins) at start.
#include "proc/cell/proc_cells.h"

void ZolkWireProc() { ProcCellsRegister(); }
