// Start-up, single instance and shutdown of the program.
#include "app/app.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/board/board_gui.h"
#include "app/cmd_groups.h"
#include "app/hooks.h"
#include "graph/graph_env.h"
#include "gw/glsetup.h"
#include "gw/gw.h"
#include "plat/background.h"
#include "plat/core/file.h"
#include "plat/core/syserror.h"
#include "plat/dialog.h"
#include "plat/gl.h"
#include "plat/platform.h"
#include "plat/window.h"
#include "util/cpu.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/path.h"
#include "util/sys.h"

AppLockType AppLock;
std::atomic<int32_t> AppGuiRunning{0};
AppStateRecord AppState{};

// ---- AppLock ----

void AppLockType::lock() {
  mutex_.lock();
  if (depth_++ == 0) owner_.store(std::this_thread::get_id());
}

bool AppLockType::try_lock() {
  if (!mutex_.try_lock()) return false;
  if (depth_++ == 0) owner_.store(std::this_thread::get_id());
  return true;
}

void AppLockType::unlock() {
  if (--depth_ == 0) owner_.store(std::thread::id());
  mutex_.unlock();
}

bool AppLockType::heldByCurrentThread() const { return owner_.load() == std::this_thread::get_id(); }

// ---- What the data-flow core takes from the shell ----

namespace {

// Set by "newinstance" on a second start's line: that start runs as an instance of its own.
int32_t gStartAsNew = 0;

constexpr GraphHost kAppGraphHost = {
    .changeNotice = [] { AppNotify(0, &AppState.tick, 0); },
    .guiRunning = [] { return static_cast<int>(AppGuiRunning.load()); },
    .lock = [] { AppLock.lock(); },
    .unlock = [] { AppLock.unlock(); },
    .board = [] { return &AppState.board; },
    .commandsFree = __CmdListFree,
};

// The shell is the core's host wherever it is linked, before any code of the program runs.
[[maybe_unused]] const int kAppGraphHostSet = __graphHostSet(kAppGraphHost);

}  // namespace


// ---- Processor ----

int AppCpuSse2(uint32_t leaf1Edx, int probe) { return (leaf1Edx & (1u << 26)) != 0 && probe ? 1 : 0; }

void AppCpuCheck() {
#if defined(__i386__) || defined(__x86_64__)
  uint32_t edx = 0;
  if (__cpuHasCpuid()) {
    plat::CpuidRegs regs;
    if (plat::cpuid(1, &regs)) edx = regs.edx;
  }
  if (AppCpuSse2(edx, __cpuHasFeature(kCpuSse2))) return;
  plat::messageBox(nullptr, kMsgNoSse2, "", plat::kMbOk);
  // A start refused here ends with a failure status: whoever started it must not take it for a
  // run that went well.
  std::exit(1);
#endif
}

// ---- Command line ----

std::string AppCommandWords(int argc, char** argv) {
  std::string words;
  for (int i = 1; i < argc; ++i) {
    if (argv[i]) words += argv[i];
    words += '\0';
  }
  return words;
}

// ---- Instances ----

int AppSharedCounterOpen(const char* name) {
  AppState.instance = plat::instanceAcquire(AppState.slot, name);
  // Said at once to whoever started it; the log has it as soon as it can be opened.
  if (AppState.instance == 0) {
    std::fprintf(stderr, kMsgSingleInstanceOffNow, AppState.slot.why.c_str());
    std::fputc('\n', stderr);
  }
  return AppState.instance > 0 ? 1 : 0;
}

static void AppSharedCounterClose() { plat::instanceRelease(AppState.slot); }

int AppInstanceCount() {
  const int now = AppState.slot.number ? plat::instanceCount(AppState.slot) : 0;
  // A handed-over line counts its sender, which may have ended since it was answered.
  return std::max(now, static_cast<int>(AppState.handoverCount));
}

void AppWindowToFront(plat::Window* window, CmdEnv* env) {
  if (window && plat::windowIsValid(window)) {
    if (plat::windowIsMinimized(window)) plat::windowShow(window, plat::kShowNormal);
    plat::windowSetForeground(window);
  }
  if (env) env->raise = 0;
}

// ---- Log ----

char* LogFileName(char* text) {
  if (text) std::strcat(text, kLogExtension);
  return text;
}

