// Reading the side files that describe raw data: the script file (SELECT blocks naming data
// files) and the service file (two sizes, a range and KEY=value lines).
#include "io/sidefiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/numtext.h"
#include "io/rawkeys.h"
#include "io/request.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/path.h"
#include "util/text.h"

namespace {

constexpr size_t kSideFileMax = 0x1000000;  // a description is text; larger files are refused
constexpr const char* kMsgSideNotRegular = "$\"%s\" is not a regular file: skipped";

// Reads a whole text file; false when it cannot be opened (or is too large).
bool readText(const std::string& path, std::string* out) {
  bool notRegular = false;
  FILE* f = __IOStreamOpen(path.c_str(), &notRegular);
  // A FIFO, a device or a folder of that name is no description: never waited on, but said.
  if (notRegular) __clibLog(kMsgSideNotRegular, __nameMarked(path).c_str());
  if (!f) return false;
  out->clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    out->append(buf, n);
    // The size is checked after each chunk, so reading stops at most 4095 bytes past kSideFileMax;
    // out keeps the partial text, which the callers do not use once they get false.
    if (out->size() > kSideFileMax) {
      std::fclose(f);
      return false;
    }
  }
  std::fclose(f);
  return true;
}

bool badControl(std::string_view s) {
  // Tab, line feed and carriage return are the only bytes below 32 a side file may hold; bytes of
  // 128 and above pass.
  for (unsigned char c : s)
    if (c < 32 && c != '\t' && c != '\n' && c != '\r') return true;
  return false;
}

// The data file's name as the side files name it (after the last '/' or '\').
std::string dataName(const char* path) {
  const char* n = path;
  // Either separator counts and the last one wins: "a/b\c.raw" gives "c.raw", and a path ending in
  // a separator gives an empty name.
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') n = p + 1;
  return n;
}

bool identStart(char c) { return __chrIsAlpha(c) || c == '_'; }

// An item a side file gives that its keys refuse, said where the user looks: the sizes or type
// the data are then shown with are not the ones the file asked for.
void sayRefusedItem(const std::string& file, const char* item, const char* outcome) {
  size_t n = 0;
  while (item[n] && item[n] != ';' && item[n] != '\n' && item[n] != '\r' && n < 80) ++n;
  while (n && __chrIsSpace(item[n - 1])) --n;
  __cell_input_Status("\"%s\": %s is not a key and value it takes: %s", __nameMarked(file).c_str(),
                      __nameMarksDefused(std::string_view(item, n)).c_str(), outcome);
}

// A URL ends at its closing quote; the other characters a file name may hold here stand in it
// (a name with '?', '*', '<' or '>' is a plain name on this system).
bool urlChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 32 && u != 127 && c != '"' && c != '/';
}

void envSize(RawKeys* k, const char* var, int32_t RawKeys::*field, uint32_t flag) {
  // A size the side files already gave wins over the environment variable.
  if (k->flags & flag) return;
  const char* v = std::getenv(var);
  int64_t n = 0;
  // 0 is not taken either: a size of 0 marked as given would hold the data to nothing.
  if (!v || !__numReadInt(v, &n) || n <= 0 || n > INT32_MAX) return;
  k->*field = static_cast<int32_t>(n);
  k->flags |= flag;
}

}  // namespace

bool __frm_ScriptUrlHolds(const std::string& name) {
  // The name must be its own last path part and hold only characters the block parser takes inside
  // the quotes, so __frm_ScriptNextBlock reads it back unchanged.
  if (name.empty() || dataName(name.c_str()) != name) return false;
  for (char c : name)
    if (!urlChar(c)) return false;
  return true;
}

std::string __frm_ServisName(const char* dataPath, int dosExt) {
  if (!dataPath || !*dataPath) return {};
  char buf[kPathMax];
  // A path that does not fit kPathMax gives no name rather than a cut one.
  if (std::strlen(dataPath) >= sizeof buf) return {};
  std::strcpy(buf, dataPath);
  const int extLen = __pathExtMark(buf, '%', sizeof buf);
  if (!extLen) return {};
  // The extension's last extLen - 3 characters are dropped: an extension of five characters loses
  // two.
  if (dosExt && extLen > 3) buf[std::strlen(buf) - static_cast<size_t>(extLen - 3)] = 0;
  return buf;
}

