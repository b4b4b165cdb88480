// Stand-in for the vector objects until their subsystem installs its operations: a set never
// holds objects, so every operation leaves it as it is.
#include "view/sobj_slots.h"

namespace {

void selboxNone(SobjSet*) {}
void detachNone(SobjSet* set, int) {
  if (!set) return;
  set->first = set->last = nullptr;
  set->current = nullptr;
  set->currentWidget = nullptr;
}
void shiftNone(SobjSet*, DrawLayer*, const int32_t*) {}
void verticesNone(SobjSet*, DrawLayer*, int) {}
int resetNone(SobjSet*) { return 0; }
void showNone(SobjSet*, int) {}

constexpr DrawSobjOps kStandIn = {
    .selboxHide = selboxNone,
    .selboxUpdate = selboxNone,
    .detachAll = detachNone,
    .pointsDelete = selboxNone,
    .setShift = shiftNone,
    .layerVertices = verticesNone,
    .undoRingInit = selboxNone,
    .editReset = resetNone,
    .widgetsShow = showNone,
};

const DrawSobjOps* gOps = &kStandIn;

}  // namespace

const DrawSobjOps& __drawSobj() { return *gOps; }
void __drawSobjOpsSet(const DrawSobjOps* ops) { gOps = ops ? ops : &kStandIn; }
