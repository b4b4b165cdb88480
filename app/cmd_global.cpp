// The "Global" command group of the application's context.
#include "app/app.h"
#include "app/cmd_groups.h"
#include "util/log.h"

namespace {

const CmdArgKey kExitDialogKeys[] = {
    {"disable\0off\0", 0, kCmdArgInt, 0, {.i = 0}},
    {"enable\0on\0", 0, kCmdArgInt, 0, {.i = 1}},
    {nullptr, 0, 0, 0, {.i = 0}},
};
const CmdArgDesc kExitDialogArgs[] = {{kCmdArgKeyword, kExitDialogKeys}};

CmdRecord gCmdKeyList = {"Print cmd list (cmdlist.txt)", 0, "keylist\0key\0", __cmd_KeyList, nullptr, 0, nullptr,
                         nullptr, 0};
CmdRecord gCmdExitDialog = {"Disable/enable exit dialog", 0, "exitdialog\0exitdlg\0", __cmd_ExitDialog, nullptr, 1,
                            kExitDialogArgs, nullptr, 0};
CmdRecord gCmdExit = {"Exit", 0, "exit\0", __cmd_Exit, nullptr, 0, nullptr, nullptr, 0};

CmdRecord* gGlobalCmds[] = {&gCmdNewInst, &gCmdKeyList, &gCmdExitDialog, &gCmdExit, nullptr};

}  // namespace

CmdRecord gCmdNewInst = {"Create new instance", 0, "newinstance\0newinst\0", __cmd_NewInst, nullptr, 0, nullptr,
                         nullptr, 0};

CmdGroup gCmdGroupGlobal = {{'B', 'L', 'G', '0'}, {0, 0}, "Global", "Global Iface", 0, gGlobalCmds, 0};

int __cmd_NewInst(CmdRecord* cmd, CmdArgs*, CmdHandlerIO*) {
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
  if (cmd->disabled || !args || args->count < 1 || !args->list || args->list->kind != kCmdArgInt ||
      !args->list->value || !io || !io->env)
    return 0;
  io->env->exitDialog = static_cast<const CmdValue*>(args->list->value)->i != 0 ? 1 : 0;
  return 1;
}

int __cmd_Exit(CmdRecord* cmd, CmdArgs*, CmdHandlerIO* io) {
  if (cmd->disabled || !io || !io->env) return 0;
  io->env->exitDialog = 0;
  io->env->close = 1;
  io->env->quit = 1;
  return 1;
}