std::string __frm_ScriptName(const char* dataPath) {
  if (!dataPath || !*dataPath) return {};
  char buf[kPathMax];
  if (std::strlen(dataPath) >= sizeof buf) return {};
  std::strcpy(buf, dataPath);
  if (!__pathChangeExt(buf, ".fs", sizeof buf)) return {};
  return buf;
}

void __frm_RawKeysFinish(RawKeys* k) {
  // A lone half is settled against 0: MIN=5 alone makes MAX 5 as well, while MIN=-3 alone, or a
  // lone MAX of 0 or more, is dropped and rangeKnown is cleared.
  const uint32_t mm = k->flags & (kSetMin | kSetMax);
  if (mm == kSetMin || mm == kSetMax) {
    const double mn = (mm & kSetMin) ? k->min : 0.0;
    const double mx = (mm & kSetMax) ? k->max : 0.0;
    if (mx >= mn) {
      k->flags &= ~(kSetMin | kSetMax);
      k->rangeKnown = 0;
    } else {
      k->max = k->min;
      k->flags |= kSetMax;
    }
  }
  if ((k->flags & (kSetMin | kSetMax)) == (kSetMin | kSetMax) && !k->rangeKnown) {
    // With both halves and no statistics, the mean lies a third of the way up and dev is a sixth
    // of the width: 0..6 gives mean 2 and dev 1, the same pair the service reader turns into 0..6.
    k->mean = 2.0 / 3.0 * k->min + 1.0 / 3.0 * k->max;
    k->dev = (k->max - k->min) / 6.0;
    k->statLow = k->min;
    k->statHigh = k->max;
    k->rangeKnown = 1;
  }
  // Environment sizes are taken last, and only for sizes no side file gave.
  envSize(k, "SIZX", &RawKeys::sizeX, kSetSizeX);
  envSize(k, "SIZY", &RawKeys::sizeY, kSetSizeY);
  envSize(k, "SIZZ", &RawKeys::sizeZ, kSetSizeZ);
}

int __frm_RawKeysMerge(RawKeys** slot, RawKeys* n) {
  if (!n) return kSideNothing;
  if (!n->flags) {
    __rawkeys_Free(n);
    return kSideNothing;
  }
  RawKeys* o = *slot;
  if (!o) {
    *slot = n;
    return kSideRead;
  }
  // Into a filled slot only the flagged fields are copied, so a later reading overrides just what
  // it gave; the slot's flags become the union of both.
  const uint32_t f = n->flags;
  if (f & kSetSizeX) o->sizeX = n->sizeX;
  if (f & kSetSizeY) o->sizeY = n->sizeY;
  if (f & kSetSizeZ) o->sizeZ = n->sizeZ;
  // The range moves as a whole with its statistics, even when only one half was flagged.
  if (f & (kSetMin | kSetMax)) {
    if (f & kSetMin) o->min = n->min;
    if (f & kSetMax) o->max = n->max;
    o->statLow = n->statLow;
    o->statHigh = n->statHigh;
    o->mean = n->mean;
    o->dev = n->dev;
    o->rangeKnown = n->rangeKnown;
  }
  if (f & kSetBscale) o->bscale = n->bscale;
  if (f & kSetBzero) o->bzero = n->bzero;
  if (f & kSetChannels) o->channels = n->channels;
  if (f & kSetLayers) o->layers = n->layers;
  if (f & kSetFrames) o->frames = n->frames;
  if (f & kSetFrameCur) o->frameCur = n->frameCur;
  if (f & kSetType) {
    o->type = n->type;
    o->bits = n->bits;
  } else {
    // Without a full type, only the byte-order and sign bits of the new type are taken.
    if (f & kSetByteOrder) o->type = (o->type & ~kDtSwapped) | (n->type & kDtSwapped);
    if (f & kSetSigned) o->type = (o->type & ~kDtUnsigned) | (n->type & kDtUnsigned);
  }
  if (f & kSetSplit) {
    std::free(o->split);
    o->split = n->split;
    o->splitRecords = n->splitRecords;
    // n gives up its pointer, so only the slot's record holds the split list.
    n->split = nullptr;
  }
  o->flags |= f;
  __rawkeys_Free(n);
  return kSideRead;
}

void __frm_ScriptBlankComments(std::string* text) {
  // Spaces replace the comment byte for byte, so offsets found in the blanked text index the
  // original text as well.
  for (size_t i = 0; (i = text->find("//", i)) != std::string::npos;) {
    const size_t e = text->find('\n', i);
    const size_t end = e == std::string::npos ? text->size() : e;
    text->replace(i, end - i, std::string(end - i, ' '));
  }
}

