#include "sobj/host.h"

#include "sobj/set.h"

namespace sobjStandIn {

int linked(gWgt*) { return 1; }
void destroy(gWgt*, SobjRecord* o) {
  // A null object has no widget state to destroy.
  if (o) __sobj_widget_destroy(o);
}
int undoRecord(SobjSet*, SobjRecord*, int) { return -1; }
void editCommit(SobjRecord* o, int) { __sobj_update_recentre(o, kSobjUpdateFull); }

}  // namespace sobjStandIn

namespace {
constinit slots::Table<SobjHost> gHost{SobjHost{}, "__sobjHostSet"};
}  // namespace

const SobjHost& __sobj_host() { return gHost(); }
int __sobjHostSet(const SobjHost& host) { return gHost.set(host); }
const SobjHost& __sobjHostStandIns() { return gHost.standIns(); }
