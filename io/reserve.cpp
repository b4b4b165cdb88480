#include "io/reserve.h"

#include <algorithm>

#include "util/block.h"
#include "util/checked.h"

namespace {

// One reservation of the open road: bytes per sample (of each channel) in a block of doubles,
// or bytes per pixel of the picture.
struct Reservation {
  const char* what = "";
  uint64_t bytesPerSample = 0;  // blocks of doubles, each capped at kBlockMaxBytes
  uint64_t bytesPerPixel = 0;   // the picture made from them
};

constexpr Reservation kReservations[] = {
    {.what = "the input's block", .bytesPerSample = 8},
    // Its own block, and the second it reduces a picture into.
    {.what = "the convertor's blocks", .bytesPerSample = 16},
    {.what = "the bitmap convertor's block", .bytesPerSample = 8},
    // RGB, two bytes a colour for 16-bit textures.
    {.what = "the bitmap", .bytesPerPixel = 6},
    // The driver keeps four bytes a texel, and power-of-two tiles may take twice the picture.
    {.what = "the textures", .bytesPerPixel = 8},
};

}  // namespace

uint64_t ioOpenReserveBytes(int64_t sizeX, int64_t sizeY, int32_t channels) {
  const uint64_t w = static_cast<uint64_t>(std::max<int64_t>(sizeX, 1));
  const uint64_t h = static_cast<uint64_t>(std::max<int64_t>(sizeY, 1));
  const uint64_t ch = static_cast<uint64_t>(std::max(channels, 1));
  uint64_t pixels = 0;
  if (!checkedMul(w, h, pixels)) pixels = UINT64_MAX;
  // A picture is at most what one block of doubles holds.
  pixels = std::min(pixels, kBlockMaxBytes / (8 * ch));
  uint64_t total = 0;
  for (const Reservation& r : kReservations) {
    uint64_t block = 0;
    if (r.bytesPerSample) {
      // Each block of the row is capped on its own: 16 bytes a sample are two blocks of 8.
      const uint64_t blocks = r.bytesPerSample / 8;
      block = blocks * std::min(pixels * ch * 8, kBlockMaxBytes);
    } else {
      block = pixels * r.bytesPerPixel;
    }
    total += block;
  }
  return total;
}
