// The application: its one state record, the global lock, start-up in the documented order,
// one instance per user, the hand-over of a second start's command line, and shutdown.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/cmd.h"
#include "graph/board.h"
#include "app/plugin/plugin.h"
#include "app/tick.h"
#include "plat/instance.h"
#include "plat/loop.h"

struct gwObject;
namespace plat {
struct Window;
}

// Texts of start-up and shutdown.
constexpr const char* kAppMainTitle = "ZOLK LAB (Test only, v. 0.35b) ";
constexpr const char* kMsgNoSse2 = "This application requires an Intel(R) Pentium(R) 4 processor SSE2 intrinsics.";
constexpr const char* kMsgCantInitClib = "Can`t init clib";
constexpr const char* kMsgCantAllocMemory = "Can`t alloc memory";
constexpr const char* kMsgCaptionError = "Error";
constexpr const char* kMsgCantInitLock = "**can`t init critical section...";
constexpr const char* kMsgCantInitGui = "***Can`t init GUI";
constexpr const char* kMsgCantSendCmd = "***can`t send cmd";
// On standard error when a second start could not hand its line over.
constexpr const char* kMsgHandoverRefused = "zolk32: the running instance refused the command line";
constexpr const char* kMsgHandoverNoAnswer = "zolk32: the running instance did not answer the command line";
// A line longer than a hand-over carries never reaches the running instance.
constexpr const char* kMsgHandoverTooLong =
    "zolk32: the command line is longer than the %u bytes a running instance takes: nothing was handed over";
// Where a start can't keep to one instance: in the log, and on standard error at once.
constexpr const char* kMsgSingleInstanceOff = "***single instance is off: %s";
constexpr const char* kMsgSingleInstanceOffNow = "zolk32: single instance is off: %s";
constexpr const char* kMsgHandoverNotServed = "the hand-over to this instance can`t be served: ";
// Names of the runtime folder that another user took first.
constexpr const char* kMsgRuntimeFolderPassed = "**runtime folder: %s";
constexpr const char* kLogExtension = ".log";
// The folder in the user's state folder ($XDG_STATE_HOME, ~/.local/state) that holds the log and
// the key list where they cannot be kept beside the program (installed where its user may not
// write, or another user's file at the name).
constexpr const char* kAppStateFolder = "zolk32";
// Why a file the program keeps was not taken at a name or in a folder.
constexpr const char* kMsgKeptLink = "a link there is not followed";
constexpr const char* kMsgKeptNotRegular = "not a regular file";
constexpr const char* kMsgKeptNotOwn = "not this user's own file";
constexpr const char* kMsgKeptFolderNotOwn = "not a folder of this user's own alone";
constexpr const char* kMsgKeptHeld = "a running instance writes it";
// The first line of a log kept in the state folder: where it was not kept, and why.
constexpr const char* kMsgLogElsewhere = "**the log is not kept beside the program: %s";
// On standard error, once a run, when no log can be kept anywhere.
constexpr const char* kMsgNoLog = "zolk32: no log is kept: %s; %s";
constexpr const char* kLogViewerSuffix = ".log - Notepad";
constexpr const char* kLogViewerSuffixLocal = ".log - \xC1\xEB\xEE\xEA\xED\xEE\xF2";  // Windows-1251

// The four path buffers: 0 the shell's scratch buffer, 1 full paths of the "dsp" commands,
// 2 a saved folder and window titles, 3 spare. Each holds a path of the system's length.
constexpr int kAppPathBuffers = 4;

// What a second start hands over when its own command line is empty: a line without any
// segment asks the running instance to come to the front.
constexpr const char* kHandoverRaiseLine = " ";

// The tag of a handed-over command line, "DMC0" in memory order.
constexpr uint32_t kCopyDataTag = 0x30434D44;

// The process-wide lock: recursive, and it knows whether the calling thread holds it, so
// that nobody waits for the other thread while holding it.
class AppLockType {
 public:
  void lock();
  void unlock();
  bool try_lock();
  bool heldByCurrentThread() const;

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;
};

extern AppLockType AppLock;
// 1 while the toolkit's main loop runs; drawing code draws only then.
extern std::atomic<int32_t> AppGuiRunning;

// The data of a handed-over line, as the main window receives it.
struct AppCopyData {
  uint32_t dwData;      // kCopyDataTag
  uint32_t cbData;      // bytes of lpData, the terminating NUL included
  const void* lpData;   // a line, or words in the hand-over's form
};

// A handed-over line (or a second start's words) and the number of instances that ran when it
// came.
struct AppHandedLine {
  std::string text;    // the line; the words each followed by its NUL
  bool words = false;  // text holds a process's words
  int32_t count = 0;
  CmdInput input() const { return words ? CmdInput::Words(text) : CmdInput(text.c_str()); }
};

