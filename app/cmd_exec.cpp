// Registering command groups on contexts and running lines through them.
#include <cstdio>

#include "app/app.h"
#include "app/cmd.h"
#include "graph/board.h"
#include "util/log.h"
#include "util/slots.h"

namespace {

// Nobody watches the calls unless a test or the probe does.
void noTrace(const CmdRecord*, const CmdArgs*, const CmdHandlerIO*, int) {}
constinit slots::Slot<CmdTraceFn> gTrace{noTrace, "__CmdTraceSet"};

bool hasNames(const CmdRecord* cmd) { return cmd->names && cmd->names[0]; }

// Offers each segment of the line to the commands of the current context, in registration
// order, until one takes it.
void runLine(CmdAppContext* context, const CmdInput& line) {
  ListNode* list = context->current ? context->current->cmds : nullptr;
  __CmdSegmentsWalk(line, [&](CmdSegment* seg) {
    for (ListNode* node = list; node; node = node->next) {
      auto* cmd = static_cast<CmdRecord*>(node->data);
      if (!cmd || cmd->disabled) continue;
      if (__CmdCall(cmd, &context->env, seg, context)) break;
    }
    return false;
  });
}

}  // namespace

int __CmdTraceSet(CmdTraceFn fn) { return gTrace.set(fn); }
CmdTraceFn __CmdTraceStandIn() { return gTrace.standIn(); }

void __CmdInstanceInit(CmdContext* context, CmdGroup* group) {
  if (!context || !group) return;
  try {
    __CmdGroupRegister(group);
    for (CmdRecord* const* c = group->cmds; c && *c; ++c)
      if (!ListAppendData(&context->cmds, *c)) break;
  } catch (...) {
    __clibError("__CmdInstanceInit", kClibException);
  }
}

int __CmdCall(CmdRecord* cmd, CmdEnv* env, CmdSegment* seg, CmdAppContext* context) {
  if (!cmd || !seg) return 0;
  const bool segKw = seg->kwLen > 0;
  if (segKw != hasNames(cmd)) return 0;
  if (segKw && !__CmdNamesMatch(cmd->names, seg->kw, seg->kwLen)) return 0;

  const char* title = cmd->title ? cmd->title : "";
  if (cmd->argCount != 0 && seg->argLen == 0) {
    __clibLog(kMsgCmdEmptyArg, 1, title, cmd->argCount, cmd->argCount < 0 ? "Any" : "");
    return 1;
  }
  CmdArgs* args = nullptr;
  // A word left out for its length is said where the user looks, as other refused words are.
  if (cmd->argCount != 0 && __CmdParsingArg(cmd, seg, StatusLogError)) args = &seg->parsed;

  CmdHandlerIO io{nullptr, env};
  int result = 0;
  try {
    result = cmd->handler(cmd, args, &io);
  } catch (...) {
    __clibError("__CmdCall", kClibException);
    result = 0;
  }
  gTrace()(cmd, args, &io, result);
  // Said after the command's own work, whose "Ready" would otherwise hide it.
  if (seg->dropped > 0) {
    char text[128];
    if (seg->dropped == 1) std::snprintf(text, sizeof text, kMsgCmdNameDropped, kCmdWordsMax);
    else std::snprintf(text, sizeof text, kMsgCmdNamesDropped, seg->dropped, kCmdWordsMax);
    StatusLogKeep(text);
  }
  if (result) {
    if (io.result && (cmd->flags & kCmdResultIsContext) && context)
      context->current = static_cast<CmdContext*>(io.result);
  } else {
    __clibLog(kMsgCmdCallFailed, 1, title);
    __clibErrorNoted();
  }
  return 1;
}

void __CmdLineExec(CmdAppContext* context, const CmdInput& line) {
  if (!context || !context->cmds) return;
  context->current = context;
  runLine(context, line);
  context->current = &AppState.board.commands;
  runLine(context, line);
}

void __CmdLineExecOne(CmdRecord* cmd, const CmdInput& line, CmdAppContext* context) {
  if (!cmd || cmd->disabled) return;
  // The first segment the command takes is the only one it runs.
  __CmdSegmentsWalk(line, [&](CmdSegment* seg) {
    return __CmdCall(cmd, context ? &context->env : nullptr, seg, context) != 0;
  });
}

void __CmdListFree(CmdContext* context) {
  if (!context) return;
  for (ListNode* n = context->cmds; n; n = n->next) {
    auto* cmd = static_cast<CmdRecord*>(n->data);
    if (cmd) cmd->cleanup(cmd);
  }
  ListFreeNodes(&context->cmds);
}
