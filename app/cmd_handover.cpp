// The hand-over of a command line between instances: the sender of a second start, and the
// receiver that runs a handed-over line on the GUI thread of the running instance.
#include <cctype>
#include <cstring>
#include <string>

#include "app/app.h"
#include "plat/timer.h"
#include "plat/window.h"
#include "util/log.h"

namespace {

constexpr uint32_t kQueueRetryMs = 200;

bool modalUp() { return AppState.GUIMessageBoxActive != 0 || AppState.modalDepth > 0; }

bool onlyBlanks(const std::string& line) {
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

void runHandedOver(CmdAppContext* context, const std::string& line) {
  try {
    __CmdLineExec(context, line.c_str());
  } catch (...) {
    __clibError("__CmdCopyDataCall", kClibException);
  }
  // A line without any segment is what a second start without a command line sends.
  if (onlyBlanks(line)) context->env.raise = 1;
  plat::Window* main = AppState.mainNative;
  if (context->env.close) {
    // Posted: the window closes after the sender has its answer.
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

// The server's thread: the line runs on the GUI thread, through the main window.
int serve(void*, const char* line) {
  plat::Window* main = AppState.mainNative;
  if (!main || !line) return 0;
  AppCopyData data{kCopyDataTag, static_cast<uint32_t>(std::strlen(line) + 1), line};
  bool cancelled = false;
  const plat::LResult r = plat::sendEx(main, plat::kMsgCopyData, 0, reinterpret_cast<plat::LParam>(&data),
                                       &AppState.handoverCancel, &cancelled);
  return !cancelled && r != 0 ? 1 : 0;
}

}  // namespace

int __CmdCopyDataCall(CmdAppContext* context, const AppCopyData* data) {
  if (!context || !data || data->dwData != kCopyDataTag || !data->lpData || data->cbData < 1) return 0;
  const char* text = static_cast<const char*>(data->lpData);
  // Measured within the announced size: a text without its NUL there is not taken.
  const size_t len = strnlen(text, data->cbData);
  if (len == 0 || len != data->cbData - 1) return 0;
  std::string line(text, len);
  if (modalUp()) {
    // A dialog or a modal loop may still use what the line would change: it waits.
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
    std::string line = std::move(AppState.handoverQueue.front());
    AppState.handoverQueue.pop_front();
    runHandedOver(&AppState.ctx, line);
    if (modalUp()) return;  // the line itself opened a dialog
  }
  retryTimerStop();
}

int AppHandoverServe() {
  if (!AppState.mainNative || AppState.slot.number == 0) return 0;
  AppState.handoverCancel.reset();
  return plat::handoverStart(AppState.handover, AppState.slot.folder, serve, nullptr);
}

void AppHandoverStop() {
  AppState.handoverCancel.cancel();
  plat::handoverStop(AppState.handover);
  retryTimerStop();
  AppState.handoverQueue.clear();
}

int __CmdSendToInstance(const char* line) {
  if (!line || !*line) return 0;
  std::string folder = AppState.slot.folder;
  if (folder.empty() && !plat::instanceFolder(folder)) return -1;
  const int r = plat::handoverSend(folder, line);
  if (r == 1 || r == -1) return r;
  __clibLog("%s", kMsgCantSendCmd);
  return 0;
}
