// The error log: free-form lines, budgeted error reports, and the one message at exit
// that tells the user to look at the log.
#pragma once

#include <cstdint>
#include <cstdio>

// Failure kinds that a report names; any other value reads "error".
enum ClibErrorCode : int32_t {
  kClibNoMemory = -3,    // "can`t alloc memory"
  kClibFatal = -4,       // "fatal error"
  kClibException = -5,   // "expection"
  kClibUnknownType = -6, // "unknow type"
  kClibLeak = -7,        // "memory leak"
  kClibNoAccess = -8,    // "there is no data access"
  kClibLargeSize = -9,   // "large size"
};

// Opens the log lazily; returns a writable stream or nullptr.
using ClibLogOpenFn = FILE* (*)();
// Shaped as the platform's message box: owner, text, caption, style -> result.
using ClibMsgBoxFn = int (*)(void* owner, const char* text, const char* caption, unsigned style);
// Optional printf-shaped error printer kept for the toolkit.
using ClibErrPrinterFn = int (*)(const char* fmt, ...);

constexpr int kClibReportBudget = 100;
constexpr const char* kClibExitMessage = "accepted of errors in the application: please check log file...";

int __clibInit(ClibErrPrinterFn printer, ClibLogOpenFn opener);
void __clibLogSetOpen(ClibLogOpenFn opener);
int __clibLogEnabled();

// Writes one printf-formatted line and flushes it. nullptr closes the log and, when any
// error was reported during the run, gives the exit message once: in a message box through the
// hook, or, when set so, as the log's last line and on standard error.
void __clibLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// 1: the exit message goes to the log and standard error instead of a box, for an end that
// nobody at the screen asked for (a box would hold the process until someone answers it).
// 0 (the start state): the box.
void __clibSetExitNoticeToLog(int toLog);

// One report line "@ name(): text"; the report that exhausts the budget reads "@! ...".
void __clibError(const char* name, int32_t code);
// Counts a failure already logged in its own words (a command line that failed) as an error, so
// that the end of the run tells about the log.
void __clibErrorNoted();

// Logs "\t label    \tvalue" with the value in 30 significant digits; the text is also
// left in the caller's buffer (at least 64 bytes) when one is given.
void __clibLogDouble(char* buffer, const char* label, double value);
void __clibLogDouble(const char* label, double value);

void __clibSetMsgHooks(ClibMsgBoxFn first, ClibMsgBoxFn second);
int __clibMessageBox(void* owner, const char* text, const char* caption, unsigned style);
int __clibSetErrPrinter(ClibErrPrinterFn printer);
ClibErrPrinterFn __clibErrPrinter();

// Where the default message box goes: the user's terminal until a platform dialog is set
// here. Null is refused (logged, 0).
int __clibPlatformMessageBoxSet(ClibMsgBoxFn box);
ClibMsgBoxFn __clibPlatformMessageBoxStandIn();

// Whether any report was written in this run (the exit message depends on it).
int __clibErrorsReported();

// Puts the library back to its start state (closing an open log). For tests and tools
// that run several independent scenarios in one process.
void __clibReset();