struct AppStateRecord {
  char* path[kAppPathBuffers];  // path[0] owns the block
  int32_t lockReady;            // 1 from early start-up to the end of shutdown (AppLock itself
                                // is a static mutex, usable at any time)
  CmdAppContext ctx;            // the application's commands and environment
  AppTick tick;
  PlugIfaceLists plugins;
  Board board;
  char* syspath;                // the program's folder with its trailing '/', heap
  int32_t instance;             // 1..100; 0 without an instance slot
  plat::Instance slot;          // this instance's slot (the shared count)
  gwObject* gw;
  int32_t GUIMessageBoxActive;  // a message box or a file dialog is up
  int32_t modalDepth;           // modal loops running (a handed-over line waits for them)
  plat::Window* mainNative;     // the main window the hand-over talks to, once it exists
  // Hand-over: the server, lines waiting for a modal to end and the timer that retries them.
  plat::HandoverServer handover;
  std::deque<AppHandedLine> handoverQueue;
  uintptr_t handoverTimer;
  // While a handed-over line runs: the instances that ran when it came, its sender among them
  // (the sender may be gone by the time it runs); 0 otherwise.
  int32_t handoverCount;
};

extern AppStateRecord AppState;

// Holds AppLock while it lives.
class AppLockGuard {
 public:
  AppLockGuard() { AppLock.lock(); }
  ~AppLockGuard() { AppLock.unlock(); }
  AppLockGuard(const AppLockGuard&) = delete;
  AppLockGuard& operator=(const AppLockGuard&) = delete;
};

// ---- Life of the program ----
// Returns only when the processor has SSE2 (on x86; elsewhere there is nothing to check).
void AppCpuCheck();
// 1 when the leaf-1 feature word has SSE2 and the probe ran an SSE2 instruction.
int AppCpuSse2(uint32_t leaf1Edx, int probe);
// The whole life of the program for a command line (the process's words, or a line); the exit
// code.
int AppMain(const CmdInput& line);
// The process's words after the program's name, each followed by its NUL (CmdInput::Words):
// every word reaches the commands as it stands, whatever bytes it holds.
std::string AppCommandWords(int argc, char** argv);
int AppInit(CmdAppContext* context);
int AppLateInit();
void AppCleanup();

// ---- Instances ----
int AppSharedCounterOpen(const char* name);
int AppInstanceCount();
void AppWindowToFront(plat::Window* window, CmdEnv* env);

// ---- Log ----
// <program folder><base name>[instance].log, or the log kept in the state folder instead; empty
// when the program's name can't be had.
std::string AppLogPath();
FILE* LogFileOpen();
char* LogFileName(char* text);
int LogViewClose();

// A file the program keeps (its log, its key list), opened for this run alone and emptied: at the
// first of its names that can be had beside the program, else in the user's state folder. A name
// that a running instance holds (lock) or that is no regular file of this user's own passes to
// the next; a folder that refuses the file passes to the state folder.
struct AppKeptFile {
  int fd = -1;            // open for writing; -1 when the file could be had nowhere
  std::string path;       // where it is, as the file is opened by
  std::string besideWhy;  // why not beside the program (names marked); empty when it is there
  std::string stateWhy;   // why not in the state folder either (fd -1)
};
// lock: the file is held (flock) while it is open, and a name held so passes to the next.
AppKeptFile AppKeptFileOpen(const std::string& folder, const std::vector<std::string>& names, bool lock);
// Why a file the program keeps was refused: a code of plat::fileOpenOwn, or a negative errno.
std::string AppKeptWhy(int code);

// ---- Hand-over ----
// Sends a line (or the process's words, framed as they are) to the running instance:
// 1 accepted, -1 no instance serves, 0 refused or failed (logged "***can`t send cmd").
int __CmdSendToInstance(const CmdInput& line);
// The receiver, on the GUI thread: 1 when the line or the words were run (or queued behind a
// modal), 0 when the data was ignored. The data are a line with its NUL, or words in the
// hand-over's form (a NUL, then each word with its NUL; plat/core/handover.h).
int __CmdCopyDataCall(CmdAppContext* context, const AppCopyData* data);
// Runs the lines that waited for a modal to end; nothing while one is still up.
void AppHandoverFlush();
// Serves the hand-over socket for the main window (AppState.mainNative): 1 serving,
// plat::kHandoverHeld another instance serves it, 0 not served (said in the log and on standard
// error).
int AppHandoverServe();
void AppHandoverStop();
