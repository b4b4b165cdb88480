// Fills the shell's service slots with the subsystems built into the program.
#pragma once

void ZolkWireServices();
