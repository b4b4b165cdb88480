// Helpers of the toolkit's drawing tests: the lit pixels of a picture, and where the glyphs of a
// text must land, computed from the built-in table or from the platform's rendering of a face.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace plat {
struct FontRaster;
}

namespace gwtest {

using Mask = std::set<std::pair<int, int>>;  // (x, row from the top) of lit pixels

// Pixels of an RGBA picture (rows from the top) of the given colour, give or take one step
// (7-bit colours convert with an offset); any non-black one when r < 0.
Mask lit(const std::vector<uint8_t>& px, int width, int height, int r = -1, int g = 0, int b = 0);
// The pen from (x, baseline row) in top-down rows, advanced by the font's metrics.
Mask expectedBuiltin(const char* s, int x, int baseRow);
Mask expectedFace(const plat::FontRaster& r, const char* s, int x, int baseRow);
// The lowest lit row between x0 and x1 (-1 for none).
int lowestRow(const Mask& m, int x0, int x1);

}  // namespace gwtest
