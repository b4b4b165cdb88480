// The FITS writer: one 2-D image as a primary HDU in standard FITS (big-endian; BITPIX 8, 16,
// 32, 64, -32, -64), with BSCALE and BZERO such that the physical values come back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "io/formats/fits.h"
#include "io/formats/fits_out.h"
#include "io/formats/fits_wcs.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/output.h"
#include "io/writefile.h"
#include "util/log.h"
#include "util/text.h"

namespace {

constexpr const char* kMsgComplex = "***FITS output: complex data can`t be written (choose another output type)...";
constexpr const char* kMsgCardDropped = "FITS output: card \"%s\" does not fit, not copied...";
constexpr const char* kMsgShortData = "***FITS output: the source gave %llu of %llu bytes...";
constexpr const char* kMsgCardNotText =
    "FITS output: card %zu (\"%s\") held bytes that are not text, written as blanks...";

// How an output type is stored: FITS has unsigned bytes and signed wider integers; the other
// signedness is stored with its sign bit flipped and told by BZERO.
struct FitsStorage {
  DataTypeCode type = 0;  // the element type the engine delivers (big-endian)
  int bitpix = 0;
  uint32_t bytes = 0;
  bool flip = false;
  double flipOffset = 0.0;  // user value = stored value + flipOffset
};

bool storageOf(DataTypeCode t, FitsStorage* s) {
  const DataTypeCode unsign = t & kDtUnsigned;
  if (t & kDtFloat64) *s = {kDtFloat64 | kDtSwapped, -64, 8, false, 0.0};
  else if (t & kDtFloat32) *s = {kDtFloat32 | kDtSwapped, -32, 4, false, 0.0};
  else if (t & kDtInt64) *s = {kDtInt64 | kDtSwapped | unsign, 64, 8, unsign != 0, 9223372036854775808.0};
  else if (t & (kDtInt32 | kDtInt24 | kDtInt20)) *s = {kDtInt32 | kDtSwapped | unsign, 32, 4, unsign != 0, 2147483648.0};
  else if (t & kDtInt16) *s = {kDtInt16 | kDtSwapped | unsign, 16, 2, unsign != 0, 32768.0};
  else if (t & kDtInt8) *s = {kDtInt8 | unsign, 8, 1, !unsign, -128.0};
  else return false;
  return true;
}

bool isNaxisN(const char* key) {
  if (__strCaseCmpN(key, "NAXIS", 5) != 0 || !key[5]) return false;
  for (const char* p = key + 5; *p; ++p)
    if (!__chrIsDigit(*p)) return false;
  return true;
}

// Cards the writer makes itself or that describe the source's layout, not its data.
bool neverCopied(const char* key) {
  static const char* const kOwn[] = {"SIMPLE", "XTENSION", "BITPIX",  "NAXIS",   "PCOUNT",
                                     "GCOUNT", "CHECKSUM", "DATASUM", "END",     "BSCALE",
                                     "BZERO",  "DATAMAX",  "DATAMIN", "INHERIT", "BLANK"};
  for (const char* k : kOwn)
    if (__strCaseCmp(key, k) == 0) return true;
  return isNaxisN(key);
}

bool isCommentary(const char* key) { return __strCaseCmp(key, "COMMENT") == 0 || __strCaseCmp(key, "HISTORY") == 0; }

const HdrCardList* sourceCards(const IOWriteJob* job) {
  const FrmHeader* h = job->sourceHeader;
  if (!h || h->size != kHdrSizeFits || h->kind != static_cast<uint32_t>(kKindFits) || !h->cards.head) return nullptr;
  if (std::memcmp(h->cards.head->tag, kHdrCardTag, 4) != 0) return nullptr;
  return &h->cards;
}

const char* commentOf(const HdrCardList* cards, const char* key) {
  const HdrCard* c = cards ? __hdr_Find(cards, key) : nullptr;
  return c && c->comment ? c->comment.c_str() : nullptr;
}

// A card the writer makes: prefix and value, then the source card's comment.
void ownInt(std::string* h, const HdrCardList* cards, const char* key, const char* prefix, int64_t v, size_t* at = nullptr) {
  const size_t start = h->size();
  if (__fits_PutInt(h, prefix, v)) __fits_PutComment(h, commentOf(cards, key));
  if (at) *at = start;
}

// A real card the writer makes, in the value's shortest exact form: fixed to column 30 when it
// takes at most 20 columns, else whole from column 11. Cut to the fixed field, a scaling card
// would be lost and the stored numbers read as the physical values.
void ownReal(std::string* h, const HdrCardList* cards, const char* key, double v) {
  const std::string t = __fits_RealText(v);
  if (!t.empty()) __fits_PutKeyValue(h, key, t.c_str(), commentOf(cards, key));
}

// A value card rewritten in place (same 80 columns) once the value is known.
std::string valueCard(const char* key, const std::string& text, const char* comment) {
  std::string c;
  if (text.empty() || !__fits_PutKeyValue(&c, key, text.c_str(), comment)) return std::string(80, ' ');
  c.resize(80);
  return c;
}

std::string intCard(const char* prefix, int64_t v, const char* comment) {
  std::string c;
  if (!__fits_PutInt(&c, prefix, v)) return {};
  __fits_PutComment(&c, comment);
  c.resize(80);
  return c;
}

// The source's BLANK (a stored value of its own) names a physical value; the output marks the
// same pixels only with the stored number that value takes there (__output_BlankValue), when
// that lies in the range of the stored type. The user's value (before the sign flip) and the
// stored one.
bool blankOut(const IOWriteJob* job, const FitsStorage& st, double* user, int64_t* stored) {
  const long double flip = st.flip ? st.flipOffset : 0.0L;
  const long double top = st.bitpix == 8 ? 255.0L : std::ldexp(1.0L, st.bitpix - 1) - 1.0L;
  const long double bottom = st.bitpix == 8 ? 0.0L : -std::ldexp(1.0L, st.bitpix - 1);
  long double u = 0;
  if ((st.type & kDtFloatMask) || !__output_BlankValue(job, bottom + flip, top + flip, &u)) return false;
  *user = static_cast<double>(u);
  *stored = static_cast<int64_t>(u - flip);
  return true;
}

// A header holds text only (bytes 32-126): any other byte a source card brought (a TAB in a
// comment) becomes a blank, and the log names the card (from 1, `first` being the number of the
// card at `from`).
void textOnly(std::string* h, size_t from, size_t first) {
  for (size_t c = from, n = first; c + kFitsCard <= h->size(); c += kFitsCard, ++n) {
    bool changed = false;
    for (size_t i = c; i < c + kFitsCard; ++i) {
      const unsigned char b = static_cast<unsigned char>((*h)[i]);
      if (b < 0x20 || b > 0x7E) (*h)[i] = ' ', changed = true;
    }
    if (!changed) continue;
    std::string key = h->substr(c, 8);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    __clibLog(kMsgCardNotText, n, key.c_str());
  }
}

void copyCards(std::string* h, const HdrCardList* cards) {
  // A long string goes on in CONTINUE cards and a long keyword stands in a HIERARCH card: both
  // hold their text from column 9, copied as it is; a CONTINUE only after the card it goes on
  // from, or the string would take in another card's text.
  bool lastCopied = false;
  for (const HdrCard* c = cards ? cards->head : nullptr; c; c = c->next) {
    const char* key = c->keyword ? c->keyword.c_str() : "";
    const char* comment = c->comment ? c->comment.c_str() : nullptr;
    const bool copied = lastCopied;
    lastCopied = false;
    if (*key && neverCopied(key)) continue;
    if (*key && c->value) {
      lastCopied = __fits_PutKeyValue(h, key, c->value.c_str(), comment) != 0;
      if (!lastCopied) __clibLog(kMsgCardDropped, key);
    } else if (comment && (!*key || isCommentary(key) || __strCaseCmp(key, "HIERARCH") == 0 ||
                           (copied && __strCaseCmp(key, "CONTINUE") == 0))) {
      lastCopied = __fits_PutCommentText(h, comment, *key ? key : nullptr) != 0;
    }
  }
}

}  // namespace

