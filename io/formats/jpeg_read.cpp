// The JPEG read slot: libjpeg decompresses into a temporary raw file of 8-bit gray samples
// or of 32-bit float sums of the colour components.
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "io/formats/readers.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/request.h"
#include "util/log.h"

// The common fields hold the decoder element type, the sample precision, the component
// count, the width and the height.
struct JpegHeader : FrmHeader {
  int32_t colorSpace;
  int32_t progressive;
  int32_t densityX;
  int32_t densityY;
};

namespace {

constexpr int64_t kJpegMaxWidth = 0x200000;
constexpr int64_t kJpegMaxPixels = int64_t{1} << 28;
// A whole JPEG costs at least a bit or so for each 8 x 8 block of each component, so a
// large image declared by a small file is refused before anything is decoded.
constexpr int64_t kJpegFreePixels = int64_t{1} << 24;
constexpr int64_t kJpegPixelsPerByte = 1024;
// The decoder may use what the kept image takes twice over (progressive files hold every
// coefficient until the end), plus room for its tables and a few rows.
constexpr int64_t kJpegMemorySlack = int64_t{32} << 20;

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf back;
  int code;  // the library's message code of the fatal error
};

struct JpegDecodeResult {
  uint32_t openFlags;
  DataTypeCode finalType;
  int32_t width;
  int32_t rows;
  JpegHeader* header;
};

}  // namespace

extern "C" void __frm_JpegErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200];
  (*cinfo->err->format_message)(cinfo, text);
  __clibLog("%s", text);
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  e->code = cinfo->err->msg_code;
  longjmp(e->back, 1);
}

// The library's warnings (a premature end of the data, for one) go to the log too.
extern "C" void __frm_JpegOutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200];
  (*cinfo->err->format_message)(cinfo, text);
  __clibLog("%s", text);
}

namespace {

// Everything that must be freed whatever happens lives here, so that the one error exit
// can release it: the decompressor, the source file and the row buffers.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegError err;
  FILE* src;
  JSAMPLE* rows;
  JSAMPROW rowPtr[2];
  float* sums;
  int64_t fileBytes;
  bool created;
};

void jobFree(JpegJob* j) {
  if (j->created) jpeg_destroy_decompress(&j->cinfo);
  j->created = false;
  if (j->src) std::fclose(j->src);
  j->src = nullptr;
  std::free(j->rows);
  j->rows = nullptr;
  std::free(j->sums);
  j->sums = nullptr;
}

// A fatal error of the library: running out of the memory granted is a size refusal.
int libraryFailed(const JpegJob* j, const char* path) {
  const int code = j->err.code;
  if (code != JERR_OUT_OF_MEMORY && code != JERR_NO_BACKING_STORE) return kJpegLibraryFailed;
  __cell_input_Refuse("\"%s\": Not supported size [%d x %d] of the data", path,
                      static_cast<int>(j->cinfo.image_width), static_cast<int>(j->cinfo.image_height));
  return kIoBadSize;
}

// The header, the output parameters and the size checks; kIoDone when decoding may start.
int jpegStart(JpegJob* j, JpegDecodeResult* res, const char* path) {
  jpeg_decompress_struct* ci = &j->cinfo;
  jpeg_read_header(ci, TRUE);
  JpegHeader* h = res->header;
  h->colorSpace = ci->jpeg_color_space;
  h->densityX = ci->X_density;
  h->densityY = ci->Y_density;
  h->progressive = ci->progressive_mode ? 1 : 0;
  h->sizeX = static_cast<int32_t>(ci->image_width);
  h->sizeY = static_cast<int32_t>(ci->image_height);
  h->channels = ci->num_components;
  h->bits = ci->data_precision;
  h->type = kDtInt8;
  ci->dct_method = JDCT_FLOAT;
  ci->quantize_colors = FALSE;
  ci->do_block_smoothing = TRUE;
  ci->do_fancy_upsampling = TRUE;
  ci->dither_mode = JDITHER_FS;
  ci->two_pass_quantize = TRUE;
  ci->enable_2pass_quant = TRUE;
  ci->out_color_space = ci->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  // The size is checked before the library allocates anything for the image.
  jpeg_calc_output_dimensions(ci);
  const int64_t w = ci->output_width, hgt = ci->output_height;
  if (w == 0 || w > kJpegMaxWidth || hgt == 0 || ci->output_components < 1 || w * hgt > kJpegMaxPixels ||
      (w * hgt > kJpegFreePixels && w * hgt / kJpegPixelsPerByte > j->fileBytes)) {
    __cell_input_Refuse("\"%s\": Not supported size [%d x %d] of the data", path, static_cast<int>(w),
                        static_cast<int>(hgt));
    return kIoBadSize;
  }
  const int64_t kept = w * hgt * (ci->output_components == 1 ? 1 : 4);
  ci->mem->max_memory_to_use = static_cast<long>(2 * kept + kJpegMemorySlack);
  return kIoDone;
}

