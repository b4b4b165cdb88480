// A text table of 8 M one-value rows: opened (every number into the temporary raw file of
// doubles) and written back as text, one value per line. Both reach their files through large
// buffers, and each case prints the write system calls of one call beside its times. The last
// case puts the same 8 M doubles into a file through the buffered writer against one pwrite
// per row, the way the table's open did it before (13.8 s for this table, 8.8 s of it in the
// system). The table is written into $ZOLK_BENCH_DIR (default /tmp) when missing.
#include "bench/support/files.h"
#include "bench/support/pairs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/collect.h"
#include "io/formats/readers.h"
#include "io/iofile.h"
#include "io/output.h"
#include "io/registry.h"
#include "io/request.h"
#include "io/writefile.h"
#include "plat/core/file.h"

namespace {

using bench::dir;
using bench::fail;

constexpr int32_t kRows = 8 * 1024 * 1024;

// Write system calls of this process so far (the kernel's count).
long long writeCalls() {
  std::ifstream in("/proc/self/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

std::string tableFixture() {
  const std::string path = dir() + "/zolk-bench-rows.txt";
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return path;
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) fail("no table");
  for (int32_t i = 0; i < kRows; ++i) std::fprintf(f, "%d.25\n", i % 100000);
  if (std::fclose(f) != 0) fail("table not written");
  return path;
}

void zolkOpen(const std::string& path) {
  if (!IOFormatCount()) IOFormatInit();
  std::vector<IODataSet> sets;
  __io_ProbeRead(path.c_str(), nullptr, kOpenDefault, &sets);
  const bool whole = sets.size() == 1 && sets[0].file && sets[0].file->length == int64_t{kRows} * 8;
  for (auto& s : sets) __io_DataSetFree(&s);
  if (!whole) fail("open failed");
}

// The engine's source: the values in memory, in whole rows.
struct MemSource {
  std::vector<double> v;
  CellDataBlock block;
  static int fetch(void* ctx, CellAreaRequest* r, CellDataBlock** out) {
    auto* s = static_cast<MemSource*>(ctx);
    if (r->y >= kRows) return 1;
    CellDataBlock& b = s->block;
    b.data = s->v.data();
    b.fullW = 1;
    b.fullH = kRows;
    b.pitch = 0;
    b.regionX = r->x;
    b.regionY = r->y;
    b.regionW = 1;
    b.regionH = std::min(r->height, kRows - r->y);
    if (b.regionH < r->height) r->clip |= kOutHeightShrank;
    *out = &b;
    return 3;
  }
};

void zolkWrite(MemSource* src, const std::string& target) {
  IOWriteCell cell;
  cell.source = IOWriteSource{MemSource::fetch, src, kDtFloat64, 1, 8, 1, kRows};
  IOWriteJob job;
  job.cell = &cell;
  job.outType = kDtFloat64;
  job.conv.channels = 1;
  job.conv.scale = 1.0;
  job.conv.offset = 0.0;
  job.srcWidth = 1;
  job.srcHeight = kRows;
  __output_JobWhole(&job);
  if (__frm_WriteText(&job, target.c_str()) != kIoDone) fail("write failed");
  __output_CellFree(&cell);
}

void rowsBuffered(const std::vector<double>& v, const std::string& target) {
  IOFileWriter w;
  if (!w.create(target.c_str())) fail("no file");
  for (const double& x : v) w.write(&x, sizeof x);
  if (!w.finish()) fail("write failed");
}

void rowsEach(const std::vector<double>& v, const std::string& target) {
  const int fd = plat::fileOpen(target.c_str(), plat::kOpenWrite | plat::kOpenCreate | plat::kOpenTruncate, 0600);
  if (fd < 0) fail("no file");
  uint64_t pos = 0;
  for (const double& x : v) {
    if (plat::fileWrite(fd, &x, sizeof x, pos) != sizeof x) fail("write failed");
    pos += sizeof x;
  }
  if (plat::fileSync(fd) != 0 || plat::fileClose(fd) != 0) fail("write failed");
}

// The write system calls of one call.
void countWrites(const char* name, const std::function<void()>& call) {
  const long long before = writeCalls();
  call();
  std::printf("%s: %lld write calls\n", name, writeCalls() - before);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string table = tableFixture();
  const std::string out = dir() + "/zolk-bench-rows-out";
  auto src = std::make_shared<MemSource>();
  auto fill = [src] {
    src->v.resize(kRows);
    for (int32_t i = 0; i < kRows; ++i) src->v[static_cast<size_t>(i)] = (i % 100000) + 0.25;
  };
  bench::addSolo("text/open 8 M one-value rows", bench::side("ours", [table] { zolkOpen(table); }));
  bench::around([table] { countWrites("text/open", [table] { zolkOpen(table); }); }, {});
  bench::addSolo("text/write 8 M one-value rows", bench::side("ours", [src, out] { zolkWrite(src.get(), out); }));
  bench::around(
      [fill, src, out] {
        fill();
        countWrites("text/write", [src, out] { zolkWrite(src.get(), out); });
      },
      [out] { std::remove(out.c_str()); });
  bench::addPair("raw/8 M doubles: buffered against a pwrite per row",
                 bench::side("buffered", [src, out] { rowsBuffered(src->v, out); }),
                 bench::side("per row", [src, out] { rowsEach(src->v, out); }), 1.0);
  bench::around(fill, [src, out] {
    std::remove(out.c_str());
    std::vector<double>().swap(src->v);
  });
  return bench::benchPairsMain(argc, argv);
}
