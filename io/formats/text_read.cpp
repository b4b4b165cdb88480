// Text tables: optional keyword lines and a "# DATA" marker, then rows of numbers. Every
// number becomes a 64-bit float in a temporary raw file, one table row per image row; the
// words the Text writer puts for undefined and infinite values read as those values.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "io/formats/fits.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/numtext.h"
#include "io/rawkeys.h"
#include "io/request.h"
#include "io/sidefiles.h"
#include "io/textline.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/numconv.h"
#include "util/text.h"

namespace {

constexpr int kTextMaxValues = 1024;
constexpr const char* kMsgRowTooLong = "\"%s\": row %lld has more than %zu bytes without a line end: the table is not read";
// Values gather in memory and go to the temporary file in pieces of this many bytes: a system
// call per row made a table of millions of short rows slow.
constexpr size_t kTextWritePiece = 1 << 20;
constexpr int64_t kTextMaxLines = 0x10000000;

bool isDigit(char c) { return __chrIsDigit(c); }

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

const char* fieldEnd(const char* p) {
  while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
  return p;
}

// The words the Text writer puts for an undefined value and for the infinities, alone as a
// field and in any case; its characters, 0 when the field is no such word.
int valueWord(const char* p, double* v) {
  struct Word {
    const char* text;
    double value;
  };
  static constexpr Word kWords[] = {
      {"NAN", std::numeric_limits<double>::quiet_NaN()},
      {"INF", std::numeric_limits<double>::infinity()},
      {"+INF", std::numeric_limits<double>::infinity()},
      {"-INF", -std::numeric_limits<double>::infinity()},
  };
  const size_t len = static_cast<size_t>(fieldEnd(p) - p);
  for (const Word& w : kWords)
    if (len == std::strlen(w.text) && __strCaseCmpN(p, w.text, len) == 0) {
      *v = w.value;
      return static_cast<int>(len);
    }
  return 0;
}

bool beginsValue(const char* p) {
  double v;
  return beginsNumber(p) || valueWord(p, &v);
}

// A value as the table holds it: a number that fits or one of the writer's words; a decimal
// comma is no number, and neither is one too large for a double.
int convert(const char* p, double* v) {
  if (const int n = valueWord(p, v)) return n;
  bool inf = false;
  const int n = __numReadReal(p, v, &inf);
  return (n && !inf) ? n : 0;
}

// What one reading of a table holds: released on every way out.
struct TextRead {
  IORequest* req;
  FILE* file = nullptr;
  RawKeys* keys = nullptr;
  FitsHeader header;
  std::string line;
  int64_t lineNo = 0;
  bool decoded = false;  // the temporary file is the request's: dropped on failure

  explicit TextRead(IORequest* r) : req(r) {
    __frm_FitsHeaderInit(&header, kKindText);
    header.size = kHdrSizeText;
  }
  ~TextRead() {
    if (file) std::fclose(file);
    __rawkeys_Free(keys);
    __hdr_ListFree(&header.cards);
    __frm_FitsHeaderRelease(&header);
  }
  int fail(int code) {
    if (decoded) __IOFileRelease(&req->file);
    return code;
  }

  // The next line; false at the end of the file. A control character or an endless line
  // makes the file bad (*bad set, logged with its row).
  bool next(bool* bad) {
    if (lineNo >= kTextMaxLines) return false;
    const IoLine r = __io_ReadLine(file, &line);
    if (r == IoLine::kEnd) return false;
    ++lineNo;
    if (r != IoLine::kLine) {
      __clibLog("$bad file: row %d, \"%s\"", satNarrow<int>(lineNo), __nameMarked(req->path).c_str());
      // A text that is a table but for the length of a row is no binary data to offer: the
      // reason goes to the status line instead.
      if (r == IoLine::kTooLong)
        __cell_input_Refuse(kMsgRowTooLong, __nameMarked(req->path).c_str(), static_cast<long long>(lineNo),
                            kIoLineMax);
      *bad = true;
      return false;
    }
    return true;
  }
};

// The 1-based column of the field of a line that holds (or follows) `at`.
int columnOf(const char* line, const char* at) {
  const char* p = skipWs(line);
  int column = 1;
  while (*p && at >= fieldEnd(p)) {
    p = skipWs(fieldEnd(p));
    if (!*p || at < p) return column + 1;
    ++column;
  }
  return column;
}

// The first place where values of the table were left unread, said on the status line and in
// the log once the table is read, or made the reason of its refusal: the reading rules stop a
// row at a field that is no number that fits, and a row longer than the first ends the table.
struct TextStop {
  int64_t row = 0;
  int column = 0;
  std::string text;
  std::string why;
  int64_t more = 0;  // further rows with values left unread

