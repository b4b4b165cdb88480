// Opening and saving an 8192 x 8192 BITPIX -32 FITS file, in interleaved pairs with cfitsio, each
// pair from the same state to the same result. Open: every sample of the picture read as doubles
// (what the program works in) -- ours: the reader's description, the input's statistics scan and
// converter choice, then every row delivered as doubles through the input, in bands into one block;
// cfitsio: fits_read_pix of the whole image into doubles. Open and save: from the file on disk to a
// new 32-bit float FITS file flushed to the disk -- ours: the open above without the data, then the
// output engine pulling the input's blocks and the FITS writer into a temporary file renamed over
// the target; cfitsio: the whole image read as doubles, then fits_write_pix of them into a float
// image, closed and flushed. Each case also reports the peak memory that one open and save add,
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
  for (int32_t y = 0; y < kSide; y += 512) {
    CellAreaRequest req;
    req.y = y, req.width = kSide, req.height = 512;
    if (__io_InputProcess(&in, &block, &req) != kReadDelivered || !block.data || req.height != 512)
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
// The whole image into doubles, into memory the call allocates, as our input's block is.
void cfitsioRead(const std::string& path, std::vector<double>* v) {
  fitsfile* f = nullptr;
  int status = 0;
  fits_open_file(&f, path.c_str(), READONLY, &status);
  long first[2] = {1, 1};
  int anynul = 0;
  v->resize(size_t{kSide} * kSide);
  fits_read_pix(f, TDOUBLE, first, LONGLONG{kSide} * kSide, nullptr, v->data(), &anynul,
                &status);
  fits_close_file(f, &status);
  if (status) fail("cfitsio read failed");
}

void cfitsioWrite(const std::string& target, std::vector<double>& v) {
  const std::string name = "!" + target;  // '!' replaces an existing file
  fitsfile* f = nullptr;
  int status = 0;
  fits_create_file(&f, name.c_str(), &status);
  long axes[2] = {kSide, kSide};
  fits_create_img(f, FLOAT_IMG, 2, axes, &status);
  long first[2] = {1, 1};
  fits_write_pix(f, TDOUBLE, first, LONGLONG{kSide} * kSide, v.data(), &status);
  fits_close_file(f, &status);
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
  bench::addPair("io/open f32 8192^2 every sample as doubles", open, bench::side("cfitsio", [path] {
                   std::vector<double> image;
                   cfitsioRead(path, &image);
                 }),
                 1.0);
  bench::addPair("io/open+save f32 8192^2 file to file", save, bench::side("cfitsio", [path, peerTarget] {
                   std::vector<double> image;
                   cfitsioRead(path, &image);
                   cfitsioWrite(peerTarget, image);
                 }),
                 1.0 / 1.2);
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
