/*
 * Checks the geometry setters, the reset of a view record, and the mapping of output rectangles
 * and requests back into the source. Each case builds its own GeomParams with fresh() and calls
 * setters that keep derived fields in step. The angle sets cosine, sine and the rightAngle and
 * rotated flags, and a scale sets the factor, magnitude and scaled flags. transform follows
 * rotation or flip, and scaling follows either axis's scaled flag.
 */
#include "proc/geom/geom_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Returned by value, so every case starts from its own freshly initialised copy.
GeomParams fresh() {
  GeomParams g;
  __geom_params_init(&g);
  return g;
}

TEST(GeomParams, AngleRule) {
  struct Case {
    double in, angle, cosine, sine;
    uint32_t rotated, right;
  };
  // Angles are folded into range, 450 to 90 and -720 to -0; at multiples of 90 cosine and sine are
  // exact, and a zero angle, 1e-308 included, is a right angle but not rotated.
  const Case cases[] = {
      {450.0, 90.0, 0.0, 1.0, 1, 1},   {-90.0, -90.0, 0.0, -1.0, 1, 1},  {-720.0, -0.0, 1.0, 0.0, 0, 1},
      {180.0, 180.0, -1.0, 0.0, 1, 1}, {1e-308, 1e-308, 1.0, 0.0, 0, 1},
  };
  for (const Case& c : cases) {
    GeomParams g = fresh();
    __geom_angle_set(&g, c.in);
    EXPECT_EQ(g.angle, c.angle) << c.in;
    EXPECT_EQ(g.cosine, c.cosine) << c.in;
    EXPECT_EQ(g.sine, c.sine) << c.in;
    EXPECT_EQ(g.rotated, c.rotated) << c.in;
    EXPECT_EQ(g.rightAngle, c.right) << c.in;
    EXPECT_EQ(g.transform, c.rotated) << c.in;
  }
  GeomParams g = fresh();
  __geom_angle_set(&g, 30.5);
  EXPECT_EQ(g.angle, 30.5);
  EXPECT_EQ(g.rightAngle, 0u);
  EXPECT_NEAR(g.cosine, std::cos(30.5 * M_PI / 180), 1e-15);
  // A hair past 180 is kept as given and is not a right angle.
  __geom_angle_set(&g, 180.0000000001);
  EXPECT_EQ(g.rightAngle, 0u);
  EXPECT_EQ(g.angle, 180.0000000001);
  // A right angle keeps only its whole degrees.
  __geom_angle_set(&g, 270.0);
  EXPECT_EQ(g.sine, -1.0);
}

TEST(GeomParams, FlipAndScaleRules) {
  GeomParams g = fresh();
  // A flip sets transform without setting rotated.
  __geom_flip_set(&g, 1, 0);
  EXPECT_EQ(g.flipped, 1u);
  EXPECT_EQ(g.transform, 1u);
  EXPECT_EQ(g.rotated, 0u);
  __geom_flip_set(&g, 0, 0);
  EXPECT_EQ(g.transform, 0u);

  struct Case {
    double v, scale, factor;
    int32_t mag;
    uint32_t scaled;
  };
  // Each value is set after a scale of 3, so each case also shows a later call replacing an
  // earlier one. The factor is 1 / scale, and magX is the scale rounded up: 2.5 gives 3, and 1e300
  // is capped at INT32_MAX. Zero, negatives and 1 plus one ulp all fall back to an unscaled 1.
  const Case cases[] = {
      {2.5, 2.5, 0.4, 3, 1},
      {0.5, 0.5, 2.0, 1, 1},
      {0.0, 1.0, 1.0, 1, 0},
      {-3.0, 1.0, 1.0, 1, 0},
      {1.0000000000000002, 1.0, 1.0, 1, 0},
      {1e300, 1e300, 1e-300, std::numeric_limits<int32_t>::max(), 1},
  };
  for (const Case& c : cases) {
    GeomParams s = fresh();
    __geom_scale_set(&s, 0, 3.0);
    __geom_scale_set(&s, 0, c.v);
    EXPECT_EQ(s.scaleX, c.scale) << c.v;
    EXPECT_EQ(s.factorX, c.factor) << c.v;
    EXPECT_EQ(s.magX, c.mag) << c.v;
    EXPECT_EQ(s.scaledX, c.scaled) << c.v;
    EXPECT_EQ(s.scaling, c.scaled) << c.v;
  }
  GeomParams s = fresh();
  // Scaling Y alone raises scaling without touching scaledX.
  __geom_scale_set(&s, 1, 2.0);
  EXPECT_EQ(s.scaledY, 1u);
  EXPECT_EQ(s.scaling, 1u);
  EXPECT_EQ(s.scaledX, 0u);
}

