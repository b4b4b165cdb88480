// The FITS read slot: the primary HDU and the HDU after it, each attached when it is an image.
#include <cstdio>
#include <cstdlib>

#include "io/formats/fits.h"
#include "io/formats/readers.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "io/request.h"
#include "io/sidefiles.h"
#include "util/block.h"
#include "util/checked.h"
#include "util/log.h"
#include "util/name_marks.h"

namespace {

constexpr uint32_t kOpenNoNextHdu = 0x200 | 0x400;
constexpr uint32_t kOpenPrimaryOnly = 0x40000;

void prepare(FitsHeader* h, uint32_t options, int64_t base, int64_t fileLength) {
  __frm_FitsHeaderInit(h, kKindFits);
  h->options = options;
  h->baseOffset = base;
  h->fileLength = fileLength;
  h->endOffset = fileLength;
  h->scanLimit = fileLength - base;
}

bool imageHdu(const FitsHeader* h) { return h->xtCode == 0 || h->xtCode == 1; }

bool cardIsTrue(const FitsHeader* h, const char* keyword) {
  const HdrCard* c = __hdr_Find(&h->cards, keyword);
  return c && c->value && (c->value.c_str()[0] == 'T' || c->value.c_str()[0] == 't');
}

// Random groups: NAXIS1 = 0 and GROUPS = T; their groups and parameters are no image.
bool randomGroups(const FitsHeader* h) {
  return h->axes && h->axisCount > 0 && h->axes[0] == 0 && cardIsTrue(h, "GROUPS");
}

// The first axis declared 0 (1-based), else 0. In FITS NAXISn = 0 says the HDU has no data:
// whatever bytes follow its header are not its image, so no size is guessed from them.
int zeroAxis(const FitsHeader* h) {
  for (int i = 0; h->axes && i < h->axisCount; ++i)
    if (h->axes[i] == 0) return i + 1;
  return 0;
}

// NAXIS = 0 or an axis of 0: a header that says it has no data. Missing NAXISn cards are not
// this: such a header is incomplete, and its sizes are guessed.
bool declaresNoData(const FitsHeader* h) { return (h->naxisCards > 0 && h->naxis == 0) || zeroAxis(h); }

// An HDU that holds an image with data.
bool holdsImage(const FitsHeader* h) {
  return h->hduStart >= 0 && imageHdu(h) && !h->fault[0] && !declaresNoData(h) && __frm_FitsElementCount(h) > 0;
}

// What the HDU after an empty primary one is, for the message that no image was found.
void describeNext(const FitsHeader* next, char* out, size_t size) {
  if (next->hduStart < 0) {
    std::snprintf(out, size, "no extension follows");
  } else if (next->fault[0]) {
    std::snprintf(out, size, "the extension after it is broken: %s", next->fault);
  } else if (next->xtCode == 3 && cardIsTrue(next, "ZIMAGE")) {
    std::snprintf(out, size, "the extension after it is a compressed image, which is not read");
  } else if (next->xtCode >= 2 && next->xtCode <= 4) {
    std::snprintf(out, size, "the extension after it is a table (%s)", next->xtRow->word);
  } else if (next->xtCode != 0 && next->xtCode != 1) {
    const char* kind = next->xtRow ? next->xtRow->word : next->xtWord ? next->xtWord : "";
    std::snprintf(out, size, "the extension after it is of the kind %s, which is not read",
                  __nameMarksDefused(kind).c_str());
  } else {
    std::snprintf(out, size, "the extension after it holds no image data either");
  }
}

// Tells what a header whose data are shorter than NAXISn declare came to.
void reportCut(const FitsHeader* h, const char* path) {
  if (!h->rowsDeclared) return;
  if (h->rowsPresent)
    __cell_input_Status("\"%s\": Fits data are shorter than NAXISn declare: %lld of %lld rows read",
                        __nameMarked(path).c_str(), static_cast<long long>(h->rowsPresent),
                        static_cast<long long>(h->rowsDeclared));
  else
    __cell_input_Status("\"%s\": Fits data are shorter than one row of NAXIS1: not read", __nameMarked(path).c_str());
}

// Describes one HDU and hands it over; the record and the keys are released unless the
// attach took them. Returns the attach result (kIoDone in test-only mode), or what the
// description gave.
int attachHdu(IORequest* req, FitsHeader* h, bool readSide, bool* accepted) {
  if (declaresNoData(h)) {
    if (const int n = zeroAxis(h))
      __clibLog("\"%s\": NAXIS%d = 0: the HDU holds no data", __nameMarked(req->path).c_str(), n);
    __frm_HeaderFree(h);
    return kIoUnsupported;
  }
  // Rows are read whole: a row longer than the largest read would be shown cut, or its
  // neighbours' values inside it.
  if (h->axes && h->axisCount > 0 && h->axes[0] > 0 && h->bits >= 8) {
    const uint64_t rowBytes = static_cast<uint64_t>(h->axes[0]) * static_cast<uint64_t>(h->bits / 8);
    if (rowBytes > kBlockMaxBytes) {
      __cell_input_Refuse("\"%s\": NAXIS1 = %d: a row of %llu bytes is more than the %llu MiB a row may hold",
                          __nameMarked(req->path).c_str(), h->axes[0], static_cast<unsigned long long>(rowBytes),
                          static_cast<unsigned long long>(kBlockMaxBytes >> 20));
      __frm_HeaderFree(h);
      return kIoUnsupported;
    }
  }
  FrmDataDesc desc{};
  if (readSide) __frm_ReadSideFiles(req->path, &desc.keys);
  const int r = __frm_FitsHeaderToDesc(&desc, __frm_FitsKeyTable(), h);
  // A header that declares data and ends the file is a FITS file cut short, not a file of
  // some other kind to be opened as raw data.
  if (r == kIoEmpty && __frm_FitsElementCount(h) > 0)
    __cell_input_Refuse("\"%s\": Fits data are shorter than one row of NAXIS1: not read",
                        __nameMarked(req->path).c_str());
  reportCut(h, req->path);
  if (h->zeroScale)
    __cell_input_Status("\"%s\": BSCALE = 0 would make every value %g: the stored values are read unscaled",
                        __nameMarked(req->path).c_str(), h->bzero);
  // The values shown are not those the file meant: said where the user looks, as for BSCALE = 0.
  if (h->unreadScaling[0])
    __cell_input_Status("\"%s\": %s is not a number: the values are read without it", __nameMarked(req->path).c_str(),
                        h->unreadScaling);
  if (r != kIoDone) {
    __rawkeys_Free(desc.keys);
    __frm_HeaderFree(h);
    return r;
  }
  __frm_FitsBlankTake(h, &desc, req->path);
  desc.kind = kKindFits;
  // Only a data set the attach took counts: one it refused (no memory for its picture) leaves the
  // open to say so, not to end as if a source had opened.
  const int attached = __frm_AttachSet(req, &desc, h);
  if (attached >= kIoDone) *accepted = true;
  return attached;
}

}  // namespace

