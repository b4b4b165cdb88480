// Work: every reader over the same bytes, each held to what one input may cost. The budget
// grows with the input: the values a reader decodes into its temporary files and the size of
// any file it writes; in the libFuzzer program also processor time (ZOLK_FUZZ_CPU_SECONDS per
// reader and input) beside libFuzzer's own memory limits. A reader over budget is a finding:
// the target aborts and says what it measured. The seeds ask for far more than they hold.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/bombs_make.h"
#include "fuzz/fuzz_target.h"

namespace {

// Values any input may give (a 4096 x 4096 picture), and per byte of input the most that
// coded picture data can give (a progressive JPEG: a bit for each 8 x 8 block).
constexpr uint64_t kFreeValues = uint64_t{1} << 24;
constexpr uint64_t kValuesPerByte = 512;
// A reader writes values of at most 8 bytes.
constexpr uint64_t kValueBytesMax = 8;
// The first block is read whole up to this size, so that reading what was decoded counts too.
constexpr uint64_t kBlockBytesMax = uint64_t{1} << 23;

const char* const kReaders[] = {"FITS", "BMP", "JPEG", "Text", "DSV", "Binary", "Vectors [Binary]"};

volatile sig_atomic_t g_fileTooLarge = 0;
const char* volatile g_reader = "";  // the reader at work

void onFileSize(int) { g_fileTooLarge = 1; }

void say(const char* text) { [[maybe_unused]] const ssize_t n = write(2, text, std::strlen(text)); }

void onProcessorTime(int) {
  say("work: the ");
  say(g_reader);
  say(" reader took more processor time on one input than its budget\n");
  std::abort();
}

double processorSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The size limit of the files one input makes, set on entry and put back on the way out: a
// larger file fails its write and raises the flag.
class SizeBudget {
 public:
  explicit SizeBudget(uint64_t fileBytes) {
    g_fileTooLarge = 0;
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit s = saved_;
    s.rlim_cur = std::min<rlim_t>(fileBytes, saved_.rlim_max);
    setrlimit(RLIMIT_FSIZE, &s);
    struct sigaction a{};
    a.sa_handler = onFileSize;
    sigaction(SIGXFSZ, &a, &handler_);
  }
  ~SizeBudget() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &handler_, nullptr);
  }
  SizeBudget(const SizeBudget&) = delete;
  SizeBudget& operator=(const SizeBudget&) = delete;

 private:
  rlimit saved_{};
  struct sigaction handler_{};
};

// The processor time of one reader on one input, when ZOLK_FUZZ_CPU_SECONDS asks for it: the
// limit ends the program (the kernel counts whole seconds, so a reader gets up to one more).
class TimeBudget {
 public:
  TimeBudget() {
    const char* secs = std::getenv("ZOLK_FUZZ_CPU_SECONDS");
    if (!secs || std::atoi(secs) <= 0) return;
    timed_ = true;
    getrlimit(RLIMIT_CPU, &saved_);
    rlimit c = saved_;
    c.rlim_cur =
        std::min<rlim_t>(static_cast<rlim_t>(processorSeconds()) + 1 + static_cast<rlim_t>(std::atoi(secs)), saved_.rlim_max);
    struct sigaction t{};
    t.sa_handler = onProcessorTime;
    sigaction(SIGXCPU, &t, &handler_);
    setrlimit(RLIMIT_CPU, &c);
  }
  ~TimeBudget() {
    if (!timed_) return;
    setrlimit(RLIMIT_CPU, &saved_);
    sigaction(SIGXCPU, &handler_, nullptr);
  }
  TimeBudget(const TimeBudget&) = delete;
  TimeBudget& operator=(const TimeBudget&) = delete;

 private:
  rlimit saved_{};
  struct sigaction handler_{};
  bool timed_ = false;
};

std::vector<std::string> seeds() {
  std::vector<std::string> out;
  for (zolkfuzz::Bomb& b : zolkfuzz::bombs()) out.push_back(std::move(b.bytes));
  // Sound files of each kind, for the mutations to start from.
  std::string fits = "SIMPLE  =                    T";
  fits += std::string(80 - fits.size(), ' ');
  for (const char* c : {"BITPIX  =                   16", "NAXIS   =                    2", "NAXIS1  =                    8",
                        "NAXIS2  =                    4", "END"})
    fits += c + std::string(80 - std::string(c).size(), ' ');
  fits.resize(2880, ' ');
  fits += std::string(2880, '\x01');
  out.push_back(fits);
  out.push_back(zolkfuzz::jpegMake(64, 48, 3, true));
  out.push_back(zolkfuzz::jpegMake(40, 40, 1, false));
  out.push_back(zolkfuzz::bmpRle(40, 3, 8, std::string("\x28\x07\0\0\x05\x02\0\2\3\1\0\1", 12), 8));
  out.push_back("SIZEX=4; SIZEY=2\n1 2 3 4\n5 6 7 8\n");
  out.push_back("File Name: in.dat\nData Format: 4 4\n");
  return out;
}

}  // namespace

// Each input runs all the readers; the unit tests run fewer mutations than for the others.
ZOLK_FUZZ_TARGET_MUTATIONS(work, seeds, 64) {
  const uint64_t values = kFreeValues + kValuesPerByte * size;
  SizeBudget sizeBudget(values * kValueBytesMax);
  const std::string path = zolkfuzz::scratchFile("in.dat", data, size);
  for (const char* reader : kReaders) {
    uint64_t decoded;
    {
      g_reader = reader;
      TimeBudget timeBudget;
      decoded = zolkfuzz::readWith(reader, path, kBlockBytesMax);
    }
    if (decoded > values || g_fileTooLarge) {
      std::fprintf(stderr, "work: the %s reader decoded %llu values%s from %zu bytes (budget %llu values)\n", reader,
                   static_cast<unsigned long long>(decoded), g_fileTooLarge ? " and wrote a file over budget" : "",
                   size, static_cast<unsigned long long>(values));
      std::abort();
    }
  }
}
