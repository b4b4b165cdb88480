#include "zolk32/wire.h"

#include "app/hooks.h"

#if ZOLK_IOCELL
#include "io/cell/install.h"
#endif

void ZolkWireProc();  // wire_proc.cpp
void ZolkWireView();  // wire_view.cpp
#if ZOLK_SOBJDRAW
void ZolkWireSobj();  // wire_sobj.cpp
#endif

void ZolkWireServices() {
  ZolkWireProc();
  ZolkWireView();
#if ZOLK_SOBJDRAW
  ZolkWireSobj();  // after the views: it replaces their stand-in object table
#endif
#if ZOLK_IOCELL
  IOCellInstall();
#endif
}
