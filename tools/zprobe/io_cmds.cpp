// zprobe commands over the formats: the dialogs' filter entries, the descriptor of each data
// set a file holds, its header cards and its values as little-endian doubles.
//
//   zprobe filters open|save
//   zprobe read FILE [--hdu N] [--format NAME]
//   zprobe cards FILE [--hdu N] [--format NAME]
//   zprobe dump FILE OUT.f64 [--hdu N] [--frame K] [--format NAME]
//
// The log goes to stderr (ZPROBE_LOG=FILE sends it to a file).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/collect.h"
#include "io/kinds.h"
#include "io/registry.h"
#include "io/request.h"
#include "tools/zprobe/zprobe.h"
#include "util/log.h"

namespace {

// Same log choice as elsewhere: the ZPROBE_LOG file if set and non-empty, else a duplicate of
// stderr's descriptor.
FILE* openLog() {
  const char* p = std::getenv("ZPROBE_LOG");
  if (p && *p) return std::fopen(p, "w");
  return fdopen(dup(2), "w");
}

// Every command calls this before touching a format. Formats are registered only when none are
// registered yet, so a second call does not register them twice.
void start() {
  __clibInit(nullptr, openLog);
  if (!IOFormatCount()) IOFormatInit();
}

// hdu and frame default to 0, the first data set and the first frame. format stays null unless
// --format is given.
struct Options {
  const char* file = nullptr;
  const char* out = nullptr;
  long long hdu = 0;
  long long frame = 0;
  const char* format = nullptr;
};

// positional must match exactly: read and cards want 1 word, dump wants 2, and a third word fails
// at once. An --hdu or --frame given as the last word has no value to take, so it counts as a
// positional word; "read f --hdu" then fails with 2 positionals. The --format name is not checked
// here.
bool parse(int argc, char** argv, int positional, Options& o) {
  int pos = 0;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // A data set and a frame are 32-bit counts: a larger number is an error, not a wrap.
    const bool hdu = std::strcmp(a, "--hdu") == 0, frame = std::strcmp(a, "--frame") == 0;
    if ((hdu || frame) && i + 1 < argc) {
      // The number goes into o.hdu or o.frame, whichever option was named.
      if (!zprobe::parseIntIn(argv[++i], 0, INT32_MAX, hdu ? o.hdu : o.frame)) {
        std::fprintf(stderr, "zprobe: %s wants a number from 0 to %d, not '%s'\n", a, INT32_MAX, argv[i]);
        return false;
      }
    } else if (std::strcmp(a, "--format") == 0 && i + 1 < argc) {
      o.format = argv[++i];
    } else if (pos == 0) {
      o.file = a, ++pos;
    } else if (pos == 1) {
      o.out = a, ++pos;
    } else {
      return false;
    }
  }
  return pos == positional;
}

// Compares names exactly and case-sensitively against each registered format; returns null when
// none matches.
const IOFormatIface* formatByName(const char* name) {
  for (int i = 0; i < IOFormatCount(); ++i)
    if (std::strcmp(IOFormatAt(i)->name, name) == 0) return IOFormatAt(i);
  return nullptr;
}

// Opens the file and picks the data set; prints the result code on failure.
struct Opened {
  std::vector<IODataSet> sets;
  int result = 0;
  // Frees every data set the probe filled, on whichever path the command returns.
  ~Opened() {
    for (auto& s : sets) __io_DataSetFree(&s);
  }
};

// Without --format, f stays null and goes to the probe as it is. The returned pointer points into
// op.sets, so it is valid only while op lives.
const IODataSet* open(const Options& o, Opened& op) {
  const IOFormatIface* f = nullptr;
  if (o.format && !(f = formatByName(o.format))) {
    std::fprintf(stderr, "zprobe: unknown format '%s'\n", o.format);
    return nullptr;
  }
  op.result = __io_ProbeRead(o.file, f, kOpenDefault, &op.sets);
  // When no data set came back, only the probe's result code is printed.
  if (op.sets.empty()) {
    std::printf("result=%d\n", op.result);
    return nullptr;
  }
  // For example, a file with 2 data sets accepts --hdu 0 or 1; --hdu 2 prints the result code and
  // the count, then fails.
  if (o.hdu >= static_cast<long long>(op.sets.size())) {
    std::printf("result=%d\nsets=%zu\n", op.result, op.sets.size());
    std::fprintf(stderr, "zprobe: no data set %lld\n", o.hdu);
    return nullptr;
  }
  return &op.sets[static_cast<size_t>(o.hdu)];
}

