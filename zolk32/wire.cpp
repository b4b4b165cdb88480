#include "zolk32/wire.h"

#include "app/hooks.h"

#if ZOLK_IOCELL
#include "io/cell/install.h"
#endif

void ZolkWireProc();  // wire_proc.cpp
void ZolkWireView();  // wire_view.cpp

void ZolkWireServices() {
  ZolkWireProc();
  ZolkWireView();
#if ZOLK_IOCELL
  IOCellInstall();
#endif
}
