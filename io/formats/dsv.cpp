// The DSV descriptor: "Key: value" lines that name a raw data file and its width and height.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "io/numtext.h"
#include "io/request.h"
#include "io/textline.h"
#include "util/checked.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/path.h"
#include "util/text.h"

struct DsvHeader : FrmHeader {
  char* dataName;  // owned
  int64_t declaredX, declaredY;  // what "Data Format" says, also sizes it does not take
};

namespace {

constexpr int kDsvMaxLines = 257;
constexpr size_t kDsvNameMax = 260;

int __dsv_FileName(const char* value, DsvHeader* h) {
  if (h->dataName) return kKeyStored;
  const char* p = value;
  if (*p == '"') {
    ++p;
    if (!*p) return kKeyBadValue;
  }
  size_t n = 0;
  // '/' and '\' both separate folders: descriptors come from this system and from others.
  while (p[n] && static_cast<unsigned char>(p[n]) >= 32 && !std::strchr("\"><*?", p[n])) ++n;
  while (n && p[n - 1] == ' ') --n;
  if (!n) return kKeyBadValue;
  if (n > kDsvNameMax) n = kDsvNameMax;
  h->dataName = static_cast<char*>(std::malloc(n + 1));
  if (!h->dataName) return kKeyBadValue;
  std::memcpy(h->dataName, p, n);
  h->dataName[n] = 0;
  for (char* c = h->dataName; *c; ++c)
    if (*c == '\\') *c = '/';
  return kKeyStored;
}

int __dsv_DataFormat(const char* value, DsvHeader* h) {
  if (h->sizeX && h->sizeY) return kKeyStored;
  int64_t v = 0, second = 0;
  int used = __numReadIntAuto(value, &v);
  const char* p = value + used;
  while (used && *p && !__chrIsDigit(*p) && *p != '-' && *p != '+') ++p;
  const bool two = used && __numReadIntAuto(p, &second);
  // What the line declares is kept for the check against the data file, sizes taken or not.
  if (!h->declaredX && used && v > 0 && two && second > 0) h->declaredX = v, h->declaredY = second;
  auto usable = [](int64_t n) { return n > 0 && n != 2147483647 && n < 2147483647; };
  if (!used || !usable(v)) return kKeyBadValue;
  if (h->sizeX) {
    h->sizeY = static_cast<int32_t>(v);
    return kKeyStored;
  }
  h->sizeX = static_cast<int32_t>(v);
  if (two && usable(second)) h->sizeY = static_cast<int32_t>(second);
  return kKeyStored;
}

struct DsvKey {
  const char* key;
  size_t length;
  int (*handler)(const char* value, DsvHeader* h);
};

constexpr DsvKey kDsvKeys[] = {{"File Name", 9, __dsv_FileName}, {"Data Format", 11, __dsv_DataFormat}};

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

// Reads the "Key: value" lines into the header (its handlers and cards); the number of
// known keys handled.
int readLines(FILE* f, DsvHeader* h, const char* path) {
  int handled = 0, lines = 0;
  bool seen = false;
  std::string line;
  while (lines < kDsvMaxLines) {
    const IoLine got = __io_ReadLine(f, &line);
    if (got == IoLine::kEnd) break;
    ++lines;
    if (got != IoLine::kLine) {
      __clibLog("$bad dsv file: \"%s\"", __nameMarked(path).c_str());
      break;
    }
    const std::string t = trim(line);
    if (t.empty()) continue;
    const size_t colon = t.find(':');
    if (colon == std::string::npos) {
      if (!seen) break;
      continue;
    }
    seen = true;
    const std::string key = trim(t.substr(0, colon));
    const std::string value = trim(t.substr(colon + 1));
    if (value.empty()) continue;
    const DsvKey* row = nullptr;
    for (const DsvKey& k : kDsvKeys)
      if (key.size() == k.length && __strCaseCmp(key.c_str(), k.key) == 0) row = &k;
    if (row) {
      row->handler(value.c_str(), h);
      ++handled;
    } else if (!__hdr_CardAppend(&h->cards, key.empty() ? nullptr : key.c_str(), value.c_str(), nullptr)) {
      __clibError("__frm_ReadDsv", kClibNoMemory);
    }
  }
  return handled;
}

}  // namespace

int __frm_ReadDsv(IORequest* req) {
  FILE* f = __IOStreamOpen(req->path);
  if (!f) return kIoNoAccess;
  __io_SkipByteOrderMark(f);
  DsvHeader h{};
  h.size = kHdrSizeDsv;
  h.bytes = sizeof(DsvHeader);
  h.kind = kKindDsv;
  const int handled = readLines(f, &h, req->path);
  std::fclose(f);
  int r = handled ? kIoNothing : kIoBadArgument;
  if (h.dataName) {
    // The data file lies relative to the descriptor's own folder.
    std::string data = h.dataName;
    std::free(h.dataName);
    h.dataName = nullptr;
    if (data[0] != '/') {
      char dir[kPathMax];
      if (__pathDirPart(dir, req->path) > 0) data = std::string(dir) + data;
    }
    r = __IOCreate(&req->file, kIoBinary, data.c_str());
    // The descriptor was read: the file it names is what is missing or empty, not a way to read
    // the descriptor.
    if (r == kIoNoAccess)
      __cell_input_Refuse("\"%s\": the data file it names, \"%s\", cannot be opened", __nameMarked(req->path).c_str(),
                          __nameMarked(data).c_str());
    if (r == kIoEmpty)
      __cell_input_Refuse("\"%s\": the data file it names, \"%s\", is empty", __nameMarked(req->path).c_str(),
                          __nameMarked(data).c_str());
    if (r >= kIoDone) {
      // Not even one byte an element: the size the raw reader fits in its place is a guess.
      uint64_t bytes = 0;
      if (h.declaredX && h.declaredY &&
          (!checkedMul(static_cast<uint64_t>(h.declaredX), static_cast<uint64_t>(h.declaredY), bytes) ||
           bytes > static_cast<uint64_t>(req->file->length)))
        __cell_input_Status(
            "\"%s\": the size %lld x %lld it declares does not fit the %lld bytes of \"%s\": the "
            "size is worked out from the data",
            __nameMarked(req->path).c_str(), static_cast<long long>(h.declaredX), static_cast<long long>(h.declaredY),
            static_cast<long long>(req->file->length), __nameMarked(data).c_str());
      req->header = &h;
      r = __frm_RawDataOpen(req, data.c_str(), 0);
    }
  }
  __hdr_ListFree(&h.cards);
  return r;
}
