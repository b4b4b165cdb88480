// Opening a FITS file and delivering its image as doubles, in interleaved pairs with cfitsio's
// fits_read_pix, in process, one thread. Files: 8192 x 8192 BITPIX -32 and BITPIX 16 with BZERO
// 32768, written by astropy into $ZOLK_BENCH_DIR (default /tmp) when missing; both readers find
// them in the page cache.
//
// The headline pairs give both readers the same memory, so that they compare reading alone:
// one buffer touched beforehand (no page faults on either side), and a fresh mapping of the
// same kind for each call (the huge-page mapping this reader makes for a large block; both
// sides fault it in alike). First touches of fresh memory cost this machine more than the
// read itself, so a pair whose sides allocate differently measures the allocation more than
// the reading: one such pair follows without a goal, as what a caller of each library gets:
// ours into its own mapping against cfitsio into calloc'ed memory. Last, the cold form: each
// read into a fresh mapping of that same kind in a child process of its own, with the file
// dropped from the page cache first (start and exit of the child included). Each case also
// reports the peak memory one read adds, measured in a child process, against the output size.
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
#include "io/registry.h"
#include "io/request.h"

#ifdef ZOLK_HAVE_CFITSIO
#include <fitsio.h>
#endif

namespace {

using bench::dir;
using bench::fail;

constexpr int kSide = 8192;
constexpr uint64_t kOutputBytes = uint64_t{kSide} * kSide * sizeof(double);

// The data sets of the file, the formats registered first (each case may run alone).
void probe(const std::string& path, std::vector<IODataSet>* sets) {
  if (!IOFormatCount()) IOFormatInit();
  __io_ProbeRead(path.c_str(), IOFormatAt(0), kOpenDefault, sets);
}

// Ours: open, describe, and read the first block into doubles of our own.
void zolkRead(const std::string& path) {
  std::vector<IODataSet> sets;
  probe(path, &sets);
  F64Frame frame;
  if (sets.empty() || __io_FrameReadF64(sets[0], 0, &frame) != int64_t{kSide} * kSide) fail("read failed");
  for (auto& s : sets) __io_DataSetFree(&s);
}

// The same into memory the caller has.
void zolkReadInto(const std::string& path, double* out) {
  std::vector<IODataSet> sets;
  probe(path, &sets);
  if (sets.empty() || __io_FrameReadF64Into(sets[0], 0, out, uint64_t{kSide} * kSide) != int64_t{kSide} * kSide)
    fail("read failed");
  for (auto& s : sets) __io_DataSetFree(&s);
}

// A read into a fresh mapping of the kind this reader makes for a large block, released after.
void intoFreshMapping(void (*read)(const std::string&, double*), const std::string& path) {
  F64Frame frame;
  if (!frame.reserve(uint64_t{kSide} * kSide)) fail("no memory");
  read(path, frame.data());
}

void zolkReadFresh(const std::string& path) { intoFreshMapping(zolkReadInto, path); }

#ifdef ZOLK_HAVE_CFITSIO
void cfitsioReadInto(const std::string& path, double* v) {
  fitsfile* f = nullptr;
  int status = 0;
  fits_open_file(&f, path.c_str(), READONLY, &status);
  long first[2] = {1, 1};
  int anynul = 0;
  fits_read_pix(f, TDOUBLE, first, LONGLONG{kSide} * kSide, nullptr, v, &anynul, &status);
  fits_close_file(f, &status);
  if (status) fail("cfitsio failed");
}

void cfitsioReadFresh(const std::string& path) { intoFreshMapping(cfitsioReadInto, path); }

void cfitsioRead(const std::string& path) {
  auto* v = static_cast<double*>(std::calloc(size_t{kSide} * kSide, sizeof(double)));
  cfitsioReadInto(path, v);
  std::free(v);
}
#endif

// One read in a child of its own, cold: the file is dropped from the page cache first.
void coldInChild(void (*read)(const std::string&), const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    (void)posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
  }
  const pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    read(path);
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("read failed");
}

void addCase(const char* name, const char* dtype) {
  const std::string path = bench::fitsFixture(name, kSide, dtype);
  if (path.empty()) {
    std::printf("fits/%s: no fixture (astropy)\n", name);
    return;
  }
  const std::string base = std::string("fits/") + name;
  auto peak = [path, name] {
    const double o = bench::peakAdded([path] { zolkRead(path); });
    std::printf("fits/%s peak memory added: ours %.1f MiB (%.3f of the output)", name, o / 1048576.0,
                o / static_cast<double>(kOutputBytes));
#ifdef ZOLK_HAVE_CFITSIO
    const double c = bench::peakAdded([path] { cfitsioRead(path); });
    std::printf(", cfitsio %.1f MiB (%.3f)", c / 1048576.0, c / static_cast<double>(kOutputBytes));
#endif
    std::printf("  goal <= 1.05 %s\n", o <= 1.05 * static_cast<double>(kOutputBytes) ? "met" : "MISSED");
  };
#ifdef ZOLK_HAVE_CFITSIO
  auto buf = std::make_shared<std::vector<double>>();
  bench::addPair(base + " into touched memory",
                 bench::side("ours", [path, buf] { zolkReadInto(path, buf->data()); }),
                 bench::side("cfitsio", [path, buf] { cfitsioReadInto(path, buf->data()); }), 1.0);
  bench::around(
      [buf, peak] {
        peak();
        buf->assign(size_t{kSide} * kSide, 1.0);
      },
      [buf] { std::vector<double>().swap(*buf); });
  bench::addPair(base + " into a fresh mapping", bench::side("ours", [path] { zolkReadFresh(path); }),
                 bench::side("cfitsio", [path] { cfitsioReadFresh(path); }), 1.0);
  bench::addPair(base + " as allocated (own mapping / calloc)", bench::side("ours", [path] { zolkRead(path); }),
                 bench::side("cfitsio", [path] { cfitsioRead(path); }));
  bench::addPair(base + " cold, whole process", bench::side("ours", [path] { coldInChild(zolkReadFresh, path); }),
                 bench::side("cfitsio", [path] { coldInChild(cfitsioReadFresh, path); }));
#else
  bench::addSolo(base + " into touched memory", bench::side("ours", [path] {
                   static std::vector<double> buf(size_t{kSide} * kSide, 1.0);
                   zolkReadInto(path, buf.data());
                 }));
  bench::around(peak, {});
  bench::addSolo(base + " into a fresh mapping", bench::side("ours", [path] { zolkReadFresh(path); }));
#endif
}

}  // namespace

int main(int argc, char** argv) {
  addCase("f32", ">f4");
  addCase("u16", "uint16");
  return bench::benchPairsMain(argc, argv);
}
