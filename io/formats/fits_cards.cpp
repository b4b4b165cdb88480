// FITS header cards: the card tests, the keeping of cards, value parsers, the keyword table
// and its callbacks.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "io/formats/fits.h"
#include "io/numtext.h"
#include "util/dtype.h"
#include "util/log.h"
#include "util/name_marks.h"
#include "util/text.h"

// A card's value as a message shows it: up to the comment, at most 70 characters (out holds 71).
static void __frm_FitsValueText(const char* text, char* out);

namespace {

int cb_hdfits_simple(const char* v, int len, FitsHeader* h, const FitsKeyword* row);
int cb_hdfits_xtension(const char* v, int len, FitsHeader* h, const FitsKeyword* row);
int cb_hdfits_bitpix(const char* v, int len, FitsHeader* h, const FitsKeyword* row);
int cb_hdfits_naxis(const char* v, int len, FitsHeader* h, const FitsKeyword* row);
int cb_hdfits_bzero(const char* v, int len, FitsHeader* h, const FitsKeyword* row);
int cb_hdfits_bscale(const char* v, int len, FitsHeader* h, const FitsKeyword* row);
int cb_hdfits_datamax(const char* v, int len, FitsHeader* h, const FitsKeyword* row);
int cb_hdfits_datamin(const char* v, int len, FitsHeader* h, const FitsKeyword* row);
int cb_hdfits_datatype(const char* v, int len, FitsHeader* h, const FitsKeyword* row);

// Properties of the rows. Bits 0x1, 0x4, 0x8 and 0x10 of the documented words (0x293,
// 0x286, 0x97) do not act and are left out.
constexpr uint32_t kFkValueCb = kFkValue | kFkCallback;

// file-local: this file's table of FITS keywords
constexpr FitsKeyword kKeys[] = {
    {"XTENSION", kFkValueCb | kFkHduStart, cb_hdfits_xtension, 0, 0},
    {"SIMPLE", kFkValueCb | kFkHduStart, cb_hdfits_simple, 0, 0},
    {"BITPIX", kFkValueCb, cb_hdfits_bitpix, 0, 0},
    {"NAXIS", kFkValueCb | kFkIndexed, cb_hdfits_naxis, kFitsIndexLimit, 0},
    {"BZERO", kFkValueCb, cb_hdfits_bzero, 0, kFitsSeenBzero},
    {"BSCALE", kFkValueCb, cb_hdfits_bscale, 0, kFitsSeenBscale},
    {"DATAMAX", kFkValueCb, cb_hdfits_datamax, 0, kFitsSeenDatamax},
    {"DATAMIN", kFkValueCb, cb_hdfits_datamin, 0, kFitsSeenDatamin},
    {"DATATYPE", kFkValueCb, cb_hdfits_datatype, 0, 0},
    {"END", kFkEnd, nullptr, 0, 0},
    {nullptr, 0, nullptr, 0, 0},
};
static_assert(std::size(kKeys) == kFitsKeywordRows + 1);

constexpr FitsXtensionKind kXtension[] = {
    {"IMAGE", 1}, {"TABLE", 2}, {"BINTABLE", 3}, {"A3DTABLE", 4}, {"XZQ-EXTN", 5}, {nullptr, 0},
};

constexpr FitsDataTypeWord kDataTypes[] = {
    {"INTEGER*2", kDtInt16 | kDtUnsigned, 0}, {"REAL", kDtFloat32, 0},  {"LONG", kDtInt32, 0},
    {"LONG*2", kDtInt32 | kDtUnsigned, 0},    {"SHORT", kDtInt16, 0},   {"SHORT*2", kDtInt16 | kDtUnsigned, 0},
    {"BYTE", kDtInt8, 0},                     {"BYTE*2", kDtInt8 | kDtUnsigned, 0},
    {"DOUBLE", kDtFloat64, 0},                {"UNSIGNED", kDtUnsigned, 0},
    {"SIGNED", 0, 0},                         {nullptr, 0, 0},
};

bool col1Ok(char c) { return (c >= '0' && c <= 'Z' && c != '@') || c == '_' || c == '-'; }
bool keyCharOk(char c) { return __chrIsDigit(c) || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == ' '; }

void hduStartAt(FitsHeader* h) {
  if (h->hduStart < 0) h->hduStart = h->scanPos;
  h->startSeen = 1;
}

int errorOut(FitsHeader* h, int code) {
  ++h->errors;
  return code;
}

int realInto(const char* v, int len, FitsHeader* h, const FitsKeyword* row, double* dst) {
  if (len < 1) return errorOut(h, kCardNoValue);
  const int r = __frm_FitsValueReal(v, dst);
  if (r != kCardAccepted) {
    char shown[kFitsCard + 1];
    __frm_FitsValueText(v, shown);
    __clibLog("invalid fits hdu: %s = %s is not a number: the card is not used", row->keyword, shown);
    if (row->seenBit & (kFitsSeenBscale | kFitsSeenBzero))
      std::snprintf(h->unreadScaling, sizeof h->unreadScaling, "%s = %s", row->keyword, shown);
    return errorOut(h, r);
  }
  ++h->keyCounts[__frm_FitsKeyIndex(row)].accepted;
  h->seenCards |= row->seenBit;
  return kCardAccepted;
}

int cb_hdfits_simple(const char* v, int len, FitsHeader* h, const FitsKeyword*) {
  if (len < 1) return kCardNoValue;
  if (v[0] == 'T' || v[0] == 't') {
    hduStartAt(h);
    return kCardAccepted;
  }
  return errorOut(h, kCardRejected);
}

int cb_hdfits_xtension(const char* v, int len, FitsHeader* h, const FitsKeyword*) {
  if (len < 1) return kCardNoValue;
  char word[72];
  __frm_FitsValueString(v, word);
  const FitsXtensionKind* found = nullptr;
  for (const FitsXtensionKind* x = kXtension; x->word; ++x)
    if (std::strcmp(x->word, word) == 0) found = x;
  if (found) {
    h->xtRow = found;
    h->xtCode = found->code;
  } else if (!h->xtRow) {
    h->xtCode = -1;
    std::free(h->xtWord);
    h->xtWord = strdup(word);
    if (!h->xtWord) __clibError("cb_hdfits_xtension", kClibNoMemory);
  }
  hduStartAt(h);
  return kCardAccepted;
}

int cb_hdfits_bitpix(const char* v, int len, FitsHeader* h, const FitsKeyword*) {
  if (len < 1) return kCardNoValue;
  int32_t n = 0;
  if (!__numScanInt(v, &n)) n = 0;
  // FITS types: 8 is unsigned, 16/32/64 signed, -32/-64 floats; anything else is unusable.
  DataTypeCode t = 0;
  switch (n) {
    case 8: t = kDtPixel | kDtInt8 | kDtUnsigned; break;
    case 16: t = kDtPixel | kDtInt16; break;
    case 32: t = kDtPixel | kDtInt32; break;
    case -32: t = kDtPixel | kDtFloat32; break;
    case 64: t = kDtPixel | kDtInt64; break;
    case -64: t = kDtPixel | kDtFloat64; break;
    default: {
      // Refused, not kept with bits = n: no element type reads such data, and a picture of
      // bytes read as something else would be shown without a word.
      h->bits = 0;
      __clibLog("invalid fits hdu: BITPIX %d", n);
      char shown[kFitsCard + 1];
      __frm_FitsValueText(v, shown);
      __frm_FitsFault(h, "BITPIX = %s is not one of 8, 16, 32, 64, -32, -64", shown);
      return errorOut(h, kCardBadBitpix);
    }
  }
  h->type = t;
  h->bits = n < 0 ? -n : n;
  return kCardAccepted;
}

// NAXIS and NAXISn: a count of 0 to 999 axes given once, each axis once and not negative;
// a header that breaks this is broken, and says so in its fault. Axes past the index limit
// are counted (to tell a missing one) but not kept.
int cb_hdfits_naxis(const char* v, int len, FitsHeader* h, const FitsKeyword* row) {
  if (len < 1) return kCardNoValue;
  const bool plain = !(h->curFlags & kFkIndexed);
  char name[24];
  if (plain) std::snprintf(name, sizeof name, "NAXIS");
  else std::snprintf(name, sizeof name, "NAXIS%d", h->curIndex + 1);
  int32_t n = 0;
  const int r = __frm_FitsValueInt(v, &n);
  if (r != kCardAccepted) {
    char shown[kFitsCard + 1];
    __frm_FitsValueText(v, shown);
    double real = 0;
    if (__frm_FitsValueReal(v, &real) == kCardAccepted)
      __frm_FitsFault(h, "%s = %s is not a whole number", name, shown);
    else
      __frm_FitsFault(h, "%s = %s is not a number", name, shown);
    return r;
  }
  if (plain) {
    if (++h->naxisCards > 1) {
      __frm_FitsFault(h, "NAXIS is given twice");
      return kCardRejected;
    }
    if (n < 0 || n > kFitsAxesMax) {
      __frm_FitsFault(h, "NAXIS = %d is outside 0-%d", n, kFitsAxesMax);
      return kCardRejected;
    }
    h->naxis = n;
    return kCardAccepted;
  }
  if (n < 0) {
    __frm_FitsFault(h, "%s = %d is negative", name, n);
    return kCardRejected;
  }
  if (!h->axes) {
    h->axes = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(row->indexLimit)));
    if (!h->axes) return kCardNoMemory;
    for (int i = 0; i < row->indexLimit; ++i) h->axes[i] = -1;
    h->axisCap = row->indexLimit;
  }
  if (h->curIndex >= h->axisCap) return kCardNoValue;
  h->axes[h->curIndex] = n;
  if (h->axisCount < h->curIndex + 1) h->axisCount = h->curIndex + 1;
  return kCardAccepted;
}

