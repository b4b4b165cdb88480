// zprobe conv / stat / dconv-select: the element converters and statistics from the shell.
#include <unistd.h>

#include <cfloat>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dconv/dconv.h"
#include "tools/zprobe/zprobe.h"
#include "util/log.h"
#include "util/text.h"

namespace {

// Pairs a name accepted on the command line with the type code it selects.
struct TypeName {
  const char* name;
  DataTypeCode code;
};

// Names are matched without regard to case, so "f64" and "F64" give the same code.
constexpr TypeName kTypes[] = {
    {"F64", 0x100000}, {"F64X", 0x100800}, {"F32", 0x40000}, {"F32X", 0x40800}, {"S64", 0x80000},
    {"S64X", 0x80800}, {"U64", 0x81000},   {"U64X", 0x81800}, {"S32", 0x20000}, {"S32X", 0x20800},
    {"U32", 0x21000},  {"U32X", 0x21800},  {"S16", 0x4000},   {"S16X", 0x4800}, {"U16", 0x5000},
    {"U16X", 0x5800},  {"S8", 0x2000},     {"U8", 0x3000},
};

// A word that names no table entry is read as a raw code from 0 to 0xffffffff, so "0x20000"
// selects the same type as "S32", and codes the table lacks can still be tried.
bool parseType(const char* text, DataTypeCode& code) {
  for (const auto& t : kTypes) {
    if (__strCaseCmp(t.name, text) == 0) {
      code = t.code;
      return true;
    }
  }
  long long v = 0;
  if (!zprobe::parseInt64(text, v) || v < 0 || v > 0xffffffffLL) return false;
  code = static_cast<DataTypeCode>(v);
  return true;
}

// Element size and kind after the selection's normalisation; 0 when it has no converter.
struct Elem {
  int size = 0;
  bool isFloat = false;
  bool isUnsigned = false;
  bool swapped = false;
};

Elem elemOf(DataTypeCode code) {
  // The size is read from the normalised code. The checks run from the widest float down, so the
  // first width bit found decides both size and kind.
  const DataTypeCode n = __DConvNormalize(code);
  Elem e;
  e.swapped = (n & kDtSwapped) != 0;
  e.isUnsigned = (n & kDtUnsigned) != 0;
  if (n & kDtFloat64) e.size = 8, e.isFloat = true;
  else if (n & kDtFloat32) e.size = 4, e.isFloat = true;
  else if (n & kDtInt64) e.size = 8;
  else if (n & kDtInt32) e.size = 4;
  else if (n & kDtInt16) e.size = 2;
  else if (n & kDtInt8) e.size = 1;
  return e;
}

// The shortest text that reads back as the same value of its type.
template <typename T>
std::string showReal(T v) {
  char buf[64];
  // The buffer spans all 64 bytes; the string is built from the returned end pointer, so no
  // terminator is needed.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Reverses the n bytes in place to turn a little-endian value into the swapped order, or back.
void reverse(uint8_t* p, int n) {
  for (int i = 0; i < n / 2; ++i) std::swap(p[i], p[n - 1 - i]);
}

// Writes one value in the element's type and byte order.
bool putValue(const Elem& e, const char* text, uint8_t* p) {
  // Floats are parsed as double and narrowed for a 4-byte element, so F32 stores the nearest float
  // to the text.
  if (e.isFloat) {
    double d = 0;
    if (!zprobe::parseReal(text, d)) return false;
    if (e.size == 8) {
      std::memcpy(p, &d, 8);
    } else {
      const float f = static_cast<float>(d);
      std::memcpy(p, &f, 4);
    }
  } else {
    long long v = 0;
    if (!zprobe::parseInt64(text, v)) return false;
    const uint64_t u = static_cast<uint64_t>(v);
    std::memcpy(p, &u, e.size);  // little-endian: the low bytes
  }
  // The value is first written little-endian, then reversed whole for swapped types.
  if (e.swapped) reverse(p, e.size);
  return true;
}

std::string showValue(const Elem& e, const uint8_t* p) {
  uint8_t b[8] = {};
  // The element is copied into a zeroed 8-byte buffer, so the unused high bytes read as zero.
  std::memcpy(b, p, e.size);
  if (e.swapped) reverse(b, e.size);
  if (e.isFloat) {
    if (e.size == 8) {
      double d;
      std::memcpy(&d, b, 8);
      return showReal(d);
    }
    float f;
    std::memcpy(&f, b, 4);
    return showReal(f);
  }
  uint64_t u = 0;
  std::memcpy(&u, b, e.size);
  if (e.isUnsigned) return std::to_string(u);
  // Sign extension by shifting the value to the top and back. For a 2-byte element holding FF FF,
  // u is 0xFFFF and shift is 48. The left shift moves the sign bit to bit 63, and the arithmetic
  // shift back gives -1.
  const int shift = 64 - 8 * e.size;
  return std::to_string(static_cast<int64_t>(u << shift) >> shift);
}

std::string showBytes(const uint8_t* p, int n) {
  std::string s;
  char buf[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
    s += buf;
  }
  return s;
}

// Logs to a duplicate of descriptor 2, so closing the log stream leaves the process's own stderr
// open.
FILE* openStderrLog() { return fdopen(dup(2), "w"); }

struct Options {
  std::vector<const char*> words;
  double scale = 1.0;
  double offset = 0.0;
  uint32_t validity = 0;
  bool bytes = false;
};

bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Consumes the next argument as a number. It fails when no argument follows or when text
    // trails the number.
    auto number = [&](double& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtod(argv[++i], &end);
      return *end == 0;
    };
    if (std::strcmp(a, "--scale") == 0) {
      if (!number(o.scale)) return false;
    } else if (std::strcmp(a, "--offset") == 0) {
      if (!number(o.offset)) return false;
    } else if (std::strcmp(a, "--validity") == 0) {
      double v;
      if (!number(v)) return false;
      // Any non-zero value turns validity on as 1.
      o.validity = v != 0.0;
    } else if (std::strcmp(a, "--bytes") == 0) {
      o.bytes = true;
    } else {
      // Every other word, including unknown "--" options, is taken in order as a type or value
      // word.
      o.words.push_back(a);
    }
  }
  return true;
}

