// Writing the side files of a saved data file: the service file and the script file, each
// through a temporary file in the same folder and one rename, the old one kept as ".bak" when
// the setting asks for it.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "io/iofile.h"
#include "io/settings.h"
#include "io/sidefiles.h"
#include "io/writefile.h"
#include "plat/core/file.h"
#include "plat/core/syserror.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/path.h"
#include "util/text.h"

namespace {

constexpr const char* kMsgBadScript = "$bad script file: \"%s\"";
constexpr const char* kMsgIsData = "$script file \"%s\" is the data file itself";
constexpr const char* kMsgNoUrl = "$script file \"%s\": no URL holds the name \"%s\"";
constexpr const char* kMsgNoData = "$side file of \"%s\": its data file can`t be written (%s)";
constexpr const char* kMsgStaleKept = "$side file \"%s\" describes data no longer there and can`t be moved aside: %s";
constexpr size_t kScriptMax = 0x1000000;
constexpr uint64_t kWholeBuffer = 4096;

// What "%.15f" puts after a whole number's digits.
constexpr const char* kFixedWhole = ".000000000000000";

// printf's "%.15f" and "%.15E", whatever the process's locale.
std::string fixed15(double v) {
  char b[400];
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 15);
  return r.ec == std::errc() ? std::string(b, r.ptr) : std::string("0.000000000000000");
}

std::string exp15(double v) {
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::scientific, 15);
  std::string s = r.ec == std::errc() ? std::string(b, r.ptr) : std::string("0.000000000000000e+00");
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

int bitpixOf(const FrmServisRec* r) {
  const int bits = static_cast<int>(__dtypeElemSize(r->type) * 8);
  return (r->type & kDtFloatMask) ? -bits : bits;
}

int unsignedOf(const FrmServisRec* r) { return (r->type & kDtFloatMask) ? 0 : ((r->type & kDtUnsigned) ? 1 : 0); }
int swapOf(const FrmServisRec* r) { return (r->type & kDtSwapped) ? 1 : 0; }

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The side file `name` beside the data file: its name in the data file's folder, resolved
// there (a link at it followed as the data file's would be). false (reported under `who`) with
// the reason in *out when it may not be written.
bool locate(const plat::WriteTarget& data, const std::string& name, const char* who, FrmSidePending* out) {
  out->name = name;
  out->error = 0;
  out->reason = nullptr;
  out->target.beside(data, nameOf(name));
  if (const int why = __io_WriteTargetCheck(out->target, &out->reason); why != 0) {
    out->error = why;
    __clibError(who, kClibNoAccess);
    return false;
  }
  return true;
}

// Writes text into a new temporary file beside the side file's target and flushes it; false
// (reported under `who`) when the file can't be made or written, with the system's reason in
// out->error.
bool prepare(const std::string& text, const char* who, FrmSidePending* out) {
  auto temp = std::make_unique<IOTempBeside>();
  if (!temp->make(out->target)) {
    __clibError("MakeTempFileName", kClibException);
    out->error = temp->error();
    return false;
  }
  IOFileWriter w;
  // The text goes to the file in one write: a small buffer does.
  if (!w.createOn(temp->fd(), temp->path(), kWholeBuffer) || !w.write(text.data(), text.size()) || !w.finish()) {
    out->error = w.error() ? w.error() : EIO;
    w.abandon();
    __clibError(who, kClibNoAccess);
    return false;
  }
  out->temp = std::move(temp);
  return true;
}

// An old script's text (at most a little over kScriptMax bytes); false when there is none.
bool readOld(const plat::WriteTarget& at, std::string* text) {
  text->clear();
  const int fd = at.openRead();
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "r");
  if (!f) {
    plat::fileClose(fd);
    return false;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text->size() <= kScriptMax) text->append(buf, n);
  std::fclose(f);
  return true;
}