int cb_hdfits_bzero(const char* v, int len, FitsHeader* h, const FitsKeyword* row) {
  return realInto(v, len, h, row, &h->bzero);
}
int cb_hdfits_bscale(const char* v, int len, FitsHeader* h, const FitsKeyword* row) {
  return realInto(v, len, h, row, &h->bscale);
}
int cb_hdfits_datamax(const char* v, int len, FitsHeader* h, const FitsKeyword* row) {
  return realInto(v, len, h, row, &h->dataMax);
}
int cb_hdfits_datamin(const char* v, int len, FitsHeader* h, const FitsKeyword* row) {
  return realInto(v, len, h, row, &h->dataMin);
}

int cb_hdfits_datatype(const char* v, int len, FitsHeader* h, const FitsKeyword*) {
  if (len < 1) return kCardNoValue;
  char word[72];
  __frm_FitsValueString(v, word);
  for (const FitsDataTypeWord* d = kDataTypes; d->word; ++d)
    if (std::strcmp(d->word, word) == 0) h->typeOverride = d;
  return kCardAccepted;
}

}  // namespace

const FitsKeyword* __frm_FitsKeyTable() { return kKeys; }

int __frm_FitsKeyIndex(const FitsKeyword* row) { return static_cast<int>(row - kKeys); }

