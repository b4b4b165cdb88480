// Binary vector files: rows of raw elements, each after its 16-bit little-endian row number.
// The element type and the row length travel in the side file written beside the data.
#include "io/formats/fits.h"
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/output.h"
#include "io/request.h"
#include "io/sidefiles.h"
#include "io/writefile.h"
#include "util/name_marks.h"

namespace {
constexpr int64_t kRowNumberBytes = 2;
}  // namespace

int __frm_WriteVectors(IOWriteJob* job, const char* tempPath) {
  if (!job || !tempPath || !*tempPath) return kIoNothing;
  IOWriteBlock blk;
  IOFileWriter out;
  int first = 0;
  const int start = __frm_WriteStart(job, &blk, &out, tempPath, &first);
  if (start != kIoDone) return start;
  int64_t last = -1;
  // A row split into several blocks carries its number once, before its first part.
  const bool ok = __output_EachRow(&blk, job, first, nullptr, [&](int32_t row, const uint8_t* p, uint64_t bytes) {
    if (row > last) {
      const uint8_t number[2] = {static_cast<uint8_t>(row & 0xff), static_cast<uint8_t>((row >> 8) & 0xff)};
      if (!out.write(number, sizeof number)) return false;
      last = row;
    }
    return out.write(p, bytes);
  });
  __output_BlockFree(&blk);
  if (!ok || !out.finish()) {
    out.abandon();
    return kIoNothing;
  }
  job->frames = job->height;
  job->height = 1;
  return kIoDone;
}

int __frm_ReadVectors(IORequest* req) {
  const int opened = __IOCreate(&req->file, kIoBinary, req->path);
  if (opened < kIoDone) return opened;
  FitsHeader h;
  __frm_FitsHeaderInit(&h, kKindFits);
  // Each record is one row, read as a frame: the next record's number lies between two frames.
  h.baseOffset = kRowNumberBytes;
  h.dataOffset = kRowNumberBytes;
  h.hduStart = 0;
  h.endOffset = req->file->length;
  h.sizeY = 1;
  h.type = kDtCurve;
  h.bits = 0;
  h.channels = 0;
  h.frames = 0;
  h.layers = 0;
  FrmDataDesc desc{};
  desc.kind = kKindVectors;
  desc.rangeMode = 0;
  __frm_ReadSideFiles(req->path, &desc.keys);
  if (RawKeys* k = desc.keys; k && k->sizeY != 1) {
    k->sizeY = 1;
    k->flags |= kSetSizeY;
  }
  __frm_DescFill(&desc, &h);
  // As for raw data: no empty source called ready, no row length other than the keys' unsaid.
  const FrmDescCore& c = desc.core;
  if (c.sizeX <= 0) {
    __cell_input_Refuse("\"%s\": its %lld bytes hold no record of a row number and samples",
                        __nameMarked(req->path).c_str(), static_cast<long long>(req->file->length));
    __rawkeys_Free(desc.keys);
    __frm_FitsHeaderRelease(&h);
    return kIoUnsupported;
  }
  if (const RawKeys* k = desc.keys; k && (k->flags & kSetSizeX) && k->sizeX != c.sizeX)
    __cell_input_Status("\"%s\": the row of %d samples of its keys does not fit the data: rows of %d are shown",
                        __nameMarked(req->path).c_str(), k->sizeX, c.sizeX);
  // The data header stays here: the data set is described by its descriptor alone.
  const int r = __frm_AttachSet(req, &desc, nullptr);
  __frm_FitsHeaderRelease(&h);
  return r;
}
