// Opening a FITS file and delivering its image as doubles, beside cfitsio's fits_read_pix
// into doubles of the same file. Files: 8192 x 8192 BITPIX -32 and BITPIX 16 with BZERO
// 32768, written by astropy into $ZOLK_BENCH_DIR (default /tmp) when missing.
// Counters: minor and major page faults per iteration (the share of the time that goes to
// first touching the output is visible by comparing them between the two readers).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "io/collect.h"
#include "io/registry.h"
#include "io/request.h"
#include "util/log.h"

#ifdef ZOLK_HAVE_CFITSIO
#include <fitsio.h>
#endif

namespace {

constexpr int kSide = 8192;

std::string dir() {
  const char* d = std::getenv("ZOLK_BENCH_DIR");
  return d && *d ? d : "/tmp";
}

std::string fixture(const char* name, const char* dtype) {
  const std::string path = dir() + "/zolk-bench-" + name + ".fits";
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return path;
  const char* py = std::getenv("ZOLK_PYTHON");
  const std::string cmd = std::string(py && *py ? py : "/usr/bin/python3") +
                          " -c \"import numpy as np; from astropy.io import fits; "
                          "r=np.random.RandomState(1); a=(r.random_sample((" +
                          std::to_string(kSide) + "," + std::to_string(kSide) + "))*60000).astype('" + dtype +
                          "'); fits.PrimaryHDU(a).writeto('" + path + "', overwrite=True)\"";
  if (std::system(cmd.c_str()) != 0) return {};
  return path;
}

struct Faults {
  long minor, major;
};

Faults faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {u.ru_minflt, u.ru_majflt};
}

void report(benchmark::State& state, const Faults& a, const Faults& b) {
  const double n = static_cast<double>(state.iterations());
  state.counters["minflt/iter"] = static_cast<double>(b.minor - a.minor) / n;
  state.counters["majflt/iter"] = static_cast<double>(b.major - a.major) / n;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 8);
}

void zolkRead(benchmark::State& state, const char* name, const char* dtype) {
  const std::string path = fixture(name, dtype);
  if (path.empty()) {
    state.SkipWithError("no fixture (astropy)");
    return;
  }
  if (!IOFormatCount()) IOFormatInit();
  const IOFormatIface* fits = IOFormatAt(0);
  const Faults a = faults();
  for (auto _ : state) {
    std::vector<IODataSet> sets;
    __io_ProbeRead(path.c_str(), fits, kOpenDefault, &sets);
    std::vector<double> v;
    if (sets.empty() || __io_FrameReadF64(sets[0], 0, &v) != int64_t{kSide} * kSide) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(v.data());
    for (auto& s : sets) __io_DataSetFree(&s);
  }
  report(state, a, faults());
}

#ifdef ZOLK_HAVE_CFITSIO
void cfitsioRead(benchmark::State& state, const char* name, const char* dtype) {
  const std::string path = fixture(name, dtype);
  if (path.empty()) {
    state.SkipWithError("no fixture (astropy)");
    return;
  }
  const Faults a = faults();
  for (auto _ : state) {
    fitsfile* f = nullptr;
    int status = 0;
    fits_open_file(&f, path.c_str(), READONLY, &status);
    std::vector<double> v(static_cast<size_t>(kSide) * kSide);
    long first[2] = {1, 1};
    int anynul = 0;
    fits_read_pix(f, TDOUBLE, first, static_cast<LONGLONG>(v.size()), nullptr, v.data(), &anynul, &status);
    fits_close_file(f, &status);
    if (status) state.SkipWithError("cfitsio failed");
    benchmark::DoNotOptimize(v.data());
  }
  report(state, a, faults());
}
#endif

}  // namespace

BENCHMARK_CAPTURE(zolkRead, f32, "f32", ">f4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(zolkRead, u16, "u16", "uint16")->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ZOLK_HAVE_CFITSIO
BENCHMARK_CAPTURE(cfitsioRead, f32, "f32", ">f4")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(cfitsioRead, u16, "u16", "uint16")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK_MAIN();