const char* fnName(DConvFn fn) {
  const char* n = __DConvFnName(fn);
  return n ? n : "null";
}

// The value words from `first` on, as elements of the source type; false after naming a bad one.
bool readValues(const char* cmd, const Elem& e, const Options& o, size_t first, std::vector<uint8_t>& in) {
  const size_t n = o.words.size() - first;
  // Sized for eight bytes per value, the widest element, and zero-filled. When the type has no
  // converter (size 0), nothing is parsed.
  in.assign(n * 8, 0);
  if (!e.size) return true;
  for (size_t i = 0; i < n; ++i) {
    if (!putValue(e, o.words[first + i], in.data() + i * e.size)) {
      std::fprintf(stderr, "zprobe %s: bad value '%s'\n", cmd, o.words[first + i]);
      return false;
    }
  }
  return true;
}

// The log opened, and the conversion from src to dst selected with the options' parameters.
DConvCellFields selected(const Options& o, DataTypeCode src, DataTypeCode dst) {
  __clibInit(nullptr, openStderrLog);
  DConvCellFields cell{};
  cell.param.scale = o.scale;
  cell.param.offset = o.offset;
  __DConvInfoSelect(&cell, &cell.param, src, dst);
  // Set after the selection, so the option's value is what the converter sees, whatever the
  // selection left in that field.
  cell.param.validity = o.validity;
  return cell;
}

