// The object record: serials, per-kind names, references, the kind table and the band rule.
#include <gtest/gtest.h>

#include "sobj/object.h"

namespace {

struct Fresh : ::testing::Test {
  void SetUp() override { __sobj_counters_reset(); }
};

TEST_F(Fresh, NamesCountPerKindAndSerialsCountAcrossKinds) {
  SobjRecord* a = __sobj_create(kSobjPolyLine);
  SobjRecord* b = __sobj_create(kSobjRect);
  SobjRecord* c = __sobj_create(kSobjPolyLine);
  SobjRecord* u = __sobj_create(13);
  ASSERT_TRUE(a && b && c && u);
  EXPECT_STREQ(a->name.c_str(), "PolyLine 1");
  EXPECT_STREQ(b->name.c_str(), "Rect 1");
  EXPECT_STREQ(c->name.c_str(), "PolyLine 2");
  EXPECT_STREQ(u->name.c_str(), "unkn");
  EXPECT_EQ(a->serial, 1u);
  EXPECT_EQ(b->serial, 2u);
  EXPECT_EQ(c->serial, 3u);
  // A renamed object takes the bare kind name.
  c->kind = kSobjCurve;
  ASSERT_EQ(__sobj_set_name(c, 0), 1);
  EXPECT_STREQ(c->name.c_str(), "Curve");
  // The style words start as documented.
  EXPECT_EQ(a->style.reserved0, 1);
  EXPECT_FLOAT_EQ(a->style.reserved7, 1.41421354f);
  EXPECT_EQ(a->cls, 0);
  EXPECT_EQ(a->refs, 0);
  for (SobjRecord* o : {a, b, c, u}) __sobj_release(o);
}

// Reference counts: 0 and 1 mean one holder; each addref needs one release more. The sanitizer
// build catches a release that frees early (use after free) or never (leak).
TEST_F(Fresh, ReleaseFreesAtTheLastHolder) {
  SobjRecord* o = __sobj_create(kSobjRect);
  __sobj_addref(o);  // 1: still one holder
  __sobj_addref(o);
  __sobj_addref(o);  // 3 holders
  EXPECT_EQ(o->refs, 3);
  __sobj_release(o);
  __sobj_release(o);
  EXPECT_EQ(o->refs, 1);
  SobjRecord* holder = o;
  __sobj_holder_release(&holder);
  EXPECT_EQ(holder, nullptr);
}

TEST(SobjKinds, TableCountsAndRoles) {
  EXPECT_EQ(__sobj_min_vertices(kSobjPoint), 1u);
  EXPECT_EQ(__sobj_min_vertices(kSobjPolygon), 3u);
  EXPECT_EQ(__sobj_min_vertices(-4), 1u);
  EXPECT_EQ(__sobj_min_vertices(13), 5u);
  EXPECT_EQ(__sobj_min_vertices(40), 0u);
  EXPECT_EQ(__sobj_fixed_vertices(kSobjEllipse), 2u);
  EXPECT_STREQ(__sobj_kind_name(12), "EllipseATSeg");
  EXPECT_STREQ(__sobj_kind_name(13), "unkn");
  EXPECT_STREQ(__sobj_kind_name(-1), "unkn");

  struct Case {
    int32_t kind, cls, to;
  } cases[] = {
      {kSobjPolyLine, 2, kSobjCurve}, {kSobjCurve, 2, kSobjPolyLine}, {kSobjArc, 2, kSobjPolyLine},
      {kSobjRect, 3, kSobjEllipse},   {kSobjEllipse, 3, kSobjRect},  {kSobjCircle, 3, kSobjRect},
      {kSobjPolygon, 3, kSobjRect},   {kSobjRect, 2, -1},            {kSobjPolyLine, 0, -1},
      {kSobjPoint, 1, -1},            {kSobjPolyLine, 3, -1},        {-1, -1, -1},
  };
  for (const Case& c : cases) {
    SobjRecord o{};
    o.kind = c.kind;
    o.cls = c.cls;
    EXPECT_EQ(__sobj_class_of(&o), c.to) << c.kind << "/" << c.cls;
  }
}

TEST(SobjBand, WidthRuleBySplitMode) {
  struct Case {
    int32_t split;
    uint32_t inner, outer, width;
    int changed;
    uint32_t inner2, outer2;
  } cases[] = {
      {2, 1, 0, 9, 1, 5, 4}, {2, 1, 0, 5, 1, 3, 2}, {2, 1, 0, 1, 0, 1, 0}, {2, 5, 4, 0, 1, 1, 0},
      {0, 3, 2, 3, 0, 3, 2}, {0, 3, 2, 7, 1, 7, 2}, {1, 3, 2, 6, 1, 3, 6},
      {3, 3, 2, 9, 1, 5, 4},  // grows by 4: inner + 2
      {3, 5, 4, 5, 1, 3, 2},  // shrinks by 4: inner - 2
      {3, 0, 9, 2, 1, 0, 2},  // inner cannot fall below 0
  };
  for (const Case& c : cases) {
    SobjBandStyle bs{};
    bs.splitMode = c.split;
    bs.inner = c.inner;
    bs.outer = c.outer;
    bs.widthLess1 = c.inner + c.outer - 1;
    EXPECT_EQ(__sobj_band_width_set(&bs, c.width, nullptr), c.changed) << c.split << ":" << c.width;
    EXPECT_EQ(bs.inner, c.inner2) << c.split << ":" << c.width;
    EXPECT_EQ(bs.outer, c.outer2) << c.split << ":" << c.width;
    if (c.changed) {
      EXPECT_EQ(bs.widthLess1, c.inner2 + c.outer2 - 1);
    }
  }
}

}  // namespace
