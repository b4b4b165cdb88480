#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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
  // Only the soft limit: a target that measures work sets its own, per input.
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = std::min(kFileSizeMax, limit.rlim_max);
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

void scratchRemove(const std::string& name) { std::remove((scratch() + "/" + name).c_str()); }

std::unique_ptr<char[]> cString(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> s(new char[size + 1]);
  if (size) std::memcpy(s.get(), data, size);
  s[size] = '\0';
  return s;
}

uint64_t readWith(const char* format, const std::string& path, uint64_t blockMax) {
  const IOFormatIface* f = nullptr;
  for (int i = 0; i < IOFormatCount(); ++i)
    if (std::string(IOFormatAt(i)->name) == format) f = IOFormatAt(i);
  std::vector<IODataSet> sets;
  __io_ProbeRead(path.c_str(), f, kOpenDefault, &sets);
  uint64_t decoded = 0;
  for (IODataSet& s : sets) {
    const uint32_t elem = __frm_ElemBytes(s.desc.core.type, s.desc.core.bits);
    if (s.file && s.file->temporary && s.file->length > 0)
      decoded += static_cast<uint64_t>(s.file->length) / (elem ? elem : 1);
    volatile size_t cards = 0;
    if (s.header)
      for (const HdrCard* c = s.header->cards.head; c; c = c->next) cards = cards + 1;
    for (int item : {1, 4}) {
      char text[128] = {};
      __frm_InfoTextGet(s.format, s.header, item, text, sizeof text);
    }
    if (__streamfile_DataSize(&s.desc.core) <= blockMax) {
      // The last frame too: a frame's place is counted from the first, past what lies between.
      std::vector<double> v;
      __io_FrameReadF64(s, 0, &v);
      if (s.desc.core.frames > 1) __io_FrameReadF64(s, s.desc.core.frames - 1, &v);
    }
  }
  for (IODataSet& s : sets) __io_DataSetFree(&s);
  // Every reader releases what it opened, whatever it met.
  if (__IOFileCount() != 0) std::abort();
  return decoded;
}

}  // namespace zolkfuzz
