/*
 * Builds and looks after the per-data-set descriptor records. It allocates raw-key records, fills
 * a descriptor from a reader's header and derives a default maximum value. It also decides whether
 * BLANK applies and keeps a doubly linked list of header cards. __frm_DescFill copies the header's
 * common fields, runs the FITS type and size steps, applies the keys, runs raw size inference,
 * records the built sizes and then sets the maximum.
 */
#include "io/desc.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "io/datafit.h"
#include "io/formats/fits.h"
#include "util/log.h"
#include "util/text.h"

// calloc zeroes every field; bscale becomes 1.0 so unkeyed data is multiplied by one.
RawKeys* __rawkeys_Alloc() {
  auto* k = static_cast<RawKeys*>(std::calloc(1, sizeof(RawKeys)));
  if (k) k->bscale = 1.0;
  return k;
}

void __rawkeys_Free(RawKeys* keys) {
  if (!keys) return;
  std::free(keys->split);
  std::free(keys);
}

// The first matching bit wins, from 8 bits up to complex, so a type carrying both kDtInt8 and
// kDtInt16 gives 8.
int32_t __frm_DefaultBits(DataTypeCode type) {
  if (type & kDtInt8) return 8;
  if (type & kDtInt16) return 16;
  if (type & kDtInt20) return 20;
  if (type & kDtInt24) return 24;
  if (type & (kDtInt32 | kDtFloat32)) return 32;
  if (type & (kDtInt64 | kDtFloat64)) return 64;
  if (type & kDtComplex) return 128;
  return 0;
}

void __frm_DescMaxValue(FrmDataDesc* d) {
  // A default from the bits is chosen only when no range was declared (max equals min); 16-bit
  // unsigned gives 65535. The default case returns before declMin is reset.
  if (d->declMax == d->declMin) {
    const bool isUnsigned = (d->core.type & kDtUnsigned) != 0;
    switch (d->core.bits) {
      case 8: d->declMax = isUnsigned ? 255.0 : 127.0; break;
      case 16: d->declMax = isUnsigned ? 65535.0 : 32767.0; break;
      case 32:
        if (d->core.type & kDtFloat32) d->declMax = 1.0;
        else d->declMax = isUnsigned ? 4294967295.0 : 2147483647.0;
        break;
      case 64:
        if (d->core.type & kDtFloat64) d->declMax = 1.0;
        else d->declMax = isUnsigned ? 18446744073709551616.0 : 9223372036854775808.0;
        break;
      default:
        d->declMax = 1.0;
        return;
    }
  }
  d->declMin = 0.0;
  if (d->declMax < 0.0) d->declMax = 0.0;
}

void __frm_DescFill(FrmDataDesc* d, FrmHeader* h) {
  if (h->size == kHdrSizeFits) static_cast<FitsHeader*>(h)->problem = 0;
  d->core.dataOffset = h->baseOffset;
  d->core.available = h->endOffset;
  // The gap is the distance from the HDU start to its data: an HDU at 2880 with data at 5760 gives
  // 2880.
  d->core.blockGap = h->dataOffset - h->hduStart;
  if (d->core.blockGap < 0) d->core.blockGap = 0;  // a data offset before the HDU start is no gap
  d->core.scale = 1.0;
  d->core.zero = 0.0;
  if (!d->kind) d->kind = kKindRaw;

  RawKeys* k = d->keys;
  const bool keyed = k && k->flags;
  // Keys are passed only when they set at least one flag.
  __frm_FitsTypeDerive(h, &d->setFlags, d, keyed ? k : nullptr, false);
  __frm_FitsSizeFromHeader(h, d);

  d->core.frames = h->frames > 0 ? h->frames : 1;
  d->core.type = h->type;
  d->core.bits = h->bits;
  d->core.channels = h->channels;
  d->core.layers = h->layers;
  if (keyed) {
    // The keys were merged into the header where the file was silent; the file wins.
    if (k->flags & kSetBscale) d->core.scale = k->bscale;
    if (k->flags & kSetBzero) d->core.zero = k->bzero;
    d->setFlags |= k->flags;
    if (k->flags & kSetSizeX) d->core.sizeX = k->sizeX;
    if (k->flags & kSetSizeY) d->core.sizeY = k->sizeY;
    if (k->flags & kSetSizeZ) d->core.sizeZ = k->sizeZ;
  }
  d->core.swap = (d->core.type & kDtSwapped) ? 1 : 0;
  // Signed data is assumed when signedness was not given and a declared or keyed minimum is
  // negative.
  if (!(d->setFlags & kSetSigned) && (d->declMin < 0.0 || (keyed && k->rangeKnown && k->min < 0.0)))
    d->core.type &= ~kDtUnsigned;

  __frm_RawSizeInfer(d, h, keyed ? k : nullptr);

  // The sizes as built, kept apart from later edits of the core.
  d->builtX = d->core.sizeX;
  d->builtY = d->core.sizeY;
  d->builtZ = d->core.sizeZ;
  __frm_DescMaxValue(d);
}

bool __frm_BlankApplies(const FrmDataDesc* d, DataTypeCode type) {
  // Only integer widths of 8 to 64 bits qualify, and the element size must match: 16-bit data
  // needs blankBytes 2.
  if (!d || d->blankBytes <= 0 || (type & (kDtFloatMask | kDtInt20 | kDtInt24))) return false;
  if (!(type & (kDtInt8 | kDtInt16 | kDtInt32 | kDtInt64))) return false;
  return __dtypeElemSize(type) == static_cast<uint32_t>(d->blankBytes);
}

HdrCard* __hdr_Find(const HdrCardList* list, const char* keyword) {
  if (!list || !keyword || !list->head) return nullptr;
  if (std::memcmp(list->head->tag, kHdrCardTag, 4) != 0) return nullptr;
  for (HdrCard* c = list->head; c; c = c->next)
    if (c->keyword && __strCaseCmp(c->keyword.c_str(), keyword) == 0) return c;
  return nullptr;
}

void __hdr_ListFree(HdrCardList* list) {
  if (!list) return;
  HdrCard* c = list->head;
  // The list is emptied first, so it stays valid while its cards are freed.
  list->head = list->tail = nullptr;
  while (c) {
    HdrCard* next = c->next;
    __xstrClear(&c->keyword);
    __xstrClear(&c->value);
    __xstrClear(&c->comment);
    delete c;
    c = next;
  }
}

HdrCard* __hdr_CardAppend(HdrCardList* list, const char* keyword, const char* value, const char* comment) {
  auto* c = new (std::nothrow) HdrCard{};
  if (!c) return nullptr;
  std::memcpy(c->tag, kHdrCardTag, 4);
  // Null or empty strings stay unset. If any copy fails, the card is freed and the list is left
  // unchanged.
  if ((keyword && *keyword && !(c->keyword = __xstrDup(keyword))) ||
      (value && *value && !(c->value = __xstrDup(value))) ||
      (comment && *comment && !(c->comment = __xstrDup(comment)))) {
    __xstrClear(&c->keyword);
    __xstrClear(&c->value);
    __xstrClear(&c->comment);
    delete c;
    return nullptr;
  }
  c->prev = list->tail;
  if (list->tail) list->tail->next = c;
  else list->head = c;
  list->tail = c;
  return c;
}
