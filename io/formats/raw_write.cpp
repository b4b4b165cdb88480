// The Binary format's write slot: the rows as the conversion delivers them, nothing else.
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/output.h"
#include "io/writefile.h"

int __frm_WriteBinary(IOWriteJob* job, const char* tempPath) {
  if (!job || !tempPath || !*tempPath) return kIoNothing;
  // Integers have no value that says "undefined" but the BLANK the source's data name: the
  // undefined values are written as it (the engine would give them the type's lowest value).
  __output_BlankInType(job);
  IOWriteBlock blk;
  IOFileWriter out;
  int first = 0;
  const int start = __frm_WriteStart(job, &blk, &out, tempPath, &first);
  if (start != kIoDone) return start;
  const bool ok = __output_EachRow(&blk, job, first, nullptr,
                                   [&out](int32_t, const uint8_t* p, uint64_t bytes) { return out.write(p, bytes); });
  __output_BlockFree(&blk);
  if (!ok || !out.finish()) {
    out.abandon();
    return kIoNothing;
  }
  return kIoDone;
}
