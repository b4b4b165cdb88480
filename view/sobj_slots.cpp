/*
 * Keeps the table of vector-object operations that the views reach through __drawSobj.
 * __drawSobjOpsSet installs a replacement, and __drawSobjStandIns hands back the defaults. Every
 * default slot is slots::quiet except detachAll, which is detachNone.
 */
#include "view/sobj_slots.h"

#include "util/slots.h"

namespace {

// A set without the objects' library never holds objects: its detach only forgets the run.
void detachNone(SobjSet* set, int) {
  // A null set is ignored. Otherwise both ends of the run, the current object and its widget are
  // nulled, so the set reads as empty however it was filled.
  if (!set) return;
  set->first = set->last = nullptr;
  set->current = nullptr;
  set->currentWidget = nullptr;
}

// file-local: the stand-ins of this file's slot table
constexpr DrawSobjOps kStandIns = {
    .selboxHide = slots::quiet<&DrawSobjOps::selboxHide>,
    .selboxUpdate = slots::quiet<&DrawSobjOps::selboxUpdate>,
    .detachAll = detachNone,
    .pointsDelete = slots::quiet<&DrawSobjOps::pointsDelete>,
    .setShift = slots::quiet<&DrawSobjOps::setShift>,
    .layerVertices = slots::quiet<&DrawSobjOps::layerVertices>,
    .undoRingInit = slots::quiet<&DrawSobjOps::undoRingInit>,
    .editReset = slots::quiet<&DrawSobjOps::editReset>,
    .widgetsShow = slots::quiet<&DrawSobjOps::widgetsShow>,
    .createFromInput = slots::quiet<&DrawSobjOps::createFromInput>,
    .lastVertex = slots::quiet<&DrawSobjOps::lastVertex>,
    .linePoints = slots::quiet<&DrawSobjOps::linePoints>,
    .curvePreview = slots::quiet<&DrawSobjOps::curvePreview>,
    .modeCycle = slots::quiet<&DrawSobjOps::modeCycle>,
    .classSwitch = slots::quiet<&DrawSobjOps::classSwitch>,
    .editKey = slots::quiet<&DrawSobjOps::editKey>,
    .move = slots::quiet<&DrawSobjOps::move>,
    .updateCurrent = slots::quiet<&DrawSobjOps::updateCurrent>,
    .statText = slots::quiet<&DrawSobjOps::statText>,
};

constinit slots::Table<DrawSobjOps> gOps{kStandIns, "__drawSobjOpsSet"};

}  // namespace

const DrawSobjOps& __drawSobj() { return gOps(); }
int __drawSobjOpsSet(const DrawSobjOps& ops) { return gOps.set(ops); }
const DrawSobjOps& __drawSobjStandIns() { return gOps.standIns(); }