// The script's text with this file's block written anew; the writer's result when there is none.
int scriptText(const FrmSidePending& side, const plat::WriteTarget& data, const FrmServisRec* rec, std::string* out) {
  const std::string& name = side.name;
  // Data saved under a ".fs" name are their own script file's name: a block would go into them.
  if (side.target.path() == data.path()) {
    __clibLog(kMsgIsData, __nameMarked(name).c_str());
    return kSideScriptIsData;
  }
  std::string old;
  readOld(side.target, &old);
  // Every block but this file's stays byte for byte; a script that does not parse stays whole.
  std::string& text = *out;
  text.clear();
  const std::string mine = data.name();
  // A block no reading finds would only pile up in the script, a new one at each save.
  if (!__frm_ScriptUrlHolds(mine)) {
    __clibLog(kMsgNoUrl, __nameMarked(name).c_str(), __nameMarked(mine).c_str());
    return kSideScriptNoUrl;
  }
  bool bad = old.size() > kScriptMax;
  for (unsigned char c : old)
    if (c < 32 && c != '\t' && c != '\n' && c != '\r') bad = true;
  if (!bad) {
    std::string blanked = old;
    __frm_ScriptBlankComments(&blanked);
    size_t copied = 0;
    int others = 0;  // blocks of other files
    ScriptBlock b;
    for (size_t at = 0; __frm_ScriptNextBlock(blanked, at, &b); at = b.end) {
      if (!b.closed) {
        bad = true;
        break;
      }
      if (b.url.size() != mine.size() || __strCaseCmp(b.url.c_str(), mine.c_str()) != 0) {
        ++others;
        continue;
      }
      // The block goes with the line end that ends it and the empty line a writer puts after it.
      size_t end = b.end;
      if (end < old.size() && old[end] == ';') ++end;
      for (int i = 0; i < 2 && end < old.size() && old[end] == '\n'; ++i) ++end;
      size_t start = b.start;
      if (start > copied && old[start - 1] == '\n') --start;
      text.append(old, copied, start - copied);
      copied = end;
    }
    text.append(old, copied, std::string::npos);
    // Taking a block out may join a head left before it with a body after it into another
    // block of this file, into one left open that would take in the block written after it,
    // or over another file's block, swallowing it: such a script does not parse either.
    std::string left = text;
    __frm_ScriptBlankComments(&left);
    int kept = 0;
    for (size_t at = 0; !bad && __frm_ScriptNextBlock(left, at, &b); at = b.end) {
      const bool own = b.url.size() == mine.size() && __strCaseCmp(b.url.c_str(), mine.c_str()) == 0;
      bad = !b.closed || own;
      kept += own ? 0 : 1;
    }
    bad = bad || kept < others;
  }
  if (bad) {
    __clibLog(kMsgBadScript, __nameMarked(name).c_str());
    __clibError("Write fs file", kClibNoAccess);
    return kSideScriptUnreadable;
  }
  try {
    text += __frm_ScriptBlockText(mine.c_str(), rec);
  } catch (...) {
    __clibError("Write fs file", kClibNoMemory);
    return kSideScriptNoMemory;
  }
  return kSideWritten;
}

}  // namespace

std::string __frm_ServisText(const FrmServisRec* r) {
  char b[512];
  std::snprintf(b, sizeof b,
                "  %d  %d  \n  %s  %s \n  BSCALE=%s \n  BZERO=%s \n  CHANNELS=%d \n  LAYERS=%d \n  FRAMES=%d \n"
                "  FRAMECUR=%d \n  BYTESWAP=%d \n  BITPIX=%d \n  UNSIGNED=%d \n",
                r->width, r->height, fixed15(r->mean).c_str(), fixed15(r->dev).c_str(), exp15(r->bscale).c_str(),
                exp15(r->bzero).c_str(), r->channels, r->layers, r->frames, r->frameCur, swapOf(r), bitpixOf(r),
                unsignedOf(r));
  return b;
}

std::string __frm_ScriptBlockText(const char* dataName, const FrmServisRec* r) {
  // "%.15f" of an integer that a double may not hold, from its digits.
  const std::string min = r->whole.empty() ? fixed15(r->min) : __io_IntText(r->whole.low) + kFixedWhole;
  const std::string max = r->whole.empty() ? fixed15(r->max) : __io_IntText(r->whole.high) + kFixedWhole;
  std::string s = "\nSELECT ( URL = \"";
  s += dataName;
  s += "\" )\n{\n";
  char b[1024];
  std::snprintf(b, sizeof b,
                "  SIZEX=%d\n  SIZEY=%d\n  MIN=%s\n  MAX=%s\n  BSCALE=%s\n  BZERO=%s\n  CHANNELS=%d\n  LAYERS=%d\n"
                "  FRAMES=%d\n  FRAMECUR=%d\n  BYTESWAP=%d\n  BITPIX=%d\n  UNSIGNED=%d\n}\n\n",
                r->width, r->height, min.c_str(), max.c_str(), exp15(r->bscale).c_str(),
                exp15(r->bzero).c_str(), r->channels, r->layers, r->frames, r->frameCur, swapOf(r), bitpixOf(r),
                unsignedOf(r));
  return s + b;
}

