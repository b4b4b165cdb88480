// The provider-independent half of the dialogs: filter parsing, the completion of a file
// dialog's answer and the classic buffer form.
#include "plat/dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "plat/core/file.h"
#include "plat/core/limits.h"
#include "plat/cp1251.h"
#include "plat/gtk/gtk_dialogs.h"
#include "util/name_marks.h"
#include "util/text.h"

namespace plat {

namespace {

constexpr const char* kMsgDescriptorsShort = "too many open files: %llu free of the %d descriptors a dialog needs";

struct DialogState {
  std::mutex lock;
  DialogProvider provider{};
  bool set = false;
  DialogPumpFn pump = nullptr;
  std::string boxNotShown;  // GUI thread only
};

DialogState& dialogState() {
  static DialogState s;
  return s;
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension of a file name with its dot, or empty. A leading dot alone is no extension.
std::string extensionOf(const std::string& path) {
  std::string base = baseName(path);
  size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return base.substr(dot);
}

// The extension a save adds: the filter's first plain "*.ext", else the default one.
std::string extensionToAdd(const FileDialogRequest& req, int filterIndex) {
  if (filterIndex >= 1 && size_t(filterIndex) <= req.filters.size()) {
    for (const std::string& pat : req.filters[size_t(filterIndex) - 1].patterns) {
      if (pat.size() > 2 && pat[0] == '*' && pat[1] == '.' &&
          pat.find_first_of("*?[", 2) == std::string::npos) {
        return pat.substr(1);
      }
    }
  }
  if (req.defaultExt.empty()) return {};
  return req.defaultExt[0] == '.' ? req.defaultExt : "." + req.defaultExt;
}

bool sameTextNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && __strCaseCmp(a.c_str(), b.c_str()) == 0;
}

// Whether a save to the target would replace a file: the one it writes (where a link there
// leads) is there. False when nothing is replaced, or the name is a link that a save refuses
// to follow, which the save itself reports.
bool replaces(const WriteTarget& target) {
  struct stat st;
  return target.ok() && target.look(&st) == 0;
}

std::string absolutePath(const std::string& p) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(p, ec);
  if (ec) return p;
  std::string out = abs.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

int messageBoxDismissed(unsigned style) {
  switch (style & kMbTypeMask) {
    case kMbOkCancel: return kIdCancel;
    case kMbYesNo: return kIdNo;
    default: return kIdOk;
  }
}

std::vector<FileFilter> fileFilterParse(const char* classic) {
  std::vector<FileFilter> out;
  if (!classic) return out;
  const char* p = classic;
  while (*p) {
    FileFilter f;
    f.name = p;
    p += f.name.size() + 1;
    if (!*p) break;  // a name without its pattern ends the list
    std::string pats = p;
    p += pats.size() + 1;
    size_t start = 0;
    while (start <= pats.size()) {
      size_t semi = pats.find(';', start);
      if (semi == std::string::npos) semi = pats.size();
      std::string one = pats.substr(start, semi - start);
      size_t b = one.find_first_not_of(' ');
      size_t e = one.find_last_not_of(' ');
      if (b != std::string::npos) f.patterns.push_back(one.substr(b, e - b + 1));
      start = semi + 1;
    }
    out.push_back(std::move(f));
  }
  return out;
}

void dialogSetProvider(const DialogProvider* provider) {
  DialogState& s = dialogState();
  std::lock_guard<std::mutex> g(s.lock);
  if (provider) {
    s.provider = *provider;
    s.set = true;
  } else {
    s.set = false;
  }
}

const DialogProvider& dialogProvider() {
  DialogState& s = dialogState();
  std::lock_guard<std::mutex> g(s.lock);
  return s.set ? s.provider : gtkDialogProvider();
}

void dialogSetPump(DialogPumpFn pump) {
  DialogState& s = dialogState();
  std::lock_guard<std::mutex> g(s.lock);
  s.pump = pump;
}

DialogPumpFn dialogPump() {
  DialogState& s = dialogState();
  std::lock_guard<std::mutex> g(s.lock);
  return s.pump;
}

int dialogDescriptorReserve() { return gtkChooserShown() ? kDialogDescriptorsLater : kDialogDescriptorsFirst; }

std::string dialogDescriptorShortage() {
  const int reserve = dialogDescriptorReserve();
  if (descriptorsFreeAtLeast(static_cast<uint64_t>(reserve))) return {};
  char line[160];
  std::snprintf(line, sizeof line, kMsgDescriptorsShort, static_cast<unsigned long long>(descriptorsFree()), reserve);
  return line;
}

int messageBox(void* owner, const char* text, const char* caption, unsigned style) {
  std::string& notShown = dialogState().boxNotShown;
  notShown = dialogDescriptorShortage();
  if (!notShown.empty()) {
    // Not lost: whoever started the program reads it, as without a display.
    const std::string c = shownToUtf8(caption ? caption : kMbDefaultCaption), t = shownToUtf8(text ? text : "");
    std::fprintf(stderr, "%s%s%s\n", c.c_str(), c.empty() ? "" : ": ", t.c_str());
    return messageBoxDismissed(style);
  }
  DialogProvider p = dialogProvider();
  if (!p.messageBox) return messageBoxDismissed(style);
  return p.messageBox(p.self, owner, text ? text : "", caption, style);
}

const std::string& messageBoxNotShown() { return dialogState().boxNotShown; }

int fileDialog(const FileDialogRequest& req, FileDialogResult& out) {
  out = FileDialogResult{};
  int count = int(req.filters.size());
  int inIndex = (req.filterIndex >= 1 && req.filterIndex <= count) ? req.filterIndex : (count ? 1 : 0);
  FileDialogRequest r = req;
  r.filterIndex = inIndex;
  if (!r.initialFolder.empty()) r.initialFolder = absolutePath(r.initialFolder);
  if (r.mode != kFileOpen) r.flags &= ~kOfnAllowMultiSelect;
  const bool askReplace = r.mode == kFileSave && (r.flags & kOfnOverwritePrompt);

  DialogProvider p = dialogProvider();
  for (;;) {
    FileDialogResult got;
    got.failure = dialogDescriptorShortage();
    if (!got.failure.empty()) {
      got.status = kDialogNotShown;
    } else if (p.fileDialog) {
      p.fileDialog(p.self, r, got);
    }

    out.flags = r.flags & ~kOfnExtensionDifferent;
    out.filterIndex = (got.filterIndex >= 1 && got.filterIndex <= count) ? got.filterIndex : inIndex;
    out.paths.clear();
    out.target.reset();
    if (got.status == kDialogNotShown) {
      out.status = kDialogNotShown;
      out.failure = got.failure;
      return out.status;
    }
    if (got.status != 1 || got.paths.empty()) {
      out.status = 0;
      return 0;
    }
    if (!(r.flags & kOfnAllowMultiSelect) && got.paths.size() > 1) got.paths.resize(1);
    for (const std::string& one : got.paths) {
      std::string abs = absolutePath(one);
      if (r.mode == kFileSave && extensionOf(abs).empty()) abs += extensionToAdd(r, out.filterIndex);
      out.paths.push_back(std::move(abs));
    }
    // Asked here, not by the provider: the question names the file the save would replace,
    // which for a link is where it leads, and the name the extension added here makes.
    std::shared_ptr<WriteTarget> target;
    if (r.mode == kFileSave) {
      target = std::make_shared<WriteTarget>();
      target->resolve(out.paths[0].c_str());
    }
    out.target = target;
    if (!askReplace || !replaces(*target)) break;
    const std::string text = "\"" + __nameMarked(target->path()) + "\"" + kMsgReplaceText;
    if (messageBox(r.owner, text.c_str(), r.title.c_str(), kMbYesNo | kMbIconWarning) == kIdYes) break;
    // No: the dialog again, at the name that was refused.
    r.initialFolder = std::filesystem::path(out.paths[0]).parent_path().string();
    r.initialName = baseName(out.paths[0]);
    r.filterIndex = out.filterIndex;
  }
  if (!r.defaultExt.empty()) {
    std::string want = r.defaultExt[0] == '.' ? r.defaultExt : "." + r.defaultExt;
    if (!sameTextNoCase(extensionOf(out.paths[0]), want)) out.flags |= kOfnExtensionDifferent;
  }
  if (!(r.flags & kOfnNoChangeDir)) {
    std::string folder = std::filesystem::path(out.paths[0]).parent_path().string();
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      // The answer stands; only the convenience of the current folder is lost.
    }
  }
  out.status = 1;
  return 1;
}

long fileDialogPack(const FileDialogResult& res, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  buffer[0] = 0;
  if (res.status != 1 || res.paths.empty()) return 0;
  if (res.paths.size() == 1) {
    const std::string& one = res.paths[0];
    if (one.size() + 1 > size) return 0;
    std::memcpy(buffer, one.c_str(), one.size() + 1);
    return -1;
  }
  // The folder all names share, cut at a component boundary.
  std::string folder = std::filesystem::path(res.paths[0]).parent_path().string();
  for (const std::string& p : res.paths) {
    while (!folder.empty() && folder != "/" &&
           !(p.size() > folder.size() && p.compare(0, folder.size(), folder) == 0 && p[folder.size()] == '/')) {
      std::string up = std::filesystem::path(folder).parent_path().string();
      folder.swap(up);
    }
  }
  if (folder.empty()) folder.assign(1, '/');  // assign(): GCC 12 misreads operator= here at -O3
  size_t skip = folder == "/" ? 1 : folder.size() + 1;
  size_t need = folder.size() + 1 + 1;
  for (const std::string& p : res.paths) need += p.size() - skip + 1;
  if (need > size) return 0;
  char* w = buffer;
  std::memcpy(w, folder.c_str(), folder.size() + 1);
  w += folder.size() + 1;
  for (const std::string& p : res.paths) {
    std::memcpy(w, p.c_str() + skip, p.size() - skip + 1);
    w += p.size() - skip + 1;
  }
  *w = 0;
  return long(folder.size() + 1);
}

}  // namespace plat
