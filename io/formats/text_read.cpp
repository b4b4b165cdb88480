// Text tables: optional keyword lines and a "# DATA" marker, then rows of numbers. Every
// number becomes a 64-bit float in a temporary raw file, one table row per image row.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/formats/fits.h"
#include "io/formats/readers.h"
#include "io/iofile.h"
#include "io/numtext.h"
#include "io/rawkeys.h"
#include "io/request.h"
#include "io/sidefiles.h"
#include "util/log.h"

namespace {

constexpr int kTextMaxValues = 1024;
constexpr int64_t kTextMaxLines = 0x10000000;

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool beginsNumber(const char* p) {
  if (isDigit(p[0])) return true;
  if ((p[0] == '.' || p[0] == ',') && isDigit(p[1])) return true;
  if (p[0] == '+' || p[0] == '-')
    return isDigit(p[1]) || ((p[1] == '.' || p[1] == ',') && isDigit(p[2]));
  return false;
}

const char* skipWs(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  return p;
}

// A number as the table holds it; a decimal comma is no number.
int convert(const char* p, double* v) {
  bool inf = false;
  const int n = __numReadReal(p, v, &inf);
  return (n && !inf) ? n : 0;
}

bool hasControl(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 && c != '\t' && c != '\n' && c != '\r') return true;
  return false;
}

bool readLine(FILE* f, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') return true;
    *line += static_cast<char>(c);
  }
  return !line->empty();
}

}  // namespace

int __text_RowValues(const char* line, char, int max, double* out, int* overflow) {
  const char* p = skipWs(line);
  if (!beginsNumber(p)) return -1;
  int count = 0;
  for (;;) {
    double v;
    const int n = convert(p, &v);
    if (!n) return -1;
    if (count >= max) {
      *overflow = 1;
      return count;
    }
    out[count++] = v;
    p = skipWs(p + n);
    if (!*p || !beginsNumber(p)) break;
  }
  return count;
}

int __text_RowSplit(const char* line, int max, const SplitPair* pairs, double* out, int* overflow) {
  const char* p = line;
  int count = 0;
  auto skipField = [&p]() {
    p = skipWs(p);
    if (!*p) return false;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    return true;
  };
  for (const SplitPair* s = pairs; s->symbol; ++s) {
    switch (s->symbol) {
      case kSplitS:
        for (uint32_t i = 0; i < s->count; ++i)
          if (!skipField()) return count;
        break;
      case kSplitX:
      case kSplitY:
      case kSplitZ:
        if (count >= max) {
          *overflow = 1;
          return count;
        }
        for (uint32_t i = 0; i < s->count; ++i)
          if (!skipField()) return count;
        break;
      case kSplitV:
        for (uint32_t i = 0; i < s->count; ++i) {
          p = skipWs(p);
          if (!*p) return count;
          double v;
          const int n = convert(p, &v);
          if (!n) return -1;
          p += n;
          if (count >= max) {
            *overflow = 1;
            break;
          }
          out[count++] = v;
        }
        break;
      case kSplitN:
        if (count) return count;
        break;
      default:
        return count;
    }
  }
  return count;
}

