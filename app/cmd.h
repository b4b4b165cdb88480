// The command language in the shell: command groups register commands on a context, and each
// segment of a line (app/cmdparse/cmd_parse.h reads them) goes to the first command of the
// context whose name matches. Also the caller's environment, the keyword-table driver of
// KEY=value texts and the writer of the command list file.
#pragma once

#include <cstdint>

#include "app/cmdparse/cmd_parse.h"
#include "graph/cmdctx.h"
#include "io/settings.h"
#include "util/list.h"

constexpr int kCmdListTextMax = 100;     // characters of a title or name in the command list

constexpr const char* kCmdListFile = "cmdlist.txt";
constexpr const char* kCmdProgramName = "ZOLK32.exe";  // the command list names the program so
// The command list not written anywhere: why not beside the program, why not in the user's state
// folder.
constexpr const char* kMsgCmdListNotWritten = "***can`t write the key list: %s; %s...";
// The command list written in the user's state folder, and why not beside the program.
constexpr const char* kMsgCmdListElsewhere = "the key list is \"%s\" (%s)";

// Log texts.
constexpr const char* kMsgCmdEmptyArg = "Line %d error: empty arg: cmd [%s]:\tcount args %d %s";
constexpr const char* kMsgCmdCallFailed = "Line %d error: call cmd [%s]";
// On the status line after a command that could not take all its words (kCmdWordsMax).
constexpr const char* kMsgCmdNamesDropped = "%d names were not taken: one command takes at most %d";
constexpr const char* kMsgCmdNameDropped = "1 name was not taken: one command takes at most %d";

// A setting of the data input/output services as the command environment shows it. The word
// itself is io's (g_ioSettings): the commands, the services and the I/O panels read and write
// one storage.
class CmdIoSetting {
 public:
  constexpr explicit CmdIoSetting(int32_t IOGlobalSettings::*field) : field_(field) {}
  CmdIoSetting(const CmdIoSetting&) = default;
  // Assigning a whole environment leaves the settings alone: there is only one of each.
  CmdIoSetting& operator=(const CmdIoSetting&) { return *this; }
  CmdIoSetting& operator=(int32_t value) {
    g_ioSettings.*field_ = value;
    return *this;
  }
  operator int32_t() const { return g_ioSettings.*field_; }

 private:
  int32_t IOGlobalSettings::*field_;
};

// The environment of the caller: the process-wide opening and saving settings of the data
// input/output services (start-up puts their defaults in place), then the flags of the shell.
struct CmdEnv {
  CmdIoSetting projectNew{&IOGlobalSettings::projectNew};                // opening: 1 "open" makes a new bank
  CmdIoSetting unsignedMinimum{&IOGlobalSettings::unsignedMinimum};      // opening: signedness test by the minimum
  CmdIoSetting dosUnix{&IOGlobalSettings::dosUnix};                      // saving: 0 native, 1 swapped, 2 as the input
  CmdIoSetting inputTypesExclude{&IOGlobalSettings::inputTypesExclude};  // saving: default type from the template
  CmdIoSetting ieeeExclude{&IOGlobalSettings::ieeeExclude};              // opening: 8-byte raw elements as integers
  CmdIoSetting serviceOldFormat{&IOGlobalSettings::serviceOldFormat};    // saving: service file after raw saves only
  CmdIoSetting backupData{&IOGlobalSettings::backupData};                // saving: an existing target kept as ".bak"
  CmdIoSetting serviceDosExt{&IOGlobalSettings::serviceDosExt};          // saving: service extension cut to three
  CmdIoSetting backupServices{&IOGlobalSettings::backupServices};        // saving: side files kept as ".bak"

  int32_t quit = 0;        // set by "exit"
  int32_t exitDialog = 0;  // 0: the main window closes without asking
  int32_t raise = 0;       // a handed-over line asks the running instance to come to the front
  int32_t close = 0;       // a handed-over line asks the running instance to close
};

// The application's context: its commands, its environment and the context whose command
// list a run walks.
struct CmdAppContext : CmdContext {
  CmdEnv env;
  CmdContext* current;
};

// ---- Registration and running ----
// Registers the group (once) and appends its commands to the context's list.
void __CmdInstanceInit(CmdContext* context, CmdGroup* group);
// Runs the line (or a process's words) on the context, then on the board.
void __CmdLineExec(CmdAppContext* context, const CmdInput& line);
void __CmdLineExecOne(CmdRecord* cmd, const CmdInput& line, CmdAppContext* context);
int __CmdCall(CmdRecord* cmd, CmdEnv* env, CmdSegment* seg, CmdAppContext* context);
void __CmdListFree(CmdContext* context);

// ---- The command list file ----
int __CmdKeyListWrite(const char* folder);

// ---- Observation (developer tools) ----
// Called after a handler returned, with what it received.
using CmdTraceFn = void (*)(const CmdRecord* cmd, const CmdArgs* args, const CmdHandlerIO* io, int result);
// Until one is set nothing watches; null is refused (logged, 0), the stand-in ends watching.
int __CmdTraceSet(CmdTraceFn fn);
CmdTraceFn __CmdTraceStandIn();