namespace {

// The log a run writes, once it is open: a name another running instance holds is not taken.
std::string gLogOpened;

// How long after its start a running instance is waited for to serve the hand-over.
constexpr int64_t kServeWaitMs = 10000;
constexpr int kServeRetryMs = 50;

// The log's base for an instance number: the program's base name, with the number after it
// when it is above 1. Empty when the name can't be had.
std::string logBaseOf(int instance) {
  char buffer[kPathMax];
  const char* name = __sysModuleBaseName(buffer, nullptr, instance);
  return name ? std::string(name) : std::string();
}

std::string logPathOf(int instance) {
  // Room for the extension after the longest name the module's path can give.
  char buffer[kPathMax + std::char_traits<char>::length(kLogExtension)];
  char* name = __sysModuleBaseName(buffer, nullptr, instance);
  if (!name || !*name) return std::string();
  return std::string(AppState.syspath ? AppState.syspath : "") + LogFileName(name);
}

// The base of the log this run writes.
std::string logBase() {
  if (gLogOpened.empty()) return logBaseOf(AppState.instance);
  const size_t slash = gLogOpened.rfind('/');
  const std::string name = gLogOpened.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t ext = std::strlen(kLogExtension);
  return name.size() > ext ? name.substr(0, name.size() - ext) : name;
}

// No log anywhere is said once a run: every line logged meanwhile tries again.
bool gNoLogSaid = false;

// Whether the next name in the same folder may do where this one did not: the folder takes
// files, this name is taken.
bool nameTaken(int code) {
  return code == -EWOULDBLOCK || code == -ELOOP || code == plat::kFileNotRegular || code == plat::kFileNotOwn;
}

// The names in one folder (dirFd, or AT_FDCWD with the paths whole), tried in turn.
int keptIn(int dirFd, const std::string& folder, const std::vector<std::string>& names, bool lock, std::string* path,
           std::string* why) {
  for (const std::string& name : names) {
    const std::string full = folder + name;
    if (name.empty() || full.size() >= static_cast<size_t>(kPathMax)) {
      *why = "\"" + __nameMarked(full) + "\": " + plat::sysErrorText(ENAMETOOLONG);
      break;
    }
    int fd = plat::fileOpenOwnAt(dirFd, dirFd == AT_FDCWD ? full.c_str() : name.c_str());
    int code = fd;
    // A log is held as long as it is open (the lock dies with the process, a crash included),
    // and a file is cut only once it is known to be this user's own.
    if (fd >= 0 && ((lock && flock(fd, LOCK_EX | LOCK_NB) != 0) || ftruncate(fd, 0) != 0)) {
      code = -errno;
      close(fd);
      fd = -1;
    }
    if (fd >= 0) {
      *path = full;
      return fd;
    }
    *why = "\"" + __nameMarked(full) + "\": " + AppKeptWhy(code);
    if (!nameTaken(code)) break;
  }
  return -1;
}

}  // namespace

std::string AppKeptWhy(int code) {
  switch (code) {
    case -ELOOP: return kMsgKeptLink;
    case plat::kFileNotRegular: return kMsgKeptNotRegular;
    case plat::kFileNotOwn: return kMsgKeptNotOwn;
    case -EWOULDBLOCK: return kMsgKeptHeld;
    default: return plat::sysErrorText(-code);
  }
}

AppKeptFile AppKeptFileOpen(const std::string& folder, const std::vector<std::string>& names, bool lock) {
  AppKeptFile kept;
  kept.fd = keptIn(AT_FDCWD, folder, names, lock, &kept.path, &kept.besideWhy);
  if (kept.fd >= 0) {
    kept.besideWhy.clear();  // a name passed over there is no news: the file is beside the program
    return kept;
  }
  std::string state;
  const int dirFd = plat::fileStateFolder(kAppStateFolder, &state);
  if (dirFd < 0) {
    kept.stateWhy = "\"" + __nameMarked(state) + "\": " +
                    (dirFd == plat::kFileNotOwn ? std::string(kMsgKeptFolderNotOwn) : AppKeptWhy(dirFd));
    return kept;
  }
  kept.fd = keptIn(dirFd, state + "/", names, lock, &kept.path, &kept.stateWhy);
  close(dirFd);
  return kept;
}

std::string AppLogPath() { return gLogOpened.empty() ? logPathOf(AppState.instance) : gLogOpened; }