  void note(int64_t r, int col, const char* at, const std::string& reason) {
    if (row) {
      ++more;
      return;
    }
    row = r;
    column = col;
    why = reason;
    at = skipWs(at);
    text.assign(at, static_cast<size_t>(std::min<ptrdiff_t>(fieldEnd(at) - at, 24)));
  }
  void noteAt(int64_t r, const char* line, const char* at, const std::string& reason) {
    note(r, columnOf(line, at), at, reason);
  }
  std::string said(const char* path) const {
    char line[512];
    std::snprintf(line, sizeof line, "\"%s\": row %lld, column %d: \"%s\" %s", __nameMarked(path).c_str(),
                  static_cast<long long>(row), column, text.c_str(), why.c_str());
    std::string s = line;
    if (more) s += "; values of " + std::to_string(more) + " more rows were not read";
    return s;
  }
  void tell(const char* path) const {
    if (row) __cell_input_Status("%s", said(path).c_str());
  }
  // A table refused: the reason is what the open shows, on the status line too.
  void refuse(const char* path, const char* tail = "") const {
    if (row) __cell_input_Refuse("%s%s", said(path).c_str(), tail);
  }
};

constexpr const char* kStopNoNumber = "is no number that fits: the row ends before it";
constexpr const char* kStopLonger = "is past the width of the first row: the table ends before it";
constexpr const char* kStopRowDropped = "is no number that fits: the row is not read";
constexpr const char* kStopRefused = "is no number that fits: the table is not read";
constexpr const char* kStopNoValue = "gives no value to read: the table is not read";
constexpr const char* kStopFull = "is past the values a row may hold: the table ends before it";
constexpr const char* kStopHeader = "is no number that fits: the line is passed over as a header line";

// A field that reads as a number but is neither one that fits nor a word of the writer (-nan,
// -Infinity): a line that begins with it is not taken for data, so the values it may hold
// are said to be passed over.
bool numberWord(const char* p) {
  const std::string field(p, fieldEnd(p));
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  return !field.empty() && end == field.c_str() + field.size() && !std::isfinite(v);
}

// The header part: keyword lines and the DATA marker up to the first data line, which is
// left in *data. kIoDone when one was found, kIoNothing at the end, kIoBadArgument for a bad file.
int readHeaderPart(TextRead* t, std::string* data, TextStop* stop) {
  bool marker = false, bad = false;
  while (t->next(&bad)) {
    std::string& line = t->line;
    const size_t slash = line.find('/');
    if (slash != std::string::npos) line.resize(slash);
    const char* p = skipWs(line.c_str());
    if (!*p) continue;
    if (*p == ';') p = skipWs(p + 1);
    if (marker || beginsValue(p)) {
      *data = p;
      return kIoDone;
    }
    if (*p == '#') {
      const char* w = skipWs(p + 1);
      if (__strCaseCmpN(w, "DATA", 4) == 0) marker = true;
      continue;
    }
    // The header rule holds for a line such as "Infinity 3": it does not begin like a value, so it
    // is no data line (a letter makes it a keyword line). Its words read as numbers, so it is said.
    if (numberWord(p)) stop->note(t->lineNo, 1, p, kStopHeader);
    if (__chrIsAlpha(*p) || *p == '_') {
      for (int items = 0; *p && items < 1024; ++items) {
        RawKeyItem item{p, 0, t->keys};
        __rawkeys_TextParse(&item);
        const char* semi = std::strchr(p, ';');
        if (!semi) break;
        p = skipWs(semi + 1);
        if (!(__chrIsAlpha(*p) || *p == '_')) break;
      }
    }
  }
  return bad ? kIoBadArgument : kIoNothing;
}

// Values per row: the largest V count of the pattern, at most kTextMaxValues.
int valuesPerRow(const SplitPair* split, const char* path) {
  if (!split) return kTextMaxValues;
  int perRow = 0;
  for (const SplitPair* s = split; s->symbol; ++s)
    if (s->symbol == kSplitV) perRow = std::max(perRow, satNarrow<int>(s->count));
  if (perRow > kTextMaxValues) {
    __clibLog("$ bad SPLIT=xxx pattern: req. read %d (is big, max %d); \"%s\"", perRow, kTextMaxValues,
              __nameMarked(path).c_str());
    perRow = kTextMaxValues;
  }
  return perRow;
}

bool givesSizeX(const RawKeys* keys) { return (keys->flags & kSetSizeX) && keys->sizeX > 0; }
bool givesSizeY(const RawKeys* keys) { return (keys->flags & kSetSizeY) && keys->sizeY > 0; }

// Width and height from the keys' SIZEX and SIZEY and the count of values read; without
// either, the table's own rows of `width` values.
void tableSizes(const RawKeys* keys, int64_t total, int width, const char* path, int64_t* x, int64_t* y) {
  *x = *y = 0;
  const bool gx = givesSizeX(keys), gy = givesSizeY(keys);
  if (!gx && !gy && width > 0) {
    *x = width;
    *y = total / width;
  } else if (gx) {
    if (keys->sizeX > total) {
      __clibLog("$bad size x %d, read %d, \"%s\"", keys->sizeX, satNarrow<int>(total), __nameMarked(path).c_str());
      *x = total, *y = 1;
    } else {
      *x = keys->sizeX, *y = total / keys->sizeX;
    }
    if (gy) {
      if (keys->sizeY > *y)
        __clibLog("$bad size y %d, read %d, \"%s\"", keys->sizeY, satNarrow<int>(*y), __nameMarked(path).c_str());
      else *y = keys->sizeY;
    }
  } else if (gy) {
    if (keys->sizeY > total) {
      __clibLog("$bad size y %d, read %d, \"%s\"", keys->sizeY, satNarrow<int>(total), __nameMarked(path).c_str());
      *x = 1, *y = total;
    } else {
      *x = total / keys->sizeY, *y = keys->sizeY;
    }
  }
  // A shape the keys did not give is the user's to know, as for raw data.
  if ((gx && keys->sizeX != *x) || (gy && keys->sizeY != *y)) {
    auto keyed = [](bool given, int32_t v) { return given ? std::to_string(v) : std::string("-"); };
    __cell_input_Status(
        "\"%s\": the size %s x %s of its keys does not fit the %lld values of the table: %lld x %lld "
        "is shown",
        __nameMarked(path).c_str(), keyed(gx, keys->sizeX).c_str(), keyed(gy, keys->sizeY).c_str(),
        static_cast<long long>(total), static_cast<long long>(*x), static_cast<long long>(*y));
  }
}

// The values of a row; *at is where reading stopped: the field that is no number that fits, the
// first value past `max`, or where the row's values ended.
int rowValues(const char* line, int max, double* out, int* overflow, const char** at) {
  const char* p = skipWs(line);
  *at = p;
  if (!beginsValue(p)) return kTextBadField;
  int count = 0;
  for (;;) {
    double v;
    const int n = convert(p, &v);
    *at = p;
    if (!n) return kTextBadField;
    if (count >= max) {
      *overflow = 1;
      return count;
    }
    out[count++] = v;
    p = skipWs(p + n);
    *at = p;
    if (!*p || !beginsValue(p)) break;
  }
  return count;
}

// The same by a SPLIT pattern.
int rowSplit(const char* line, int max, const SplitPair* pairs, double* out, int* overflow, const char** at) {
  const char* p = line;
  const char* past = nullptr;  // the first value past the maximum
  int count = 0;
  auto stop = [&](int r) {
    *at = past ? past : skipWs(p);
    return r;
  };
  auto skipField = [&p]() {
    p = skipWs(p);
    if (!*p) return false;
    p = fieldEnd(p);
    return true;
  };
  for (const SplitPair* s = pairs; s->symbol; ++s) {
    switch (s->symbol) {
      case kSplitS:
        for (uint32_t i = 0; i < s->count; ++i)
          if (!skipField()) return stop(count);
        break;
      case kSplitX:
      case kSplitY:
      case kSplitZ:
        if (count >= max) {
          *overflow = 1;
          return stop(count);
        }
        for (uint32_t i = 0; i < s->count; ++i)
          if (!skipField()) return stop(count);
        break;
      case kSplitV:
        for (uint32_t i = 0; i < s->count; ++i) {
          p = skipWs(p);
          if (!*p) return stop(count);
          double v;
          const int n = convert(p, &v);
          if (!n) return stop(kTextBadField);
          if (count >= max) {
            *overflow = 1;
            if (!past) past = p;
            p += n;
            break;
          }
          p += n;
          out[count++] = v;
        }
        break;
      case kSplitN:
        if (count) return stop(count);
        break;
      default:
        return stop(count);
    }
  }
  return stop(count);
}

}  // namespace

