// Shared pieces of the editing code: the host tables, vertex blocks with their selection bytes,
// and the small steps several edits end with.
#pragma once

#include <cstring>

#include "sobj/edit/edit.h"
#include "sobj/host.h"

namespace sobjedit {

inline const SobjHost& H() { return __sobj_host(); }
inline const SobjEditHost& E() { return __sobj_edit_host(); }

inline uint32_t strideOf(const DataBlockE& b) { return b.elemSize ? b.elemSize : 2; }
inline float* vtx(const DataBlockE& b, uint32_t i) { return static_cast<float*>(b.data) + size_t{i} * strideOf(b); }

// Room for n vertices of c floats with their selection bytes behind them: the block is reused
// when large enough, else reserved anew with a slack of 64 vertices while that stays within
// the block limit. The contents are not kept. False when the reserve fails.
bool reserveVertices(DataBlockMask* b, uint32_t n, uint32_t c);
// Copies count vertices of the source (and its selection bytes when it has them) into dst,
// which reserveVertices made ready for them.
void copyVertices(DataBlockMask* dst, const DataBlockMask& src, uint32_t c);

bool visible(gWgt* w);
void setVisible(gWgt* w, int v);
void hideAll(SobjSet* s);
void hideLabel(SobjSet* s);
void layerOrigin(const SobjRecord* o, int32_t out[2]);
// Runs update with the reason and recomputes the centre unless absolute or the reason keeps it.
void updateCentre(SobjRecord* o, int reason);
// Maps the edit copy from box `from` onto box `to` into the vertex array: the selected vertices
// when selectedOnly is set and the selection is partial, else all.
void rescaleFromCopy(SobjRecord* o, const double from[4], const double to[4], int selectedOnly);
// The object's box takes `to`: only its position when positionOnly, else normalised (negative
// sizes flipped).
void boxTake(SobjRecord* o, const double to[4], bool positionOnly);
// Redraw of the object views after an edit (the owner's views for held objects).
void redrawViews(SobjSet* s);

}  // namespace sobjedit