TEST(GeomParams, ResetOfAViewRecord) {
  GeomView v;
  v.geom.angle = 33;
  v.geom.flipX = 1;
  int owner = 0;
  // Fields set beforehand are cleared, and both the words and rgba parts are linked to the given
  // owner.
  EXPECT_EQ(__geom_params_reset(&owner, &v), 0x20000);
  EXPECT_EQ(v.geom.order, 1u);
  EXPECT_EQ(v.geom.angle, 0.0);
  EXPECT_EQ(v.geom.flipX, 0u);
  EXPECT_EQ(v.geom.rightAngle, 1u);
  EXPECT_EQ(v.words.link, 1u);
  EXPECT_EQ(v.words.owner, &owner);
  EXPECT_EQ(v.rgba.passThrough, 1u);
  EXPECT_EQ(v.rgba.owner, &owner);
  EXPECT_EQ(v.rgba.factors[3], 1.0f);
}

// Source boxes of output rectangles: {x, y, w, h} in, the box (or, on 0, the rectangle as it
// was) out.
TEST(GeomParams, SourceBox) {
  const int32_t size[2] = {40, 20};
  GeomParams turn = fresh();  // a 90 degree turn about the output centre
  __geom_angle_set(&turn, 90.0);
  turn.centreX = 10, turn.centreY = 20;
  GeomParams twice = fresh();  // scaled by 2, mirrored in X
  __geom_scale_set(&twice, 0, 2.0);
  __geom_scale_set(&twice, 1, 2.0);
  __geom_flip_set(&twice, 1, 0);
  twice.centreX = 40, twice.centreY = 20;
  GeomParams far = fresh();  // every corner clamps to one source pixel
  __geom_flip_set(&far, 1, 0);
  struct Case {
    const char* what;
    const GeomParams* g;
    bool scaleFirst;
    int32_t in[4];
    int result;
    int32_t out[4];
  };
  // A 20 x 40 output turned by 90 degrees reads the whole 40 x 20 source; with scale 2 and an X
  // mirror about (40, 20), a 40 x 20 output needs only the 20 x 10 source pixels from x 20.
  const Case cases[] = {
      {"turned, whole output", &turn, true, {0, 0, 20, 40}, 1, {0, 0, 40, 20}},
      {"turned, left half: the top half of the rows", &turn, false, {0, 0, 10, 40}, 1, {0, 0, 40, 10}},
      {"scaled by 2: half as many source pixels", &twice, true, {0, 0, 40, 20}, 1, {20, 0, 20, 10}},
      {"outside: one pixel, unchanged", &far, true, {500, 500, 3, 3}, 0, {500, 500, 3, 3}},
  };
  for (const Case& c : cases) {
    int32_t r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    // The case's flag picks between __geom_src_box_sr and __geom_src_box_rs.
    EXPECT_EQ(c.scaleFirst ? __geom_src_box_sr(c.g, r, size) : __geom_src_box_rs(c.g, r, size), c.result) << c.what;
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), std::vector<int32_t>(c.out, c.out + 4)) << c.what;
  }

  // Not-a-number geometry still yields a box inside the source.
  GeomParams nan = fresh();
  __geom_angle_set(&nan, std::nan(""));
  int32_t r4[4] = {0, 0, 10, 10};
  __geom_src_box_sr(&nan, r4, size);
  EXPECT_GE(r4[0], 0);
  EXPECT_LE(r4[0] + r4[2], 40);
}

// Requests mapped into the source of 100 x 50 scaled by 2 (output 200 x 100 centred on it).
TEST(GeomParams, MapRect) {
  const int32_t size[2] = {100, 50};
  GeomParams g = fresh();
  __geom_scale_set(&g, 0, 2.0);
  __geom_scale_set(&g, 1, 2.0);
  g.centreX = 100, g.centreY = 50;
  struct Case {
    const char* what;
    CellAreaRequest in;
    int result;
    int32_t placeX, placeY, width, height;
  };
  // Requests halve in place and size: (20, 10) and 40 x 20 become (10, 5) and 20 x 10. A request
  // from -40 spanning 60 becomes -20 spanning 30, clipped to 0 with width 10. One wholly outside
  // returns 0 with its halved box unclipped.
  const Case cases[] = {
      {"inside", {0, 0, 20, 10, 40, 20, 0}, 1, 10, 5, 20, 10},
      {"partly left of the source: clipped at 0", {0, 0, -40, 0, 60, 10, 0}, 1, 0, 0, 10, 5},
      {"wholly left: the unclipped box", {0, 0, -300, 0, 40, 10, 0}, 0, -150, 0, 20, 5},
  };
  for (const Case& c : cases) {
    CellAreaRequest r = c.in;
    EXPECT_EQ(__geom_map_rect(&g, &r, size), c.result) << c.what;
    EXPECT_EQ(r.placeX, c.placeX) << c.what;
    EXPECT_EQ(r.placeY, c.placeY) << c.what;
    EXPECT_EQ(r.width, c.width) << c.what;
    EXPECT_EQ(r.height, c.height) << c.what;
    if (c.result) {
      // On success the request's x and y are set to the mapped place.
      EXPECT_TRUE(r.x == r.placeX && r.y == r.placeY) << c.what;
    }
  }
}

}  // namespace
