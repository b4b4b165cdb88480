// The JPEG read slot: libjpeg decompresses into a temporary raw file of 8-bit gray samples
// or of 32-bit float sums of the colour components.
#include <algorithm>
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
#include "util/name_marks.h"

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
// Every 8 x 8 block costs its coded data at least a bit (its DC coefficient; a progressive
// file codes the rest in bands that can be nearly free), so a byte of coded data gives at most
// 512 pixels, and a large image declared by less is refused before anything is decoded. Only
// the coded data of the scans count: other segments, and bytes between them, give no pixels
// whatever their size.
constexpr int64_t kJpegFreePixels = int64_t{1} << 24;
constexpr int64_t kJpegPixelsPerByte = 512;
// The decoder may use what the kept image takes twice over (progressive files hold every
// coefficient until the end), plus room for its tables and a few rows; and, beyond what a
// free-sized colour image takes, no more than its coded data can fill: a small file never
// makes the library take hundreds of megabytes.
constexpr int64_t kJpegMemorySlack = int64_t{32} << 20;
constexpr int64_t kJpegFreeMemory = kJpegFreePixels * 3 * sizeof(JCOEF) + (int64_t{16} << 20);
constexpr int64_t kJpegMemoryPerByte = 96;
// Every scan walks all blocks of its components, even when its data are a few bytes (a
// progressive file may repeat a scan at will): the blocks that all scans walk together are
// bounded by the coded data, beyond what a few dozen scans of a free-sized image take.
constexpr int64_t kJpegFreeScanBlocks = int64_t{1} << 23;
constexpr int64_t kJpegScanBlocksPerByte = 8;

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf back;
  int code;  // the library's message code of the fatal error
  void (*emitStandard)(j_common_ptr, int);
  const char* jpegPath;  // the file's path once it starts as a JPEG, else null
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
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  // A file that starts with the start-of-image marker is a JPEG the library cannot decode: its
  // reason is the user's, not a question whether to open the file as raw data.
  if (e->jpegPath)
    __cell_input_Refuse("\"%s\": %s", __nameMarked(e->jpegPath).c_str(), text);
  else
    __clibLog("%s", text);
  e->code = cinfo->err->msg_code;
  longjmp(e->back, 1);
}

extern "C" {
// The library's warnings (a premature end of the data, for one) go to the log too, and for a
// file that starts as a JPEG to the status line: the rows it could not decode are shown filled.
static void __frm_JpegOutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200];
  (*cinfo->err->format_message)(cinfo, text);
  const char* path = reinterpret_cast<const JpegError*>(cinfo->err)->jpegPath;
  if (path)
    __cell_input_Status("\"%s\": %s", __nameMarked(path).c_str(), text);
  else
    __clibLog("%s", text);
}
}  // extern "C"

namespace {

// Everything that must be freed whatever happens lives here, so that the one error exit
// can release it: the decompressor, the source file and the row buffers.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
  FILE* src;
  JSAMPLE* rows;
  JSAMPROW rowPtr[2];
  float* sums;
  int64_t codedBytes;  // the scans' coded data in the file
  int lastScan;        // the scan the progress monitor saw last
  int64_t scanBlocks;  // blocks walked by the scans so far
  const char* path;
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

// Reads a stream forward in large pieces; a skip past its end makes the next read fail.
class ByteReader {
 public:
  explicit ByteReader(FILE* f) : f_(f) {}
  int get() {
    if (at_ == n_ && !fill()) return EOF;
    return buf_[at_++];
  }
  bool skip(int64_t k) {
    const int64_t held = static_cast<int64_t>(n_ - at_);
    if (k <= held) {
      at_ += static_cast<size_t>(k);
      return true;
    }
    at_ = n_;
    return fseeko(f_, static_cast<off_t>(k - held), SEEK_CUR) == 0;
  }
  // Moves to the next 0xFF byte (which get() then returns); the bytes passed over.
  int64_t toMarkerByte() {
    int64_t passed = 0;
    for (;;) {
      if (at_ == n_ && !fill()) return passed;
      const void* ff = std::memchr(buf_ + at_, 0xFF, n_ - at_);
      const size_t stop = ff ? static_cast<size_t>(static_cast<const uint8_t*>(ff) - buf_) : n_;
      passed += static_cast<int64_t>(stop - at_);
      at_ = stop;
      if (ff) return passed;
    }
  }

