// The image view's movements that the draw cell's events use: zoom about the cross-hair and
// keeping the picture in view.
#pragma once

#include "view/drawcell.h"

void __drawImageZoomX(CellDraw* cell, double factor);
void __drawImageZoomY(CellDraw* cell, double factor);
// Both axes by one factor. F9 does not use it: it brings each axis back by its own old scale,
// since a picture stretched in one axis only would otherwise move in the other.
void __drawImageZoomXY(CellDraw* cell, double factor);
void __drawImageKeepVisible(CellDraw* cell);
// After a view change: the convertor that owns the geometry in force is told, else the cell
// itself (level 6), its peers rendered and the windows redrawn.
void __drawImageNotify(CellDraw* cell, CellEventCode code);
void __drawImageNotifySelf(CellDraw* cell, CellEventCode code);
// A geometry change of the image layer (the keypad zoom): the layout follows at once, the pull,
// build and paint of the picture wait for the window's paint, which comes once the input queue is
// empty, so a burst of keys makes one picture, for the latest geometry. Without a running GUI loop
// (or window) it is the self-notification at once.
void __drawImageGeometryLater(CellDraw* cell);
// Whatever reads or shows the view first completes a picture still waiting.
void __drawImageGeometryNow(CellDraw* cell);
// The same for an event of the cell: the picture is made, its window only marked, since the
// event may change the view further (a panel's new scale comes before its zoom) and paints it.
void __drawImageGeometryMarked(CellDraw* cell);
// The cell goes away: nothing waits for it any more.
void __drawImageGeometryDrop(CellDraw* cell);
