// Helpers for the format tests: a private temporary folder, files of given bytes, and
// opening a file through the registry into collected data sets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "io/collect.h"

namespace iotest {

// A fresh folder (zolktest::TempDir), removed with its contents at the end of the run.
const std::string& tempDir();
std::string writeFile(const std::string& name, const std::string& bytes);
std::string readFile(const std::string& path);
std::vector<double> readF64(const std::string& path);

// Registers the formats once.
void formatsReady();

struct Opened {
  std::vector<IODataSet> sets;
  int result = 0;
  Opened() = default;
  Opened(const Opened&) = delete;
  ~Opened();
};

// Opens with the named format ("" = probe by extension and content).
void open(const std::string& path, Opened& out, const char* format = "");
std::vector<double> values(const IODataSet& set, int frame = 0);

// The write system calls this process has made so far, as the kernel counts them
// (/proc/self/io); -1 when the count can't be read.
int64_t writeCalls();

// Runs a command (its output is dropped); returns its exit status.
int run(const std::string& command);

// A FITS header of the cards (each cut or blank-filled to 80 columns; END added unless `end`
// is false), blank-filled to a multiple of 2880 bytes, then `data` bytes of 0x01.
std::string fitsFile(std::initializer_list<std::string> cards, size_t data, bool end = true);

}  // namespace iotest
