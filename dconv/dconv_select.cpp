// The converter matrix and the selection that stores a converter, an info and a dual
// statistics function in the owner.
#include "dconv/dconv.h"
#include "util/log.h"

namespace {

// Log texts for a source with no statistics row or no converter entry; selection then goes on with
// the fallback row or entry.
constexpr const char* kLogUnknownRow = "__DConvInfoSelect(): unkn. types...";
constexpr const char* kLogUnknownEntry = "__DConvSelectIn(): unkn. types...";

// Unsigned codes are the width bit plus kDtUnsigned; the tables, rows and descriptors compare
// against these exact combinations.
constexpr DataTypeCode kU64 = kDtInt64 | kDtUnsigned, kU32 = kDtInt32 | kDtUnsigned, kU16 = kDtInt16 | kDtUnsigned,
                       kU8 = kDtInt8 | kDtUnsigned;

// Per destination: the default member, the ten sources, the end entry; the table for
// swapped sources has the same members under the swapped codes.
#define DCONV_TABLES(D)                                                                          \
  constexpr DConvEntry kPlain##D[] = {                                                           \
      {0, __DConvDefaultTo##D},      {kDtInt8, __DConvS8To##D},     {kU8, __DConvU8To##D},       \
      {kDtInt16, __DConvS16To##D},   {kU16, __DConvU16To##D},       {kDtInt32, __DConvS32To##D}, \
      {kU32, __DConvU32To##D},       {kDtInt64, __DConvS64To##D},   {kU64, __DConvU64To##D},     \
      {kDtFloat32, __DConvF32To##D}, {kDtFloat64, __DConvF64To##D}, {0, nullptr}};               \
  constexpr DConvEntry kSwapped##D[] = {{0, __DConvDefaultTo##D},                                \
                                        {kDtInt8 | kDtSwapped, __DConvS8To##D},                  \
                                        {kU8 | kDtSwapped, __DConvU8To##D},                      \
                                        {kDtInt16 | kDtSwapped, __DConvS16To##D},                \
                                        {kU16 | kDtSwapped, __DConvU16To##D},                    \
                                        {kDtInt32 | kDtSwapped, __DConvS32To##D},                \
                                        {kU32 | kDtSwapped, __DConvU32To##D},                    \
                                        {kDtInt64 | kDtSwapped, __DConvS64To##D},                \
                                        {kU64 | kDtSwapped, __DConvU64To##D},                    \
                                        {kDtFloat32 | kDtSwapped, __DConvF32To##D},              \
                                        {kDtFloat64 | kDtSwapped, __DConvF64To##D},              \
                                        {0, nullptr}};

// The 64-bit float destination written out, so that its converters are found by their names.
constexpr DConvEntry kPlainF64[] = {
    {0, __DConvDefaultToF64}, {kDtInt8, __DConvS8ToF64},     {kU8, __DConvU8ToF64},         {kDtInt16, __DConvS16ToF64},
    {kU16, __DConvU16ToF64},  {kDtInt32, __DConvS32ToF64},   {kU32, __DConvU32ToF64},       {kDtInt64, __DConvS64ToF64},
    {kU64, __DConvU64ToF64},  {kDtFloat32, __DConvF32ToF64}, {kDtFloat64, __DConvF64ToF64}, {0, nullptr}};
constexpr DConvEntry kSwappedF64[] = {{0, __DConvDefaultToF64},
                                      {kDtInt8 | kDtSwapped, __DConvS8ToF64},
                                      {kU8 | kDtSwapped, __DConvU8ToF64},
                                      {kDtInt16 | kDtSwapped, __DConvS16ToF64},
                                      {kU16 | kDtSwapped, __DConvU16ToF64},
                                      {kDtInt32 | kDtSwapped, __DConvS32ToF64},
                                      {kU32 | kDtSwapped, __DConvU32ToF64},
                                      {kDtInt64 | kDtSwapped, __DConvS64ToF64},
                                      {kU64 | kDtSwapped, __DConvU64ToF64},
                                      {kDtFloat32 | kDtSwapped, __DConvF32ToF64},
                                      {kDtFloat64 | kDtSwapped, __DConvF64ToF64},
                                      {0, nullptr}};
// Entry 0 of each table is the default member and is never matched by type: the search starts at
// entry 1 and takes entry 0 only when nothing matches.
DCONV_TABLES(F64X)
DCONV_TABLES(F32)
DCONV_TABLES(F32X)
DCONV_TABLES(S64)
DCONV_TABLES(S64X)
DCONV_TABLES(U64)
DCONV_TABLES(U64X)
DCONV_TABLES(S32)
DCONV_TABLES(S32X)
DCONV_TABLES(U32)
DCONV_TABLES(U32X)
DCONV_TABLES(S16)
DCONV_TABLES(S16X)
DCONV_TABLES(U16)
DCONV_TABLES(U16X)
DCONV_TABLES(S8)
DCONV_TABLES(U8)
#undef DCONV_TABLES

// The descriptors are shared by every owner; only their entry caches change.
#define DCONV_DEST(D, T) DConvDest gDest##D = {T, kPlain##D, kSwapped##D, nullptr};
DCONV_DEST(F64, kDtFloat64)
DCONV_DEST(F64X, kDtFloat64 | kDtSwapped)
DCONV_DEST(F32, kDtFloat32)
DCONV_DEST(F32X, kDtFloat32 | kDtSwapped)
DCONV_DEST(S64, kDtInt64)
DCONV_DEST(S64X, kDtInt64 | kDtSwapped)
DCONV_DEST(U64, kU64)
DCONV_DEST(U64X, kU64 | kDtSwapped)
DCONV_DEST(S32, kDtInt32)
DCONV_DEST(S32X, kDtInt32 | kDtSwapped)
DCONV_DEST(U32, kU32)
DCONV_DEST(U32X, kU32 | kDtSwapped)
DCONV_DEST(S16, kDtInt16)
DCONV_DEST(S16X, kDtInt16 | kDtSwapped)
DCONV_DEST(U16, kU16)
DCONV_DEST(U16X, kU16 | kDtSwapped)
DCONV_DEST(S8, kDtInt8)
DCONV_DEST(U8, kU8)
#undef DCONV_DEST

// Searched in this order; the first match wins. Single bytes have no byte order, so the
// swapped list ends at 16 bits.
DConvDest* const kPlainList[] = {&gDestF64, &gDestF32, &gDestS64, &gDestU64, &gDestS32, &gDestU32,
                                 &gDestS16, &gDestU16, &gDestS8,  &gDestU8,  nullptr};
DConvDest* const kSwappedList[] = {&gDestF64X, &gDestF32X, &gDestS64X, &gDestU64X, &gDestS32X,
                                   &gDestU32X, &gDestS16X, &gDestU16X, nullptr};

// file-local: this file's own table
constexpr DConvInfoRow kRows[] = {
    {0, __DConvInfoDefault, __DConvInfoDualDefault},  // the fallback
    {kDtInt8, __DConvInfoS8, __DConvInfoDual8},
    {kU8, __DConvInfoU8, __DConvInfoDual8},
    {kDtInt16, __DConvInfoS16, __DConvInfoDual16},
    {kU16, __DConvInfoU16, __DConvInfoDual16},
    {kDtInt32, __DConvInfoS32, __DConvInfoDual32},
    {kU32, __DConvInfoU32, __DConvInfoDual32},
    {kDtInt64, __DConvInfoS64, __DConvInfoDual64},
    {kU64, __DConvInfoU64, __DConvInfoDual64},
    {kDtFloat32, __DConvInfoF32, nullptr},
    {kDtFloat64, __DConvInfoF64, nullptr},
    {0, nullptr, nullptr},
};

constexpr DConvEntry kEmptyEntry = {0, __DConvNone};
constexpr DConvInfoRow kEmptyRow = {0, __DConvNone, __DConvNone};
// Both table pointers of the empty descriptor lead to one entry that converts with __DConvNone;
// __DConvInfoSelect recognizes this descriptor by its address.
DConvDest gEmptyDest = {0, &kEmptyEntry, &kEmptyEntry, nullptr};

}  // namespace

// Reduces a code to the bits the tables compare: float codes keep their float bits and the swapped
// bit, codes with the kDtInt8 bit keep only it and kDtUnsigned, and all others keep the bits of
// the mask.
DataTypeCode __DConvNormalize(DataTypeCode t) {
  if (t & kDtFloatMask) return t & (kDtFloatMask | kDtSwapped);
  if (t & kDtInt8) return t & (kDtInt8 | kDtUnsigned);  // single bytes have no byte order
  // 20- and 24-bit elements and every kind bit drop out here.
  return t & 0x1e7800;
}

// Stores in owner the converter, info and dual functions and the two types for a source and
// destination code, and sets param's swapped flag from the source. The owner caches its descriptor
// and each descriptor caches its last entry, so repeating a pair skips both searches.
void __DConvInfoSelect(DConvCellFields* owner, DConvParam* param, DataTypeCode src, DataTypeCode dst) {
  if (!owner) return;
  const DataTypeCode s = __DConvNormalize(src);
  const DataTypeCode d = __DConvNormalize(dst);
  // sw comes from the source alone; the destination's byte order is part of d and picks the
  // descriptor.
  const uint32_t sw = (s & kDtSwapped) ? 1 : 0;

  DConvDest* dest = nullptr;
  if (owner->destCache && owner->destCache->type == d) {
    dest = owner->destCache;
  } else {
    // The swapped bit of d picks the list; normalizing clears it from integer codes with the
    // kDtInt8 bit, so those are looked up in the plain list.
    for (DConvDest* const* l = (d & kDtSwapped) ? kSwappedList : kPlainList; *l; ++l) {
      if ((*l)->type == d) {
        dest = *l;
        break;
      }
    }
    // An unknown destination never reuses the earlier one: a writer must not get elements
    // of another size than the type it asked for.
    if (!dest) dest = &gEmptyDest;
  }
  // The empty descriptor is cached as well; its type 0 lets a later destination that normalizes to
  // 0 reuse it without a search.
  owner->destCache = dest;

  // Unknown destination: all three functions become __DConvNone and both types 0, while param
  // still receives the swapped flag.
  if (dest == &gEmptyDest) {
    if (param) param->swapped = sw;
    owner->convSrcType = 0;
    owner->convDstType = 0;
    owner->convert = __DConvNone;
    owner->info = __DConvNone;
    owner->dual = __DConvNone;
    return;
  }

  const DConvInfoRow* row = nullptr;
  // The search skips the fallback row and ends at the row with a null info; masking the swapped
  // bit gives a swapped source the same statistics functions as a plain one.
  for (const DConvInfoRow* r = kRows + 1; r->info; ++r) {
    if (r->type == (s & ~kDtSwapped)) {
      row = r;
      break;
    }
  }
  if (!row) {
    __clibLog("%s", kLogUnknownRow);
    row = &kRows[0];
  }

  // The cached entry may have been stored by any owner; it is reused only when its type equals s,
  // swapped bit included, so plain and swapped sources of one destination replace each other here.
  const DConvEntry* entry = dest->cache.load(std::memory_order_relaxed);
  if (!entry || entry->type != s) {
    const DConvEntry* table = sw ? dest->swapped : dest->plain;
    // With no table for this byte order the row is replaced as well, so the converter, info and
    // dual all become __DConvNone.
    if (!table) {
      entry = &kEmptyEntry;
      row = &kEmptyRow;
    } else {
      entry = nullptr;
      for (const DConvEntry* e = table + 1; e->fn; ++e) {
        if (e->type == s) {
          entry = e;
          break;
        }
      }
      if (!entry) {
        __clibLog("%s", kLogUnknownEntry);
        entry = table;
      }
      // The fallback entry is cached too, but its type 0 differs from any nonzero s, so selecting
      // the same unknown source again searches and logs again.
      dest->cache.store(entry, std::memory_order_relaxed);
    }
  }

  if (param) param->swapped = sw;
  // convSrcType is the entry's type, so it is 0, not the requested code, when the default member
  // was taken.
  owner->convSrcType = entry->type;
  owner->convDstType = dest->type;
  owner->convert = entry->fn;
  owner->info = row->info;
  owner->dual = row->dual;
}

// Installs the default member into a 64-bit float destination with the default statistics
// functions; no cache and no param is touched.
void __DConvSelectDefault(DConvCellFields* owner) {
  if (!owner) return;
  owner->convSrcType = 0;
  owner->convDstType = kDtFloat64;
  owner->convert = __DConvDefaultToF64;
  owner->info = __DConvInfoDefault;
  owner->dual = __DConvInfoDualDefault;
}

// Clears the entry cache of every listed descriptor; owners keep their destCache pointers, which
// still point at these static descriptors.
void __DConvResetCaches() {
  for (DConvDest* const* list : {kPlainList, kSwappedList})
    for (DConvDest* const* d = list; *d; ++d) (*d)->cache.store(nullptr, std::memory_order_relaxed);
}
