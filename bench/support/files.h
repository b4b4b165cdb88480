// What the readers' and writers' benchmarks share: their folder, the large FITS files they
// read (written once by astropy and kept for the next run) and the peak memory of one call.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace bench {

// $ZOLK_BENCH_DIR, /tmp without it.
inline std::string dir() {
  const char* d = std::getenv("ZOLK_BENCH_DIR");
  return d && *d ? d : "/tmp";
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// dir()/zolk-bench-<name>.fits: a side x side image of random values below 60000 in the numpy
// type dtype (">f4", ">i2", ...); empty when astropy could not write it.
inline std::string fitsFixture(const std::string& name, int side, const char* dtype) {
  const std::string path = dir() + "/zolk-bench-" + name + ".fits";
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return path;
  const char* py = std::getenv("ZOLK_PYTHON");
  const std::string n = std::to_string(side);
  const std::string cmd = std::string(py && *py ? py : "/usr/bin/python3") +
                          " -c \"import numpy as np; from astropy.io import fits; "
                          "r=np.random.RandomState(1); a=(r.random_sample((" +
                          n + "," + n + "))*60000).astype('" + dtype + "'); fits.PrimaryHDU(a).writeto('" + path +
                          "', overwrite=True)\"";
  if (std::system(cmd.c_str()) != 0) return {};
  return path;
}

// A line "key   value kB" of /proc/self/status; -1 when missing.
inline long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

// Bytes that the peak resident size grows by during one call, in a child of its own (so that
// the peak is the call's alone); -1 when it could not be measured.
inline double peakAdded(const std::function<void()>& call) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    const long before = statusKb("VmRSS:");
    call();
    const double added = (statusKb("VmHWM:") - before) * 1024.0;
    (void)!write(fd[1], &added, sizeof added);
    _exit(0);
  }
  close(fd[1]);
  double added = -1;
  if (::read(fd[0], &added, sizeof added) != sizeof added) added = -1;
  close(fd[0]);
  waitpid(pid, nullptr, 0);
  return added;
}

}  // namespace bench