FILE* LogFileOpen() {
  // Lines before the path buffers exist are dropped.
  if (!AppState.path[0]) return nullptr;
  // An instance that could not see the others (another runtime folder, another display) may
  // have the number of one that runs: it writes the next free log rather than empty that one.
  std::vector<std::string> names;
  for (int n = std::max(1, AppState.instance); n <= plat::kInstanceSlots; ++n) {
    const std::string base = logBaseOf(n);
    if (base.empty()) return nullptr;  // no name, no log
    names.push_back(base + kLogExtension);
  }
  const AppKeptFile kept = AppKeptFileOpen(AppState.syspath ? AppState.syspath : "", names, true);
  FILE* f = kept.fd >= 0 ? fdopen(kept.fd, "w") : nullptr;
  if (!f) {
    if (kept.fd >= 0) close(kept.fd);
    if (!std::exchange(gNoLogSaid, true)) {
      const std::string beside = __nameMarksResolved(kept.besideWhy), state = __nameMarksResolved(kept.stateWhy);
      std::fprintf(stderr, kMsgNoLog, beside.c_str(), state.c_str());
      std::fputc('\n', stderr);
    }
    return nullptr;
  }
  gLogOpened = kept.path;
  // A log kept elsewhere says first why it is not where the user looks first.
  if (!kept.besideWhy.empty()) {
    const std::string why = __nameMarksResolved(kept.besideWhy);
    std::fprintf(f, kMsgLogElsewhere, why.c_str());
    std::fputc('\n', f);
    std::fflush(f);
  }
  return f;
}

int LogViewClose() {
  const std::string base = logBase();
  if (base.empty()) return 0;
  if (__sysCloseWindowByTitle((base + kLogViewerSuffix).c_str())) return 1;
  return __sysCloseWindowByTitle((base + kLogViewerSuffixLocal).c_str());
}

// ---- Start-up and shutdown ----

int AppInit(CmdAppContext* context) {
  gLogOpened.clear();
  gNoLogSaid = false;
  AppSharedCounterOpen(plat::kInstanceName);
  if (__clibInit(nullptr, LogFileOpen) != 0) {
    plat::messageBox(nullptr, kMsgCantInitClib, kMsgCaptionError, plat::kMbIconStop);
    return 0;
  }
  __clibSetMsgHooks(GUIMessageBox, GUIMessageBox);
  // The windows keep painting while a message box or a file dialog is up.
  plat::dialogSetPump(gwServeUnderDialog);

  auto* block = static_cast<char*>(std::calloc(kAppPathBuffers, kPathMax));
  if (!block) {
    plat::messageBox(nullptr, kMsgCantAllocMemory, kMsgCaptionError, plat::kMbIconStop);
    return 0;
  }
  for (int i = 0; i < kAppPathBuffers; ++i) AppState.path[i] = block + static_cast<size_t>(i) * kPathMax;

  char* dir = AppState.path[0];
  if (!__sysModuleDir(dir, nullptr)) {
    if (getcwd(dir, kPathMax)) {
      const size_t n = std::strlen(dir);
      if (n + 1 < static_cast<size_t>(kPathMax) && (n == 0 || dir[n - 1] != '/')) std::strcat(dir, "/");
    } else {
      dir[0] = '\0';
    }
  }
  if (dir[0]) {
    AppState.syspath = strdup(dir);
    if (!AppState.syspath) __clibError("syspath", kClibNoMemory);
  }
  // The log opens in its folder from here on.
  if (AppState.instance == 0) {
    __clibLog(kMsgSingleInstanceOff, AppState.slot.why.c_str());
  } else if (!AppState.slot.why.empty()) {
    __clibLog(kMsgRuntimeFolderPassed, AppState.slot.why.c_str());
  }

  context->env = CmdEnv{};
  context->env.dosUnix = 2;  // as the input
  context->env.ieeeExclude = 1;
  context->env.serviceDosExt = 1;
  context->env.exitDialog = 1;
  context->current = nullptr;
  AppTickDefaults(&AppState.tick);
  AppState.lockReady = 1;  // a recursive mutex: nothing to create, nothing that can fail

  gCmdNewInst.disabled = 0;
  gStartAsNew = 0;
  gCmdNewInst.user = &gStartAsNew;
  __CmdInstanceInit(context, &gCmdGroupGlobal);
  __CmdInstanceInit(&AppState.board.commands, &gCmdGroupDsp);
  GUIBoardServicesInstall();
  return 1;
}

int AppLateInit() {
  __cpuLogInfo();
  PlugIfaceBuiltinRegister(&AppState.plugins);
  if (!__appIoHooks().formatInit()) {
    AppCleanup();
    return 0;
  }
  return 1;
}

void AppCleanup() {
  AppHandoverStop();
  __appSobjHooks().clipboardFree();
  __board_free(&AppState.board);
  PlugIfaceGlobalFree(&AppState.plugins);
  __appIoHooks().formatExit();  // the dialogs' filter records go with the formats
  __CmdListFree(&AppState.ctx);
  __CmdGroupsFree();
  __appIoHooks().closeAll();
  AppSharedCounterClose();
  AppState.lockReady = 0;
  std::free(AppState.path[0]);
  for (char*& p : AppState.path) p = nullptr;
  std::free(AppState.syspath);
  AppState.syspath = nullptr;
  __clibLog(nullptr);
}

