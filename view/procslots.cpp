#include "view/procslots.h"

#include "util/slots.h"

namespace {

// Without the processing cells the views keep their own state: nothing to show or toggle.
// file-local: the stand-ins of this file's slot table
constexpr DrawProcOps kStandIns = {
    .scaleXShow = slots::quiet<&DrawProcOps::scaleXShow>,
    .scaleYShow = slots::quiet<&DrawProcOps::scaleYShow>,
    .angleShow = slots::quiet<&DrawProcOps::angleShow>,
    .smoothToggle = slots::quiet<&DrawProcOps::smoothToggle>,
    .pixelSize = slots::quiet<&DrawProcOps::pixelSize>,
};

constinit slots::Table<DrawProcOps> gOps{kStandIns, "__drawProcOpsSet"};

}  // namespace

const DrawProcOps& __drawProcOps() { return gOps(); }
int __drawProcOpsSet(const DrawProcOps& ops) { return gOps.set(ops); }
const DrawProcOps& __drawProcOpsStandIns() { return gOps.standIns(); }
