// The header scan: 2880-byte blocks, 80-column cards, one callback per known keyword.
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/formats/fits.h"
#include "io/iofile.h"
#include "util/log.h"
#include "util/text.h"

namespace {

int64_t roundUpBlock(int64_t v) { return (v + kFitsBlock - 1) / kFitsBlock * kFitsBlock; }

// A row matches when its keyword stands alone in columns 1-8: followed by a blank or "="
// (or a digit for an indexed row), or filling all eight columns. A bare prefix match would
// take ENDTIME for END and end the header there.
const FitsKeyword* matchRow(const char* card) {
  for (const FitsKeyword* k = __frm_FitsKeyTable(); k->keyword; ++k) {
    const size_t len = std::strlen(k->keyword);
    if (std::strncmp(card, k->keyword, len) != 0) continue;
    const char next = card[len];
    if (len >= 8 || next == ' ' || next == '=' ||
        ((k->props & kFkIndexed) && __chrIsDigit(next)))
      return k;
  }
  return nullptr;
}

bool endListAdd(FitsHeader* h, int64_t off, int valid) {
  if (h->endCount >= h->endCap) {
    const int cap = h->endCap + 100;
    auto* n = static_cast<FitsEndEntry*>(std::realloc(h->endList, sizeof(FitsEndEntry) * static_cast<size_t>(cap)));
    if (!n) {
      __clibLog("Can't alloc memory...");
      return false;
    }
    h->endList = n;
    h->endCap = cap;
  }
  h->endList[h->endCount++] = {off, valid};
  return true;
}

}  // namespace

void __frm_FitsHeaderInit(FitsHeader* h, uint32_t kind) {
  *h = FitsHeader{};
  h->size = kHdrSizeFits;
  h->bytes = sizeof(FitsHeader);
  h->kind = kind;
  h->channels = 1;
  h->frames = 1;
  h->layers = 1;
  h->hduStart = -1;
  h->firstValid = -1;
  h->firstKey = -1;
}

void __frm_FitsHeaderRelease(FitsHeader* h) {
  std::free(h->endList);
  h->endList = nullptr;
  h->endCount = h->endCap = 0;
  std::free(h->axes);
  h->axes = nullptr;
  h->axisCount = h->axisCap = 0;
  std::free(h->xtWord);
  h->xtWord = nullptr;
}

uint64_t __frm_FitsElementCount(const FrmHeader* h) {
  if (!h->axes || h->axisCount <= 0) return 0;
  uint64_t n = 0;
  bool any = false;
  for (int i = 0; i < h->axisCount; ++i) {
    int32_t a = h->axes[i];
    if (i == 0 && a < 0) return 0;
    if (a <= 0) continue;
    if (!any) {
      n = static_cast<uint64_t>(a);
      any = true;
    } else if (__builtin_mul_overflow(n, static_cast<uint64_t>(a), &n)) {
      return UINT64_MAX;
    }
  }
  return n;
}

