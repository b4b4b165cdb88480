// An affine map from the pixel positions of one picture to those of another: a resampled
// picture's pixels to the source's it was made from. Positions count from the first pixel's
// corner, so pixel i covers i to i + 1 and its middle is i + 0.5.
#pragma once

struct PixelMap {
  double xx = 1.0, xy = 0.0, x0 = 0.0;  // u = xx * x + xy * y + x0
  double yx = 0.0, yy = 1.0, y0 = 0.0;  // v = yx * x + yy * y + y0

  friend constexpr bool operator==(const PixelMap&, const PixelMap&) = default;
};
