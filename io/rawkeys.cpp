/*
 * Parses KEY=value items of raw-data descriptions into a RawKeys record through two keyword tables
 * run by the shared table driver: one for service files and one for text tables. tableCall cuts an
 * item down to its key and value and wraps the record in a cursor. Each handler checks its value,
 * stores it in the record and sets that key's bit in k->flags. A failed check stores nothing and
 * reports a bad value. SPLIT, found only in the text table, turns a column pattern into a
 * zero-terminated array of symbol and column-count pairs that the record owns.
 */
#include "io/rawkeys.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "io/iocodes.h"
#include "io/numtext.h"
#include "util/keytable.h"
#include "util/log.h"
#include "util/numconv.h"
#include "util/text.h"

namespace {

// Returns how many characters the reader used, or 0 when v is null or holds no integer; leading
// blanks and tabs are skipped first.
int readInt(const char* v, int64_t* out) {
  if (!v) return 0;
  while (*v == ' ' || *v == '\t') ++v;
  return __numReadInt(v, out);
}

// Like readInt but for a double; an infinite value counts as no value (0), so no key can store an
// infinity.
int readReal(const char* v, double* out) {
  if (!v) return 0;
  while (*v == ' ' || *v == '\t') ++v;
  bool inf = false;
  const int n = __numReadReal(v, out, &inf);
  return (n && !inf) ? n : 0;
}

// Shared by every size key: the value must be an integer in [minimum, INT32_MAX]. It goes to the
// member that field points at, and flag is set in k->flags. Values such as SIZEX=0 or
// SIZEX=3000000000 store nothing and report a bad value.
int sizeKey(const char* v, RawKeys* k, int32_t RawKeys::*field, uint32_t flag, int64_t minimum) {
  int64_t n;
  if (!readInt(v, &n) || n < minimum || n > INT32_MAX) return kKeyBadValue;
  k->*field = static_cast<int32_t>(n);
  k->flags |= flag;
  return kKeyStored;
}

int hSizeX(const char* v, RawKeys* k) { return sizeKey(v, k, &RawKeys::sizeX, kSetSizeX, 1); }
int hSizeY(const char* v, RawKeys* k) { return sizeKey(v, k, &RawKeys::sizeY, kSetSizeY, 1); }
int hSizeZ(const char* v, RawKeys* k) { return sizeKey(v, k, &RawKeys::sizeZ, kSetSizeZ, 1); }
int hChannels(const char* v, RawKeys* k) { return sizeKey(v, k, &RawKeys::channels, kSetChannels, 1); }
int hLayers(const char* v, RawKeys* k) { return sizeKey(v, k, &RawKeys::layers, kSetLayers, 1); }
int hFrames(const char* v, RawKeys* k) { return sizeKey(v, k, &RawKeys::frames, kSetFrames, 1); }
// FRAMECUR alone accepts 0; every other size needs at least 1.
int hFrameCur(const char* v, RawKeys* k) { return sizeKey(v, k, &RawKeys::frameCur, kSetFrameCur, 0); }

// Setting either bound by key (MAX below does the same) leaves rangeKnown at 0.
int hMin(const char* v, RawKeys* k) {
  double d;
  if (!readReal(v, &d)) return kKeyBadValue;
  k->min = d;
  k->flags |= kSetMin;
  k->rangeKnown = 0;
  return kKeyStored;
}

int hMax(const char* v, RawKeys* k) {
  double d;
  if (!readReal(v, &d)) return kKeyBadValue;
  k->max = d;
  k->flags |= kSetMax;
  k->rangeKnown = 0;
  return kKeyStored;
}

int hBscale(const char* v, RawKeys* k) {
  double d;
  // The comparison refuses zero, negatives, NaN (every comparison with NaN is false) and
  // subnormals: only values above the smallest normal double are stored.
  if (!readReal(v, &d) || !(d > 2.2250738585072014e-308)) return kKeyBadValue;
  k->bscale = d;
  k->flags |= kSetBscale;
  return kKeyStored;
}

int hBzero(const char* v, RawKeys* k) {
  double d;
  if (!readReal(v, &d)) return kKeyBadValue;
  k->bzero = d;
  k->flags |= kSetBzero;
  return kKeyStored;
}

// Only 0 and 1 are accepted: 0 clears the swapped bit of the type and 1 sets it. 8-bit data have
// no byte order, so the key is refused for them.
int hByteSwap(const char* v, RawKeys* k) {
  int64_t n;
  if (!readInt(v, &n) || (n != 0 && n != 1) || (k->type & kDtInt8)) return kKeyBadValue;
  k->type = n ? (k->type | kDtSwapped) : (k->type & ~kDtSwapped);
  k->flags |= kSetByteOrder;
  return kKeyStored;
}

// Only 0 and 1 are accepted; for integer types they clear or set the unsigned bit and mark the
// signedness as given.
int hUnsigned(const char* v, RawKeys* k) {
  int64_t n;
  if (!readInt(v, &n) || (n != 0 && n != 1)) return kKeyBadValue;
  // A float is signed already: saying so (as the service file's writer does) changes nothing.
  if (k->type & kDtFloatMask) return n ? kKeyBadValue : kKeyStored;
  k->type = n ? (k->type | kDtUnsigned) : (k->type & ~kDtUnsigned);
  k->flags |= kSetSigned;
  return kKeyStored;
}

// Replaces only the element bits of the type and keeps its other bits. -64 and -32 choose floats
// and drop the unsigned bit; 8 drops the swapped bit. Each of these also marks that aspect as
// given. bits takes the magnitude, so -32 gives 32.
int hBitpix(const char* v, RawKeys* k) {
  int64_t n;
  if (!readInt(v, &n)) return kKeyBadValue;
  DataTypeCode t = k->type & ~kDtElemMask;
  switch (n) {
    case -64: t = (t | kDtFloat64) & ~kDtUnsigned, k->flags |= kSetSigned; break;
    case -32: t = (t | kDtFloat32) & ~kDtUnsigned, k->flags |= kSetSigned; break;
    case 8: t = (t | kDtInt8) & ~kDtSwapped, k->flags |= kSetByteOrder; break;
    case 16: t |= kDtInt16; break;
    case 32: t |= kDtInt32; break;
    case 64: t |= kDtInt64; break;
    default: return kKeyBadValue;
  }
  k->type = t;
  k->bits = static_cast<int32_t>(n < 0 ? -n : n);
  k->flags |= kSetType;
  return kKeyStored;
}

// The value is a whole type code: positive and within 32 bits. Bits outside kDtElemFullMask are
// dropped, and the type, byte order and signedness all count as given.
int hDataTypes(const char* v, RawKeys* k) {
  int64_t n;
  if (!readInt(v, &n) || n <= 0 || n > UINT32_MAX) return kKeyBadValue;
  DataTypeCode t = static_cast<DataTypeCode>(n);
  // One element type: a word naming several would have its values read at one size and
  // counted at another.
  if (__builtin_popcount(t & kDtElemMask) != 1) return kKeyBadValue;
  if (t & kDtFloatMask) t &= ~kDtUnsigned;
  if (t & kDtInt8) t &= ~kDtSwapped;
  t &= kDtElemFullMask;
  k->type = t;
  k->bits = __frm_DefaultBits(t);
  k->flags |= kSetType | kSetByteOrder | kSetSigned;
  return kKeyStored;
}

// A key with no value reports no item instead of parsing a pattern.
int hSplit(const char* v, RawKeys* k) { return v ? __rawkeys_Split(v, k) : kKeyNoItem; }

// The cursor handed to the shared table driver, with the record its handlers fill.
struct RawKeyCursor {
  KeyCursor cursor;
  RawKeys* keys;
};

// Adapts a handler that takes the record to the driver's callback form, with one instantiation per
// handler.
template <int (*Handler)(const char*, RawKeys*)>
int on(const char* value, KeyCursor* cursor) {
  return Handler(value, reinterpret_cast<RawKeyCursor*>(cursor)->keys);
}

// Service-file keys. BYTESWAP, BITPIX, UNSIGNED and DATATYPES exist only here, while SPLIT exists
// only in the text table; each table ends in an all-null entry.
KeyTableEntry g_svc[] = {
    {"SIZEX", 0, on<hSizeX>, 0},   {"SIZEY", 0, on<hSizeY>, 0},       {"SIZEZ", 0, on<hSizeZ>, 0},
    {"MIN", 0, on<hMin>, 0},       {"MAX", 0, on<hMax>, 0},           {"BSCALE", 0, on<hBscale>, 0},
    {"BZERO", 0, on<hBzero>, 0},   {"CHANNELS", 0, on<hChannels>, 0}, {"LAYERS", 0, on<hLayers>, 0},
    {"FRAMES", 0, on<hFrames>, 0}, {"FRAMECUR", 0, on<hFrameCur>, 0}, {"BYTESWAP", 0, on<hByteSwap>, 0},
    {"BITPIX", 0, on<hBitpix>, 0}, {"UNSIGNED", 0, on<hUnsigned>, 0}, {"DATATYPES", 0, on<hDataTypes>, 0},
    {nullptr, 0, nullptr, 0},
};

KeyTableEntry g_text[] = {
    {"SIZEX", 0, on<hSizeX>, 0},   {"SIZEY", 0, on<hSizeY>, 0},   {"SIZEZ", 0, on<hSizeZ>, 0},
    {"SPLIT", 0, on<hSplit>, 0},   {"MIN", 0, on<hMin>, 0},       {"MAX", 0, on<hMax>, 0},
    {"BSCALE", 0, on<hBscale>, 0}, {"BZERO", 0, on<hBzero>, 0},   {"CHANNELS", 0, on<hChannels>, 0},
    {"LAYERS", 0, on<hLayers>, 0}, {"FRAMES", 0, on<hFrames>, 0}, {"FRAMECUR", 0, on<hFrameCur>, 0},
    {nullptr, 0, nullptr, 0},
};

// The key is keyLength characters long, or, when that is 0 or less, runs as long as __chrIsAlnum
// holds or an underscore follows. For example, "SIZEX = 512 ;NEXT" with keyLength 0 gives klen 5,
// strcspn 7 and len 12, which trimming shortens to "SIZEX = 512".
int tableCall(KeyTableEntry* t, RawKeyItem* item) {
  if (!item || !item->text || !*item->text) return kKeyNoItem;
  const char* key = item->text;
  int klen = item->keyLength;
  if (klen <= 0)
    while (__chrIsAlnum(key[klen]) || key[klen] == '_') ++klen;
  // The value ends where the next item or the line does: the driver gets the item alone.
  size_t len = static_cast<size_t>(klen) + std::strcspn(key + klen, ";\r\n");
  while (len > static_cast<size_t>(klen) && (key[len - 1] == ' ' || key[len - 1] == '\t')) --len;
  // The copy holds this item alone and lives until the driver returns, so a handler reading to the
  // end of the string stops before the ';'.
  const std::string text(key, len);
  RawKeyCursor c{{text.c_str(), klen}, item->keys};
  return __KeyTableCall(t, &c.cursor);
}

constexpr const char* kSplitHelp = "know symb X,Y,Z,V(NUM COLUM),S(NUM SKIP),N";
constexpr const char* kSplitSymbols = "XYZVSN";

// The nonzero check matters: strchr finds the terminating NUL when asked for '\0', which would
// make the end of the text count as a symbol.
bool isSymbol(char c) { return c && std::strchr(kSplitSymbols, __chrUpper(c)); }

// A run of one symbol from p: each occurrence one column, a number after one adds n - 1. Ends
// at another symbol, a line end or the end of the text; returns where it ended.
const char* __rawkeys_SplitRun(const char* p, char symbol, uint32_t* columns) {
  uint32_t cols = 0;
  const char* q = p;
  // Characters that are neither this symbol nor another symbol are skipped without counting. For
  // example, "X3Y" counts one X, the 3 adds 2, giving 3 columns, and the run ends at Y.
  while (*q && *q != '\n' && *q != '\r') {
    const char c = __chrUpper(*q);
    if (c == symbol) {
      ++cols;
      ++q;
      int64_t n = 0;
      if (*q == '-' || __chrIsDigit(*q)) {
        const int used = __numReadInt(q, &n);
        if (used) {
          if (n < 0) __clibLog("$ parsing cmd: SPLIT bad arg. %c %d", symbol, satNarrow<int>(n));
          // The magnitude in unsigned arithmetic: the reader saturates, so n may be INT64_MIN.
          const uint64_t a = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
          // A count of 0 or 1 adds nothing, and larger counts are capped at 0x10000. A number the
          // reader rejects (used 0) leaves q on it, and the loop then skips it as a plain
          // character.
          if (a > 1) cols += static_cast<uint32_t>(a > 0x10000 ? 0x10000 : a) - 1;
          q += used;
        }
      }
    } else if (isSymbol(c)) {
      break;
    } else {
      ++q;
    }
  }
  *columns = cols;
  return q;
}

}  // namespace

