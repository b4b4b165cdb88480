// The "dsp" command group of the board: opening and closing files from a command line.
#include <sys/stat.h>

#include <cstdio>

#include "app/app.h"
#include "app/cmd_groups.h"
#include "graph/board.h"
#include "app/hooks.h"
#include "util/name_marks.h"
#include "util/strlist.h"
#include "util/log.h"
#include "util/path.h"

namespace {

// The command without names takes the segments that have no keyword: bare file names.
CmdRecord gCmdOpenBare = {
    .title = "Open (file)", .handler = __dsp_cmdOpen, .argCount = kCmdArgsAny, .flags = kCmdResultIsContext};
CmdRecord gCmdOpen = {.title = "Open (file) [opt.]",
                      .names = "open\0o\0",
                      .handler = __dsp_cmdOpen,
                      .argCount = kCmdArgsAny,
                      .flags = kCmdResultIsContext};
CmdRecord gCmdClose = {
    .title = "Close (file)", .names = "close\0c\0", .handler = __dsp_cmdClose, .argCount = kCmdArgsAny};
CmdRecord gCmdAllClose = {.title = "Close all (files)", .names = "allclose\0", .handler = __dsp_cmdAllClose};

CmdRecord* const gDspCmds[] = {&gCmdOpenBare, &gCmdOpen, &gCmdClose, &gCmdAllClose, nullptr};

// The buffer for full paths of the "dsp" commands.
char* fullPathBuffer(char* local) { return AppState.path[1] ? AppState.path[1] : local; }

}  // namespace

CmdGroup gCmdGroupDsp = {.tag = {'D', 'R', 'B', '0'}, .shortName = "dsp", .longName = "DSP BOARD IFACE", .cmds = gDspCmds};

void __dsp_notOpenedReport(int failed, int tried) {
  // A lone file says its own reason; among others a failure would be lost under the "Ready" of
  // the files opened after it.
  if (!failed || tried < 2) return;
  char line[128];
  std::snprintf(line, sizeof line, kMsgFilesNotOpened, failed, tried);
  StatusLogError(line);
}

int __dsp_cmdOpen(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io) {
  if (cmd->disabled || !args || args->count <= 0 || !io || !io->env) return 0;
  Board* board = &AppState.board;
  char local[kPathMax];
  char* full = fullPathBuffer(local);
  int found = 0;
  // Names refused here count with the files that fail to open: every file of the command that
  // failed, whatever the reason.
  int refused = 0;
  for (CmdArgNode* n = args->list; n; n = n->next) {
    if (n->kind != kCmdArgString || !n->value) continue;
    const char* word = static_cast<const char*>(n->value);
    struct stat st;
    full[0] = '\0';
    if (__pathFull(full, word, kPathMax) > 0 && stat(full, &st) == 0) {
      if (__ListDataStringAdd(&board->openNames, full, kDspOpenFlags, 0)) ++found;
    } else {
      // Said where the user looks, not only in the log.
      char line[kPathMax + 32];
      std::snprintf(line, sizeof line, kMsgDspCantOpen, __nameMarked(full[0] ? full : word).c_str());
      StatusLogError(line);
      ++refused;
    }
  }
  if (!found) {
    __dsp_notOpenedReport(refused, refused);
    return 0;
  }
  Bank* bank = g_ioSettings.projectNew ? nullptr : board->bank;
  int ok = 0;
  if (found == 1) {
    // The file found, which need not be the last word tried.
    auto* item = static_cast<StrListItem*>(board->openNames.first ? board->openNames.first->data : nullptr);
    void* opened = item ? __appIoHooks().inputOpenOne(board, bank, item->text, kDspOpenFlags, 0) : nullptr;
    io->result = opened;
    ok = opened != nullptr;
    __dsp_notOpenedReport(refused + !ok, refused + 1);
  } else {
    ok = __appIoHooks().inputOpenList(board, bank, refused);
  }
  // Names left behind would be opened again by the next command.
  ListBeginFree(&board->openNames, ListDataStringFree);
  io->env->raise = 1;
  return ok ? 1 : 0;
}

int __dsp_cmdClose(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io) {
  if (AppInstanceCount() < 2 || cmd->disabled || !args || args->count <= 0 || !io || !io->env) return 0;
  Board* board = &AppState.board;
  char local[kPathMax];
  char* full = fullPathBuffer(local);
  const bool gui = AppGuiRunning.load() != 0;
  int closed = 0;
  for (CmdArgNode* n = args->list; n; n = n->next) {
    if (n->kind != kCmdArgString || !n->value) continue;
    const char* word = static_cast<const char*>(n->value);
    full[0] = '\0';
    Bank* bank = nullptr;
    Clt* clt = __pathFull(full, word, kPathMax) > 0 ? __board_cltFind(board, &bank, full) : nullptr;
    if (!clt) {
      // Said where the user looks, as a name that cannot be opened is.
      char line[kPathMax + 48];
      std::snprintf(line, sizeof line, kMsgDspNotOpen, __nameMarked(full[0] ? full : word).c_str());
      StatusLogError(line);
      continue;
    }
    if (__clt_close(clt, gui ? kGraphRedraw : kGraphQuiet)) ++closed;
  }
  if (closed && gui) io->env->raise = 1;
  return 1;
}

int __dsp_cmdAllClose(CmdRecord* cmd, CmdArgs*, CmdHandlerIO* io) {
  Board* board = &AppState.board;
  if (AppInstanceCount() < 2 || cmd->disabled || !board->banks || !io || !io->env) return 0;
  __board_closeAll(board);
  if (AppGuiRunning.load()) io->env->raise = 1;
  return 1;
}
