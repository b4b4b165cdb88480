#include "io/kinds.h"

#include <cstring>

#include "io/formats/fits.h"
#include "io/registry.h"

namespace {
struct KindRow {
  int32_t code;
  const char* name;
};
// file-local: this file's table of its own kinds
constexpr KindRow kKinds[] = {
    {1, "Bin"}, {2, "Fits"}, {3, "Tiff"}, {4, "Jpeg"},  {5, "Png"},      {6, "Gif"},    {7, "BMP"},
    {8, "Tga"}, {9, "Avi"},  {10, "Wav"}, {17, "Point"}, {18, "Poligon"}, {19, "Vector"}, {20, "String"},
};
}  // namespace

const char* __frm_KindName(int32_t code) {
  for (const auto& k : kKinds)
    if (k.code == code) return k.name;
  return nullptr;
}

const char* __frm_KindNameFor(const FrmHeader* header, const FrmDataDesc* desc, const IOFormatIface* format) {
  int32_t code = 0;
  if (header && header->kind) code = static_cast<int32_t>(header->kind);
  else if (desc) code = desc->kind;
  const char* n = __frm_KindName(code);
  if (!n && format) n = format->name;
  return n;
}

const char* __frm_DescKindNameFor(const FrmDataDesc* desc, const IOFormatIface* format) {
  const char* n = desc ? __frm_KindName(desc->kind) : nullptr;
  if (!n && format) n = format->name;
  return n;
}

int __frm_InfoTextGet(const IOFormatIface* format, FrmHeader* header, int item, char* buffer, size_t size) {
  if (!format || !format->info || !buffer || size < 3) return 0;
  size_t len = strnlen(buffer, size);
  if (len) {
    if (len >= size - 1) return 0;
    buffer[len++] = ' ';
    buffer[len] = 0;
  }
  try {
    format->info(header, item, buffer + len, size - len);
  } catch (...) {
    buffer[len] = 0;
  }
  if (buffer[len]) return 1;
  if (len) buffer[len - 1] = 0;  // nothing came: take the blank back
  return 0;
}

// The FITS-form record is known by its size word, not its kind: readers of other kinds fill it
// too, and a record of another form may carry kind 2.
void __frm_HeaderRelease(FrmHeader* header) {
  if (header && header->size == kHdrSizeFits) __frm_FitsHeaderRelease(static_cast<FitsHeader*>(header));
}

void __frm_HeaderFree(FrmHeader* header) {
  if (!header) return;
  __hdr_ListFree(&header->cards);
  __frm_HeaderRelease(header);
}