 private:
  bool fill() {
    n_ = std::fread(buf_, 1, sizeof buf_, f_);
    at_ = 0;
    return n_ > 0;
  }
  FILE* f_;
  uint8_t buf_[1 << 16];
  size_t at_ = 0, n_ = 0;
};

// The bytes of coded data that the scans of a JPEG stream hold, from the stream's start: what
// follows each scan header up to the next marker other than a restart. Marker segments are
// skipped by their lengths, and bytes the library would pass over between segments are not
// counted. The stream is left where it started.
// Whether the file's first two bytes are the start-of-image marker; the place is kept.
bool startsWithSoi(FILE* f) {
  const off_t start = ftello(f);
  const int a = std::fgetc(f), b = std::fgetc(f);
  return fseeko(f, start, SEEK_SET) == 0 && a == 0xFF && b == 0xD8;
}

int64_t jpegCodedBytes(FILE* f) {
  const off_t start = ftello(f);
  ByteReader r(f);
  int64_t coded = 0;
  if (r.get() == 0xFF && r.get() == 0xD8) {
    int marker = -1;  // a marker already read (the one that ended a scan's data)
    for (;;) {
      if (marker < 0) {
        r.toMarkerByte();
        int c = r.get();
        while (c == 0xFF) c = r.get();
        if (c == EOF) break;
        if (c == 0) continue;
        marker = c;
      }
      const int m = marker;
      marker = -1;
      if (m == 0xD9) break;
      if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
      const int hi = r.get(), lo = r.get();
      if (lo == EOF || ((hi << 8) | lo) < 2 || !r.skip(((hi << 8) | lo) - 2)) break;
      if (m != 0xDA) continue;
      for (;;) {
        coded += r.toMarkerByte();
        int c = r.get();
        while (c == 0xFF) c = r.get();
        if (c == EOF) break;
        if (c == 0 || (c >= 0xD0 && c <= 0xD7)) {
          coded += 2;
          continue;
        }
        marker = c;
        break;
      }
      if (marker < 0) break;
    }
  }
  if (fseeko(f, start, SEEK_SET) != 0) return 0;
  return coded;
}

extern "C" {
// A scan that codes bits of a coefficient again, or before the bits above them, is only a
// warning to the library; but it is how a small file repeats a scan over a large image
// without end, so it ends the reading like an error.
static void __frm_JpegEmitMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  if (level >= 0 || e->mgr.msg_code != JWRN_BOGUS_PROGRESSION) {
    e->emitStandard(cinfo, level);
    return;
  }
  char text[JMSG_LENGTH_MAX > 200 ? JMSG_LENGTH_MAX : 200];
  (*e->mgr.format_message)(cinfo, text);
  __cell_input_Refuse("\"%s\": %s", __nameMarked(static_cast<const JpegJob*>(cinfo->client_data)->path).c_str(), text);
  e->code = e->mgr.msg_code;
  longjmp(e->back, 1);
}

// Called by the library before each piece of input it consumes: a new scan adds the blocks of
// its components to the walk, which the coded data bound.
static void __frm_JpegProgress(j_common_ptr common) {
  auto* ci = reinterpret_cast<j_decompress_ptr>(common);
  auto* j = static_cast<JpegJob*>(ci->client_data);
  if (ci->input_scan_number == j->lastScan) return;
  j->lastScan = ci->input_scan_number;
  for (int c = 0; c < ci->comps_in_scan; ++c)
    j->scanBlocks += int64_t{ci->cur_comp_info[c]->width_in_blocks} * ci->cur_comp_info[c]->height_in_blocks;
  if (j->scanBlocks <= kJpegFreeScanBlocks + kJpegScanBlocksPerByte * j->codedBytes) return;
  __cell_input_Refuse("\"%s\": %d scans are more than %lld bytes of coded data can hold", __nameMarked(j->path).c_str(),
                      ci->input_scan_number, static_cast<long long>(j->codedBytes));
  j->err.code = 0;
  longjmp(j->err.back, 1);
}
}  // extern "C"