void __frm_FitsKeyReset(FitsHeader* h) {
  for (FitsKeyCount& c : h->keyCounts) c = FitsKeyCount{};
}

const FitsKeyword* __frm_FitsKeyFind(const char* keyword) {
  if (!keyword) return nullptr;
  for (const FitsKeyword* k = kKeys; k->keyword; ++k)
    if (__strCaseCmp(k->keyword, keyword) == 0) return k;
  return nullptr;
}

int __frm_FitsCardTestStrict(const char* c) {
  if (c[0] == ' ') {
    for (int i = 1; i < 8; ++i)
      if (c[i] != ' ') return kCardInvalid;
    return kCardComment;
  }
  if (!col1Ok(c[0])) return kCardInvalid;
  for (int i = 1; i < 8; ++i)
    if (!keyCharOk(c[i])) return kCardInvalid;
  return (c[8] == '=' && c[9] == ' ') ? kCardValue : kCardComment;
}

int __frm_FitsCardTestLoose(const char* c) {
  if (c[0] == ' ') return __frm_FitsCardTestStrict(c);
  if (!col1Ok(c[0])) return kCardInvalid;
  int i = 1;
  while (i < 8 && keyCharOk(c[i]) && c[i] != ' ') ++i;
  if (c[i] == '=') return c[i + 1] == ' ' ? kCardValue : kCardInvalid;
  if (c[i] == ' ') return kCardComment;
  return kCardInvalid;
}

