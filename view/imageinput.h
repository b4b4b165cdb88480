// The image view's interaction: the cross-hair, the selection-line snap, pan and wheel, and the
// drawing of vector objects; the key handler and the area's input call into it.
#pragma once

#include <cstdint>

#include "view/drawcell.h"

// The line-snap switch the image views share with the draw areas' windows (1 at start): while
// it is set, the next Shift press snaps a shown selection line once and clears it; the Shift
// release sets it again, and so does 'R' while the rubber band is on.
extern uint32_t DrawLineSnap;

// The end of a line from start towards the cross-hair: free, or snapped to horizontal,
// diagonal or vertical.
void __drawImageSnapPoint(const float start[2], const float cross[2], int snap, float out[2]);
void __drawImageLineSnap(CellDraw* cell);
void __drawImageRepaint(CellDraw* cell);
void __drawImageUpdateLocked(CellDraw* cell);
void __drawImageCursorMoved(CellDraw* cell, int keep);
void __drawImageCursorStepX(CellDraw* cell, float step);
void __drawImageCursorStepY(CellDraw* cell, float step);
// Window point to cross-hair: 1 when the cross-hair moved.
int __drawImageCursorReadout(CellDraw* cell, const float point[2]);
void __cb_image_cursor(gWgt* gliph, const int32_t* pos);
// An image point (pixels of an image of the given size) in the picture's frame of the gliph:
// through the geometry when it rotates, flips or scales, else unchanged.
struct ImageGeometry;
void __drawImageToWin(const ImageGeometry* g, double point[2], const int32_t size[2]);
// The reverse: a point of the picture (from its origin) to image pixel coordinates.
void __drawImageWinToImage(const ImageGeometry* g, double point[2], const int32_t size[2]);
// The cross-hair put on a point of its own frame (none while an object is being drawn): the
// read-out follows and the window is marked for a repaint.
void __drawImageCursorSet(CellDraw* cell, const float cross[2]);
void __drawImagePanMotion(gWgt* gliph, const int32_t* pos);
// The gliph's mouse-button operation: a press or a release (the gliph's pressed word).
int __cb_image_mouse(gWgt* gliph, void* user);
// The image layer's mouse operations on the gliph: the cross-hair tracker with the button
// operation (1), or the pan motion without one (0).
void __drawImageMouseOpsSet(gWgt* gliph, int on);
void __cb_image_wheel(gWgt* gliph, int delta, uint32_t keys);
// Moves the pan (the picture in the gliph) with the origins following.
void __drawImagePanBy(CellDraw* cell, int32_t dx, int32_t dy);
// The layer's check and, when it asks, its build (under the lock).
void __drawImageCheckBuild(CellDraw* cell);
// 1 inside the shown picture, -1 when the point had to be moved into it. The picture is taken
// as cut to the gliph, the only rectangle its callers clamp to, so none is passed.
int __drawImageClampToPicture(CellDraw* cell, float point[2], int centre);
void __drawImageObjectBegin(CellDraw* cell, int fromKey, int source);
// The gliph's cursor: its own, the drawing cross while an object is being drawn, or the pan
// cursor while the space bar is held.
enum GliphCursor { kGliphCursorOwn = 0, kGliphCursorDrawing = 1, kGliphCursorPan = 2 };
void __drawImageGliphCursor(CellDraw* cell, int which);
// What a commit does with the object being drawn: 1 when an object was made or extended.
constexpr int kObjectEnd = 0;
constexpr int kObjectAddPoint = 1;
constexpr int kObjectContinue = 2;
constexpr int kObjectFinish = 3;
int __drawImageObjectCommit(CellDraw* cell, int mode);

// The image layer's key handler and cursor-shape operation.
int __drawImageEvent(CellDraw* cell, const gwInputEvent* event, int forwarded);
int __drawImageCursorShape(CellDraw* cell, const gwInputEvent* event);
// The scale of one axis set as the keys set it (1 returns the axis to unscaled).
void __drawImageScaleSet(GeomParams* geometry, int y, double scale);