bool __frm_ScriptNextBlock(const std::string& text, size_t from, ScriptBlock* b) {
  const char* base = text.c_str();
  const char* p = base + (from < text.size() ? from : text.size());
  auto skipWs = [&p]() {
    while (*p && __chrIsSpace(*p)) ++p;
  };
  auto word = [&p](const char* w) {
    const size_t n = std::strlen(w);
    if (__strCaseCmpN(p, w, n) == 0 && !(__chrIsAlnum(p[n]) || p[n] == '_')) {
      p += n;
      return true;
    }
    return false;
  };
  // Scans identifier by identifier for SELECT ( URL = "name" ) {, with SELECT and URL in any case;
  // a mismatch resumes from where it stopped, so a broken head is passed over.
  while (*p) {
    skipWs();
    if (!*p) break;
    if (!identStart(*p)) {
      ++p;
      continue;
    }
    const char* ident = p;
    while (__chrIsAlnum(*p) || *p == '_') ++p;
    const size_t identLen = static_cast<size_t>(p - ident);
    skipWs();
    if (*p != '(') continue;
    ++p;
    if (identLen != 6 || __strCaseCmpN(ident, "SELECT", 6) != 0) continue;
    skipWs();
    if (!word("URL")) continue;
    skipWs();
    if (*p != '=') continue;
    ++p;
    skipWs();
    if (*p != '"') continue;
    ++p;
    const char* u = p;
    while (*p && urlChar(*p)) ++p;
    if (*p != '"') continue;
    const std::string url(u, static_cast<size_t>(p - u));
    ++p;
    skipWs();
    if (*p != ')') continue;
    ++p;
    skipWs();
    if (*p != '{') continue;
    ++p;
    b->start = static_cast<size_t>(ident - base);
    // A backslash may stand in the URL and still separates: "dir\a.raw" names a.raw.
    b->url = dataName(url.c_str());
    b->body = static_cast<size_t>(p - base);
    while (*p && *p != '}') ++p;
    b->closed = *p == '}';
    b->bodyEnd = static_cast<size_t>(p - base);
    if (*p) ++p;
    b->end = static_cast<size_t>(p - base);
    return true;
  }
  return false;
}

int __frm_ReadScriptFile(const char* dataPath, RawKeys** slot) {
  if (!__rawkeys_SvcInit() || !dataPath) return kSideNothing;
  const std::string name = __frm_ScriptName(dataPath);
  std::string text;
  if (name.empty() || !readText(name, &text)) return kSideNothing;
  RawKeys* k = __rawkeys_Alloc();
  if (!k) return kSideNoMemory;
  std::string blanked = text;
  __frm_ScriptBlankComments(&blanked);
  const std::string want = dataName(dataPath);
  ScriptBlock b;
  bool found = false;
  for (size_t at = 0; !found && __frm_ScriptNextBlock(blanked, at, &b); at = b.end)
    found = b.url.size() == want.size() && __strCaseCmp(b.url.c_str(), want.c_str()) == 0;
  // Reading ends with the line of the block's closing brace: a bad byte after it is never read.
  size_t readEnd = text.size();
  // Offsets from the blanked text serve the original here because blanking keeps the length;
  // without a closed matching block, the whole text is checked.
  if (found && b.closed) readEnd = std::min(text.find('\n', b.bodyEnd), text.size());
  if (badControl(std::string_view(text).substr(0, readEnd))) {
    __clibLog("$bad file: \"%s\"", __nameMarked(name).c_str());
    // k then holds only what the environment gives through __frm_RawKeysFinish.
    found = false;  // what the block gave before the bad line is dropped
  }
  if (found) {
    // The block's items, up to its closing brace.
    const char* p = blanked.c_str() + b.body;
    const char* end = blanked.c_str() + b.bodyEnd;
    while (p < end) {
      while (p < end && (__chrIsSpace(*p) || *p == ';')) ++p;
      if (p >= end) break;
      if (identStart(*p)) {
        const std::string item(p, static_cast<size_t>(end - p));
        RawKeyItem it{item.c_str(), 0, k};
        if (__rawkeys_SvcParse(&it) == kKeyBadValue) sayRefusedItem(name, item.c_str(), "passed over");
      }
      while (p < end && *p != ';' && *p != '\n') ++p;
    }
  }
  // Finish runs even when no item was read, so SIZX alone can make the reading count.
  __frm_RawKeysFinish(k);
  return __frm_RawKeysMerge(slot, k);
}

