#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/output.h"
#include "io/writefile.h"

int __frm_WriteStart(IOWriteJob* job, IOWriteBlock* block, IOFileWriter* out, const char* tempPath, int* first) {
  const int guard = __output_ExpectedSize(block, job);
  if (guard < kIoDone) return guard;
  // The file is made only once the guard let the write go on: a cancel leaves nothing.
  out->reportTo(&job->sysError);
  if (!tempPath || !*tempPath || !(job->tempFd >= 0 ? out->createOn(job->tempFd, tempPath) : out->create(tempPath))) {
    __output_BlockFree(block);
    return kIoNoAccess;
  }
  *first = __output_Convert(block, job);
  return kIoDone;
}
