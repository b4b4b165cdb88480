// The image view's movements that the draw cell's events use: zoom about the cross-hair and
// keeping the picture in view.
#pragma once

#include "view/drawcell.h"

void __drawImageZoomX(CellDraw* cell, double factor);
void __drawImageZoomY(CellDraw* cell, double factor);
void __drawImageZoomXY(CellDraw* cell, double factor);
void __drawImageKeepVisible(CellDraw* cell);
// After a view change: the convertor that owns the geometry in force is told, else the cell
// itself (level 6), its peers rendered and the windows redrawn.
void __drawImageNotify(CellDraw* cell, CellEventCode code);
void __drawImageNotifySelf(CellDraw* cell, CellEventCode code);