// Returns kIoDone all rows, kIoPartly fewer rows, kIoEmpty none, or a negative failure;
// kJpegLibraryFailed when the library gave up (its message is in the log).
int jpegDecode(JpegJob* j, IOFile* out, JpegDecodeResult* res, const char* path) {
  jpeg_decompress_struct* ci = &j->cinfo;
  if (setjmp(j->err.back)) return libraryFailed(j, path);
  const int started = jpegStart(j, res, path);
  if (started != kIoDone) return started;
  const int64_t w = ci->output_width, hgt = ci->output_height;
  jpeg_start_decompress(ci);
  const int comps = ci->output_components;
  const int lines = hgt > 1 ? 2 : 1;
  j->rows = static_cast<JSAMPLE*>(std::malloc(static_cast<size_t>(lines * w * comps)));
  if (!j->rows) return kIoNoMemory;
  for (int i = 0; i < lines; ++i) j->rowPtr[i] = j->rows + i * w * comps;
  if (comps > 1) {
    j->sums = static_cast<float*>(std::malloc(static_cast<size_t>(w) * sizeof(float)));
    if (!j->sums) return kIoNoMemory;
  }
  res->finalType = comps == 1 ? (kDtPixel | kDtInt8 | kDtUnsigned) : (kDtPixel | kDtFloat32);
  bool shortWrite = false;
  int64_t done = 0;
  while (ci->output_scanline < ci->output_height && !shortWrite) {
    const JDIMENSION got = jpeg_read_scanlines(ci, j->rowPtr, static_cast<JDIMENSION>(lines));
    if (got == 0) break;
    for (JDIMENSION r = 0; r < got && !shortWrite; ++r) {
      const JSAMPLE* row = j->rowPtr[r];
      if (comps == 1) {
        shortWrite = __IOWrite(out, row, static_cast<uint64_t>(w)) != w;
      } else {
        for (int64_t x = 0; x < w; ++x) {
          int sum = 0;
          for (int c = 0; c < comps; ++c) sum += row[x * comps + c];
          j->sums[x] = static_cast<float>(sum);
        }
        shortWrite = __IOWrite(out, j->sums, static_cast<uint64_t>(w) * 4) != w * 4;
      }
      if (!shortWrite) ++done;
    }
  }
  res->width = static_cast<int32_t>(w);
  res->rows = static_cast<int32_t>(done);
  if (shortWrite) return kIoNoAccess;
  if (done == hgt) {
    jpeg_finish_decompress(ci);
    return kIoDone;
  }
  return done ? kIoPartly : kIoEmpty;
}

// One reading of a JPEG file: the job, its header record and the request's temporary file,
// released on every way out.
struct JpegRead {
  IORequest* req;
  JpegJob* job = nullptr;
  JpegHeader* header = nullptr;
  bool decoded = false;
  explicit JpegRead(IORequest* r) : req(r) {}
  ~JpegRead() {
    if (job) {
      jobFree(job);
      std::free(job);
    }
    std::free(header);
  }
  int fail(int code) {
    if (decoded) __IOFileRelease(&req->file);
    return code;
  }
};

}  // namespace

int __frm_ReadJpeg(IORequest* req) {
  JpegRead rd(req);
  rd.job = static_cast<JpegJob*>(std::calloc(1, sizeof(JpegJob)));
  if (!rd.job) return kIoNoMemory;
  JpegJob* j = rd.job;
  j->src = __IOStreamOpen(req->path);
  if (!j->src) return kIoNoAccess;
  struct stat st;
  j->fileBytes = fstat(fileno(j->src), &st) == 0 ? st.st_size : 0;
  j->cinfo.err = jpeg_std_error(&j->err.mgr);
  j->err.mgr.error_exit = __frm_JpegErrorExit;
  j->err.mgr.output_message = __frm_JpegOutputMessage;
  if (setjmp(j->err.back)) return rd.fail(kJpegLibraryFailed);
  jpeg_CreateDecompress(&j->cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  j->created = true;
  jpeg_stdio_src(&j->cinfo, j->src);

  int r = __frm_DecodedFileCreate(req, "zod");
  if (r < kIoDone) return r;
  rd.decoded = true;
  rd.header = static_cast<JpegHeader*>(std::calloc(1, sizeof(JpegHeader)));
  if (!rd.header) return rd.fail(kIoNoMemory);
  JpegHeader* h = rd.header;
  h->size = kHdrSizeJpeg;
  h->bytes = sizeof(JpegHeader);
  h->kind = kKindJpeg;
  JpegDecodeResult res{req->flags, 0, 0, 0, h};
  r = jpegDecode(j, req->file, &res, req->path);
  if (r < kIoDone) return rd.fail(r);
  h->type |= kDtPixel;
  rd.header = nullptr;  // the attach frees it
  return __frm_AttachDecoded(req, h, res.width, res.rows, res.finalType);
}

void __frm_InfoJpeg(FrmHeader* fh, int item, char* buf, size_t size) {
  if (!fh || fh->size != kHdrSizeJpeg || !buf) return;
  const auto* h = static_cast<const JpegHeader*>(fh);
  const char* t = nullptr;
  if (item == 1) {
    t = "Jpeg";
  } else if (item == 4) {
    static const char* const kSpaces[] = {nullptr, "Gray", "RGB", "YCbCr (YUV)", "CMYK", "YCbCrK (YCCK)"};
    if (h->colorSpace >= 1 && h->colorSpace <= 5) t = kSpaces[h->colorSpace];
  }
  if (!t || std::strlen(t) + 1 > size) return;
  std::memcpy(buf, t, std::strlen(t) + 1);
}
