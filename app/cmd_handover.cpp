// The hand-over of a command line between instances: the sender of a second start, and the
// receiver that runs a handed-over line on the GUI thread of the running instance.
//
// The server's thread answers a sender as soon as its line is taken, and never waits for the
// GUI thread: that thread may be inside a dialog for minutes. Taken lines wait in an inbox, and
// each is posted to the GUI thread as it is taken, so that it keeps its place among the user's
// input: a busy program runs it before a click given after the second start ended, as the
// classic desktop's sent copy-data message did. A thread timer runs what a modal loop's dropped
// posts left, once no input waits. A line that comes while a dialog or a modal loop is up is
// held and runs, in order, once it is over.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "app/app.h"
#include "gw/gw.h"
#include "plat/core/handover.h"
#include "plat/timer.h"
#include "plat/window.h"
#include "util/log.h"
#include "util/text.h"

namespace {

constexpr uint32_t kQueueRetryMs = 200;
// How long the timer runs waiting lines in one go before the GUI thread serves its windows again.
constexpr uint32_t kInboxSliceMs = 50;

// Lines waiting to run, in the inbox and held behind a dialog together, are bounded: past the
// bound a sender is refused (it says so and ends with status 1) rather than the program growing
// without limit while a dialog is up or the GUI thread is busy.
constexpr size_t kWaitingLinesMax = 10000;
constexpr size_t kWaitingBytesMax = size_t{16} << 20;

// A line the server took, numbered in the order they came; its posted message carries the number.
struct TakenLine {
  uint64_t number;
  AppHandedLine line;
};

// Lines the server took, for the GUI thread.
struct Inbox {
  std::mutex lock;
  std::deque<TakenLine> lines;
  size_t bytes = 0;     // text of the lines
  uint64_t taken = 0;   // lines taken so far
  uintptr_t timer = 0;  // the GUI thread's wake-up while lines wait
};

// The lines held behind a dialog (the GUI thread's queue), as the server's thread can read them.
std::atomic<size_t> gHeldLines{0}, gHeldBytes{0};

// Counted as lines join and leave the queue, not by walking it each time.
void heldAdd(const AppHandedLine& l, int sign) {
  if (sign > 0) {
    gHeldLines += 1;
    gHeldBytes += l.text.size();
  } else {
    gHeldLines -= 1;
    gHeldBytes -= l.text.size();
  }
}

Inbox& inbox() {
  static Inbox box;
  return box;
}

bool modalUp() { return AppState.GUIMessageBoxActive != 0 || AppState.modalDepth > 0; }

// What a payload of size bytes holds: a line with its NUL (a non-empty text whose only NUL is
// the last byte), or words (a NUL, then each word with its NUL). False for anything else.
bool handedOf(const char* payload, size_t size, AppHandedLine* out) {
  if (!payload || size < 1) return false;
  if (payload[0] != 0) {
    // A line is read no further than its NUL: a size that claims more is refused unread.
    const size_t len = strnlen(payload, size);
    if (len != size - 1) return false;
    out->words = false;
    out->text.assign(payload, len);
    return true;
  }
  if (size < 2 || payload[size - 1] != 0) return false;  // no word at all, or no NUL after the last
  out->words = true;
  out->text.assign(payload + 1, size - 1);
  return true;
}

// The payload that carries a handed line to the main window again.
std::string payloadOf(const AppHandedLine& line) {
  return line.words ? std::string(1, '\0') + line.text : line.text + '\0';
}

bool onlyBlanks(const std::string& line) {
  for (char c : line)
    if (!__chrIsSpace(c)) return false;
  return true;
}

void runHandedOver(CmdAppContext* context, const AppHandedLine& line) {
  const int32_t before = AppState.handoverCount;
  AppState.handoverCount = line.count;
  try {
    __CmdLineExec(context, line.input());
  } catch (...) {
    __clibError("__CmdCopyDataCall", kClibException);
  }
  AppState.handoverCount = before;
  // A line without any segment is what a second start without a command line sends.
  if (!line.words && onlyBlanks(line.text)) context->env.raise = 1;
  plat::Window* main = AppState.mainNative;
  if (context->env.close) {
    // Nobody who asked for this end is at the screen to answer a box about the log.
    __clibSetExitNoticeToLog(1);
    // Posted: the window closes after the line's own work is done.
    if (main && plat::windowIsValid(main)) plat::post(main, plat::kMsgClose, 0, 0);
  } else if (context->env.raise) {
    context->env.raise = 0;
    if (main && plat::windowIsValid(main)) AppWindowToFront(main, &context->env);
  }
}

void retryQueued(plat::Window*, uintptr_t, uint32_t, void*) { AppHandoverFlush(); }

void retryTimerStop() {
  if (AppState.handoverTimer) plat::timerKill(nullptr, AppState.handoverTimer);
  AppState.handoverTimer = 0;
}

// The GUI thread: the waiting lines up to the numbered one go to the main window, in order, as
// the system's copy-data message; in a slice, those that the slice's time leaves wait.
void runInbox(uint64_t upTo, bool slice) {
  Inbox& box = inbox();
  const uint32_t start = plat::timeMs();
  for (;;) {
    if (slice && plat::timeMs() - start >= kInboxSliceMs) return;
    AppHandedLine line;
    {
      std::lock_guard<std::mutex> g(box.lock);
      if (box.lines.empty()) {
        if (box.timer) plat::timerKill(nullptr, box.timer);
        box.timer = 0;
        return;
      }
      if (box.lines.front().number > upTo) return;
      line = std::move(box.lines.front().line);
      box.lines.pop_front();
      box.bytes -= line.text.size();
    }
    plat::Window* main = AppState.mainNative;
    if (!main || !plat::windowIsValid(main)) continue;
    const std::string payload = payloadOf(line);
    AppCopyData data{kCopyDataTag, static_cast<uint32_t>(payload.size()), payload.data()};
    const int32_t before = AppState.handoverCount;
    AppState.handoverCount = line.count;
    plat::send(main, plat::kMsgCopyData, 0, reinterpret_cast<plat::LParam>(&data));
    AppState.handoverCount = before;
  }
}

// A line's posted message: that line, and any before it whose message a modal loop dropped.
void takePosted(uintptr_t number) { runInbox(number, false); }

// The timer: what dropped messages left, in slices with the windows served between them.
void takeLeft(plat::Window*, uintptr_t, uint32_t, void*) { runInbox(std::numeric_limits<uint64_t>::max(), true); }

void inboxClear() {
  Inbox& box = inbox();
  std::lock_guard<std::mutex> g(box.lock);
  box.lines.clear();
  box.bytes = 0;
  if (box.timer) plat::timerKill(nullptr, box.timer);
  box.timer = 0;
}

// The server's thread: takes the line for the GUI thread and answers at once.
int serve(void*, const char* payload, size_t size) {
  plat::Window* main = AppState.mainNative;
  AppHandedLine taken;
  if (!main || !plat::windowIsValid(main) || !handedOf(payload, size, &taken)) return 0;
  // The sender still runs now; by the time the line runs it may be gone.
  taken.count = plat::instanceCount(AppState.slot);
  Inbox& box = inbox();
  std::lock_guard<std::mutex> g(box.lock);
  if (box.lines.size() + gHeldLines.load() >= kWaitingLinesMax ||
      box.bytes + gHeldBytes.load() + taken.text.size() > kWaitingBytesMax)
    return 0;
  // The loop takes a timer only once no input waits: a busy program would run the line after
  // clicks and keys given after its answer. The posted message keeps the line's place; posted
  // under the lock, the messages come in the order of the lines.
  if (!box.timer) box.timer = plat::timerSet(nullptr, 0, plat::kTimerMinimumMs, takeLeft, nullptr);
  if (!box.timer) return 0;  // the loop is gone: nothing would run it
  const uint64_t number = ++box.taken;
  if (!gwPostCallTo(main, takePosted, static_cast<uintptr_t>(number))) return 0;
  box.bytes += taken.text.size();
  box.lines.push_back(TakenLine{number, std::move(taken)});
  return 1;
}

}  // namespace