int __text_RowValues(const char* line, char, int max, double* out, int* overflow) {
  const char* at;
  return rowValues(line, max, out, overflow, &at);
}

int __text_RowSplit(const char* line, int max, const SplitPair* pairs, double* out, int* overflow) {
  const char* at;
  return rowSplit(line, max, pairs, out, overflow, &at);
}

int __frm_ReadText(IORequest* req) {
  if (!__rawkeys_TextInit()) return kIoNotReady;
  TextRead t(req);
  t.file = __IOStreamOpen(req->path);
  if (!t.file) return kIoNoAccess;
  __io_SkipByteOrderMark(t.file);
  t.keys = __rawkeys_Alloc();
  if (!t.keys) return kIoNoMemory;
  std::string data;
  TextStop stop;
  int r = readHeaderPart(&t, &data, &stop);
  if (r == kIoNothing) stop.refuse(req->path, ", and no row of numbers follows");
  if (r != kIoDone) return r;

  r = __frm_DecodedFileCreate(req, "zot");
  if (r < kIoDone) return r;
  t.decoded = true;
  __frm_ReadSideFiles(req->path, &t.keys);
  const SplitPair* split = (t.keys->flags & kSetSplit) ? t.keys->split : nullptr;
  const int perRow = valuesPerRow(split, req->path);
  std::vector<double> values(static_cast<size_t>(perRow > 0 ? perRow : 1));
  auto readRow = [&](const char* text, int max, int* overflow, const char** at) {
    return split ? rowSplit(text, max, split, values.data(), overflow, at)
                 : rowValues(text, max, values.data(), overflow, at);
  };
  int64_t total = 0;
  std::vector<double> pending;
  pending.reserve(kTextWritePiece / sizeof(double) + static_cast<size_t>(values.size()));
  auto flush = [&]() {
    const uint64_t bytes = static_cast<uint64_t>(pending.size()) * sizeof(double);
    const bool ok = !bytes || __IOWrite(req->file, pending.data(), bytes) == static_cast<int64_t>(bytes);
    pending.clear();
    return ok;
  };
  auto write = [&](int count) {
    // Element by element: GCC 12 at -O3 misjudges a ranged insert's length here (-Wstringop-overread).
    for (int i = 0; i < count; ++i) pending.push_back(values[static_cast<size_t>(i)]);
    total += count;
    return pending.size() * sizeof(double) < kTextWritePiece || flush();
  };
  int overflow = 0;
  const char* at = nullptr;
  int n = readRow(data.c_str(), perRow, &overflow, &at);
  if (n <= 0) {
    if (n < 0) __clibLog("$ bad row %d, \"%s\"", satNarrow<int>(t.lineNo), __nameMarked(req->path).c_str());
    if (n == 0 && !*at) at = data.c_str();
    stop.noteAt(t.lineNo, data.c_str(), at, n < 0 ? kStopRefused : kStopNoValue);
    stop.refuse(req->path);
    return t.fail(kIoNothing);
  }
  if (n < perRow)
    __clibLog("$ bad row %d: request read %d, current %d; \"%s\"", satNarrow<int>(t.lineNo), perRow, n,
              __nameMarked(req->path).c_str());
  const int width = n;
  // A pattern reads the columns it names and leaves the others by design; without one a row
  // ends at the first field that is no number that fits.
  if (overflow && *at) stop.noteAt(t.lineNo, data.c_str(), at, kStopFull);
  else if (!split && *at) stop.noteAt(t.lineNo, data.c_str(), at, kStopNoNumber);
  int64_t endRow = overflow ? t.lineNo : 0;  // the row where the table ended before the file
  // Without sizes the table's rows are the image's: a short row is filled up with blanks so
  // that the rows after it stay in their place.
  const bool ownRows = !givesSizeX(t.keys) && !givesSizeY(t.keys);
  auto pad = [&](int count) {
    if (!ownRows || count >= width) return true;
    std::fill(values.begin() + count, values.begin() + width, std::numeric_limits<double>::quiet_NaN());
    pending.insert(pending.end(), values.begin() + count, values.begin() + width);
    total += width - count;
    return pending.size() * sizeof(double) < kTextWritePiece || flush();
  };
  if (!write(n)) return t.fail(kIoNoAccess);
  bool bad = false;
  while (!endRow && t.next(&bad)) {
    std::string& line = t.line;
    const size_t cut = line.find_first_of("/;#");
    if (cut != std::string::npos) line.resize(cut);
    const char* p = skipWs(line.c_str());
    if (!*p) continue;
    n = readRow(p, width, &overflow, &at);
    if (n < 0) {
      __clibLog("$bad row %d, \"%s\"", satNarrow<int>(t.lineNo), __nameMarked(req->path).c_str());
      stop.noteAt(t.lineNo, p, at, kStopRowDropped);
      continue;
    }
    if (overflow && *at) stop.noteAt(t.lineNo, p, at, kStopLonger);
    else if (!split && *at) stop.noteAt(t.lineNo, p, at, kStopNoNumber);
    if (n != width)
      __clibLog("$bad row %d: request read %d, current %d; \"%s\"", satNarrow<int>(t.lineNo), width, n,
                __nameMarked(req->path).c_str());
    if (overflow || n == 0) endRow = t.lineNo;
    if (n == 0) break;
    if (!write(n) || !pad(n)) return t.fail(kIoNoAccess);
  }
  // The table ended before the file: the first row after it is said, unless its own row said it.
  if (endRow && stop.row != endRow) {
    bool after = false;
    while (t.next(&after)) {
      std::string& line = t.line;
      const size_t cut = line.find_first_of("/;#");
      if (cut != std::string::npos) line.resize(cut);
      const char* p = skipWs(line.c_str());
      if (!*p) continue;
      stop.note(t.lineNo, 1, p, "follows the end of the table at row " + std::to_string(endRow));
      break;
    }
  }
  stop.tell(req->path);
  if (bad) return t.fail(kIoBadArgument);
  if (!flush()) return t.fail(kIoNoAccess);
  __IOUpdateLength(req->file);
  req->file->temporary = 1;

  int64_t x, y;
  tableSizes(t.keys, total, width, req->path, &x, &y);
  FitsHeader& h = t.header;
  h.bits = 64;
  h.channels = 1;
  h.sizeX = satNarrow<int32_t>(x);
  h.sizeY = satNarrow<int32_t>(y);
  h.type = y == 1 ? (kDtCurve | kDtFloat64) : (kDtPixel | kDtFloat64 | kDtUnsigned);
  req->header = &h;
  return __frm_RawDataOpen(req, nullptr, 1);
}