int __frm_PrepareServisFile(const plat::WriteTarget& data, const FrmServisRec* rec, int dosExt, FrmSidePending* out) {
  if (!data.ok() || !rec || !out) return kSideNoName;
  const std::string name = __frm_ServisName(data.path().c_str(), dosExt);
  if (name.empty()) return kSideNoName;
  constexpr const char* kWho = "__frm_WriteServisFile";
  return locate(data, name, kWho, out) && prepare(__frm_ServisText(rec), kWho, out) ? kSideWritten : kSideNoFile;
}

int __frm_PrepareScriptFile(const plat::WriteTarget& data, const FrmServisRec* rec, FrmSidePending* out) {
  if (!data.ok() || !rec || !out) return kSideNoName;
  const std::string name = __frm_ScriptName(data.path().c_str());
  if (name.empty()) return kSideNoName;
  constexpr const char* kWho = "Write fs file";
  if (!locate(data, name, kWho, out)) return kSideNoFile;
  std::string text;
  const int r = scriptText(*out, data, rec, &text);
  if (r != kSideWritten) return r;
  return prepare(text, kWho, out) ? kSideWritten : kSideNoFile;
}

int __frm_SidePlace(FrmSidePending* side) {
  if (!side || !side->temp) return kSideRenameFailed;
  if (__io_ReplaceAt(side->target, *side->temp, g_ioSettings.backupServices) != kReplaceDone) return kSideRenameFailed;
  side->temp->keep();
  side->temp.reset();
  return kSideWritten;
}

namespace {

// The data file's target for the side writers that are given its path.
bool dataTarget(const char* dataPath, plat::WriteTarget* data) {
  if (!dataPath) return false;
  const int why = __io_WriteTarget(dataPath, data);
  if (why == 0) return true;
  __clibLog(kMsgNoData, __nameMarked(dataPath).c_str(), plat::sysErrorText(why));
  return false;
}

}  // namespace

int __frm_WriteServisFile(const char* dataPath, const FrmServisRec* rec, int dosExt) {
  plat::WriteTarget data;
  FrmSidePending side;
  int r = dataTarget(dataPath, &data) ? __frm_PrepareServisFile(data, rec, dosExt, &side) : kSideNoName;
  if (r == kSideWritten) r = __frm_SidePlace(&side);
  if (r == kSideRenameFailed) __clibError("__frm_WriteServisFile", kClibNoAccess);
  return r;
}

int __frm_WriteScriptFile(const char* dataPath, const FrmServisRec* rec) {
  plat::WriteTarget data;
  FrmSidePending side;
  int r = dataTarget(dataPath, &data) ? __frm_PrepareScriptFile(data, rec, &side) : kSideNoName;
  if (r == kSideWritten) r = __frm_SidePlace(&side);
  if (r == kSideRenameFailed) __clibError("Write fs file", kClibNoAccess);
  return r;
}

bool __frm_ScriptNamesData(const plat::WriteTarget& data) {
  const std::string name = data.ok() ? __frm_ScriptName(data.path().c_str()) : std::string();
  if (name.empty() || name == data.path()) return false;
  plat::WriteTarget at;
  if (at.beside(data, nameOf(name)) != 0) return false;
  std::string text;
  if (!readOld(at, &text)) return false;
  __frm_ScriptBlankComments(&text);
  const std::string& mine = data.name();
  ScriptBlock b;
  for (size_t at2 = 0; __frm_ScriptNextBlock(text, at2, &b); at2 = b.end)
    if (b.url.size() == mine.size() && __strCaseCmp(b.url.c_str(), mine.c_str()) == 0) return true;
  return false;
}

int __frm_SideMoveAside(const plat::WriteTarget& data, const std::string& name) {
  plat::WriteTarget at;
  if (name.empty() || at.beside(data, nameOf(name), false) != 0) return kSideAsideNone;
  const int r = plat::fileMoveAside(at);
  if (r == plat::kFileAsideMoved) return kSideAsideMoved;
  if (r == plat::kFileAsideRemoved) return kSideAsideRemoved;
  if (r == plat::kFileAsideNone) return kSideAsideNone;
  __clibLog(kMsgStaleKept, __nameMarked(name).c_str(), plat::sysErrorText(-r));
  return kSideAsideFailed;
}
