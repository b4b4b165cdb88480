// What opening a data set reserves at most for its first picture, known before any of it is
// reserved: an open that would not fit in memory is refused with its reason instead of failing
// half-way (in a reader, a cell or the GL driver, which may end the process).
#pragma once

#include <cstdint>

// The bytes the open road reserves for a picture of sizeX x sizeY samples of `channels` values:
// the blocks of doubles of the input, the convertor and the bitmap convertor (each at most
// kBlockMaxBytes), the RGB bitmap and the textures made from it. Sizes below 1 count as 1.
uint64_t ioOpenReserveBytes(int64_t sizeX, int64_t sizeY, int32_t channels);

// What the GL driver wants beside the textures for a new picture (its compiled shaders, its
// threads' working memory): an open that leaves less than this room is refused as well.
constexpr uint64_t kOpenDriverReserve = uint64_t{64} << 20;
