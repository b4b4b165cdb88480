// The two command groups of the program: "Global" on the application's context and "dsp" on
// the board.
#pragma once

#include "app/cmd.h"

extern CmdGroup gCmdGroupGlobal;  // "BLG0": newinstance, keylist, exitdialog, exit
extern CmdGroup gCmdGroupDsp;     // "DRB0": open (bare names too), close, allclose
// The "newinstance" command: a second start runs it alone over its line, with a flag of its
// own as the user pointer.
extern CmdRecord gCmdNewInst;
// The "exit" command: it ends the running instance from a handed-over line only, so the
// program's own command line runs with it disabled.
extern CmdRecord gCmdExit;

int __cmd_NewInst(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io);
int __cmd_KeyList(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io);
int __cmd_ExitDialog(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io);
int __cmd_Exit(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io);

constexpr uint32_t kDspOpenFlags = 19;
constexpr const char* kMsgDspCantOpen = "***can`t open %s";
// A name that no open source was read from: nothing is closed, and the user is told so.
constexpr const char* kMsgDspNotOpen = "***can`t close %s: it is not open";

// Files of one command or one selection not opened, when more than one was tried: each is named in
// the log as it fails, and the status line counts them.
constexpr const char* kMsgFilesNotOpened = "%d of %d files not opened: the log names each...";
void __dsp_notOpenedReport(int failed, int tried);

int __dsp_cmdOpen(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io);
int __dsp_cmdClose(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io);
int __dsp_cmdAllClose(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io);
