// Slots whose formats are registered before their operations exist: the saving path brings
// the writers and the vectors file its reader. Until then they refuse as unsupported.
#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "util/log.h"

namespace {
int pending(const char* name) {
  __clibLog("%s: not supported yet", name);
  return kIoUnsupported;
}
}  // namespace

int __frm_ReadVectors(IORequest*) { return pending("__frm_ReadVectors"); }
int __frm_WriteFits(IOWriteJob*, const char*) { return pending("__frm_WriteFits"); }
int __frm_WriteVectors(IOWriteJob*, const char*) { return pending("__frm_WriteVectors"); }
int __frm_WriteText(IOWriteJob*, const char*) { return pending("__frm_WriteText"); }
int __frm_WriteBinary(IOWriteJob*, const char*) { return pending("__frm_WriteBinary"); }
