// The header scan: 2880-byte blocks, 80-column cards, one callback per known keyword.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "io/formats/fits.h"
#include "io/iofile.h"
#include "util/log.h"

namespace {

int64_t roundUpBlock(int64_t v) { return (v + kFitsBlock - 1) / kFitsBlock * kFitsBlock; }

// A row matches when its keyword stands alone in columns 1-8: followed by a blank or "="
// (or a digit for an indexed row), or filling all eight columns.
FitsKeyword* matchRow(const char* card) {
  for (FitsKeyword* k = __frm_FitsKeyTable(); k->keyword; ++k) {
    const size_t len = std::strlen(k->keyword);
    if (std::strncmp(card, k->keyword, len) != 0) continue;
    const char next = card[len];
    if (len >= 8 || next == ' ' || next == '=' ||
        ((k->props & kFkIndexed) && std::isdigit(static_cast<unsigned char>(next))))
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

int __frm_FitsHeaderParse(FitsHeader* h, IOFile* file, char* buffer) {
  __frm_FitsKeyReset();
  int64_t done = 0;  // bytes consumed so far, from the base
  bool stop = false;
  while (!stop && done < h->scanLimit) {
    const int64_t got = __IOReadAt(file, buffer, kFitsBlock, static_cast<uint64_t>(h->baseOffset + done));
    if (got < kFitsCard) break;
    buffer[got] = 0;
    int64_t off = 0, step = 0;
    for (;;) {
      off += step;
      h->scanPos = h->baseOffset + done + off;
      if (step != 0 && step != kFitsCard) h->skipped += step;
      if (got - off < kFitsCard) break;
      const char* card = buffer + off;
      int test = __frm_FitsCardTestStrict(card);
      if (test == kCardInvalid) test = __frm_FitsCardTestLoose(card);
      if (test == kCardInvalid) {
        if ((h->options & kFitsCardAligned) && !(h->options & kFitsFirstTolerant)) {
          step = kFitsCard;
          continue;
        }
        // Resynchronise byte by byte on the next card that passes the strict test.
        int64_t p = off + 1;
        while (got - p >= kFitsCard && __frm_FitsCardTestStrict(buffer + p) == kCardInvalid) ++p;
        h->skipped += p - off;
        h->options &= ~kFitsFirstTolerant;
        off = p;
        step = 0;
        continue;
      }
      h->cardTest = test;
      if (h->firstValid < 0) h->firstValid = h->scanPos;
      char text[kFitsCard + 1];
      std::memcpy(text, card, kFitsCard);
      text[kFitsCard] = 0;
      FitsKeyword* row = (test == kCardValue || card[0] != ' ') ? matchRow(text) : nullptr;
      int keep = 1;       // store with value
      bool store = true;
      int cbResult = 0;
      if (row) {
        ++h->keyCards;
        ++row->seen;
        if (row->props & kFkEnd) {
          if (h->hduStart < 0) h->hduStart = h->firstValid >= 0 ? h->firstValid : h->baseOffset;
          const int64_t cardEnd = h->scanPos + kFitsCard;
          const int64_t hdrLen = cardEnd - h->hduStart;
          int64_t dataOff = h->hduStart + roundUpBlock(hdrLen);
          if (dataOff > h->fileLength) {
            dataOff = h->fileLength;
            ++h->warnings;
          }
          const int64_t consumed = done + off + kFitsCard - h->skipped;
          if (roundUpBlock(hdrLen) != roundUpBlock(consumed) || hdrLen % kFitsCard) ++h->warnings;
          const bool valid = __frm_FitsCardTestStrict(card) != kCardInvalid;
          if (!h->dataOffset && valid) {
            h->dataOffset = dataOff;
          } else {
            ++h->errors;
            if (!endListAdd(h, dataOff, valid ? 1 : 0)) stop = true;
          }
          if (valid) {
            stop = true;
            store = false;
          }
          step = kFitsCard;
        } else if (!row->callback) {
          step = kFitsCard;
          ++row->accepted;
        } else {
          h->curFlags = row->props;
          h->curIndex = 0;
          const size_t kwLen = std::strlen(row->keyword);
          const char* p = text + kwLen;
          bool drop = false;
          if (row->props & kFkIndexed) {
            if (std::isdigit(static_cast<unsigned char>(*p))) {
              int64_t n = 0;
              const char* d = p;
              while (std::isdigit(static_cast<unsigned char>(*d)) && n < 1000000) n = n * 10 + (*d++ - '0');
              const size_t width = kwLen + static_cast<size_t>(d - p);
              const int64_t first = (row->props & kFkIndexFrom0) ? 0 : 1;
              if (width <= 8 && n >= first && n <= row->indexLimit) {
                h->curIndex = static_cast<int32_t>(n - first);
                p = d;
              } else {
                ++h->errors;
                drop = true;
              }
            } else {
              h->curFlags &= ~kFkIndexed;
            }
          }
          if (drop) {
            step = kFitsCard;
            store = false;
          } else {
            while (*p == ' ' || *p == '=') ++p;
            if (p - text < 10) ++h->errors;
            const int len = kFitsCard - static_cast<int>(p - text);
            cbResult = row->callback(p, len, h, row);
            if (cbResult == 2) {
              keep = 0;
            } else {
              store = false;
            }
            if (cbResult == 2 || test != kCardInvalid || (h->options & kFitsCardAligned)) step = kFitsCard;
          }
        }
      }
      if (store && (h->options & kFitsStore)) __frm_FitsCardStore(h, card, keep, static_cast<int>(got - off));
      if ((h->options & (kFitsCardAligned | kFitsStrictWhole)) && step != kFitsCard &&
          __frm_FitsCardTestStrict(card) != kCardInvalid)
        step = kFitsCard;
      if (step <= 0) step = kFitsCard;  // a card was handled: never stand still
      if (cbResult == -7 || stop) {
        stop = true;
        break;
      }
    }
    if (stop) break;
    // Give back the unprocessed rest of the block.
    const int64_t next = done + (off > 0 ? off : 1);
    if (next + h->baseOffset < h->baseOffset) break;
    done = next;
  }
  return 2;
}