int cmdFilters(int argc, char** argv) {
  // Exactly one word, "open" or "save", is accepted.
  if (argc != 2 || (std::strcmp(argv[1], "open") && std::strcmp(argv[1], "save"))) {
    std::fprintf(stderr, "usage: zprobe filters open|save\n");
    return 2;
  }
  start();
  const IOFilterRecord* r = std::strcmp(argv[1], "open") == 0 ? IOFormatOpenFilter() : IOFormatSaveFilter();
  std::printf("formats=%u\nentries=%u\n", r->formats, r->entries);
  // The counts are printed even when the filter has no text; the command then exits with 1.
  if (!r->text) return 1;
  int i = 0;
  // The text is a run of NUL-terminated pairs, a name followed by its pattern, ended by an empty
  // string. Each step skips two strings.
  for (const char* p = r->text; *p;) {
    const char* name = p;
    p += std::strlen(p) + 1;
    const char* pattern = p;
    p += std::strlen(p) + 1;
    ++i;
    // Pair i belongs to byEntry[i-1]; pairs beyond r->entries print an empty format name.
    const IOFormatIface* f = static_cast<uint32_t>(i) <= r->entries ? r->byEntry[i - 1] : nullptr;
    std::printf("%d.name=%s\n%d.pattern=%s\n%d.format=%s\n", i, name, i, pattern, i, f ? f->name : "");
  }
  return 0;
}

int cmdRead(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, 1, o)) {
    std::fprintf(stderr, "usage: zprobe read FILE [--hdu N] [--format NAME]\n");
    return 2;
  }
  start();
  Opened op;
  const IODataSet* s = open(o, op);
  if (!s) return 1;
  const FrmDataDesc& d = s->desc;
  const FrmDescCore& c = d.core;
  std::printf("result=%d\nsets=%zu\n", op.result, op.sets.size());
  std::printf("format=%s\n", s->format ? s->format->name : "");
  std::printf("sizex=%d\nsizey=%d\nsizez=%d\nframes=%d\n", c.sizeX, c.sizeY, c.sizeZ, c.frames);
  std::printf("type=0x%X\nbits=%d\nswap=%d\nchannels=%d\nlayers=%d\n", c.type, c.bits, c.swap, c.channels, c.layers);
  std::printf("offset=%lld\nend=%lld\ngap=%lld\n", static_cast<long long>(c.dataOffset),
              static_cast<long long>(c.available), static_cast<long long>(c.blockGap));
  std::printf("scale=%.17g\nzero=%.17g\nmin=%.17g\nmax=%.17g\n", c.scale, c.zero, d.declMin, d.declMax);
  const char* kindName = __frm_KindNameFor(s->header, &d, s->format);
  std::printf("kind=%d\nkindname=%s\nsetflags=0x%X\nverdict=0x%X\n", d.kind, kindName ? kindName : "", d.setFlags,
              d.verdict);
  // Info items 1 and 4 are asked for in a zeroed 128-byte buffer, and a line is printed only when
  // the format wrote something into it.
  for (int item : {1, 4}) {
    char info[128] = {};
    if (s->format && s->format->info && s->header) s->format->info(s->header, item, info, sizeof info);
    if (info[0]) std::printf("info%d=%s\n", item, info);
  }
  return 0;
}

int cmdCards(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, 1, o)) {
    std::fprintf(stderr, "usage: zprobe cards FILE [--hdu N] [--format NAME]\n");
    return 2;
  }
  start();
  Opened op;
  const IODataSet* s = open(o, op);
  if (!s) return 1;
  // A data set without a header has no cards; that still counts as success.
  if (!s->header) return 0;
  for (const HdrCard* c = s->header->cards.head; c; c = c->next)
    std::printf("card=%s|%s|%s\n", c->keyword ? c->keyword.c_str() : "", c->value ? c->value.c_str() : "",
                c->comment ? c->comment.c_str() : "");
  return 0;
}

int cmdDump(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, 2, o)) {
    std::fprintf(stderr, "usage: zprobe dump FILE OUT.f64 [--hdu N] [--frame K] [--format NAME]\n");
    return 2;
  }
  start();
  Opened op;
  const IODataSet* s = open(o, op);
  if (!s) return 1;
  std::vector<double> values;
  // The narrowing to int32_t keeps the value, since parse caps --frame at INT32_MAX. A negative
  // count means the frame could not be read.
  const int64_t n = __io_FrameReadF64(*s, static_cast<int32_t>(o.frame), &values);
  if (n < 0) {
    std::fprintf(stderr, "zprobe: no frame %lld\n", o.frame);
    return 1;
  }
  // The values go out little-endian, whatever the machine.
  std::vector<unsigned char> bytes(values.size() * 8);
  // Byte i of each value is the bit pattern shifted right by 8*i, least significant first. For
  // example, 1.0, whose bits are 0x3FF0000000000000, becomes 00 00 00 00 00 00 F0 3F.
  for (size_t k = 0; k < values.size(); ++k) {
    uint64_t bits;
    std::memcpy(&bits, &values[k], 8);
    for (int i = 0; i < 8; ++i) bytes[k * 8 + static_cast<size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
  }
  if (!zprobe::writeFileAtomic(o.out, bytes.data(), bytes.size())) return 1;
  // The count is printed only after the file was written.
  std::printf("values=%lld\n", static_cast<long long>(n));
  return 0;
}

}  // namespace

ZPROBE_COMMAND("filters", "open|save", cmdFilters);
ZPROBE_COMMAND("read", "FILE [--hdu N] [--format NAME]", cmdRead);
ZPROBE_COMMAND("cards", "FILE [--hdu N] [--format NAME]", cmdCards);
ZPROBE_COMMAND("dump", "FILE OUT.f64 [--hdu N] [--frame K] [--format NAME]", cmdDump);
