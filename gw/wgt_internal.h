// Inside the toolkit: the registry of live widgets. Not for callers outside gw/.
#pragma once

#include "gw/wgt.h"

// 1 when the pointer is a widget record that has not been freed.
int __gWgtRegistered(const void* p);
// Destroys and frees one record (its chain members are the caller's).
void __gWgtFree(gWgt* w);
// The default style bits of windows without a layout state go back to none (exit).
void gWgtStyleDefaultsReset();
// Lays the text out again and brings the widget's edit state along.
void __gWgtTextRelayout(gWgt* w);
// Takes the widget out of its layout row (the row's first and last follow).
void __gWgtRowDetach(gWgt* w);
