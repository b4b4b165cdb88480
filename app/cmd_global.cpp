// The "Global" command group of the application's context.
#include "app/app.h"
#include "app/cmd_groups.h"
#include "util/log.h"

namespace {

// Each entry lists its names NUL-separated, so "disable" or "off" gives 0 and "enable" or "on"
// gives 1; the empty entry ends the list because lookups stop at a null names pointer.
constexpr CmdArgKey kExitDialogKeys[] = {
    {.names = "disable\0off\0", .type = kCmdArgInt, .value = {.i = 0}},
    {.names = "enable\0on\0", .type = kCmdArgInt, .value = {.i = 1}},
    {},
};
constexpr CmdArgDesc kExitDialogArgs[] = {{.type = kCmdArgKeyword, .alts = kExitDialogKeys}};

CmdRecord gCmdKeyList = {.title = "Print cmd list (cmdlist.txt)", .names = "keylist\0key\0", .handler = __cmd_KeyList};
CmdRecord gCmdExitDialog = {.title = "Disable/enable exit dialog",
                            .names = "exitdialog\0exitdlg\0",
                            .handler = __cmd_ExitDialog,
                            .argCount = 1,
                            .args = kExitDialogArgs};
// The list ends at nullptr because group walks stop there. gCmdNewInst and gCmdExit are defined
// outside this namespace, so only their addresses are taken here.
CmdRecord* const gGlobalCmds[] = {&gCmdNewInst, &gCmdKeyList, &gCmdExitDialog, &gCmdExit, nullptr};

}  // namespace

CmdRecord gCmdNewInst = {.title = "Create new instance", .names = "newinstance\0newinst\0", .handler = __cmd_NewInst};
CmdRecord gCmdExit = {.title = "Exit", .names = "exit\0", .handler = __cmd_Exit};

CmdGroup gCmdGroupGlobal = {.tag = {'B', 'L', 'G', '0'}, .shortName = "Global", .longName = "Global Iface", .cmds = gGlobalCmds};

int __cmd_NewInst(CmdRecord* cmd, CmdArgs*, CmdHandlerIO*) {
  // The user pointer must point to an int32_t flag, which this sets to 1.
  if (cmd->disabled || !cmd->user) return 0;
  try {
    *static_cast<int32_t*>(cmd->user) = 1;
  } catch (...) {
    __clibError("__cmd_NewInst", kClibException);
    return 0;
  }
  return 1;
}

int __cmd_KeyList(CmdRecord* cmd, CmdArgs*, CmdHandlerIO*) {
  if (cmd->disabled || !AppState.syspath) return 0;
  return __CmdKeyListWrite(AppState.syspath);
}

int __cmd_ExitDialog(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io) {
  // The keyword parses to kCmdArgInt with a CmdValue, so any nonzero value turns the dialog on.
  if (cmd->disabled || !args || args->count < 1 || !args->list || args->list->kind != kCmdArgInt ||
      !args->list->value || !io || !io->env)
    return 0;
  io->env->exitDialog = static_cast<const CmdValue*>(args->list->value)->i != 0 ? 1 : 0;
  return 1;
}

int __cmd_Exit(CmdRecord* cmd, CmdArgs*, CmdHandlerIO* io) {
  if (cmd->disabled || !io || !io->env) return 0;
  // Clearing exitDialog first means the close that follows does not ask the user.
  io->env->exitDialog = 0;
  io->env->close = 1;
  io->env->quit = 1;
  return 1;
}