// A fatal error of the library: running out of the memory granted is a size refusal.
int libraryFailed(const JpegJob* j, const char* path) {
  const int code = j->err.code;
  if (code != JERR_OUT_OF_MEMORY && code != JERR_NO_BACKING_STORE) return kJpegLibraryFailed;
  __cell_input_Refuse("\"%s\": Not supported size [%d x %d] of the data", __nameMarked(path).c_str(),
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
  // The library turns no four-component picture into RGB: said as what it is, not as its bare
  // "unsupported color conversion".
  if (ci->jpeg_color_space == JCS_CMYK || ci->jpeg_color_space == JCS_YCCK) {
    __cell_input_Refuse("\"%s\": a %s JPEG is not read: only grey and colour (RGB, YCbCr) pictures are",
                        __nameMarked(path).c_str(), ci->jpeg_color_space == JCS_CMYK ? "CMYK" : "YCCK");
    return kIoUnsupported;
  }
  ci->out_color_space = ci->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  // The size is checked before the library allocates anything for the image.
  jpeg_calc_output_dimensions(ci);
  const int64_t w = ci->output_width, hgt = ci->output_height;
  if (w == 0 || w > kJpegMaxWidth || hgt == 0 || ci->output_components < 1 || w * hgt > kJpegMaxPixels ||
      (w * hgt > kJpegFreePixels && w * hgt / kJpegPixelsPerByte > j->codedBytes)) {
    __cell_input_Refuse("\"%s\": Not supported size [%d x %d] of the data", __nameMarked(path).c_str(),
                        static_cast<int>(w), static_cast<int>(hgt));
    return kIoBadSize;
  }
  const int64_t kept = w * hgt * (ci->output_components == 1 ? 1 : 4);
  const int64_t fed = std::max(kJpegFreeMemory, kJpegMemoryPerByte * j->codedBytes);
  ci->mem->max_memory_to_use = static_cast<long>(std::min(2 * kept + kJpegMemorySlack, fed));
  return kIoDone;
}

// Returns kIoDone all rows, kIoPartly fewer rows (none, or a write that fell short, included),
// or a negative failure; kJpegLibraryFailed when the library gave up or the scans asked for
// more than the data can (the reason is in the log).
int __frm_JpegDecode(JpegJob* j, IOFile* out, JpegDecodeResult* res, const char* path) {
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
  // The rows written form the image, however many there are. The library refuses to finish a
  // decompression before every row was read (and its release needs no finish), so the finish
  // step belongs to whole images only.
  if (!shortWrite && done == hgt) {
    jpeg_finish_decompress(ci);
    return kIoDone;
  }
  return kIoPartly;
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
  j->codedBytes = jpegCodedBytes(j->src);
  j->path = req->path;
  if (startsWithSoi(j->src)) j->err.jpegPath = req->path;
  j->cinfo.err = jpeg_std_error(&j->err.mgr);
  j->err.mgr.error_exit = __frm_JpegErrorExit;
  j->err.mgr.output_message = __frm_JpegOutputMessage;
  j->err.emitStandard = j->err.mgr.emit_message;
  j->err.mgr.emit_message = __frm_JpegEmitMessage;
  if (setjmp(j->err.back)) return rd.fail(kJpegLibraryFailed);
  jpeg_CreateDecompress(&j->cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  j->created = true;
  j->cinfo.client_data = j;
  j->progress.progress_monitor = __frm_JpegProgress;
  j->cinfo.progress = &j->progress;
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
  r = __frm_JpegDecode(j, req->file, &res, req->path);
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
