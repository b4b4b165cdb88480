// Pieces the FreeType rasteriser's files share.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <mutex>
#include <vector>

#include "plat/font.h"

namespace plat {

// Monochrome hinting and rendering give the same pixels wherever this FreeType runs.
constexpr FT_Int32 kFtLoadFlags = FT_LOAD_TARGET_MONO | FT_LOAD_RENDER;

// Copies a rendered glyph into the store, bottom row first, trailing bits cleared; a glyph
// without ink keeps no rows.
void ftStoreGlyph(const FT_Bitmap& bm, Glyph& g, std::vector<uint8_t>& bits);

// fontconfig's calls are made one at a time.
std::mutex& ftConfigLock();

// The interface's faces: regular, upright and scalable, with fontconfig's own substitutions and
// defaults applied to the pattern.
void ftPatternFinish(FcPattern* pat);

}  // namespace plat
