// The scripted dialog provider: answers from a queue and records every question.
#include "plat/dialog.h"

namespace plat {

// Queues a file answer; fileOp treats one with no paths as a cancel, and a filterIndex of 0 keeps
// the request's index.
void ScriptedDialogs::answerFiles(std::vector<std::string> paths, int filterIndex) {
  ScriptAnswer a;
  a.kind = ScriptAnswer::kFiles;
  a.paths = std::move(paths);
  a.filterIndex = filterIndex;
  answers_.push_back(std::move(a));
}

void ScriptedDialogs::answerCancel() {
  ScriptAnswer a;
  a.kind = ScriptAnswer::kCancel;
  answers_.push_back(std::move(a));
}

void ScriptedDialogs::answerBox(int result) {
  ScriptAnswer a;
  a.kind = ScriptAnswer::kBox;
  a.boxResult = result;
  answers_.push_back(std::move(a));
}

void ScriptedDialogs::answer(ScriptAnswer a) { answers_.push_back(std::move(a)); }

// The table is rebuilt on each call and points at this object, so the object must outlive any
// installation of it.
const DialogProvider& ScriptedDialogs::provider() {
  table_ = DialogProvider{"scripted", &ScriptedDialogs::boxOp, &ScriptedDialogs::fileOp, this};
  return table_;
}

void ScriptedDialogs::install() {
  // The previous provider is saved only on the first install, so a second install does not record
  // the scripted table as the one to restore.
  if (!installed_) previous_ = dialogProvider();
  installed_ = true;
  dialogSetProvider(&provider());
}

ScriptedDialogs::~ScriptedDialogs() {
  if (installed_) dialogSetProvider(&previous_);
}

int ScriptedDialogs::boxOp(void* self, void*, const char* text, const char* caption, unsigned style) {
  auto* me = static_cast<ScriptedDialogs*>(self);
  ScriptCall call;
  call.isBox = true;
  call.text = text ? text : "";
  // A null caption is recorded as the default caption, so calls() shows what the box would read.
  call.caption = caption ? caption : kMbDefaultCaption;
  call.style = style;
  me->calls_.push_back(std::move(call));
  // A box takes the next box answer; a file answer in front of it is a script error and is
  // left for the file dialog it was meant for.
  if (!me->answers_.empty() && me->answers_.front().kind == ScriptAnswer::kBox) {
    int r = me->answers_.front().boxResult;
    me->answers_.pop_front();
    return r;
  }
  return messageBoxDismissed(style);
}

int ScriptedDialogs::fileOp(void* self, const FileDialogRequest& req, FileDialogResult& out) {
  auto* me = static_cast<ScriptedDialogs*>(self);
  ScriptCall call;
  call.request = req;
  // The callback is cleared so the recorded copy does not hold the caller's std::function.
  call.request.onFilterChange = nullptr;
  me->calls_.push_back(std::move(call));
  out = FileDialogResult{};
  out.filterIndex = req.filterIndex;
  // A box answer at the front is left in the queue, and the dialog reads as cancelled.
  if (me->answers_.empty() || me->answers_.front().kind == ScriptAnswer::kBox) return 0;
  ScriptAnswer a = std::move(me->answers_.front());
  me->answers_.pop_front();
  // Each change is reported in order and the last one stays. For example, changes {2,3} with
  // filterIndex 0 end at 3.
  for (int change : a.filterChanges) {
    out.filterIndex = change;
    if (req.onFilterChange) req.onFilterChange(change);
  }
  if (a.filterIndex) out.filterIndex = a.filterIndex;
  // A kCancel answer is still used up, and its filter changes still apply.
  if (a.kind != ScriptAnswer::kFiles || a.paths.empty()) return 0;
  out.paths = std::move(a.paths);
  out.status = 1;
  return 1;
}

}  // namespace plat