namespace {

// A start that cannot make its window says why: on standard error, for whoever started it, and in
// the log. A display without the GL configuration the windows need also gets the toolkit's own
// line for a format that cannot be found.
void reportNoWindow() {
  const std::string why = GUIBoardStartFailureText();
  if (plat::startFailure().kind == plat::kStartNoGlConfig) __clibLog("%s", kMsgGwChooseFormatFailed);
  __clibLog("%s", why.c_str());
  std::fprintf(stderr, "%s\n", why.c_str());
}

// The platform's background threads (the GL driver's load, the fonts' warm-up) end before the
// program does, on every road out of it: exit's destructors must not run under them.
struct BackgroundJoinAtEnd {
  BackgroundJoinAtEnd() = default;
  BackgroundJoinAtEnd(const BackgroundJoinAtEnd&) = delete;
  BackgroundJoinAtEnd& operator=(const BackgroundJoinAtEnd&) = delete;
  ~BackgroundJoinAtEnd() { plat::backgroundJoin(); }
};

}  // namespace

int AppMain(const CmdInput& line) {
  const BackgroundJoinAtEnd joinAtEnd;
  CmdAppContext* context = &AppState.ctx;
  // Until the board is on the screen nobody is there to answer a box about the log.
  __clibSetExitNoticeToLog(1);
  if (!AppInit(context)) {
    AppSharedCounterClose();
    return -1;
  }
  const bool empty = line.empty();

  if (AppState.instance > 1) {
    if (!empty) __CmdLineExecOne(&gCmdNewInst, line, context);
    if (!gStartAsNew) {
      const CmdInput handed = empty ? CmdInput(kHandoverRaiseLine) : line;
      int sent = __CmdSendToInstance(handed);
      // An instance that started a moment before this one may not serve yet (it builds its
      // board first): it is waited for a while, so that starts close together make one window.
      for (int64_t age = plat::instanceNewestOtherAgeMs(AppState.slot); sent == -1 && age >= 0 && age < kServeWaitMs;
           age = plat::instanceNewestOtherAgeMs(AppState.slot)) {
        usleep(kServeRetryMs * 1000);
        sent = __CmdSendToInstance(handed);
      }
      if (sent != -1) {
        AppCleanup();
        // A line the running instance did not take is a failed start (it said so on
        // standard error): the status tells a script that the file did not open.
        return sent == 1 ? 0 : 1;
      }
      // Nobody serves the hand-over (the other instance has no board, or has not built it
      // yet): rather than drop the user's line, this start goes on as an instance of its own.
    }
  }
  gCmdNewInst.disabled = 1;

  // This instance builds a board: the GL driver loads while the rest of the start goes on.
  plat::glDriverPreload();
  if (!AppLateInit()) return 1;
  AppState.gw = gwInit(LogFileOpen);
  if (!AppState.gw) {
    reportNoWindow();
    AppCleanup();
    return 1;
  }
  int status = 0;
  try {
    const int built = GUIBoardDisplayPresent() && GUIBoardStart(&AppState.board, 0);
    // Without the main window the "Tools" window would take its place as the main one.
    if (built) GUIBoardStart(&AppState.board, 1);
    if (!built) {
      __clibLog("%s", kMsgCantInitGui);
      // Without a window the start failed: say so where the user looks, and end with a
      // failure status rather than as if the program had run.
      reportNoWindow();
      status = 1;
    } else {
      AppGuiRunning = 1;
      // A user who ends the run from the board is told about the log in a box.
      __clibSetExitNoticeToLog(0);
      AppHandoverServe();
      if (!empty) {
        // "exit" on the program's own line would end it at the next hand-over: it does nothing
        // here, and the rest of the line runs.
        gCmdExit.disabled = 1;
        __CmdLineExec(context, line);
        gCmdExit.disabled = 0;
      }
      AppState.gw->mainLoop(0);
      AppGuiRunning = 0;
      AppHandoverStop();
    }
    AppState.mainNative = nullptr;
    for (BoardWindow& w : AppState.board.windows) w = BoardWindow{};
    AppState.board.mainWindow = nullptr;
    AppState.gw->exit();
  } catch (...) {
    __clibError("_tWinMain", kClibException);
  }
  AppState.gw = nullptr;
  AppState.mainNative = nullptr;
  LogViewClose();
  AppCleanup();
  return status;
}
