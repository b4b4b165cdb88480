#include "proc/geom/geom_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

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
  __geom_angle_set(&g, 180.0000000001);
  EXPECT_EQ(g.rightAngle, 0u);
  EXPECT_EQ(g.angle, 180.0000000001);
  // A right angle keeps only its whole degrees.
  __geom_angle_set(&g, 270.0);
  EXPECT_EQ(g.sine, -1.0);
}

TEST(GeomParams, FlipAndScaleRules) {
  GeomParams g = fresh();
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

TEST(GeomParams, SourceBox) {
  // A 90 degree turn about the output centre of a 40 x 20 source.
  GeomParams g = fresh();
  __geom_angle_set(&g, 90.0);
  g.centreX = 10, g.centreY = 20;
  const int32_t size[2] = {40, 20};
  int32_t rect[4] = {0, 0, 20, 40};
  ASSERT_EQ(__geom_src_box_sr(&g, rect, size), 1);
  EXPECT_EQ(rect[0], 0);
  EXPECT_EQ(rect[1], 0);
  EXPECT_EQ(rect[2], 40);
  EXPECT_EQ(rect[3], 20);
  // The left half of the output needs the top half of the source rows, all columns.
  int32_t half[4] = {0, 0, 10, 40};
  ASSERT_EQ(__geom_src_box_rs(&g, half, size), 1);
  EXPECT_EQ(half[0], 0);
  EXPECT_EQ(half[2], 40);
  EXPECT_EQ(half[1], 0);
  EXPECT_EQ(half[3], 10);

  // Scaled by 2: output pixels map to half as many source pixels.
  GeomParams s = fresh();
  __geom_scale_set(&s, 0, 2.0);
  __geom_scale_set(&s, 1, 2.0);
  __geom_flip_set(&s, 1, 0);
  s.centreX = 40, s.centreY = 20;
  int32_t r2[4] = {0, 0, 40, 20};
  ASSERT_EQ(__geom_src_box_sr(&s, r2, size), 1);
  EXPECT_EQ(r2[0], 20);
  EXPECT_EQ(r2[2], 20);
  EXPECT_EQ(r2[1], 0);
  EXPECT_EQ(r2[3], 10);

  // All four corners clamp to one source pixel: 0, rectangle unchanged.
  GeomParams far = fresh();
  __geom_flip_set(&far, 1, 0);
  int32_t r3[4] = {500, 500, 3, 3};
  EXPECT_EQ(__geom_src_box_sr(&far, r3, size), 0);
  EXPECT_EQ(r3[0], 500);
  EXPECT_EQ(r3[2], 3);

  // Not-a-number geometry still yields a box inside the source.
  GeomParams nan = fresh();
  __geom_angle_set(&nan, std::nan(""));
  int32_t r4[4] = {0, 0, 10, 10};
  __geom_src_box_sr(&nan, r4, size);
  EXPECT_GE(r4[0], 0);
  EXPECT_LE(r4[0] + r4[2], 40);
}

TEST(GeomParams, MapRect) {
  const int32_t size[2] = {100, 50};
  GeomParams g = fresh();
  __geom_scale_set(&g, 0, 2.0);
  __geom_scale_set(&g, 1, 2.0);
  g.centreX = 100, g.centreY = 50;  // output 200 x 100 centred on the source
  CellAreaRequest r{0, 0, 20, 10, 40, 20, 0};
  ASSERT_EQ(__geom_map_rect(&g, &r, size), 1);
  EXPECT_EQ(r.placeX, 10);
  EXPECT_EQ(r.placeY, 5);
  EXPECT_EQ(r.width, 20);
  EXPECT_EQ(r.height, 10);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 5);

  // Partly left of the source: clipped at 0.
  CellAreaRequest p{0, 0, -40, 0, 60, 10, 0};
  ASSERT_EQ(__geom_map_rect(&g, &p, size), 1);
  EXPECT_EQ(p.placeX, 0);
  EXPECT_EQ(p.width, 10);

  // Entirely left of the source: 0 with the unclipped box.
  CellAreaRequest q{0, 0, -300, 0, 40, 10, 0};
  EXPECT_EQ(__geom_map_rect(&g, &q, size), 0);
  EXPECT_EQ(q.placeX, -150);
  EXPECT_EQ(q.width, 20);
}

}  // namespace