int __CmdCopyDataCall(CmdAppContext* context, const AppCopyData* data) {
  if (!context || !data || data->dwData != kCopyDataTag || !data->lpData || data->cbData < 1) return 0;
  // Read within the announced size: a text without its NUL there is not taken.
  AppHandedLine line;
  if (!handedOf(static_cast<const char*>(data->lpData), data->cbData, &line)) return 0;
  line.count = AppState.handoverCount;
  if (modalUp()) {
    // A dialog or a modal loop may still use what the line would change: it waits.
    heldAdd(line, 1);
    AppState.handoverQueue.push_back(std::move(line));
    if (!AppState.handoverTimer)
      AppState.handoverTimer = plat::timerSet(nullptr, 0, kQueueRetryMs, retryQueued, nullptr);
    return 1;
  }
  AppHandoverFlush();
  runHandedOver(context, line);
  return 1;
}

void AppHandoverFlush() {
  if (modalUp()) return;
  while (!AppState.handoverQueue.empty()) {
    AppHandedLine line = std::move(AppState.handoverQueue.front());
    AppState.handoverQueue.pop_front();
    heldAdd(line, -1);
    runHandedOver(&AppState.ctx, line);
    if (modalUp()) return;  // the line itself opened a dialog
  }
  retryTimerStop();
}

int AppHandoverServe() {
  // Without a slot the start said already why it keeps to no single instance.
  if (!AppState.mainNative || AppState.slot.number == 0) return 0;
  const int r = plat::handoverStart(AppState.handover, AppState.slot.folder, serve, nullptr);
  if (r == 0) {
    // A second start would find nobody to take its line and open a window of its own.
    const std::string why = kMsgHandoverNotServed + AppState.handover.why;
    __clibLog(kMsgSingleInstanceOff, why.c_str());
    std::fprintf(stderr, kMsgSingleInstanceOffNow, why.c_str());
    std::fputc('\n', stderr);
  }
  return r;
}

void AppHandoverStop() {
  plat::handoverStop(AppState.handover);
  inboxClear();
  retryTimerStop();
  AppState.handoverQueue.clear();
  gHeldLines = 0;
  gHeldBytes = 0;
}

int __CmdSendToInstance(const CmdInput& line) {
  if (line.empty()) return 0;
  // The words go as they are: a name holding a quote or a blank stays that name.
  const std::vector<char> frame = line.words ? plat::handoverFrameWords(std::string(line.text, line.words))
                                             : plat::handoverFrame(line.text);
  if (frame.empty()) {
    // Said as it is: the running instance never saw the line, so it did not refuse it.
    __clibLog("%s", kMsgCantSendCmd);
    std::fprintf(stderr, kMsgHandoverTooLong, static_cast<unsigned>(plat::kHandoverCap - 1));
    std::fputc('\n', stderr);
    return 0;
  }
  std::string folder = AppState.slot.folder;
  if (folder.empty() && !plat::instanceFolder(folder)) return -1;
  const int r = plat::handoverSendFrame(folder, frame);
  if (r == 1 || r == -1) return r;
  __clibLog("%s", kMsgCantSendCmd);
  // Whoever started this second start learns that its line was not taken.
  std::fprintf(stderr, "%s\n", r == 0 ? kMsgHandoverRefused : kMsgHandoverNoAnswer);
  return 0;
}
