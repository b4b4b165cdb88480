// The Binary format: raw data described by side files, keywords or the file's length.
#include "io/formats/fits.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/request.h"
#include "io/sidefiles.h"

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
  const int r = __frm_AttachSet(req, &desc, req->header);
  __frm_FitsHeaderRelease(&h);
  return r;
}

int __frm_ReadBinary(IORequest* req) {
  const int r = __IOCreate(&req->file, kIoBinary, req->path);
  if (r < kIoDone) return r;
  return __frm_RawDataOpen(req, nullptr, 0);
}
