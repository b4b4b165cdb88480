// Objects follow their picture. They are kept in the displayed picture's pixels, where the
// user drew and edits them; when the picture's geometry changes (rotation, flips, scales, the
// layout of its displayed box) every object of the layer moves to the pixels that now show the
// image pixels it lay over.
#pragma once

#include <cstdint>

struct DrawLayer;
struct SobjSet;

// Image pixel centres to displayed pixel centres for an image layer as the views draw it
// now: x' = m[0] x + m[2] y + m[4], y' = m[1] x + m[3] y + m[5]. 0 without a geometry.
int __sobj_follow_map(DrawLayer* layer, double m[6]);
// The objects' pixels to the pixels of the data the layer's source delivers, for pixel
// centres: the picture's own when the stream resampled it (0: the same), the image's when the
// view draws the geometry itself (the inverse of the mapping the objects were placed by).
int __sobj_follow_data_map(DrawLayer* layer, double m[6]);
// The resampled picture's width and height (the objects' pixels run over it); 0 when the
// stream has not resampled it.
int __sobj_follow_data_size(DrawLayer* layer, int32_t out[2]);
// Moves the set's objects on the layer from the mapping they were placed by to the current
// one and keeps the current one. The first call only keeps it. 1 when objects moved. When
// only the stream's processing switch changed, the objects are updated where they are: their
// data now lie in other pixels.
int __sobj_follow(SobjSet* s, DrawLayer* layer);
