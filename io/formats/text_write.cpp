// The Text format's write slot: one value per line, row after row, in native byte order, the
// values as they are (never scaled for a BSCALE and BZERO).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/output.h"
#include "io/writefile.h"

namespace {

constexpr int kTextAreaMax = 2048;
constexpr const char* kTextFloatFormat = "%.20G\n";

// The printers: each formats one element at p into buf with the line's format and returns
// the characters written; `un` tells the 64- and 32-bit ones how the format reads the value.
using TxtPutFn = int (*)(char* buf, size_t size, const char* format, const uint8_t* p, bool un);

// A NaN's sign means nothing, and "-NAN" is no word the text reader takes.
int putReal(char* buf, size_t size, const char* format, double v) {
  return std::snprintf(buf, size, format, v != v ? std::fabs(v) : v);
}

int __txt_PutF64(char* buf, size_t size, const char* format, const uint8_t* p, bool) {
  double v;
  std::memcpy(&v, p, 8);
  return putReal(buf, size, format, v);
}

int __txt_PutF32(char* buf, size_t size, const char* format, const uint8_t* p, bool) {
  float v;
  std::memcpy(&v, p, 4);
  return putReal(buf, size, format, static_cast<double>(v));
}

int __txt_Put64(char* buf, size_t size, const char* format, const uint8_t* p, bool un) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return un ? std::snprintf(buf, size, format, static_cast<unsigned long long>(v))
            : std::snprintf(buf, size, format, static_cast<long long>(static_cast<int64_t>(v)));
}

int __txt_Put32(char* buf, size_t size, const char* format, const uint8_t* p, bool un) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return un ? std::snprintf(buf, size, format, v) : std::snprintf(buf, size, format, static_cast<int32_t>(v));
}

int __txt_PutS16(char* buf, size_t size, const char* format, const uint8_t* p, bool) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return std::snprintf(buf, size, format, static_cast<int>(static_cast<int16_t>(v)));
}

int __txt_PutU16(char* buf, size_t size, const char* format, const uint8_t* p, bool) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return std::snprintf(buf, size, format, static_cast<unsigned>(v));
}

int __txt_PutS8(char* buf, size_t size, const char* format, const uint8_t* p, bool) {
  return std::snprintf(buf, size, format, static_cast<int>(static_cast<int8_t>(p[0])));
}

int __txt_PutU8(char* buf, size_t size, const char* format, const uint8_t* p, bool) {
  return std::snprintf(buf, size, format, static_cast<unsigned>(p[0]));
}

// An undefined value of an integer type: the text a float NaN gets.
int __txt_PutNaN(char* buf, size_t size, const char*, const uint8_t*, bool) {
  return std::snprintf(buf, size, kTextFloatFormat, std::numeric_limits<double>::quiet_NaN());
}

// The printer of an element type; sizes other than those listed print as single bytes.
TxtPutFn txtPrinterOf(DataTypeCode t) {
  const bool un = (t & kDtUnsigned) != 0;
  if (t & kDtFloat64) return __txt_PutF64;
  if (t & kDtFloat32) return __txt_PutF32;
  if (t & kDtInt64) return __txt_Put64;
  if (t & kDtInt32) return __txt_Put32;
  if (t & kDtInt16) return un ? __txt_PutU16 : __txt_PutS16;
  return un ? __txt_PutU8 : __txt_PutS8;
}

}  // namespace

int __frm_WriteText(IOWriteJob* job, const char* tempPath) {
  if (!job || !tempPath || !*tempPath) return kIoNothing;
  // Text has no place for a BSCALE and BZERO that a reader would apply: it holds the values
  // themselves, as doubles where a scaling would have stored them as other numbers, or as the
  // integers the input's stored integers are once their zero is added (unsigned 64-bit data).
  if (job->conv.scale != 1.0 || job->conv.offset != 0.0) {
    const DataTypeCode exact = __output_ExactValuesType(job);
    job->outType = exact ? exact : kDtFloat64;
    job->conv.scale = 1.0;
    job->conv.offset = 0.0;
  }
  job->outType &= ~kDtSwapped;
  // An undefined value is written as a float NaN is, whatever the type.
  job->markUndefined = true;
  // A float as the double it widens to, in the digits of a double: the text reader reads doubles,
  // and 8 digits bring some floats back as other values.
  int digits = 0;
  const int w = __dtypeTextWidth(job->outType, &digits, 0);
  IOWriteBlock blk;
  IOFileWriter out;
  int first = 0;
  const int start = __frm_WriteStart(job, &blk, &out, tempPath, &first);
  if (start != kIoDone) return start;
  char format[10];
  if (digits >= 1) {
    const int n = std::snprintf(format, sizeof format, "%%.%dG\n", digits > 20 ? 20 : digits);
    if (n <= 0 || n >= static_cast<int>(sizeof format)) std::strcpy(format, kTextFloatFormat);
  } else if (job->outType & kDtUnsigned) {
    std::strcpy(format, digits < -10 ? "%llu\n" : "%u\n");
  } else {
    std::strcpy(format, digits < -10 ? "%lld\n" : "%d\n");
  }
  // Values gather in a text area that goes to the file when it is full and at each row's end.
  const size_t area = static_cast<size_t>(100 * (w + 1) < kTextAreaMax ? 100 * (w + 1) : kTextAreaMax);
  std::string text(area + 1, '\0');
  size_t used = 0;
  int status = kIoDone;
  const TxtPutFn put = txtPrinterOf(blk.type);
  const bool un = (blk.type & kDtUnsigned) != 0;
  const uint32_t elem = blk.elemSize;
  const bool ok = __output_EachRow(&blk, job, first, nullptr, [&](int32_t y, const uint8_t* p, uint64_t bytes) {
    const uint8_t* undefined = blk.undefined ? blk.undefined + uint64_t(y - job->posY) * (bytes / elem) : nullptr;
    for (uint64_t at = 0; at < bytes; at += elem) {
      const bool nan = undefined && undefined[at / elem];
      const TxtPutFn print = nan ? __txt_PutNaN : put;
      int n = print(&text[used], area + 1 - used, format, p + at, un);
      if (n < 0 || used + static_cast<size_t>(n) > area) {
        if (!out.write(text.data(), used)) return false;
        used = 0;
        n = print(&text[0], area + 1, format, p + at, un);
        if (n < 0 || static_cast<size_t>(n) > area) {
          status = kIoBadRequest;
          return false;
        }
      }
      used += static_cast<size_t>(n);
    }
    const bool wrote = out.write(text.data(), used);
    used = 0;
    return wrote;
  });
  __output_BlockFree(&blk);
  const bool writeFailed = !out.ok();
  if (!ok || !out.finish()) {
    out.abandon();
    if (status < kIoDone) return status;
    return writeFailed ? kIoNoAccess : kIoNothing;
  }
  return kIoDone;
}
