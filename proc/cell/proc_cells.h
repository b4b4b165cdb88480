// Start-up of the processing cells: fills the graph's service slots with the convertor and
// bitmap convertor and installs the entry points of the built-in plug-ins.
#pragma once

void ProcCellsRegister();