int __rawkeys_SvcInit() { return __KeyTableInit(g_svc); }
int __rawkeys_TextInit() { return __KeyTableInit(g_text); }

int __rawkeys_SvcParse(RawKeyItem* item) {
  if (!__KeyTableInit(g_svc)) return kKeyBadValue;
  return tableCall(g_svc, item);
}

int __rawkeys_TextParse(RawKeyItem* item) {
  if (!__KeyTableInit(g_text)) return kKeyBadValue;
  return tableCall(g_text, item);
}

// Text before the first symbol on the line is skipped. A line with no symbol is logged and
// refused.
int __rawkeys_Split(const char* pattern, RawKeys* k) {
  const char* p = pattern;
  while (*p && *p != '\n' && *p != '\r' && !isSymbol(*p)) ++p;
  if (!isSymbol(*p)) {
    __clibLog("$ bad cmd: SPLIT=\"%24s\" - %s...", pattern, kSplitHelp);
    return kKeyNoItem;
  }
  // Scratch room for up to 20 pairs plus a zero pair; the kept copy below is sized to the pairs
  // actually found.
  auto* pairs = static_cast<SplitPair*>(std::calloc(21, sizeof(SplitPair)));
  if (!pairs) {
    __clibError("parser:", kClibNoMemory);
    return kKeyNoItem;
  }
  int count = 0, stray = 0;
  bool data = false, nSeen = false, dataSinceN = false;
  uint32_t records = 0;
  // Stops at the line end, after 20 pairs, or once strays pass 4.
  while (*p && *p != '\n' && *p != '\r' && count < 20 && stray <= 4) {
    const char up = __chrUpper(*p);
    if (up != 'N') {
      uint32_t cols = 0;
      const char* q = __rawkeys_SplitRun(p, up, &cols);
      pairs[count++] = {static_cast<uint32_t>(up), cols};
      // S runs are skipped columns and make no data, so a pattern of S runs alone stores nothing.
      if (up != 'S') data = true, dataSinceN = true;
      p = q;
      continue;
    }
    // N separates records.
    if (dataSinceN) {
      pairs[count++] = {kSplitN, 1};
      ++records;
      dataSinceN = false;
      nSeen = true;
    }
    const char* q = p + 1;
    while (*q && *q != '\n' && *q != '\r' && !isSymbol(*q)) ++q;
    // Two or more characters between an N and the next symbol count as one stray.
    if (q - p > 2) ++stray;
    p = q;
  }
  // Too many strays drop the whole pattern after logging it; only a pattern with no pairs reports
  // no item.
  if (stray > 4 || count == 0) {
    __clibLog("$ bad cmd: SPLIT=\"%24s\" - %s...", pattern, kSplitHelp);
    std::free(pairs);
    return count == 0 ? kKeyNoItem : kKeyStored;
  }
  if (!data) {
    std::free(pairs);
    return kKeyStored;
  }
  // Data after the last N close one more record. Without any N the pattern is stored as one
  // record.
  if (dataSinceN) ++records;
  // calloc leaves the extra last pair zero, which ends the array. The record owns it, and its
  // previous pattern is freed here.
  auto* own = static_cast<SplitPair*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(SplitPair)));
  if (!own) {
    std::free(pairs);
    __clibError("parser:", kClibNoMemory);
    return kKeyNoItem;
  }
  std::memcpy(own, pairs, sizeof(SplitPair) * static_cast<size_t>(count));
  std::free(pairs);
  std::free(k->split);
  k->split = own;
  k->splitRecords = nSeen ? records : 1;
  k->flags |= kSetSplit;
  return kKeyStored;
}
