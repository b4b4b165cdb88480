#include "zolk32/wire.h"

#include "app/hooks.h"

#include "io/cell/install.h"

void ZolkWireProc();  // wire_proc.cpp
void ZolkWireView();  // wire_view.cpp
void ZolkWireSobj();  // wire_sobj.cpp

void ZolkWireServices() {
  ZolkWireProc();
  ZolkWireView();
  ZolkWireSobj();  // after the views: it replaces their stand-in object table
  IOCellInstall();
}
