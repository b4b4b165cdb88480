/*
 * Builds a platform file-dialog request from the caller's title, flags, filter and entry, shows it
 * with the program's modal-question guard raised, and turns the answer back into the classic
 * buffer form. GUIFileDialog copies one chosen path into the caller's buffer, or leaves
 * multi-select packing to the platform. __io_SaveDialog wraps it for saves with a 4096-byte buffer
 * that holds the proposed name. The guard is dropped before any result is read, so the previous
 * guard value is back and the handover is flushed first.
 */
#include "io/cell/dialogs.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "graph/board.h"
#include "plat/dialog.h"

namespace {

// On an open, the flags written back to the caller keep only these two bits of the dialog's
// answer.
constexpr unsigned kOpenKeep = plat::kOfnAllowMultiSelect | plat::kOfnReadOnly;

plat::FileDialogRequest makeRequest(void* owner, const char* title, unsigned flags, const char* filter,
                                    int defaultKind, int32_t entry, int operation) {
  plat::FileDialogRequest r;
  // Any operation from kIoDialogSave upward is a save dialog; kIoDialogOpen and lower are opens.
  r.mode = operation >= kIoDialogSave ? plat::kFileSave : plat::kFileOpen;
  r.owner = owner;
  r.title = title ? title : "";
  r.flags = flags;
  r.filterIndex = entry;
  r.initialFolder = ".";
  // The caller's filter wins; without one, defaultKind 1 offers text files then all files, and any
  // other kind offers only all files.
  if (filter && *filter) {
    r.filters = plat::fileFilterParse(filter);
  } else if (defaultKind == 1) {
    r.filters = plat::fileFilterParse("Text\0*.txt\0All\0*.*\0");
  } else {
    r.filters = plat::fileFilterParse("All\0*.*\0");
  }
  r.defaultExt = defaultKind == 1 ? ".txt" : ".fits";
  return r;
}

// Keeps the re-entry guard of the program's modal questions up while a dialog is open.
struct DialogGuard {
  // The member initializer runs before the constructor body, so the value saved here is the one
  // from before this dialog, and nested dialogs restore their outer state.
  int32_t before = AppState.GUIMessageBoxActive;
  DialogGuard() { AppState.GUIMessageBoxActive = 1; }
  ~DialogGuard() {
    AppState.GUIMessageBoxActive = before;
    AppHandoverFlush();
  }
};

}  // namespace

long GUIFileDialog(void* owner, char* buffer, size_t size, const char* title, unsigned* flags, const char* filter,
                   int defaultKind, int32_t* entry, int operation, std::function<void(int)> onType,
                   std::shared_ptr<const plat::WriteTarget>* target) {
  if (target) target->reset();
  if (!buffer || !size) return 0;
  // A save without a filter fails at once with 0 and shows no dialog.
  if (operation >= kIoDialogSave && !(filter && *filter)) return 0;
  const unsigned inFlags = flags ? *flags : 0;
  plat::FileDialogRequest req =
      makeRequest(owner, title, inFlags, filter, defaultKind, entry ? *entry : 1, operation);
  if (operation >= kIoDialogSave) {
    req.flags |= plat::kOfnOverwritePrompt;
    // The buffer is read as the proposed file name, so for a save it must already hold a
    // NUL-terminated string.
    req.initialName = buffer;
    req.onFilterChange = std::move(onType);
  }
  plat::FileDialogResult res;
  int status;
  {
    // The guard's scope ends right after the dialog, so the flag is restored and the handover
    // flushed before any status line is written.
    DialogGuard guard;
    status = plat::fileDialog(req, res);
  }
  if (status == plat::kDialogNotShown) {
    // Nothing came on the screen: the status line says so, not only the log.
    char line[1024];
    std::snprintf(line, sizeof line, kMsgDialogNotShown, title ? title : "", res.failure.c_str());
    StatusLogError(line);
    return 0;
  }
  // The entry is written back only when the dialog reports a positive, 1-based filter index.
  if (entry && res.filterIndex > 0) *entry = res.filterIndex;
  if (operation < kIoDialogSave && flags) *flags = res.flags & kOpenKeep;
  if (!(inFlags & plat::kOfnAllowMultiSelect)) {
    // The path must fit with its NUL: a 10-character path needs size 11, and size 10 gives 0 with
    // the buffer untouched.
    if (status != 1 || res.paths.empty() || res.paths[0].size() + 1 > size) return 0;
    std::memcpy(buffer, res.paths[0].c_str(), res.paths[0].size() + 1);
    if (target) *target = res.target;
    return 1;
  }
  if (status != 1) return 0;
  return plat::fileDialogPack(res, buffer, size);
}

int __io_SaveDialog(const char* title, const char* name, const char* filter, int32_t* entry, std::string* path,
                    std::function<void(int)> onType, std::shared_ptr<const plat::WriteTarget>* target) {
  std::vector<char> buffer(4096, '\0');
  // strncpy stops one byte short, and the vector starts zero-filled, so the name is always
  // NUL-terminated.
  if (name) std::strncpy(buffer.data(), name, buffer.size() - 1);
  unsigned flags = plat::kOfnOverwritePrompt | plat::kOfnExtensionDifferent | plat::kOfnPathMustExist;
  const long r = GUIFileDialog(AppState.mainNative, buffer.data(), buffer.size(), title, &flags, filter, 0, entry,
                               kIoDialogSave, std::move(onType), target);
  // The flags passed here have no multi-select bit, so the call can only answer 1 or 0.
  if (r != 1) return 0;
  *path = buffer.data();
  return 1;
}
