// What a live object holds: its record, its blocks and regions at their capacity and its name,
// for each kind a user draws with a 60 x 40 drag. A thousand objects kept on a picture must not
// cost more than their shapes need (bench/area_objects.cpp measures the resident size).
#include <gtest/gtest.h>

#include "sobj/object.h"
#include "support_sobj.h"
#include "util/xstr.h"

namespace {

constexpr double kBudget = 16 * 1024;  // bytes a live 60 x 40 object may hold

double heldBytes(const SobjRecord* o) {
  double b = sizeof(SobjRecord);
  for (const DataBlock* d : {static_cast<const DataBlock*>(&o->points), static_cast<const DataBlock*>(&o->vertices),
                             static_cast<const DataBlock*>(&o->editCopy), static_cast<const DataBlock*>(&o->winPoints)})
    b += d->capacity;
  for (const SobjView* v : {&o->image, &o->window}) {
    b += v->band.capacity + v->path.capacity;
    b += v->bandRegion.bytes + v->fillRegion.bytes;
  }
  if (o->name) b += static_cast<double>(__xstrLen(o->name) + 1);
  if (o->twin) b += heldBytes(o->twin);
  return b;
}

struct KindCase {
  int32_t kind;
  float x1, y1;  // the drag's end from (100, 100)
};

TEST(SobjMemory, ALiveObjectHoldsWhatItsShapeNeeds) {
  const KindCase cases[] = {
      {kSobjPolyLine, 160, 140}, {kSobjCurve, 160, 140}, {kSobjRect, 160, 140},
      {kSobjEllipse, 160, 140},  {kSobjCircle, 160, 140}, {kSobjPoint, 100, 100},
  };
  for (const KindCase& c : cases) {
    sobjtest::Scene sc;
    SobjRecord* o = sc.input(c.kind, 100, 100, c.x1, c.y1, 0, 0, 1);
    ASSERT_NE(o, nullptr) << __sobj_kind_name(c.kind);
    EXPECT_LE(heldBytes(o), kBudget) << __sobj_kind_name(c.kind);
    if (c.kind == kSobjRect) {
      // Two corners and room for 64 more, each two floats and a selection byte.
      EXPECT_EQ(o->vertices.capacity, (2u + 64u) * (2u * sizeof(float) + 1u));
    }
  }
}

}  // namespace
