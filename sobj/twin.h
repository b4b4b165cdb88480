// Objects lie in the displayed picture's pixels, where the user drew and edits them. Where the
// view draws the picture's geometry itself, the data under an object are the image's own
// pixels: the object's twin is the same shape in those pixels, and what is measured or sampled
// (length, area, label numbers, the slice cell's trace and regions) is taken from the twin, and
// the band is drawn as the twin's band put back into the object's pixels.
#pragma once

struct SobjRecord;

// 2-D affine map x' = m[0] x + m[2] y + m[4], y' = m[1] x + m[3] y + m[5]. False when singular.
bool __sobj_affine_invert(const double m[6], double out[6]);

// Makes the twin anew from the object's vertices when the host maps the object's layer to other
// data pixels, else frees it; the twin, or null.
SobjRecord* __sobj_twin_update(SobjRecord* o);
// What the data are read from: the twin brought up to date, or the object itself.
SobjRecord* __sobj_data_of(SobjRecord* o);
// A point found in the data's pixels (a centre, a radius) put back into the object's.
void __sobj_data_to_object(const SobjRecord* o, float* x, float* y, float* radius);
