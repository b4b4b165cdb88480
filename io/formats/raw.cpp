// The Binary format: raw data described by side files, keywords or the file's length.
#include <string>

#include "io/formats/fits.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/request.h"
#include "io/sidefiles.h"
#include "util/name_marks.h"

int __frm_RawDataOpen(IORequest* req, const char* descPath, int keysFixed) {
  if (!req || !req->file || req->file->handle < 0) return kIoBadArgument;
  FitsHeader h;
  __frm_FitsHeaderInit(&h, kKindRaw);
  h.channels = 0;
  h.frames = 0;
  h.layers = 0;
  h.hduStart = 0;
  h.baseOffset = 0;
  h.endOffset = req->file->length;
  if (const FrmHeader* c = req->header) {
    h.type = c->type;
    h.bits = c->bits;
    h.channels = c->channels;
    h.sizeX = c->sizeX;
    h.sizeY = c->sizeY;
  }
  FrmDataDesc desc{};
  desc.kind = kKindRaw;
  if (keysFixed) desc.setFlags |= kSetType | kSetByteOrder | kSetSigned;
  else __frm_ReadSideFiles(descPath ? descPath : req->path, &desc.keys);
  __frm_DescFill(&desc, &h);
  // A depth of 1 is only the reader's default unless a key gave it (a text table's keys give
  // none): "Lock known" must leave the Input page's Axis Z open to edits.
  if (!(desc.keys && (desc.keys->flags & kSetSizeZ))) desc.setFlags &= ~kSetSizeZ;
  // Sizes that cannot hold are said: no empty source called ready, no guess shown as if the
  // keys had given it.
  const FrmDescCore& c = desc.core;
  if (c.sizeX <= 0 || c.sizeY <= 0) {
    const long long bytes = static_cast<long long>(c.available - c.dataOffset);
    if (desc.keys && (desc.keys->flags & kSetSizes))
      __cell_input_Refuse("\"%s\": no picture of the sizes its keys give fits the %lld bytes of data",
                          __nameMarked(req->path).c_str(), bytes);
    else
      __cell_input_Refuse("\"%s\": its %lld bytes of data hold no picture", __nameMarked(req->path).c_str(), bytes);
    __rawkeys_Free(desc.keys);
    __frm_FitsHeaderRelease(&h);
    return kIoUnsupported;
  }
  if (const RawKeys* k = desc.keys;
      k && (((k->flags & kSetSizeX) && k->sizeX != c.sizeX) || ((k->flags & kSetSizeY) && k->sizeY != c.sizeY) ||
            ((k->flags & kSetSizeZ) && k->sizeZ > 1 && k->sizeZ != c.sizeZ))) {
    auto keyed = [](bool set, int64_t v) { return set ? std::to_string(v) : std::string("-"); };
    __cell_input_Status("\"%s\": the size %s x %s x %s of its keys does not fit the data: %d x %d x %d is shown",
                        __nameMarked(req->path).c_str(), keyed(k->flags & kSetSizeX, k->sizeX).c_str(),
                        keyed(k->flags & kSetSizeY, k->sizeY).c_str(), keyed(k->flags & kSetSizeZ, k->sizeZ).c_str(),
                        c.sizeX, c.sizeY, c.sizeZ > 0 ? c.sizeZ : 1);
  }
  const int r = __frm_AttachSet(req, &desc, req->header);
  __frm_FitsHeaderRelease(&h);
  return r;
}

int __frm_ReadBinary(IORequest* req) {
  const int r = __IOCreate(&req->file, kIoBinary, req->path);
  if (r < kIoDone) return r;
  return __frm_RawDataOpen(req, nullptr, 0);
}
