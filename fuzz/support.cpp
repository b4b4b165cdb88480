#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "io/collect.h"
#include "io/datafit.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "io/registry.h"
#include "io/request.h"

namespace zolkfuzz {

namespace {

std::vector<Target>& registry() {
  static std::vector<Target> all;
  return all;
}

std::string& scratch() {
  static std::string dir;
  return dir;
}

// The first block is read only while it is small: a header may describe far more than the
// file holds, and the reader is what is under test, not the block reader's memory.
constexpr uint64_t kReadBlockMax = uint64_t{1} << 16;

// Decoded files above this size fail to write (a short write the readers must handle; the
// libFuzzer programs run with -handle_xfsz=0): the
// readers allow a few million pixels for free from any file, which would slow every
// execution down to a crawl and say nothing new.
constexpr rlim_t kFileSizeMax = rlim_t{1} << 22;

}  // namespace

bool registerTarget(const Target& target) {
  registry().push_back(target);
  return true;
}

const std::vector<Target>& targets() { return registry(); }

void setUp() {
  if (!scratch().empty()) return;
  // Memory-backed when there is such a folder: every execution writes its input there.
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string tmpl = std::string(base) + "/zolk-fuzz-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) std::abort();
  scratch() = buf.data();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(scratch(), ec);
  });
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{kFileSizeMax, kFileSizeMax};
  setrlimit(RLIMIT_FSIZE, &limit);
  // Decoded pictures and tables go to the temporary folder: keep them in the scratch one.
  setenv("TMPDIR", scratch().c_str(), 1);
  if (!IOFormatCount()) IOFormatInit();
}

std::string scratchFile(const std::string& name, const void* data, size_t size) {
  const std::string path = scratch() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

std::unique_ptr<char[]> cString(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> s(new char[size + 1]);
  if (size) std::memcpy(s.get(), data, size);
  s[size] = '\0';
  return s;
}

void readWith(const char* format, const std::string& path) {
  const IOFormatIface* f = nullptr;
  for (int i = 0; i < IOFormatCount(); ++i)
    if (std::string(IOFormatAt(i)->name) == format) f = IOFormatAt(i);
  std::vector<IODataSet> sets;
  __io_ProbeRead(path.c_str(), f, kOpenDefault, &sets);
  for (IODataSet& s : sets) {
    volatile size_t cards = 0;
    if (s.header)
      for (const HdrCard* c = s.header->cards.head; c; c = c->next) cards = cards + 1;
    for (int item : {1, 4}) {
      char text[128] = {};
      __frm_InfoTextGet(s.format, s.header, item, text, sizeof text);
    }
    if (__streamfile_DataSize(&s.desc.core) <= kReadBlockMax) {
      std::vector<double> v;
      __io_FrameReadF64(s, 0, &v);
    }
  }
  for (IODataSet& s : sets) __io_DataSetFree(&s);
  // Every reader releases what it opened, whatever it met.
  if (__IOFileCount() != 0) std::abort();
}

}  // namespace zolkfuzz