int __frm_ReadServisFile(const char* dataPath, RawKeys** slot) {
  if (!dataPath) return kSideNothing;
  std::string name = __frm_ServisName(dataPath, 0);
  std::string text;
  if (name.empty()) return kSideNothing;
  if (!readText(name, &text)) {
    const std::string dos = __frm_ServisName(dataPath, 1);
    // The name with the extension cut to three characters is tried only when it differs from the
    // full one.
    if (dos == name || !readText(dos, &text)) return kSideNothing;
    name = dos;
  }
  RawKeys* k = __rawkeys_Alloc();
  if (!k) return kSideNothing;
  const char* p = text.c_str();
  int32_t sx = 0, sy = 0;
  // The text opens with two integers, the sizes, and each is flagged only when above 0; without
  // them the whole text is read as key lines below.
  int used = __numScanInt(p, &sx);
  bool sizes = false;
  if (used) {
    p += used;
    sizes = true;
    if (sx > 0) k->sizeX = sx, k->flags |= kSetSizeX;
    used = __numScanInt(p, &sy);
    if (used) {
      p += used;
      if (sy > 0) k->sizeY = sy, k->flags |= kSetSizeY;
    }
  } else {
    __clibLog("$No data in service file %s", __nameMarked(name).c_str());
  }
  bool bad = false;
  auto nextLine = [&p](std::string* line) {
    if (!*p) return false;
    const char* e = std::strchr(p, '\n');
    const size_t n = e ? static_cast<size_t>(e - p) : std::strlen(p);
    line->assign(p, n);
    p += n + (e ? 1 : 0);
    return true;
  };
  std::string line;
  if (sizes) {
    // The rest of the first line, then lines until two reals were read.
    double r[2];
    int got = 0;
    while (got < 2 && nextLine(&line)) {
      if (badControl(line)) {
        __clibLog("$bad file: \"%s\"", __nameMarked(name).c_str());
        bad = true;
        break;
      }
      const size_t slash = line.find('/');
      if (slash != std::string::npos) line.resize(slash);
      const char* q = line.c_str();
      while (got < 2) {
        while (*q == ' ' || *q == '\t' || *q == '\r') ++q;
        if (!*q) break;
        double v;
        bool inf = false;
        const int n = __numReadReal(q, &v, &inf);
        if (!n || inf) break;
        r[got++] = v;
        q += n;
      }
      if (got < 2 && *q && !__chrIsSpace(*q)) break;
    }
    // The range spans two deviations below the mean and four above: mean 2 and dev 1 give 0..6.
    if (got == 2) {
      k->mean = r[0];
      k->dev = r[1];
      k->min = r[0] - 2.0 * r[1];
      k->max = r[0] + 4.0 * r[1];
      k->statLow = k->min;
      k->statHigh = k->max;
      k->flags |= kSetMin | kSetMax;
      k->rangeKnown = 1;
    }
  }
  while (!bad && nextLine(&line)) {
    if (badControl(line)) {
      __clibLog("$bad file: \"%s\"", __nameMarked(name).c_str());
      break;
    }
    const char* q = line.c_str();
    while (*q) {
      while (*q == ' ' || *q == '\t' || *q == ';' || *q == '\r') ++q;
      if (!*q) break;
      RawKeyItem item{q, 0, k};
      // A key refused outright drops every key read so far, sizes and range included, and stops
      // the reading.
      if (__rawkeys_SvcParse(&item) < 0) {
        __clibLog("$bad script file: \"%s\"", __nameMarked(name).c_str());
        sayRefusedItem(name, q, "none of its keys are used");
        k->flags = 0;
        bad = true;
        break;
      }
      while (*q && *q != ';') ++q;
    }
  }
  __frm_RawKeysFinish(k);
  // Any merge result other than a positive one is reported as nothing read.
  return __frm_RawKeysMerge(slot, k) > 0 ? kSideRead : kSideNothing;
}

int __frm_ReadSideFiles(const char* dataPath, RawKeys** slot) {
  // The service file is read only when the script gave nothing, even when the script reader failed
  // for memory.
  const int r = __frm_ReadScriptFile(dataPath, slot);
  if (r == kSideRead) return r;
  return __frm_ReadServisFile(dataPath, slot);
}
