// Opening and saving an 8192 x 8192 BITPIX -32 FITS file, in interleaved pairs with cfitsio, each
// pair from the same state to the same result. Open: every sample of the picture read as doubles
// (what the program works in) -- ours: the reader's description, the input's statistics scan and
// converter choice, then every row delivered as doubles through the input, in bands of 512 rows
// into one block; cfitsio: fits_read_pix of the same bands into one buffer of the same size. Open
// and save: from the file on disk to a new 32-bit float FITS file flushed to the disk -- ours: the
// open above without the data, then the output engine pulling the input's blocks (its budget's
// worth of rows each) and the FITS writer into a temporary file renamed over the target; cfitsio:
// the same bands read as doubles into one buffer and each written with fits_write_pix into a
// float image, closed and flushed. Both sides make their band buffer once per call and reuse it
// from band to band, so neither pays for the first touch of an image-sized buffer the other
// does not have. Each case also reports the peak memory that one open and save add,
// measured in a child process, against the image's size in doubles. The file is written by astropy
// into $ZOLK_BENCH_DIR (default /tmp) when missing.
#include "bench/support/files.h"
#include "bench/support/pairs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/collect.h"
#include "io/input.h"
#include "io/iofile.h"
#include "io/output.h"
#include "io/formats/readers.h"
#include "io/registry.h"
#include "io/request.h"
#include "io/writefile.h"
#include "plat/core/file.h"

#ifdef ZOLK_HAVE_CFITSIO
#include <fitsio.h>
#endif