int runConv(int argc, char** argv) {
  Options o;
  DataTypeCode src = 0, dst = 0;
  if (!parseOptions(argc, argv, o) || o.words.size() < 3 || !parseType(o.words[0], src) ||
      !parseType(o.words[1], dst)) {
    std::fprintf(stderr, "usage: zprobe conv SRC DST VALUE... [--scale S] [--offset O] [--validity V] [--bytes]\n");
    return 2;
  }
  DConvCellFields cell = selected(o, src, dst);
  std::printf("convert=%s\n", fnName(cell.convert));
  const Elem se = elemOf(src);
  // The output layout follows the destination type the selection settled on, not the requested dst
  // code.
  const Elem de = elemOf(cell.convDstType);
  if (de.size == 0) {
    std::printf("error=no converter to this destination\n");
    return 1;
  }
  // Every word after the two type words is a value.
  const int n = static_cast<int>(o.words.size() - 2);
  std::vector<uint8_t> in, out(static_cast<size_t>(n) * de.size);
  if (!readValues("conv", se, o, 2, in)) return 2;
  cell.convert(in.data(), n, &cell.param, out.data());
  for (int i = 0; i < n; ++i) {
    const uint8_t* p = out.data() + static_cast<size_t>(i) * de.size;
    std::printf("out=%s\n", showValue(de, p).c_str());
    if (o.bytes) std::printf("bytes=%s\n", showBytes(p, de.size).c_str());
  }
  __clibReset();
  return 0;
}

int runStat(int argc, char** argv) {
  Options o;
  DataTypeCode src = 0;
  if (!parseOptions(argc, argv, o) || o.words.size() < 2 || !parseType(o.words[0], src)) {
    std::fprintf(stderr, "usage: zprobe stat TYPE VALUE... [--scale S] [--offset O] [--validity V]\n");
    return 2;
  }
  // Statistics are selected toward the code the table names F64.
  DConvCellFields cell = selected(o, src, 0x100000);
  const Elem se = elemOf(src);
  const int n = static_cast<int>(o.words.size() - 1);
  std::vector<uint8_t> in;
  if (!readValues("stat", se, o, 1, in)) return 2;
  DConvStat st{};
  // Extremes start at the opposite bounds, so the first sample replaces both.
  for (auto& s : st.set) s.min = DBL_MAX, s.max = -DBL_MAX;
  cell.info(in.data(), n, &cell.param, &st);
  std::printf("info=%s\n", fnName(cell.info));
  // Only the first statistics set is printed.
  std::printf("min=%s\nmax=%s\nsum=%s\nsumsq=%s\ncount=%u\nvalidity=%u\n", showReal(st.set[0].min).c_str(),
              showReal(st.set[0].max).c_str(), showReal(st.set[0].sum).c_str(),
              showReal(st.set[0].sumSq).c_str(), st.count, cell.param.validity);
  __clibReset();
  return 0;
}

int runSelect(int argc, char** argv) {
  DataTypeCode src = 0, dst = 0;
  if (argc != 3 || !parseType(argv[1], src) || !parseType(argv[2], dst)) {
    std::fprintf(stderr, "usage: zprobe dconv-select SRC DST\n");
    return 2;
  }
  __clibInit(nullptr, openStderrLog);
  DConvCellFields cell{};
  // No options here: the parameters stay zeroed before the selection fills them.
  __DConvInfoSelect(&cell, &cell.param, src, dst);
  std::printf("src=0x%x\ndst=0x%x\nswapped=%u\nconvert=%s\ninfo=%s\ndual=%s\n", cell.convSrcType, cell.convDstType,
              cell.param.swapped, fnName(cell.convert), fnName(cell.info), fnName(cell.dual));
  __clibReset();
  return 0;
}

}  // namespace

ZPROBE_COMMAND("conv", "SRC DST VALUE... [--scale S] [--offset O] [--validity V] [--bytes]", runConv);
ZPROBE_COMMAND("stat", "TYPE VALUE... [--scale S] [--offset O] [--validity V]", runStat);
ZPROBE_COMMAND("dconv-select", "SRC DST  (prints the chosen types and function names)", runSelect);
