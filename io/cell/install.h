// Puts the I/O cell into the program: the shell's service slots (formats, opening, saving),
// the graph's I/O cell slots, the readers' attach and the status line of their messages.
#pragma once

void IOCellInstall();
