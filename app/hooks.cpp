#include "app/hooks.h"

#include "util/slots.h"

namespace {

// The names are those of the serving functions: a missing one is a missing part of the
// program, logged as a plain line, not an error of the run.
constexpr AppIoHooks kIoStandIns = {
    .formatInit = slots::missing<"IOFormatInit", &AppIoHooks::formatInit>,
    .formatExit = slots::missing<"IOFormatExit", &AppIoHooks::formatExit>,
    .closeAll = slots::missing<"__IOCloseAll", &AppIoHooks::closeAll>,
    .inputOpenOne = slots::missing<"__cell_input_OpenOne", &AppIoHooks::inputOpenOne>,
    .inputOpenList = slots::missing<"__cell_input_OpenList", &AppIoHooks::inputOpenList>,
    .openData = slots::missing<"__cmd_OpenData", &AppIoHooks::openData>,
    .saveAs = slots::missing<"__cmd_SaveAs", &AppIoHooks::saveAs>,
};

constexpr AppSobjHooks kSobjStandIns = {
    .clipboardFree = slots::missing<"__sobj_clipboard_free", &AppSobjHooks::clipboardFree>,
};

constinit slots::Table<AppIoHooks> gIo{kIoStandIns, "__appIoHooksSet"};
constinit slots::Table<AppSobjHooks> gSobj{kSobjStandIns, "__appSobjHooksSet"};

}  // namespace

const AppIoHooks& __appIoHooks() { return gIo(); }
int __appIoHooksSet(const AppIoHooks& hooks) { return gIo.set(hooks); }
const AppIoHooks& __appIoHooksStandIns() { return gIo.standIns(); }

const AppSobjHooks& __appSobjHooks() { return gSobj(); }
int __appSobjHooksSet(const AppSobjHooks& hooks) { return gSobj.set(hooks); }
const AppSobjHooks& __appSobjHooksStandIns() { return gSobj.standIns(); }
