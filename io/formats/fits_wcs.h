// The sky coordinates of a source's FITS cards carried over to a picture resampled from it:
// the linear cards of the primary and of each alternate world coordinate system rewritten for
// the map from the written pixels to the source's, the distortions that cannot follow left out.
#pragma once

#include <string>

#include "io/desc.h"
#include "util/pixelmap.h"

// Copies the cards of `src` into `out` (an empty list) with every world coordinate system
// rewritten so that a written pixel has the world coordinates its source position had. The
// map takes written pixel positions to the source's, both counted from the first pixel's
// corner. CDELT and CROTA become a CD matrix. What cannot be carried exactly is left out: SIP
// polynomials when the map is more than a shift, distortion lookup tables (which refer to
// pixels), and a coordinate system with a linear card that is not a number. A HISTORY card
// names each such part, and so does *leftOut ("SIP distortion, WCS A"; empty when nothing was
// left out). False when the map is the identity: nothing is written to `out`.
bool __fits_WcsRemap(const HdrCardList* src, const PixelMap& map, HdrCardList* out, std::string* leftOut);