namespace {

// Where a block stands in the scan: its bytes and how far the scan is in them.
struct ScanPos {
  const char* buffer;
  int64_t got;   // bytes of the block
  int64_t done;  // bytes consumed before the block, from the base
  int64_t off;   // the card's offset in the block
};

// Past a card that fails both tests, the scan moves byte by byte to the next position that
// passes the strict test (counting the bytes as skipped). The new offset in the block.
int64_t resync(FitsHeader* h, const ScanPos& at) {
  int64_t p = at.off + 1;
  while (at.got - p >= kFitsCard && __frm_FitsCardTestStrict(at.buffer + p) == kCardInvalid) ++p;
  h->skipped += p - at.off;
  h->options &= ~kFitsFirstTolerant;
  return p;
}

// The END card: the data offset from the HDU start, or an entry of the END list when the
// record has one already or the card is not valid. True when the scan stops.
bool onEnd(FitsHeader* h, const char* card, const ScanPos& at, bool* store) {
  if (h->hduStart < 0) h->hduStart = h->firstValid >= 0 ? h->firstValid : h->baseOffset;
  const int64_t hdrLen = h->scanPos + kFitsCard - h->hduStart;
  int64_t dataOff = h->hduStart + roundUpBlock(hdrLen);
  if (dataOff > h->fileLength) {
    dataOff = h->fileLength;
    ++h->warnings;
  }
  const int64_t consumed = at.done + at.off + kFitsCard - h->skipped;
  if (roundUpBlock(hdrLen) != roundUpBlock(consumed) || hdrLen % kFitsCard) ++h->warnings;
  const bool valid = __frm_FitsCardTestStrict(card) != kCardInvalid;
  bool stop = false;
  if (!h->dataOffset && valid) {
    h->dataOffset = dataOff;
  } else {
    ++h->errors;
    if (!endListAdd(h, dataOff, valid ? 1 : 0)) stop = true;
  }
  if (valid) {
    stop = true;
    *store = false;
  }
  return stop;
}

// The index of an indexed keyword (NAXISn): false when the card goes (an index that is not
// within the row's limit or does not fit in eight columns). *p moves past the digits.
bool readIndex(FitsHeader* h, const FitsKeyword* row, const char* text, const char** p) {
  if (!__chrIsDigit(**p)) {
    h->curFlags &= ~kFkIndexed;  // the plain keyword
    return true;
  }
  int64_t n = 0;
  const char* d = *p;
  while (__chrIsDigit(*d) && n < 1000000) n = n * 10 + (*d++ - '0');
  const size_t width = static_cast<size_t>(d - text);
  const int64_t first = (row->props & kFkIndexFrom0) ? 0 : 1;
  // Each axis is given once, also those past the index limit that are not kept.
  if (width <= 8 && n >= 1 && n <= kFitsAxesMax) {
    uint64_t& word = h->axisCards[n / 64];
    const uint64_t bit = uint64_t{1} << (n % 64);
    if (word & bit) {
      __frm_FitsFault(h, "%s%d is given twice", row->keyword, static_cast<int>(n));
      return false;
    }
    word |= bit;
  }
  if (width > 8 || n < first || n > row->indexLimit) {
    ++h->errors;
    return false;
  }
  h->curIndex = static_cast<int32_t>(n - first);
  *p = d;
  return true;
}

// A card of a row with a value callback. The callback's result (0 when the card was dropped
// before it); *keep clears when the value is taken (the card is kept without it), *store when
// the card goes.
int onValue(FitsHeader* h, const FitsKeyword* row, const char* text, int test, int64_t* step, int* keep, bool* store) {
  h->curFlags = row->props;
  h->curIndex = 0;
  const char* p = text + std::strlen(row->keyword);
  if ((row->props & kFkIndexed) && !readIndex(h, row, text, &p)) {
    *step = kFitsCard;
    *store = false;
    return 0;
  }
  while (*p == ' ' || *p == '=') ++p;
  if (p - text < 10) ++h->errors;
  const int r = row->callback(p, kFitsCard - static_cast<int>(p - text), h, row);
  if (r == kCardAccepted) *keep = 0;
  else *store = false;
  if (r == kCardAccepted || test != kCardInvalid || (h->options & kFitsCardAligned)) *step = kFitsCard;
  return r;
}

// One card that passed a test: its keyword row, its callback, its keeping. The step to the
// next card; *stop when the scan ends here.
int64_t scanCard(FitsHeader* h, const ScanPos& at, int test, bool* stop) {
  const char* card = at.buffer + at.off;
  h->cardTest = test;
  if (h->firstValid < 0) {
    h->firstValid = h->scanPos;
    // Byte-wise stepping only finds the first card: past it a card that fails both tests goes
    // whole, or a blank run inside it would pass as a card and shift every later one.
    h->options &= ~kFitsFirstTolerant;
  }
  char text[kFitsCard + 1];
  std::memcpy(text, card, kFitsCard);
  text[kFitsCard] = 0;
  const FitsKeyword* row = (test == kCardValue || card[0] != ' ') ? matchRow(text) : nullptr;
  int keep = 1;  // store with value
  bool store = true;
  int cbResult = 0;
  int64_t step = 0;
  if (row) {
    ++h->keyCards;
    if (h->firstKey < 0) h->firstKey = h->scanPos;
    FitsKeyCount& count = h->keyCounts[__frm_FitsKeyIndex(row)];
    ++count.seen;
    if (row->props & kFkEnd) {
      *stop = onEnd(h, card, at, &store);
      step = kFitsCard;
    } else if (!row->callback) {
      step = kFitsCard;
      ++count.accepted;
    } else {
      cbResult = onValue(h, row, text, test, &step, &keep, &store);
    }
  }
  if (store && (h->options & kFitsStore)) __frm_FitsCardStore(h, card, keep, static_cast<int>(at.got - at.off));
  if ((h->options & (kFitsCardAligned | kFitsStrictWhole)) && step != kFitsCard &&
      __frm_FitsCardTestStrict(card) != kCardInvalid)
    step = kFitsCard;
  if (cbResult == kCardBadBitpix) *stop = true;
  return step > 0 ? step : kFitsCard;  // a card was handled: never stand still
}

// Whether the bytes of a card are all text: a header is ASCII text, so a card that holds any
// other byte is data, not a header.
bool textCard(const char* card, int64_t bytes) {
  for (int64_t i = 0; i < bytes && i < kFitsCard; ++i) {
    const unsigned char c = static_cast<unsigned char>(card[i]);
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// A card dropped because it failed both tests: one whose keyword would pass in upper case is
// named in the log (FITS keywords are upper case; such a card is illegal, not data).
void noteLowerCase(FitsHeader* h, const char* card) {
  char upper[kFitsCard + 1];
  std::memcpy(upper, card, kFitsCard);
  upper[kFitsCard] = 0;
  bool lower = false;
  int k = 0;
  for (; k < 8 && upper[k] != ' ' && upper[k] != '='; ++k)
    if (upper[k] >= 'a' && upper[k] <= 'z') {
      upper[k] = static_cast<char>(upper[k] - 'a' + 'A');
      lower = true;
    }
  if (!lower || (__frm_FitsCardTestStrict(upper) == kCardInvalid && __frm_FitsCardTestLoose(upper) == kCardInvalid))
    return;
  if (++h->lowerCaseCards > kFitsLowerCaseNamed) return;
  const std::string key(card, static_cast<size_t>(k));
  __clibLog("invalid fits card: keyword \"%s\" is not in upper case, card dropped", key.c_str());
}

// Whether the scan has gone past where a header can be: no keyword card within the first
// block, or none of END within the largest header from its first keyword card.
bool pastHeader(FitsHeader* h) {
  if (h->keyCards == 0) {
    if (h->scanPos - h->baseOffset < kFitsBlock) return false;
    h->noHeader = 1;
    return true;
  }
  if (h->scanPos - h->firstKey < int64_t{kFitsHeaderBlocksMax} * kFitsBlock) return false;
  if (!h->endCount)
    __frm_FitsFault(h, "no END card within %d blocks of 2880 bytes of the header's start", kFitsHeaderBlocksMax);
  return true;
}

// NAXIS counts the axes: an NAXISn card past it names no axis (the data hold none of it).
void axesPastNaxis(FitsHeader* h) {
  if (!h->naxisCards) return;
  int first = 0, count = 0;
  for (int n = h->naxis + 1; n <= kFitsAxesMax; ++n)
    if (h->axisCards[n / 64] & (uint64_t{1} << (n % 64))) {
      if (!count++) first = n;
    }
  if (count == 1)
    __clibLog("invalid fits hdu: NAXIS%d keyword past NAXIS = %d, not an axis", first, h->naxis);
  else if (count > 1)
    __clibLog("invalid fits hdu: NAXIS%d and %d more NAXISn keywords past NAXIS = %d, not axes", first, count - 1,
              h->naxis);
  if (h->axisCount <= h->naxis) return;
  for (int i = h->naxis; i < h->axisCount; ++i) h->axes[i] = -1;
  h->axisCount = h->naxis;
}

// After the scan: a header that began must have ended, and every axis NAXIS counts must be
// given.
void checkEnded(FitsHeader* h) {
  if (!h->startSeen) return;
  if (!h->dataOffset && !h->endCount) __frm_FitsFault(h, "the header has no END card");
  if (!h->naxisCards) return;
  for (int n = 1; n <= h->naxis; ++n)
    if (!(h->axisCards[n / 64] & (uint64_t{1} << (n % 64)))) {
      __frm_FitsFault(h, "NAXIS%d is missing (NAXIS = %d)", n, h->naxis);
      break;
    }
}

}  // namespace

int __frm_FitsHeaderParse(FitsHeader* h, IOFile* file, char* buffer) {
  __frm_FitsKeyReset(h);
  int64_t done = 0;  // bytes consumed so far, from the base
  bool stop = false;
  while (!stop && done < h->scanLimit) {
    const int64_t got = __IOReadAt(file, buffer, kFitsBlock, static_cast<uint64_t>(h->baseOffset + done));
    if (got < kFitsCard) break;
    buffer[got] = 0;
    ScanPos at{buffer, got, done, 0};
    int64_t step = 0;
    for (;;) {
      at.off += step;
      h->scanPos = h->baseOffset + done + at.off;
      if (step != 0 && step != kFitsCard) h->skipped += step;
      if (got - at.off < kFitsCard) break;
      if (pastHeader(h)) {
        stop = true;
        break;
      }
      int test = __frm_FitsCardTestStrict(buffer + at.off);
      if (test == kCardInvalid) test = __frm_FitsCardTestLoose(buffer + at.off);
      if (test == kCardInvalid && h->keyCards > 0 && !textCard(buffer + at.off, got - at.off)) {
        if (!h->endCount)
          __frm_FitsFault(h, "the header holds bytes that are not text at byte %lld, before any END card",
                          static_cast<long long>(h->scanPos));
        stop = true;
        break;
      }
      if (test == kCardInvalid) {
        // Card-aligned stepping drops the card whole (once the first valid card was seen). So
        // does any header once its SIMPLE or XTENSION card fixed where its cards stand: a byte-wise
        // search would stop at a blank run inside the card and shift every card after it.
        if (((h->options & kFitsCardAligned) && !(h->options & kFitsFirstTolerant)) || h->hduStart >= 0) {
          if (textCard(buffer + at.off, got - at.off)) noteLowerCase(h, buffer + at.off);
          step = kFitsCard;
        } else {
          at.off = resync(h, at);
          step = 0;
        }
        continue;
      }
      step = scanCard(h, at, test, &stop);
      if (stop) break;
    }
    if (stop) break;
    // Give back the unprocessed rest of the block.
    const int64_t next = done + (at.off > 0 ? at.off : 1);
    if (next + h->baseOffset < h->baseOffset) break;
    done = next;
  }
  checkEnded(h);
  axesPastNaxis(h);
  if (h->lowerCaseCards > kFitsLowerCaseNamed)
    __clibLog("invalid fits card: %d more cards dropped, their keywords not in upper case",
              h->lowerCaseCards - kFitsLowerCaseNamed);
  return kIoDone;
}
