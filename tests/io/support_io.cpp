/*
 * Test helpers that keep files in one temporary folder for the whole run, write and read raw
 * bytes, and count this process's write system calls. `open` registers the formats first, then
 * hands the path and an optional format to the probing reader; the resulting data sets stay in
 * `Opened` until its destructor frees them. `fitsFile` builds FITS bytes from 80-column cards.
 */
#include "support_io.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "io/registry.h"
#include "io/request.h"
#include "support_run.h"
#include "support_tmpdir.h"

namespace iotest {

namespace {
// Cuts or blank-fills the text to exactly 80 columns, so "END" becomes "END" followed by 77
// blanks.
std::string fitsCard(const std::string& text) {
  std::string c = text.substr(0, 80);
  c.resize(80, ' ');
  return c;
}
}  // namespace

const std::string& tempDir() {
  // This is built on the first call only, so every helper shares one folder.
  static zolktest::TempDir d;
  return d.path();
}

std::string writeFile(const std::string& name, const std::string& bytes) {
  const std::string p = tempDir() + "/" + name;
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

int64_t writeCalls() {
  std::ifstream in("/proc/self/io");
  std::string key;
  long long value = 0;
  // The file reads as key and value pairs, so the loop stops at the first key that is followed by
  // a non-number.
  while (in >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<double> readF64(const std::string& path) {
  const std::string b = readFile(path);
  // Bytes past the last multiple of 8 are dropped, and values keep the host byte order.
  std::vector<double> v(b.size() / 8);
  std::memcpy(v.data(), b.data(), v.size() * 8);
  return v;
}

void formatsReady() {
  if (!IOFormatCount()) IOFormatInit();
}

Opened::~Opened() {
  for (auto& s : sets) __io_DataSetFree(&s);
}

void open(const std::string& path, Opened& out, const char* format) {
  formatsReady();
  const IOFormatIface* f = nullptr;
  // A null or empty name leaves `f` null, so the reader probes by extension and content.
  if (format && *format)
    for (int i = 0; i < IOFormatCount(); ++i)
      if (std::strcmp(IOFormatAt(i)->name, format) == 0) f = IOFormatAt(i);
  out.result = __io_ProbeRead(path.c_str(), f, kOpenDefault, &out.sets);
}

std::vector<double> values(const IODataSet& set, int frame) {
  std::vector<double> v;
  __io_FrameReadF64(set, frame, &v);
  return v;
}

int run(const std::string& command) {
  int rc = -1;
  zolktest::runCapture(command, &rc);
  return rc;
}

std::string fitsFile(std::initializer_list<std::string> cards, size_t data, bool end) {
  std::string h;
  for (const auto& c : cards) h += fitsCard(c);
  if (end) h += fitsCard("END");
  // Rounds up to whole 2880-byte blocks: 3 cards plus END make 320 bytes, which pad to 2880.
  h.resize((h.size() + 2879) / 2880 * 2880, ' ');
  return h + std::string(data, '\x01');
}

}  // namespace iotest
