// The texture limits the image layers build with: the largest square side the driver takes
// for 16-bit and for 8-bit RGB storage. The start-up probe sets them; until it has, the
// first build asks the driver itself.
#pragma once

#include <cstdint>

struct gwWindow;

constexpr int32_t kTexLimitDefault = 1024;

struct DrawTexLimits {
  int32_t rgb16 = 0;
  int32_t rgb8 = 0;
};

// Sets both limits (a value below 1 takes the default).
void __drawTexLimitsSet(int32_t rgb16, int32_t rgb8);
// The limits; probed in the window's context when nobody set them.
DrawTexLimits __drawTexLimits(gwWindow* window);
// Forgets the limits (the next build probes again).
void __drawTexLimitsReset();