int __frm_WriteFits(IOWriteJob* job, const char* tempPath) {
  if (!job) return kIoBadArgument;
  if (job->outType & kDtComplex) {
    __clibLog("%s", kMsgComplex);
    return kIoBadArgument;
  }
  FitsStorage st;
  if (!storageOf(job->outType, &st)) return kIoBadArgument;
  // Signed 64-bit values less 2^63 (the scaling that gives unsigned 64-bit data back) are the
  // unsigned values with their sign bit flipped: written so they stay exact, where the
  // subtraction in doubles would round the small values to multiples of 1024.
  if (st.bitpix == 64 && !st.flip && job->conv.scale == 1.0 && job->conv.offset == -9223372036854775808.0) {
    storageOf(job->outType | kDtUnsigned, &st);
    job->conv.offset = 0.0;
  }
  job->outType = st.type;
  // The BLANK card is the writer's own: the source's value carried over, or none. The engine
  // writes the undefined pixels as it, from the first block on.
  const HdrCardList* cards = sourceCards(job);
  double blankUser = 0.0;
  int64_t blankStored = 0;
  const bool blank = blankOut(job, st, &blankUser, &blankStored);
  job->blankSet = blank;
  job->blankValue = blankUser;
  IOWriteBlock blk;
  IOFileWriter out;
  int result = 0;
  const int start = __frm_WriteStart(job, &blk, &out, tempPath, &result);
  if (start != kIoDone) return start;
  bool ok = true;

  const double s = job->conv.scale, z = job->conv.offset;
  const double bscale = 1.0 / s;
  const double bzero = -z / s;
  const FrmDataDesc* src = job->sourceDesc;
  const bool range = src && (src->stat.valid || src->declMax >= src->declMin);

  std::string h;
  h.reserve(2880);
  h.append("SIMPLE  =                    T");
  __fits_PutComment(&h, commentOf(cards, "SIMPLE"));
  ownInt(&h, cards, "BITPIX", "BITPIX  = ", st.bitpix);
  ownInt(&h, cards, "NAXIS", "NAXIS   = ", 2);
  size_t naxisAt[2] = {0, 0};
  const int32_t headerW = job->width, headerH = job->height;
  ownInt(&h, cards, "NAXIS1", "NAXIS1  = ", headerW, &naxisAt[0]);
  ownInt(&h, cards, "NAXIS2", "NAXIS2  = ", headerH, &naxisAt[1]);
  ownReal(&h, cards, "BSCALE", bscale);
  ownReal(&h, cards, "BZERO", bzero + (st.flip ? st.flipOffset * bscale : 0.0));
  size_t rangeAt = 0;
  if (range) {
    rangeAt = h.size();
    __fits_PutBlanks(&h, 160);  // DATAMAX and DATAMIN, once the written values are known
  }
  if (blank) ownInt(&h, cards, "BLANK", "BLANK   = ", blankStored);
  // A resampled picture's pixels are not the source's: its sky coordinates follow the map.
  HdrCardList remapped{};
  const bool remap = cards && job->mapped && __fits_WcsRemap(cards, job->pixelMap, &remapped, &job->cardsLeftOut);
  copyCards(&h, remap ? &remapped : cards);
  __hdr_ListFree(&remapped);
  h.append("END");
  __fits_PutBlanks(&h, 77);
  textOnly(&h, 0, 1);
  __fits_PadHeader(&h);
  out.write(h.data(), h.size());

  // The data, row by row; flipped rows go through a row of their own, the source's block
  // stays as the source made it.
  std::vector<uint8_t> flipped;
  uint64_t dataBytes = 0;
  ok = __output_EachRow(&blk, job, result, &dataBytes, [&](int32_t, const uint8_t* p, uint64_t bytes) {
    const uint64_t count = bytes / st.bytes;
    if (!st.flip) return out.write(p, bytes);
    flipped.assign(p, p + bytes);
    for (uint64_t i = 0; i < count; ++i) flipped[i * st.bytes] ^= 0x80;
    return out.write(flipped.data(), bytes);
  });
  if (!ok && out.ok()) {
    const uint64_t expected = __output_JobBytes(job);
    __clibLog(kMsgShortData, static_cast<unsigned long long>(dataBytes), static_cast<unsigned long long>(expected));
  }
  if (ok) {
    const uint64_t rest = out.size() % kFitsBlock;
    if (rest) __fits_PutZeros(&out, kFitsBlock - rest);
    if (job->width != headerW || job->height != headerH) {
      std::string w = intCard("NAXIS1  = ", job->width, commentOf(cards, "NAXIS1"));
      std::string hh = intCard("NAXIS2  = ", job->height, commentOf(cards, "NAXIS2"));
      // Named already, as the header was written with the same comments.
      for (std::string* c : {&w, &hh})
        for (char& b : *c)
          if (static_cast<unsigned char>(b) < 0x20 || static_cast<unsigned char>(b) > 0x7E) b = ' ';
      ok = !w.empty() && !hh.empty() && out.patch(naxisAt[0], w.data(), 80) && out.patch(naxisAt[1], hh.data(), 80);
    }
    if (range && job->writtenMin <= job->writtenMax) {
      // Physical values: the written values through BSCALE and BZERO (the BLANK left out by the
      // engine). Integers that stay whole are written as they are: through doubles, 64-bit
      // ones would round, past the highest value or beyond the type.
      std::string high, low;
      IOIntRange whole;
      if (__output_WrittenIntRange(job, &whole)) {
        high = __io_IntText(whole.high);
        low = __io_IntText(whole.low);
      } else {
        const double a = (job->writtenMax - z) / s, b = (job->writtenMin - z) / s;
        high = __fits_RealText(a > b ? a : b);
        low = __fits_RealText(a > b ? b : a);
      }
      std::string mx = valueCard("DATAMAX", high, commentOf(cards, "DATAMAX"));
      std::string mn = valueCard("DATAMIN", low, commentOf(cards, "DATAMIN"));
      textOnly(&mx, 0, rangeAt / kFitsCard + 1);
      textOnly(&mn, 0, rangeAt / kFitsCard + 2);
      ok = ok && out.patch(rangeAt, mx.data(), 80) && out.patch(rangeAt + 80, mn.data(), 80);
    }
  }
  __output_BlockFree(&blk);
  if (!ok || !out.finish()) {
    out.abandon();
    return kIoNoAccess;
  }
  return kIoDone;
}
