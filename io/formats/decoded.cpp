// Pictures are decoded into a temporary file of raw pixels; this attaches that file as the
// data set, exactly like raw data with a known layout.
#include <cstdlib>

#include "io/desc.h"
#include "io/formats/fits.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/request.h"
#include "io/sidefiles.h"
#include "plat/core/filewrite.h"
#include "util/file.h"
#include "util/log.h"
#include "util/path.h"
#include "util/text.h"

int __frm_DecodedFileCreate(IORequest* req, const char* prefix) {
  char name[kPathMax];
  __strCopyMax(name, req->path, kPathMax);
  plat::FileId made;
  if (!__fileTempName(name, nullptr, prefix, &made)) {
    __clibError("MakeTempFileName", kClibException);
    return kIoNoTempName;
  }
  const int r = __IOCreate(&req->file, kIoBinary | kIoTemporary | kIoCreate | kIoReadWrite, name);
  if (r < kIoDone) plat::fileRemoveMade(name, made);
  return r;
}

int __frm_AttachDecoded(IORequest* req, FrmHeader* h, int32_t width, int32_t rows, DataTypeCode type) {
  IOFile* file = req->file;
  __IOUpdateLength(file);
  file->temporary = 1;

  FitsHeader data;
  __frm_FitsHeaderInit(&data, kKindFits);
  data.hduStart = 0;
  data.endOffset = file->length;
  data.channels = 1;
  data.byteOrderGiven = 1;
  data.layers = 1;
  data.frames = 0;
  data.sizeX = width;
  data.sizeY = rows;
  data.type = type;
  FrmDataDesc desc{};
  desc.kind = kKindRaw;
  __frm_ReadSideFiles(req->path, &desc.keys);
  __frm_DescFill(&desc, &data);
  desc.setFlags |= kSetHeaderChecked | kSetLayers | kSetByteOrder;
  const int r = __frm_AttachSet(req, &desc, h);
  // The attach keeps a copy of the header record; this one is ours either way.
  std::free(h);
  __frm_FitsHeaderRelease(&data);
  return r;
}