int __frm_ReadFits(IORequest* req) {
  const int opened = __IOCreate(&req->file, kIoBinary, req->path);
  if (opened < kIoDone) return opened;
  IOFile* file = req->file;
  const int64_t length = file->length;

  FitsHeader primary, next;
  prepare(&primary, kFitsOptPrimary, 0, length);
  auto* buffer = static_cast<char*>(std::calloc(kFitsScanBuffer, 1));
  if (!buffer) return kIoNoMemory;
  __frm_FitsHeaderParse(&primary, file, buffer);
  prepare(&next, kFitsOptNext, 0, length);

  if (primary.hduStart >= 0 && primary.dataOffset > 0 && !primary.errors && !primary.warnings &&
      !(req->flags & kOpenNoNextHdu)) {
    int64_t at = -1;
    if (primary.bits == 0) {
      at = primary.dataOffset;
    } else {
      const uint64_t count = zeroAxis(&primary) ? 0 : __frm_FitsElementCount(&primary);
      uint64_t dataBits = 0;
      // A primary HDU without data (NAXIS 0) only introduces the extensions that follow it.
      if (!count) {
        at = primary.dataOffset;
      } else {
        if (!checkedMul(count, static_cast<uint64_t>(primary.bits), dataBits)) dataBits = UINT64_MAX - 7;
        const uint64_t dataBytes = (dataBits + 7) / 8;
        const uint64_t availBytes = static_cast<uint64_t>(length - primary.dataOffset);
        if (availBytes < dataBytes) {
          at = primary.dataOffset;
        } else if (availBytes > dataBytes) {
          const uint64_t padded = (dataBytes + kFitsBlock - 1) / kFitsBlock * kFitsBlock;
          at = padded < availBytes ? primary.dataOffset + static_cast<int64_t>(padded) : length;
        }
      }
    }
    if (at >= 0 && at < length) {
      next.baseOffset = at;
      next.scanLimit = length - at;
      __frm_FitsHeaderParse(&next, file, buffer);
      if (next.hduStart >= 0) primary.endOffset = next.hduStart;
    }
  }
  std::free(buffer);

  // A header that began as FITS is this reader's: what it cannot read it refuses with the reason,
  // so that no other format is tried on it. A broken NAXIS or NAXISn (given twice, negative, not a
  // number, out of range) leaves the data's shape unknown: any picture made of it would show bytes
  // in places that are not theirs, without a word.
  if (primary.startSeen && (primary.fault[0] || randomGroups(&primary))) {
    if (primary.fault[0])
      __cell_input_Refuse("\"%s\": broken FITS header: %s", __nameMarked(req->path).c_str(), primary.fault);
    else
      __cell_input_Refuse("\"%s\": random-groups FITS data (GROUPS = T, NAXIS1 = 0) are not read",
                          __nameMarked(req->path).c_str());
    __frm_HeaderFree(&primary);
    __frm_HeaderFree(&next);
    return kIoUnsupported;
  }
  if (primary.noHeader)
    __clibLog("\"%s\": no FITS header: no keyword card in the first 2880 bytes", __nameMarked(req->path).c_str());
  if (next.fault[0])
    __clibLog("\"%s\": the FITS extension after the primary HDU is not read: %s", __nameMarked(req->path).c_str(),
              next.fault);
  char noImage[kIoRefusalMax] = "";
  if (primary.startSeen && !holdsImage(&primary) && !holdsImage(&next)) describeNext(&next, noImage, sizeof noImage);

  int result = kIoUnsupported;
  bool accepted = false;
  if (imageHdu(&primary) && primary.hduStart >= 0 && primary.dataOffset > 0 && primary.firstValid >= 0) {
    result = attachHdu(req, &primary, true, &accepted);
  } else {
    result = primary.hduStart < 0 ? kIoBadArgument : kIoUnsupported;
    __frm_HeaderFree(&primary);
  }
  if ((!(req->flags & kOpenPrimaryOnly) || result == kIoDone) && next.hduStart >= 0 && next.dataOffset >= 1 &&
      next.firstValid >= 0 && imageHdu(&next) && !next.fault[0]) {
    attachHdu(req, &next, false, &accepted);
  } else {
    __frm_HeaderFree(&next);
  }
  if (!accepted && noImage[0]) {
    __cell_input_Refuse("\"%s\": no image in this FITS file: its primary HDU holds no data and %s",
                        __nameMarked(req->path).c_str(), noImage);
    return kIoUnsupported;
  }
  return accepted ? kIoDone : result;
}
