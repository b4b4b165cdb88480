// zprobe cmd LINE...: runs a command line through the application's context and the board's
// command tables, as the program does, and prints what each handler received.
// zprobe serve [--refuse]: stands in for a running instance: holds an instance slot, serves
// the hand-over socket for a main window (without a display) and runs what it is handed.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/cmd_groups.h"
#include "gw/gw.h"
#include "plat/instance.h"
#include "plat/null/null.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "tools/zprobe/zprobe.h"

namespace {

void printArgs(const CmdArgs* args) {
  if (!args) {
    std::printf("args=none\n");
    return;
  }
  std::printf("args=%d\n", args->count);
  int i = 0;
  for (const CmdArgNode* n = args->list; n && i < args->count; n = n->next) {
    ++i;
    if (n->kind == kCmdArgString) {
      std::printf("arg%d=string:%s\n", i, static_cast<const char*>(n->value));
    } else if (n->kind == kCmdArgReal) {
      std::printf("arg%d=real:%.17g\n", i, static_cast<const CmdValue*>(n->value)->r);
    } else {
      std::printf("arg%d=int:%lld\n", i, static_cast<long long>(static_cast<const CmdValue*>(n->value)->i));
    }
  }
}

void trace(const CmdRecord* cmd, const CmdArgs* args, const CmdHandlerIO*, int result) {
  std::printf("call=%s\n", cmd->title ? cmd->title : "");
  printArgs(args);
  std::printf("result=%d\n", result);
  std::fflush(stdout);
}

void printEnv(const CmdEnv& env) {
  std::printf("quit=%d\nexitdialog=%d\nraise=%d\nclose=%d\n", env.quit, env.exitDialog, env.raise, env.close);
}

int runCmd(int argc, char** argv) {
  const std::string words = AppCommandWords(argc, argv);
  if (!AppInit(&AppState.ctx)) return 1;
  gCmdNewInst.disabled = 1;  // as in the program once it runs as an instance
  std::printf("instance=%d\nlog=%s\nwords=%d\n", AppState.instance, AppLogPath().c_str(), argc - 1);
  __CmdTraceSet(trace);
  __CmdLineExec(&AppState.ctx, CmdInput::Words(words));
  __CmdTraceSet(__CmdTraceStandIn());
  printEnv(AppState.ctx.env);
  AppCleanup();
  return 0;
}

bool gRefuse = false;
plat::Window* gMain = nullptr;

// The server's answer with --refuse: every line is refused.
int refuseLine(void*, const char*, size_t) {
  std::printf("handover=refused\n");
  std::fflush(stdout);
  return 0;
}

plat::LResult serveProc(plat::Window* win, uint32_t msg, plat::WParam w, plat::LParam l) {
  switch (msg) {
    case plat::kMsgCopyData: {
      // Minimised before each line, so that coming to the front shows.
      plat::windowShow(win, plat::kShowMinimize);
      const int r = __CmdCopyDataCall(&AppState.ctx, reinterpret_cast<const AppCopyData*>(l));
      std::printf("handover=%d\nfront=%d\n", r, plat::windowIsMinimized(win) ? 0 : 1);
      printEnv(AppState.ctx.env);
      std::fflush(stdout);
      return r;
    }
    case kGwMsgPostedCall:
      // A handed line's turn, as on the board's window.
      gwUserMessage(msg, w, l);
      return 0;
    case plat::kMsgDestroy:
      std::printf("closed\n");
      std::fflush(stdout);
      plat::postQuit(0);
      return 0;
    default:
      return plat::defWindowProc(win, msg, w, l);
  }
}

int runServe(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--refuse") == 0) {
      gRefuse = true;
    } else {
      std::fprintf(stderr, "zprobe serve: unknown option '%s'\n", argv[i]);
      return 2;
    }
  }
  if (!plat::init(plat::kBackendNull)) return 1;
  plat::null::clockUseReal(true);
  if (!AppInit(&AppState.ctx)) {
    plat::shutdown();
    return 1;
  }
  gCmdNewInst.disabled = 1;
  __CmdTraceSet(trace);
  gMain = plat::windowCreate(nullptr, kAppMainTitle, 0, 0, 320, 200, plat::kWinCaption | plat::kWinVisible, serveProc,
                             nullptr);
  AppState.mainNative = gMain;
  int serving = 0;
  if (gMain && gRefuse) {
    serving = plat::handoverStart(AppState.handover, AppState.slot.folder, refuseLine, nullptr);
  } else if (gMain) {
    serving = AppHandoverServe();
  }
  std::printf("instance=%d\nserving=%d\n", AppState.instance, serving);
  std::fflush(stdout);
  if (serving == 1) {
    AppGuiRunning = 1;
    plat::Msg msg;
    while (plat::getMessage(&msg) > 0) plat::dispatchMessage(msg);
    AppGuiRunning = 0;
  }
  AppHandoverStop();
  AppState.mainNative = nullptr;
  __CmdTraceSet(__CmdTraceStandIn());
  AppCleanup();
  plat::shutdown();
  return serving ? 0 : 1;
}

}  // namespace

ZPROBE_COMMAND("cmd", "LINE...  (runs a command line through the program's command tables)", runCmd);
ZPROBE_COMMAND("serve", "[--refuse]  (a running instance without display: serves the hand-over)", runServe);
