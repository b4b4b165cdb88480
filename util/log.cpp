#include "util/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "util/name_marks.h"
#include "util/slots.h"

namespace {

// Without a platform dialog the message still reaches the user's terminal.
int stderrBox(const char* text, const char* caption) {
  const std::string t = __nameMarksResolved(text ? text : ""), c = __nameMarksResolved(caption ? caption : "");
  std::fprintf(stderr, "%s%s%s\n", c.c_str(), c.empty() ? "" : ": ", t.c_str());
  return 1;
}
int terminalBox(void*, const char* text, const char* caption, unsigned) { return stderrBox(text, caption); }

struct ClibState {
  std::recursive_mutex lock;  // reports may come from the tick thread too
  ClibLogOpenFn opener = nullptr;
  FILE* stream = nullptr;
  bool errorsReported = false;
  int32_t budget = kClibReportBudget;
  ClibMsgBoxFn hookFirst = __clibMessageBox;
  ClibMsgBoxFn hookSecond = __clibMessageBox;
  ClibErrPrinterFn printer = nullptr;
  slots::Slot<ClibMsgBoxFn> platformBox{terminalBox, "__clibPlatformMessageBoxSet"};
  bool noticeToLog = false;
  bool initialised = false;
};

ClibState& state() {
  static ClibState s;
  return s;
}

// Runs f on the state with its lock held.
template <typename F>
auto locked(F f) {
  ClibState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  return f(s);
}

// Writes one line; the caller holds the lock.
void writeLineV(ClibState& s, const char* fmt, va_list ap) {
  if (!s.opener) return;
  if (!s.stream) {
    s.stream = s.opener();
    if (!s.stream) return;  // this line is dropped; the next one tries again
  }
  // A line that carries a file name is written with the name as UTF-8: the log is read by a
  // text viewer, which takes the whole file for another encoding at one byte that is not UTF-8.
  char small[512];
  va_list again;
  va_copy(again, ap);
  const int n = std::vsnprintf(small, sizeof small, fmt, ap);
  if (n < 0) {
    va_end(again);
    return;
  }
  std::string line;
  try {
    if (static_cast<size_t>(n) < sizeof small) {
      line.assign(small, static_cast<size_t>(n));
    } else {
      line.resize(static_cast<size_t>(n) + 1);
      std::vsnprintf(line.data(), line.size(), fmt, again);
      line.resize(static_cast<size_t>(n));
    }
    if (__nameMarksIn(line)) line = __nameMarksResolved(line);
  } catch (const std::bad_alloc&) {
    line.assign(small, std::min(static_cast<size_t>(n), sizeof small - 1));  // the line cut, not lost
  }
  va_end(again);
  std::fwrite(line.data(), 1, line.size(), s.stream);
  std::fputc('\n', s.stream);
  std::fflush(s.stream);
}

void writeLine(ClibState& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void writeLine(ClibState& s, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  writeLineV(s, fmt, ap);
  va_end(ap);
}

}  // namespace

int __clibInit(ClibErrPrinterFn printer, ClibLogOpenFn opener) {
  ClibState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  const bool bringsLog = opener && !s.opener;
  const bool bringsPrinter = printer && !s.printer;
  if (s.initialised && !bringsLog && !bringsPrinter) return 0;
  if (bringsPrinter) s.printer = printer;
  if (bringsLog) s.opener = opener;
  s.initialised = true;
  return 0;
}

void __clibLogSetOpen(ClibLogOpenFn opener) {
  locked([&](ClibState& s) { s.opener = opener; });
}

int __clibLogEnabled() {
  return locked([](ClibState& s) { return s.opener ? 1 : 0; });
}

void __clibLog(const char* fmt, ...) {
  ClibState& s = state();
  if (fmt) {
    std::lock_guard<std::recursive_mutex> g(s.lock);
    va_list ap;
    va_start(ap, fmt);
    writeLineV(s, fmt, ap);
    va_end(ap);
    return;
  }
  ClibMsgBoxFn hook = nullptr;
  {
    std::lock_guard<std::recursive_mutex> g(s.lock);
    if (s.errorsReported && s.noticeToLog) writeLine(s, "%s", kClibExitMessage);
    // A log that could not be kept was said on standard error already: the notice would send the
    // user to a file that is not there.
    const bool logKept = !s.opener || s.stream;
    if (s.errorsReported && s.noticeToLog && logKept) stderrBox(kClibExitMessage, nullptr);
    if (s.stream) {
      std::fclose(s.stream);
      s.stream = nullptr;
    }
    if (s.errorsReported && !s.noticeToLog && logKept) hook = s.hookSecond;
  }
  // The box is shown without the lock: it may run a loop that logs.
  if (hook) hook(nullptr, kClibExitMessage, nullptr, 0);
}

void __clibSetExitNoticeToLog(int toLog) {
  locked([&](ClibState& s) { s.noticeToLog = toLog != 0; });
}

static const char* __clibErrorText(int32_t code) {
  switch (code) {
    case kClibNoMemory: return "can`t alloc memory";
    case kClibFatal: return "fatal error";
    case kClibException: return "expection";
    case kClibUnknownType: return "unknow type";
    case kClibLeak: return "memory leak";
    case kClibNoAccess: return "there is no data access";
    case kClibLargeSize: return "large size";
    default: return "error";
  }
}

void __clibErrorNoted() {
  locked([](ClibState& s) { s.errorsReported = true; });
}

void __clibError(const char* name, int32_t code) {
  ClibState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (s.budget < 1) return;
  --s.budget;
  s.errorsReported = true;
  const char* text = __clibErrorText(code);
  if (!name) name = "";
  if (s.budget == 0)
    writeLine(s, "@! %s(): %s", name, text);
  else
    writeLine(s, "@ %s(): %s", name, text);
}

void __clibLogDouble(char* buffer, const char* label, double value) {
  char local[64];
  char* out = buffer ? buffer : local;
  std::snprintf(out, 64, "%.30g", value);
  __clibLog("\t %s    \t%s", label ? label : "", out);
}

void __clibLogDouble(const char* label, double value) { __clibLogDouble(nullptr, label, value); }

void __clibSetMsgHooks(ClibMsgBoxFn first, ClibMsgBoxFn second) {
  locked([&](ClibState& s) {
    s.hookFirst = first ? first : __clibMessageBox;
    s.hookSecond = second ? second : __clibMessageBox;
  });
}

int __clibMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
  const ClibMsgBoxFn box = locked([](ClibState& s) { return s.platformBox(); });
  // Foreground window and question icon.
  return box(owner, text, caption, style | 0x10020u);
}

int __clibSetErrPrinter(ClibErrPrinterFn printer) {
  locked([&](ClibState& s) { s.printer = printer; });
  return 0;
}

ClibErrPrinterFn __clibErrPrinter() {
  return locked([](ClibState& s) { return s.printer; });
}

int __clibPlatformMessageBoxSet(ClibMsgBoxFn box) {
  return locked([&](ClibState& s) { return s.platformBox.set(box); });
}

ClibMsgBoxFn __clibPlatformMessageBoxStandIn() {
  return locked([](ClibState& s) { return s.platformBox.standIn(); });
}

int __clibErrorsReported() {
  return locked([](ClibState& s) { return s.errorsReported ? 1 : 0; });
}

void __clibReset() {
  ClibState& s = state();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (s.stream) std::fclose(s.stream);
  s.stream = nullptr;
  s.opener = nullptr;
  s.errorsReported = false;
  s.budget = kClibReportBudget;
  s.hookFirst = __clibMessageBox;
  s.hookSecond = __clibMessageBox;
  s.printer = nullptr;
  s.noticeToLog = false;
  s.initialised = false;
}