void __frm_FitsCardStore(FitsHeader* h, const char* card, int keepValue, int bytesLeft) {
  if (bytesLeft < 8) return;
  const int n = bytesLeft < kFitsCard ? bytesLeft : kFitsCard;
  char c[kFitsCard + 1];
  std::memcpy(c, card, static_cast<size_t>(n));
  c[n] = 0;
  for (int i = 0; i < n; ++i)
    if (c[i] == 0) c[i] = ' ';
  auto trimRight = [](char* s) {
    size_t l = std::strlen(s);
    while (l && s[l - 1] == ' ') s[--l] = 0;
  };
  auto skipBlanks = [&c, n](int i) {
    while (i < n && c[i] == ' ') ++i;
    return i;
  };
  // The keyword: columns 1-8 up to a blank or an "=" (a loose card puts it right after).
  char key[9] = {};
  int k = 0;
  while (k < 8 && k < n && c[k] != ' ' && c[k] != '=') {
    key[k] = c[k];
    ++k;
  }
  int ind = k;
  while (ind < 8 && ind < n && c[ind] == ' ') ++ind;
  const bool valueCard = k && ind + 1 < n && c[ind] == '=' && c[ind + 1] == ' ';
  char value[kFitsCard + 1] = {};
  char comment[kFitsCard + 1] = {};
  if (valueCard) {
    // The value is kept whole: a quoted string to its closing quote ('' stands for one
    // quote), anything else up to the comment's slash.
    const int v = skipBlanks(ind + 2);
    int end = v;
    if (v < n && c[v] == '\'') {
      end = v + 1;
      while (end < n) {
        if (c[end] == '\'') {
          if (end + 1 < n && c[end + 1] == '\'') {
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        ++end;
      }
      std::memcpy(value, c + v, static_cast<size_t>(end - v));
    } else {
      while (end < n && c[end] != '/') ++end;
      std::memcpy(value, c + v, static_cast<size_t>(end - v));
      trimRight(value);
    }
    const int rest = skipBlanks(end);
    if (rest < n && c[rest] == '/') {
      std::strcpy(comment, c + skipBlanks(rest + 1));
      trimRight(comment);
    }
  } else if (n > 8) {
    // Commentary (COMMENT, HISTORY, a blank keyword): its text from column 9.
    std::strcpy(comment, c + 8);
    trimRight(comment);
  }
  const bool hasValue = keepValue && value[0];
  if (!key[0] && !hasValue && !comment[0]) return;
  if (!__hdr_CardAppend(&h->cards, key[0] ? key : nullptr, hasValue ? value : nullptr, comment[0] ? comment : nullptr))
    __clibError("__frm_FitsCardStore", kClibNoMemory);
}

int __frm_FitsValueInt(const char* text, int32_t* out) {
  const char* p = text;
  while (*p && __chrIsSpace(*p)) ++p;
  if (!*p) return kCardNoValue;
  // The whole field up to the comment is the integer: "4.8E1" or "48abc" would otherwise be
  // read as 4 and 48, and an axis read so puts every row in the wrong place.
  const int used = __numScanInt(p, out);
  const char* rest = p + used;
  while (*rest && __chrIsSpace(*rest)) ++rest;
  return used && (!*rest || *rest == '/') ? kCardAccepted : kCardRejected;
}

int __frm_FitsValueReal(const char* text, double* out) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  // The value is the whole field up to the comment: "0x10" or "12abc" are no numbers. FITS
  // writes a double's exponent with a D as well.
  char field[kFitsCard + 1];
  size_t n = 0;
  while (p[n] && p[n] != ' ' && p[n] != '/' && n < kFitsCard) {
    field[n] = (p[n] == 'D' || p[n] == 'd') ? 'E' : p[n];
    ++n;
  }
  field[n] = 0;
  const char* rest = p + n;
  while (*rest == ' ') ++rest;
  double v = 0;
  bool inf = false;
  if (!n || __numReadReal(field, &v, &inf) != static_cast<int>(n) || inf || (*rest && *rest != '/'))
    return kCardRejected;
  *out = v;
  return kCardAccepted;
}

// A value as the log, the status line and the header's faults quote it.
static void __frm_FitsValueText(const char* text, char* out) {
  const char* p = text;
  while (*p == ' ') ++p;
  size_t n = 0;
  while (p[n] && p[n] != '/' && n < 70) ++n;
  while (n && p[n - 1] == ' ') --n;
  const std::string shown = __nameMarksDefused(std::string_view(p, n));
  std::memcpy(out, shown.data(), n);
  out[n] = 0;
}

void __frm_FitsFault(FitsHeader* h, const char* format, ...) {
  ++h->errors;
  if (h->fault[0]) return;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(h->fault, sizeof h->fault, format, ap);
  va_end(ap);
}

int __frm_FitsValueString(const char* text, char* out) {
  out[0] = 0;
  const char* p = text;
  if (*p == '\'') {
    if (!p[1]) return kCardRejected;
    ++p;
  }
  while (*p == ' ') ++p;
  char buf[71];
  size_t n = 0;
  while (*p && n < 70) buf[n++] = *p++;
  buf[n] = 0;
  if (char* slash = std::strchr(buf, '/')) *slash = 0, n = static_cast<size_t>(slash - buf);
  // The closing quote: the last one followed by nothing or a blank.
  for (size_t i = n; i-- > 0;)
    if (buf[i] == '\'' && (buf[i + 1] == 0 || buf[i + 1] == ' ')) {
      buf[i] = 0;
      break;
    }
  // Quotes left inside go, except that a doubled quote leaves one and a final one stays.
  __strRemoveChar(buf, '\'');
  size_t o = std::strlen(buf);
  while (o && buf[o - 1] == ' ') --o;
  std::memcpy(out, buf, o);
  out[o] = 0;
  return o ? kCardAccepted : kCardNoValue;
}