namespace {

using bench::dir;
using bench::fail;

constexpr int kSide = 8192;
constexpr uint64_t kDoubleBytes = uint64_t{kSide} * kSide * sizeof(double);
constexpr int kOpenBand = 512;  // rows of a band the open delivers (a block holds no more of this image)
// Rows of one block the output engine pulls for the save: its budget's worth of doubles.
constexpr int kSaveBand = static_cast<int>(kOutBlockBudget / (uint64_t{kSide} * sizeof(double)));
static_assert(kSide % kOpenBand == 0 && kSide % kSaveBand == 0, "the bands cover the image");

// The attach of the benchmark: the data set goes into the input record as the I/O cell takes it.
int attachInput(void* context, IORequest* req) {
  auto* in = static_cast<IOInput*>(context);
  if (in->file) return kIoDone;  // the first image only
  return __io_InputFill(in, req);
}

// Open -> statistics -> ready.
void zolkOpen(const std::string& path, IOInput* in) {
  if (!IOFormatCount()) IOFormatInit();
  __cell_input_AttachHookSet({attachInput, in});
  IORequest req{};
  req.path = path.c_str();
  req.flags = kOpenDefault;
  req.format = IOFormatAt(0);
  const int r = __frm_ReadFits(&req);
  __cell_input_OpenCtxReset(&req);
  __IOFileRelease(&req.file);
  __cell_input_AttachHookSet(__cell_input_AttachHookStandIn());
  if (r < kIoDone || !in->file) fail("open failed");
  if (!__cell_input_SampleSize(in)) fail("no sample size");
  __io_InputSelectConv(in);
  if (!__io_InputValidate(in, path.c_str()) || in->desc.sampleCount != uint64_t{kSide} * kSide) fail("no statistics");
}

// The engine's source: the input's block reads, as the input cell's process serves them.
struct InputSource {
  IOInput* in;
  CellDataBlock block;
  static int fetch(void* ctx, CellAreaRequest* r, CellDataBlock** out) {
    auto* s = static_cast<InputSource*>(ctx);
    const int got = __io_InputProcess(s->in, &s->block, r);
    *out = &s->block;
    return got;
  }
};

// Save as FITS: a temporary file beside the target, renamed into place.
void zolkSave(IOInput* in, const std::string& target) {
  InputSource src{in, {}};
  IOWriteCell cell;
  cell.source = IOWriteSource{InputSource::fetch, &src, kDtFloat64, 1, 8, kSide, kSide};
  IOWriteJob job;
  job.sourceDesc = &in->desc;
  job.sourceHeader = in->header;
  job.cell = &cell;
  job.path = target.c_str();
  job.outType = kDtFloat32 | kDtSwapped;
  job.conv.channels = 1;
  job.conv.scale = 1.0;
  job.conv.offset = 0.0;
  job.srcWidth = kSide;
  job.srcHeight = kSide;
  __output_JobWhole(&job);
  char temp[4096];
  const int fd = plat::fileTemp(dir().c_str(), "zob", temp, sizeof temp);
  if (fd < 0) fail("no temporary file");
  plat::fileClose(fd);
  if (__frm_WriteFits(&job, temp) != kIoDone) fail("write failed");
  if (__io_ReplaceTarget(temp, target.c_str(), 0) != kReplaceDone) fail("rename failed");
  __output_CellFree(&cell);
  __BlockFree(&src.block);
}

// Open, then every sample delivered as doubles: bands of 512 rows (a block holds no more than
// that much of this image) into one block.
void zolkOpenData(const std::string& path) {
  IOInput in;
  zolkOpen(path, &in);
  CellDataBlock block;
  for (int32_t y = 0; y < kSide; y += kOpenBand) {
    CellAreaRequest req;
    req.y = y, req.width = kSide, req.height = kOpenBand;
    if (__io_InputProcess(&in, &block, &req) != kReadDelivered || !block.data || req.height != kOpenBand)
      fail("band not delivered");
  }
  __BlockFree(&block);
  __io_InputRelease(&in);
}

void zolkOpenSave(const std::string& path) {
  IOInput in;
  zolkOpen(path, &in);
  zolkSave(&in, dir() + "/zolk-bench-saved.fits");
  __io_InputRelease(&in);
}

#ifdef ZOLK_HAVE_CFITSIO
// The band buffer of one call: made when the call starts, as our input's block is, and not
// filled (the reads write every element).
std::unique_ptr<double[]> bandBuffer(int rows) { return std::unique_ptr<double[]>(new double[size_t{kSide} * rows]); }

// Rows y .. y + rows - 1 of the image as doubles.
void cfitsioReadBand(fitsfile* f, int y, int rows, double* out) {
  int status = 0, anynul = 0;
  long first[2] = {1, y + 1};
  fits_read_pix(f, TDOUBLE, first, LONGLONG{kSide} * rows, nullptr, out, &anynul, &status);
  if (status) fail("cfitsio read failed");
}

// Every sample of the image as doubles, band by band into one buffer.
void cfitsioRead(const std::string& path) {
  fitsfile* f = nullptr;
  int status = 0;
  fits_open_file(&f, path.c_str(), READONLY, &status);
  if (status) fail("cfitsio open failed");
  const std::unique_ptr<double[]> band = bandBuffer(kOpenBand);
  for (int y = 0; y < kSide; y += kOpenBand) cfitsioReadBand(f, y, kOpenBand, band.get());
  fits_close_file(f, &status);
  if (status) fail("cfitsio read failed");
}

// The image read band by band as doubles, each band written into a float image.
void cfitsioCopy(const std::string& path, const std::string& target) {
  const std::string name = "!" + target;  // '!' replaces an existing file
  fitsfile* in = nullptr;
  fitsfile* out = nullptr;
  int status = 0;
  fits_open_file(&in, path.c_str(), READONLY, &status);
  fits_create_file(&out, name.c_str(), &status);
  long axes[2] = {kSide, kSide};
  fits_create_img(out, FLOAT_IMG, 2, axes, &status);
  if (status) fail("cfitsio create failed");
  const std::unique_ptr<double[]> band = bandBuffer(kSaveBand);
  for (int y = 0; y < kSide; y += kSaveBand) {
    cfitsioReadBand(in, y, kSaveBand, band.get());
    long first[2] = {1, y + 1};
    fits_write_pix(out, TDOUBLE, first, LONGLONG{kSide} * kSaveBand, band.get(), &status);
  }
  fits_close_file(out, &status);
  fits_close_file(in, &status);
  if (status) fail("cfitsio write failed");
  const int fd = open(target.c_str(), O_RDONLY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::string path = bench::fitsFixture("f32", kSide, ">f4");
  if (path.empty()) {
    std::printf("io/open-save: no fixture (astropy)\n");
    return 0;
  }
  const bench::Side open = bench::side("ours", [path] { zolkOpenData(path); });
  const bench::Side save = bench::side("ours", [path] { zolkOpenSave(path); });
#ifdef ZOLK_HAVE_CFITSIO
  const std::string peerTarget = dir() + "/zolk-bench-peer.fits";
  bench::addPair("io/open f32 8192^2 every sample as doubles", open,
                 bench::side("cfitsio", [path] { cfitsioRead(path); }), 1.0);
  bench::addPair("io/open+save f32 8192^2 file to file", save,
                 bench::side("cfitsio", [path, peerTarget] { cfitsioCopy(path, peerTarget); }), 1.0 / 1.2);
  bench::around(nullptr, [peerTarget] { std::remove(peerTarget.c_str()); });
#else
  bench::addSolo("io/open f32 8192^2 every sample as doubles", open);
  bench::addSolo("io/open+save f32 8192^2 file to file", save);
#endif
  const int r = bench::benchPairsMain(argc, argv);
  const double added = bench::peakAdded([path] { zolkOpenSave(path); });
  std::printf("io/open+save peak memory added: %.1f MiB (%.3f of the image in doubles)  goal <= 1.2 %s\n",
              added / 1048576.0, added / static_cast<double>(kDoubleBytes),
              added <= 1.2 * static_cast<double>(kDoubleBytes) ? "met" : "MISSED");
  std::remove((dir() + "/zolk-bench-saved.fits").c_str());
  std::remove((dir() + "/zolk-bench-saved.%fi").c_str());
  return r;
}