int __frm_ReadText(IORequest* req) {
  if (!__rawkeys_TextInit()) return -9;
  FILE* f = std::fopen(req->path, "r");
  if (!f) return -2;
  RawKeys* keys = __rawkeys_Alloc();
  if (!keys) {
    std::fclose(f);
    return -8;
  }
  FitsHeader h;
  __frm_FitsHeaderInit(&h, kKindText);
  h.size = kHdrSizeText;
  auto done = [&](int r) {
    std::fclose(f);
    __rawkeys_Free(keys);
    __hdr_ListFree(&h.cards);
    __frm_FitsHeaderRelease(&h);
    return r;
  };
  std::string line, data;
  int64_t lineNo = 0;
  bool marker = false, found = false;
  while (lineNo < kTextMaxLines && readLine(f, &line)) {
    ++lineNo;
    if (hasControl(line)) {
      __clibLog("$bad file: row %d, \"%s\"", static_cast<int>(lineNo), req->path);
      return done(-1);
    }
    const size_t slash = line.find('/');
    if (slash != std::string::npos) line.resize(slash);
    const char* p = skipWs(line.c_str());
    if (!*p) continue;
    if (*p == ';') p = skipWs(p + 1);
    if (marker || beginsNumber(p)) {
      data = p;
      found = true;
      break;
    }
    if (*p == '#') {
      const char* w = skipWs(p + 1);
      if (strncasecmp(w, "DATA", 4) == 0) marker = true;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
      for (int items = 0; *p && items < 1024; ++items) {
        RawKeyItem item{p, 0, keys};
        __rawkeys_TextParse(&item);
        const char* semi = std::strchr(p, ';');
        if (!semi) break;
        p = skipWs(semi + 1);
        if (!(std::isalpha(static_cast<unsigned char>(*p)) || *p == '_')) break;
      }
    }
  }
  if (!found) return done(0);

  int r = __frm_DecodedFileCreate(req, "zot");
  if (r < 2) return done(r);
  __frm_ReadSideFiles(req->path, &keys);
  const SplitPair* split = (keys->flags & kSetSplit) ? keys->split : nullptr;
  int perRow = kTextMaxValues;
  if (split) {
    perRow = 0;
    for (const SplitPair* s = split; s->symbol; ++s)
      if (s->symbol == kSplitV && static_cast<int>(s->count) > perRow)
        perRow = static_cast<int>(s->count > 0x7fffffff ? 0x7fffffff : s->count);
    if (perRow > kTextMaxValues) {
      __clibLog("$ bad SPLIT=xxx pattern: req. read %d (is big, max %d); \"%s\"", perRow, kTextMaxValues, req->path);
      perRow = kTextMaxValues;
    }
  }
  std::vector<double> values(static_cast<size_t>(perRow > 0 ? perRow : 1));
  auto readRow = [&](const char* text, int max, int* overflow) {
    return split ? __text_RowSplit(text, max, split, values.data(), overflow)
                 : __text_RowValues(text, 0, max, values.data(), overflow);
  };
  auto fail = [&](int code) {
    __IOFileRelease(&req->file);
    return done(code);
  };
  int overflow = 0;
  int n = readRow(data.c_str(), perRow, &overflow);
  if (n == 0) return fail(0);
  if (n < 0) {
    __clibLog("$ bad row %d, \"%s\"", static_cast<int>(lineNo), req->path);
    return fail(0);
  }
  if (n < perRow) __clibLog("$ bad row %d: request read %d, current %d; \"%s\"", static_cast<int>(lineNo), perRow, n, req->path);
  const int width = n;
  int64_t total = 0;
  auto write = [&](int count) {
    const uint64_t bytes = static_cast<uint64_t>(count) * 8;
    if (__IOWrite(req->file, values.data(), bytes) != static_cast<int64_t>(bytes)) return false;
    total += count;
    return true;
  };
  if (!write(n)) return fail(-2);
  while (!overflow && lineNo < kTextMaxLines && readLine(f, &line)) {
    ++lineNo;
    if (hasControl(line)) {
      __clibLog("$bad file: row %d, \"%s\"", static_cast<int>(lineNo), req->path);
      return fail(-1);
    }
    const size_t cut = line.find_first_of("/;#");
    if (cut != std::string::npos) line.resize(cut);
    const char* p = skipWs(line.c_str());
    if (!*p) continue;
    n = readRow(p, width, &overflow);
    if (n < 0) {
      __clibLog("$bad row %d, \"%s\"", static_cast<int>(lineNo), req->path);
      continue;
    }
    if (n != width) __clibLog("$bad row %d: request read %d, current %d; \"%s\"", static_cast<int>(lineNo), width, n, req->path);
    if (n == 0) break;
    if (!write(n)) return fail(-2);
  }
  __IOUpdateLength(req->file);
  req->file->temporary = 1;

  int64_t x = 0, y = 0;
  const bool gx = (keys->flags & kSetSizeX) && keys->sizeX > 0, gy = (keys->flags & kSetSizeY) && keys->sizeY > 0;
  if (gx) {
    if (keys->sizeX > total) {
      __clibLog("$bad size x %d, read %d, \"%s\"", keys->sizeX, static_cast<int>(total), req->path);
      x = total, y = 1;
    } else {
      x = keys->sizeX, y = total / keys->sizeX;
    }
    if (gy) {
      if (keys->sizeY > y) __clibLog("$bad size y %d, read %d, \"%s\"", keys->sizeY, static_cast<int>(y), req->path);
      else y = keys->sizeY;
    }
  } else if (gy) {
    if (keys->sizeY > total) {
      __clibLog("$bad size y %d, read %d, \"%s\"", keys->sizeY, static_cast<int>(total), req->path);
      x = 1, y = total;
    } else {
      x = total / keys->sizeY, y = keys->sizeY;
    }
  }
  h.bits = 64;
  h.channels = 1;
  h.sizeX = static_cast<int32_t>(x > INT32_MAX ? INT32_MAX : x);
  h.sizeY = static_cast<int32_t>(y > INT32_MAX ? INT32_MAX : y);
  h.type = y == 1 ? (kDtCurve | kDtFloat64) : (kDtPixel | kDtFloat64 | kDtUnsigned);
  req->header = &h;
  r = __frm_RawDataOpen(req, nullptr, 1);
  if (req->header != &h) h.cards = HdrCardList{};  // the attach took the header and its cards
  req->header = nullptr;
  return done(r);
}
