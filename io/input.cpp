#include "io/input.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "flow/workbuf.h"
#include "io/datafit.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "io/registry.h"
#include "io/request.h"
#include "io/settings.h"
#include "util/checked.h"
#include "util/log.h"
#include "util/name_marks.h"

namespace {

constexpr double kDblMax = 1.7976931348623157e308;
constexpr double kDevHuge = 8.988465674311579e307;
constexpr double kDevLimit = 4.4942328371557893e307;
constexpr double kMeanHuge = 1.3407807929942597e154;
constexpr double kMeanTiny = 1.49166814624e-154;
// The scans and whole-row reads take this many bytes of the file at a time.
constexpr uint64_t kChunkBytes = 256 * 1024;

// Turns the sums of a reading into mean, spread and statistical range.
void finishReading(const DConvStatSet& in, uint32_t n, bool plain, FrmStatSet* out) {
  const double inv = 1.0 / static_cast<double>(n);
  // Values all equal: their mean is that value and they do not spread. Through the sums, the
  // rounding of 1/n alone would give a spread of about 1e-8 for some counts (49, 13184, ...) and
  // an all-equal picture a display range of that width around its value.
  const bool equal = in.min == in.max && std::isfinite(in.min);
  const double mean = equal ? in.min : in.sum * inv;
  double dev;
  if (equal) {
    dev = 0.0;
  } else if (std::fabs(mean) >= kMeanHuge) {
    dev = kDevHuge;
  } else {
    const double square = std::fabs(mean) >= kMeanTiny ? mean * mean : 0.0;
    const double m2 = in.sumSq * inv;
    dev = m2 != square ? std::sqrt(std::fabs(m2 - square)) : 0.0;
    if (!std::isfinite(dev)) dev = kDevHuge;
  }
  // A spread that could not be computed (squares past the largest double) gives no range: the
  // values' own minimum and maximum do, rather than a flat range of the largest doubles.
  if (dev == kDevHuge && in.min <= in.max) {
    const double high = plain && in.max == in.min ? in.max + 1.0 : in.max;
    *out = FrmStatSet{in.min, in.max, in.min, high, mean, dev, 1};
    return;
  }
  double low = mean - 2.0 * dev;
  if (in.min >= 0.0 && low < 0.0) {
    low = 0.0;
    dev = 0.5 * mean;
  }
  double high = kDblMax;
  if (dev < kDevLimit) high = mean >= kDblMax - 4.0 * dev ? kDblMax : mean + 4.0 * dev;
  if (plain) {
    if (!std::isfinite(low)) low = 0.0;
    if (!std::isfinite(high)) high = kDblMax;
    if (high == low) high += 1.0;
  }
  *out = FrmStatSet{in.min, in.max, low, high, mean, dev, 1};
}

DConvStatSet startSet() { return DConvStatSet{kDblMax, -kDblMax, 0.0, 0.0, 0.0, 0.0, 0}; }

// Reads the first block's first SIZEX x SIZEY samples (every channel of each) and hands them to
// fn in runs of whole elements; the values counted. A scan of SIZEX x SIZEY single elements
// would cover only the first rows of data with several channels.
//
// A block larger than kScanElementsMax is scanned by whole rows spread evenly over it (the first
// row among them): the range of the first picture then comes from about that many values, so that
// a file whose header declares gigabytes opens in a moment whatever it holds.
constexpr uint64_t kScanElementsMax = uint64_t{1} << 26;

struct FirstBlock {
  uint64_t elemBytes = 0, total = 0, chunk = 0;  // elements scanned in all and per read
  uint64_t rowElems = 0, rowStep = 1;            // rows of the block, and every rowStep-th is scanned
  uint64_t unitsPerRow = 1, units = 0;           // reads in all

  // The k-th read: its first element in the block and its length, in elements.
  uint64_t start(uint64_t k) const {
    if (rowStep == 1) return k * chunk;
    return (k / unitsPerRow) * rowStep * rowElems + (k % unitsPerRow) * chunk;
  }
  uint64_t length(uint64_t k) const {
    if (rowStep == 1) return std::min(chunk, total - k * chunk);
    return std::min(chunk, rowElems - (k % unitsPerRow) * chunk);
  }
};

bool firstBlockSpan(const IOInput* in, FirstBlock* b) {
  const FrmDescCore& c = in->desc.core;
  if (!in->file || in->elemBytes <= 0 || c.sizeX <= 0 || !in->line.base) return false;
  b->elemBytes = static_cast<uint64_t>(in->elemBytes);
  const uint64_t rows = static_cast<uint64_t>(std::max(c.sizeY, 1));
  if (!checkedMul(static_cast<uint64_t>(c.sizeX), static_cast<uint64_t>(std::max(in->channels, 1)), b->rowElems) ||
      !checkedMul(b->rowElems, rows, b->total))
    return false;
  b->chunk = std::max<uint64_t>(1, in->line.capacity / b->elemBytes);
  if (b->total <= kScanElementsMax || rows < 2) {
    b->total = std::min<uint64_t>(b->total, std::min(kScanElementsMax, uint64_t{UINT32_MAX}));
    b->units = (b->total + b->chunk - 1) / b->chunk;
    return true;
  }
  const uint64_t picked = std::clamp<uint64_t>(kScanElementsMax / b->rowElems, 1, rows);
  b->rowStep = (rows + picked - 1) / picked;
  const uint64_t scanned = (rows + b->rowStep - 1) / b->rowStep;
  b->unitsPerRow = (b->rowElems + b->chunk - 1) / b->chunk;
  b->units = scanned * b->unitsPerRow;
  b->total = scanned * b->rowElems;
  return true;
}

template <typename Fn>
uint32_t scanFirstBlock(IOInput* in, Fn fn) {
  FirstBlock b;
  if (!firstBlockSpan(in, &b)) return 0;
  const uint64_t eb = b.elemBytes, base = static_cast<uint64_t>(in->desc.core.dataOffset);
  uint64_t done = 0;
  for (uint64_t k = 0; k < b.units; ++k) {
    const uint64_t want = b.length(k);
    const int64_t got = __IOReadAt(in->file, in->line.base, want * eb, base + b.start(k) * eb);
    if (got <= 0) break;
    const uint64_t elems = static_cast<uint64_t>(got) / eb;
    if (!elems) break;
    fn(in->line.base, static_cast<int>(elems));
    done += elems;
    if (elems < want) break;
  }
  return static_cast<uint32_t>(done);
}

// Large blocks are gathered on several threads, each chunk apart, and added in their order:
// the same bits as handing the chunks to the statistics function one after the other, in a
// fraction of the time (reading the file and the statistics both scale with its size).
constexpr uint64_t kGatherFromChunks = 16;  // 4 MiB and up
constexpr unsigned kGatherThreads = 8;
// The helpers' own buffers together: a chunk is one whole row where rows are wider than the line
// buffer's 256 KiB, and eight of those could take hundreds of MiB for a moment.
constexpr uint64_t kGatherBufferBytes = uint64_t{8} << 20;

// The statistics of the first block through fn into st, chunk by chunk as scanFirstBlock
// reads it; the values counted.
uint32_t statFirstBlock(IOInput* in, DConvFn fn, DConvStat* st) {
  auto inOrder = [&] {
    return scanFirstBlock(in, [&](const void* p, int count) { fn(p, count, &in->conv.param, st); });
  };
  FirstBlock b;
  if (!firstBlockSpan(in, &b)) return 0;
  const uint64_t eb = b.elemBytes, chunk = b.chunk;
  const uint64_t chunks = b.units;
  const uint64_t buffers = std::min<uint64_t>(kGatherBufferBytes / (chunk * eb), kGatherThreads - 1);
  const unsigned threads = std::min({kGatherThreads, std::max(1u, std::thread::hardware_concurrency()),
                                     static_cast<unsigned>(std::min<uint64_t>(chunks / 4, kGatherThreads)),
                                     static_cast<unsigned>(buffers + 1)});
  if (chunks < kGatherFromChunks || threads < 2 || !__DConvStatGathers(fn)) return inOrder();

  struct Part {
    DConvStatPart part;
    int64_t got = 0;
    bool gathered = false;
  };
  std::unique_ptr<Part[]> parts(new (std::nothrow) Part[chunks]);
  if (!parts) return inOrder();
  const uint64_t base = static_cast<uint64_t>(in->desc.core.dataOffset);
  std::atomic<uint64_t> next{0};
  const DConvParam param = in->conv.param;
  auto work = [&](void* buf) {
    for (uint64_t k = next.fetch_add(1); k < chunks; k = next.fetch_add(1)) {
      Part& p = parts[k];
      const uint64_t want = b.length(k);
      p.got = __IOReadAt(in->file, buf, want * eb, base + b.start(k) * eb);
      const uint64_t elems = p.got > 0 ? static_cast<uint64_t>(p.got) / eb : 0;
      if (elems) p.gathered = __DConvStatGather(fn, buf, static_cast<int>(elems), param, &p.part);
    }
  };
  std::vector<std::thread> helpers;
  std::vector<std::unique_ptr<uint8_t[]>> bufs;
  try {
    for (unsigned t = 1; t < threads; ++t) {
      bufs.emplace_back(new (std::nothrow) uint8_t[chunk * eb]);
      if (!bufs.back()) break;
      helpers.emplace_back(work, bufs.back().get());
    }
  } catch (...) {
    // Fewer helpers: what they leave, this thread does.
  }
  work(in->line.base);
  for (std::thread& t : helpers) t.join();

  // In order, as the reading in one pass: a chunk that could not be gathered apart is read and
  // handed over again here; a short read ends the scan after its values.
  uint64_t done = 0;
  for (uint64_t k = 0; k < chunks; ++k) {
    const Part& p = parts[k];
    const uint64_t want = b.length(k);
    const int64_t got = p.gathered ? p.got : __IOReadAt(in->file, in->line.base, want * eb, base + b.start(k) * eb);
    const uint64_t elems = got > 0 ? static_cast<uint64_t>(got) / eb : 0;
    if (!elems) break;
    if (p.gathered)
      __DConvStatAdd(fn, p.part, &in->conv.param, st);
    else
      fn(in->line.base, static_cast<int>(elems), &in->conv.param, st);
    done += elems;
    if (elems < want) break;
  }
  return static_cast<uint32_t>(done);
}

// Undefined samples (NaN, infinities) of a float block hold no value, but the statistics
// function counts each as the offset: an image with a NaN border would get 0 as its minimum and
// a mean pulled towards 0. Where it replaced any, the finite samples are summed again on their
// own; the set and the count are left as they are when no sample was undefined, none was
// finite, or the sums do not stay finite.
void finiteSamplesOnly(IOInput* in, DConvStatSet* set, uint32_t* count) {
  const DataTypeCode t = in->desc.core.type;
  const bool single = (t & kDtFloat32) != 0, wide = (t & kDtFloat64) != 0;
  const DConvParam& p = in->conv.param;
  if (single == wide || !p.validity || in->elemBytes != (single ? 4 : 8)) return;
  double low = kDblMax, high = -kDblMax, sum = 0.0, sumSq = 0.0;
  uint64_t finite = 0;
  bool undefined = false;
  scanFirstBlock(in, [&](const void* src, int elems) {
    const auto* b = static_cast<const uint8_t*>(src);
    for (int i = 0; i < elems; ++i) {
      double x;
      if (single) {
        uint32_t u;
        std::memcpy(&u, b + 4 * static_cast<size_t>(i), 4);
        if (p.swapped) u = __builtin_bswap32(u);
        float f;
        std::memcpy(&f, &u, 4);
        x = f;
      } else {
        uint64_t u;
        std::memcpy(&u, b + 8 * static_cast<size_t>(i), 8);
        if (p.swapped) u = __builtin_bswap64(u);
        std::memcpy(&x, &u, 8);
      }
      if (!std::isfinite(x)) {
        undefined = true;
        continue;
      }
      const double y = x * p.scale + p.offset;
      low = y < low ? y : low;
      high = y > high ? y : high;
      sum += y;
      sumSq += y * y;
      ++finite;
    }
  });
  if (!undefined || finite == 0 || !std::isfinite(low) || !std::isfinite(high) || !std::isfinite(sum) ||
      !std::isfinite(sumSq))
    return;
  set->min = low, set->max = high, set->sum = sum, set->sumSq = sumSq;
  *count = static_cast<uint32_t>(finite);
}

// The values the statistics hold of the n scanned: without the elements BLANK marks undefined
// (the statistics functions leave those out). With none left there are no statistics.
uint32_t definedCount(const IOInput* in, const DConvStat& st, uint32_t n) {
  return in->conv.param.blankSet ? st.count : n;
}

void paramFromCore(IOInput* in) {
  in->conv.param.scale = in->desc.core.scale;
  in->conv.param.offset = in->desc.core.zero;
  in->conv.param.channels = in->desc.core.channels;
  in->conv.param.layers = in->desc.core.layers;
  in->conv.param.validity = 0;
  // The converters compare the stored elements with BLANK before they scale them.
  in->conv.param.blankSet = __frm_BlankApplies(&in->desc, in->conv.convSrcType) ? 1 : 0;
  in->conv.param.blank = in->desc.blank;
}

int32_t roundNearest(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// Copies every step-th sample of a row read from the file to the front of the row, in place:
// sample i moves from i * step to i (samples of `bytes` bytes; the step is 2 or more, so no
// sample overlaps the one it replaces).
template <size_t kBytes>
void gatherFixed(uint8_t* row, uint64_t n, uint64_t step) {
  for (uint64_t i = 1; i < n; ++i) std::memcpy(row + i * kBytes, row + i * step * kBytes, kBytes);
}

void gather(uint8_t* row, uint64_t n, uint64_t step, uint64_t bytes) {
  switch (bytes) {
    case 1: gatherFixed<1>(row, n, step); return;
    case 2: gatherFixed<2>(row, n, step); return;
    case 4: gatherFixed<4>(row, n, step); return;
    case 8: gatherFixed<8>(row, n, step); return;
    default:
      for (uint64_t i = 1; i < n; ++i) std::memmove(row + i * bytes, row + i * step * bytes, bytes);
  }
}

// Cells of `step` pixels along an axis of `size` pixels whose middle pixel lies inside.
int64_t cellsInside(int32_t size, int32_t step) {
  return size > step / 2 ? (int64_t{size} - 1 - step / 2) / step + 1 : 0;
}

}  // namespace

int __io_InputFill(IOInput* in, IORequest* req) {
  if (!in || !req || !req->desc || !req->file) return kIoBadRequest;
  if (FrmHeader* h = req->header) {
    if (h->size >= kHdrSizeMin) {
      const size_t bytes = h->bytes ? h->bytes : sizeof(FrmHeader);
      auto* copy = static_cast<FrmHeader*>(std::malloc(bytes));
      if (!copy) return kIoNoMemory;
      std::memcpy(static_cast<void*>(copy), h, bytes);
      in->header = copy;
      req->header = nullptr;  // the copy owns the cards and the reader's buffers now
    }
  }
  in->file = req->file;
  ++in->file->refs;
  in->desc = *req->desc;
  req->desc->keys = nullptr;
  req->desc = nullptr;
  in->format = req->format;
  in->lastFrame = in->desc.core.frames - 1;
  if (in->lastFrame < 0) in->lastFrame = 0;
  return kIoDone;
}

void __io_InputRelease(IOInput* in) {
  if (!in) return;
  if (FrmHeader* h = in->header) {
    try {
      if (in->format && in->format->release) in->format->release(h);
      else __frm_HeaderRelease(h);
    } catch (...) {
      __clibError("__cell_io_Free", kClibException);
    }
    __hdr_ListFree(&h->cards);
    std::free(h);
    in->header = nullptr;
  }
  in->format = nullptr;
  __IOFileRelease(&in->file);
  __rawkeys_Free(in->desc.keys);
  in->desc.keys = nullptr;
  __BlockFree(&in->line);
}

int __io_InputSelectConv(IOInput* in) {
  const DataTypeCode t = in->readType ? in->readType : in->desc.core.type;
  if (!(t & kDtElemMask)) {
    __DConvSelectDefault(&in->conv);
    return 0;
  }
  __DConvInfoSelect(&in->conv, &in->conv.param, t, kDtFloat64);
  paramFromCore(in);
  return in->conv.convSrcType != 0;
}

int __cell_input_SampleSize(IOInput* in) {
  if (!in) return 0;
  const DataTypeCode t = in->desc.core.type;
  const uint32_t bytes = __frm_ElemBytes(t & kDtElemFullMask, 0);
  if (!bytes) return 0;
  in->readType = t;
  in->elemBytes = static_cast<int32_t>(bytes);
  in->elemBits = (t & kDtInt20) ? 20 : (t & kDtInt24) ? 24 : static_cast<int32_t>(bytes * 8);
  const FrmDescCore& c = in->desc.core;
  if (!c.sizeX) return 1;
  in->channels = c.channels > 0 ? c.channels : 1;
  uint64_t row = 0;
  if (!checkedMul3(static_cast<uint64_t>(c.sizeX), static_cast<uint64_t>(in->channels), bytes, row)) return 0;
  // At least one row; whole-row reads and scans take up to a chunk.
  const uint64_t want = std::max(row, std::min<uint64_t>(kChunkBytes, row * std::max(c.sizeY, 1)));
  if (want > kBlockMaxBytes) return 0;
  if (in->line.capacity < want && !__BlockEnsure(&in->line, want)) return 0;
  return 1;
}

int __cell_input_ImageInfo(IOInput* in) {
  if (!in || !in->line.base || !in->conv.info) return 0;
  paramFromCore(in);
  DConvStat st{};
  st.set[0] = startSet();
  const uint32_t n = statFirstBlock(in, in->conv.info, &st);
  in->desc.sampleCount = n;
  if (!n) return 0;
  uint32_t counted = definedCount(in, st, n);
  finiteSamplesOnly(in, &st.set[0], &counted);
  FrmStatSet s{};
  if (counted) finishReading(st.set[0], counted, true, &s);
  in->desc.stat = s;
  if (in->desc.core.type & kDtUnsigned) in->desc.statUnsigned = s;
  else in->desc.statSigned = s;
  return 1;
}

int __cell_input_TypeTest(IOInput* in) {
  if (!in || !in->line.base) return 0;
  if (!in->conv.dual) return __cell_input_ImageInfo(in);
  paramFromCore(in);
  DConvStat st{};
  st.set[1] = startSet();
  st.set[2] = startSet();
  const uint32_t n = statFirstBlock(in, in->conv.dual, &st);
  FrmDataDesc& d = in->desc;
  d.sampleCount = n;
  if (!n) return 0;
  const uint32_t counted = definedCount(in, st, n);
  if (!counted) {
    // Every value undefined: neither reading says anything of the type.
    d.stat = d.statSigned = d.statUnsigned = FrmStatSet{};
    return 1;
  }
  finishReading(st.set[1], counted, false, &d.statSigned);
  finishReading(st.set[2], counted, false, &d.statUnsigned);
  d.stat = (d.core.type & kDtUnsigned) ? d.statUnsigned : d.statSigned;

  const FrmStatSet& S = d.statSigned;
  const FrmStatSet& U = d.statUnsigned;
  const double dS = std::fabs(S.max - S.min), dU = std::fabs(U.max - U.min);
  const double hS = std::fabs(S.statHigh - S.statLow), hU = std::fabs(U.statHigh - U.statLow);
  const DataTypeCode t = d.core.type;
  int verdict = 0;  // 1 unsigned, -1 signed, 0 none
  int prob = 0;
  auto equalSpread = [&] {
    if (hS > hU) verdict = 1, prob = 55;
    else if (hS == hU) verdict = 0, prob = 100;
    else verdict = -1, prob = 55;
  };
  if (S.min == U.min) {
    verdict = 1, prob = 90;
  } else if (g_ioSettings.unsignedMinimum) {
    if (S.min >= 0.0) {
      verdict = -1, prob = 80;
    } else {
      verdict = 1;
      bool below = false;
      if (t & kDtInt8) below = U.max < 255.0;
      else if (t & kDtInt16) below = U.max < 65535.0;
      else if (t & kDtInt32) below = U.max < 4294967295.0;
      else if (t & kDtInt64) below = U.max < 1.8446744073709552e19;
      prob = below ? 80 : 55;
    }
  } else if (t & kDtInt8) {
    if (dU != 0.0 && dS / dU < 0.5) {
      verdict = -1, prob = hS > hU ? 90 : 70;
    } else if (dS == dU) {
      equalSpread();
    } else {
      verdict = 1;
      if (dS >= dU) prob = hS > hU ? 90 : 70;
      else prob = hS > hU ? 70 : 50;
    }
  } else {
    if (dS < dU) verdict = -1, prob = hS > hU ? 90 : 70;
    else if (dS == dU) equalSpread();
    else verdict = 1, prob = hS > hU ? 90 : 70;
  }
  d.verdict = verdict == 0 ? 0 : (verdict > 0 ? (t | kDtUnsigned) : (t & ~kDtUnsigned));
  d.verdictProb = prob;
  return 1;
}

void __cell_input_RangeSelect(IOInput* in) {
  FrmDataDesc& d = in->desc;
  const RawKeys* k = d.keys;
  if (k && k->rangeKnown && k->min != k->max) {
    d.displayLow = k->min, d.displayHigh = k->max, d.rangeMode = kRangeExternal;
  } else if (d.stat.valid && d.stat.statHigh != d.stat.statLow) {
    d.displayLow = d.stat.statLow, d.displayHigh = d.stat.statHigh, d.rangeMode = kRangeStat;
  } else if (d.stat.max == d.stat.min) {
    d.displayLow = d.declMin, d.displayHigh = d.declMax, d.rangeMode = kRangeDeclared;
  } else {
    d.displayLow = d.stat.min, d.displayHigh = d.stat.max, d.rangeMode = kRangeData;
  }
}

int __io_InputRangeMode(IOInput* in, int32_t mode) {
  FrmDataDesc& d = in->desc;
  switch (mode) {
    case kRangeDeclared:
      d.displayLow = d.declMin, d.displayHigh = d.declMax;
      break;
    case kRangeStat:
      if (!d.stat.valid) return 0;
      d.displayLow = d.stat.statLow, d.displayHigh = d.stat.statHigh;
      break;
    case kRangeData:
      if (!d.stat.valid) return 0;
      d.displayLow = d.stat.min, d.displayHigh = d.stat.max;
      break;
    case kRangeExternal:
      if (!d.keys || !d.keys->rangeKnown) return 0;
      d.displayLow = d.keys->min, d.displayHigh = d.keys->max;
      break;
    default:
      return 0;
  }
  d.rangeMode = mode;
  return 1;
}

int __io_InputValidate(IOInput* in, const char* path) {
  if (!in) return 0;
  FrmDataDesc& d = in->desc;
  if (!d.core.sizeX || !d.core.sizeY) return 0;
  d.validated = 1;
  d.validatedCore = d.core;
  d.panelCore = d.core;
  const DataTypeCode t = d.core.type;
  const bool test = (t & kDtIntMask) && !(d.setFlags & kSetSigned);
  if (!test) {
    if (!__cell_input_ImageInfo(in)) __clibLog("%s", kMsgValidateNoInfo);
  } else if (!__cell_input_TypeTest(in)) {
    __clibLog("%s", kMsgValidateNoInfo);
  } else if (d.verdict) {
    const bool changed = ((d.verdict ^ t) & kDtUnsigned) != 0;
    if (changed) {
      d.core.type = (t & ~kDtUnsigned) | (d.verdict & kDtUnsigned);
      d.stat = (d.core.type & kDtUnsigned) ? d.statUnsigned : d.statSigned;
    }
    __clibLog(kMsgTestType, __nameMarked(path ? path : "").c_str(), d.verdictProb,
              (d.verdict & kDtUnsigned) ? "unsigned" : "signed", changed ? " (changed)" : "");
  }
  __cell_input_RangeSelect(in);
  in->readType = d.core.type;
  __io_InputSelectConv(in);
  return 1;
}

int __io_InputReadInfo(IOInput* in) {
  if (!in) return 0;
  __io_InputSelectConv(in);
  const int ok = __cell_input_ImageInfo(in);
  if (!ok) __clibLog("%s", kMsgReadInfoNo);
  if (!__io_InputRangeMode(in, in->desc.rangeMode)) {
    if (in->desc.rangeMode == kRangeExternal && in->desc.stat.valid) __io_InputRangeMode(in, kRangeStat);
    else __io_InputRangeMode(in, kRangeDeclared);
  }
  return ok;
}

namespace {

// A read that came up short within the length the file had when it was opened: the file was
// cut under the reader. Said once; later reads go by its length as it is now.
void noteShrunk(IOFile* f) {
  const int64_t was = f->length;
  const int64_t now = __IOUpdateLength(f);
  if (now >= 0 && now < was)
    __clibLog(kMsgFileShrunk, __nameMarked(f->path ? f->path : "").c_str(), static_cast<long long>(now),
              static_cast<long long>(was));
}

// The rows read (none: nothing delivered) marked in the block as the request's rectangle, its
// whole samples, the request cut to them.
int delivered(CellDataBlock* buf, CellAreaRequest* req, int32_t rows, uint64_t ch, int32_t sx, int32_t sy) {
  if (rows == 0) {
    req->clip |= kReadNoRow;
    return kReadNothing;
  }
  const uint64_t w = static_cast<uint64_t>(req->width);
  req->height = rows;
  buf->ready = 1;
  buf->count = static_cast<uint32_t>(w * static_cast<uint64_t>(rows));
  buf->x0 = req->x;
  buf->y0 = req->y;
  buf->fullW = req->width;
  buf->fullH = rows;
  buf->request = *req;
  buf->regionX = buf->regionY = 0;
  buf->regionW = req->width;
  buf->regionH = rows;
  buf->pitch = static_cast<uint32_t>(w * ch * 8);
  buf->invalidFlag = 0;
  buf->stepX = sx;
  buf->stepY = sy;
  return kReadDelivered;
}

}  // namespace

int __cell_input_ReadBlock(IOInput* in, CellDataBlock* buf, CellAreaRequest* req) {
  const FrmDescCore& c = in->desc.core;
  const uint64_t ch = static_cast<uint64_t>(std::max(in->channels, 1));
  const uint64_t sample = static_cast<uint64_t>(in->elemBytes) * ch;
  if (!in->file || !sample || !buf || !buf->data) {
    req->clip |= kReadNoRow;
    return kReadNothing;
  }
  uint64_t start = 0;
  bool ok = checkedMul(static_cast<uint64_t>(req->y), static_cast<uint64_t>(c.sizeX), start) &&
            checkedAdd(start, static_cast<uint64_t>(req->x), start) && checkedMul(start, sample, start);
  const int64_t block = __streamfile_BlockOffset(&c, in->curFrame);
  ok = ok && checkedAdd(start, static_cast<uint64_t>(block), start);
  if (!ok || start >= static_cast<uint64_t>(in->file->length)) {
    req->clip |= kReadBeyondFile;
    return kReadNothing;
  }
  const uint64_t w = static_cast<uint64_t>(req->width);
  const uint64_t rowBytes = w * sample;
  const uint64_t pitchFile = static_cast<uint64_t>(c.sizeX) * sample;
  auto* out = static_cast<double*>(buf->data);
  int32_t rows = 0;
  paramFromCore(in);
  const bool whole = req->width == c.sizeX;
  const uint64_t perChunk = whole ? std::max<uint64_t>(1, in->line.capacity / rowBytes) : 1;
  uint64_t pos = start;
  while (rows < req->height) {
    const uint64_t k = std::min<uint64_t>(perChunk, static_cast<uint64_t>(req->height - rows));
    if (k * rowBytes > in->line.capacity) break;
    const int64_t got = __IOReadAt(in->file, in->line.base, k * rowBytes, pos);
    const uint64_t g = got > 0 ? static_cast<uint64_t>(got) : 0;
    const uint64_t fullRows = g / rowBytes;
    if (fullRows) {
      in->conv.convert(in->line.base, static_cast<int>(fullRows * w * ch), &in->conv.param,
                       out + static_cast<uint64_t>(rows) * w * ch);
      rows += static_cast<int32_t>(fullRows);
    }
    if (fullRows < k) {
      noteShrunk(in->file);
      // A short read: the whole samples of a cut row count, the rest of that row is zero.
      const uint64_t samples = (g - fullRows * rowBytes) / sample;
      if (samples) {
        double* dst = out + static_cast<uint64_t>(rows) * w * ch;
        in->conv.convert(static_cast<uint8_t*>(in->line.base) + fullRows * rowBytes, static_cast<int>(samples * ch),
                         &in->conv.param, dst);
        std::fill(dst + samples * ch, dst + w * ch, 0.0);
        ++rows;
      }
      break;
    }
    pos += whole ? k * rowBytes : pitchFile;
  }
  return delivered(buf, req, rows, ch, 1, 1);
}

namespace {

// Cuts the request to the n x m samples there are; false (the reason in its clip word) when
// nothing is left of it.
bool clipRequest(CellAreaRequest* req, int64_t n, int64_t m) {
  req->clip = 0;
  if (req->x < 0) req->x = 0;
  if (req->y < 0) req->y = 0;
  if (req->width < 1 || req->height <= 0) {
    if (req->width < 0) req->width = 0;
    if (req->height < 0) req->height = 0;
    req->clip = kClipEmpty;
    return false;
  }
  if (int64_t(req->x) + req->width > n) {
    if (req->x >= n) {
      req->x = n > 0 ? static_cast<int32_t>(n - 1) : 0;
      req->clip = kClipXBeyond;
      return false;
    }
    req->width = static_cast<int32_t>(n - req->x);
    req->clip |= kClipWidthCut;
  }
  if (int64_t(req->y) + req->height > m) {
    if (req->y >= m) {
      req->y = m > 0 ? static_cast<int32_t>(m - 1) : 0;
      req->clip |= kClipYBeyond;
      return false;
    }
    req->height = static_cast<int32_t>(m - req->y);
    req->clip |= kClipHeightCut;
  }
  return true;
}

// A reduced picture: of every stepX x stepY cell the middle pixel, each sampled row read from
// its first sampled pixel to its last and only the sampled elements converted. Cells whose
// middle pixel lies outside the image are cut off like pixels beyond it.
int readReduced(IOInput* in, CellDataBlock* buf, CellAreaRequest* req) {
  const FrmDescCore& c = in->desc.core;
  const int32_t sx = std::max(req->stepX, 1), sy = std::max(req->stepY, 1);
  if (!clipRequest(req, cellsInside(c.sizeX, sx), cellsInside(c.sizeY, sy))) return kReadNothing;
  if (!buf) return kReadNoBuffer;
  const uint64_t ch = static_cast<uint64_t>(std::max(in->channels, 1));
  const uint64_t sample = static_cast<uint64_t>(in->elemBytes) * ch;
  const uint64_t w = static_cast<uint64_t>(req->width);
  const uint64_t span = ((w - 1) * static_cast<uint64_t>(sx) + 1) * sample;
  // The default converter writes a ramp over each call, not a value per element: of it a
  // reduction cannot be converted in part.
  if (!in->file || !sample || !in->conv.convSrcType || !in->line.base || span > in->line.capacity) {
    req->clip |= kReadNoRow;
    return kReadNothing;
  }
  if (ImageBufferAlloc(buf, req->width, req->height, static_cast<int32_t>(ch)) < kBlockNew) return kReadNoBuffer;
  const uint64_t col0 = static_cast<uint64_t>(req->x) * static_cast<uint64_t>(sx) + static_cast<uint64_t>(sx / 2);
  const uint64_t block = static_cast<uint64_t>(std::max<int64_t>(__streamfile_BlockOffset(&c, in->curFrame), 0));
  paramFromCore(in);
  auto* line = static_cast<uint8_t*>(in->line.base);
  auto* out = static_cast<double*>(buf->data);
  int32_t rows = 0;
  for (; rows < req->height; ++rows) {
    const uint64_t row = static_cast<uint64_t>(req->y + rows) * static_cast<uint64_t>(sy) + static_cast<uint64_t>(sy / 2);
    uint64_t pos = 0;
    if (!checkedMul(row, static_cast<uint64_t>(c.sizeX), pos) || !checkedAdd(pos, col0, pos) ||
        !checkedMul(pos, sample, pos) || !checkedAdd(pos, block, pos) || pos >= static_cast<uint64_t>(in->file->length)) {
      if (!rows) req->clip |= kReadBeyondFile;
      break;
    }
    const int64_t got = __IOReadAt(in->file, line, span, pos);
    if (got < 0 || static_cast<uint64_t>(got) < span) {
      // The file was cut under the reader: the rows read whole are delivered.
      noteShrunk(in->file);
      break;
    }
    if (sx > 1) gather(line, w, static_cast<uint64_t>(sx), sample);
    in->conv.convert(line, static_cast<int>(w * ch), &in->conv.param, out + static_cast<uint64_t>(rows) * w * ch);
  }
  return delivered(buf, req, rows, ch, sx, sy);
}

}  // namespace

int __io_InputProcess(IOInput* in, CellDataBlock* buf, CellAreaRequest* req) {
  const FrmDescCore& c = in->desc.core;
  // The caller's own: readers run on several threads at once, and a shared one would be
  // rewritten under another reader.
  CellAreaRequest firstRow{0, 0, 0, 0, c.sizeX, 1, 0};
  if (!req) req = &firstRow;
  if (req->stepX > 1 || req->stepY > 1) return readReduced(in, buf, req);
  if (!clipRequest(req, c.sizeX, c.sizeY)) return kReadNothing;
  if (!buf) return kReadNoBuffer;
  // A block that holds a reduced picture (of a stage further on) holds no pixels of ours.
  const bool ours = buf->stepX <= 1 && buf->stepY <= 1;
  if (ours && buf->ready && buf->data && req->x >= buf->x0 && req->y >= buf->y0 &&
      int64_t(req->x) + req->width <= int64_t(buf->x0) + buf->fullW &&
      int64_t(req->y) + req->height <= int64_t(buf->y0) + buf->fullH) {
    buf->request = *req;
    buf->regionX = req->x - buf->x0;
    buf->regionY = req->y - buf->y0;
    buf->regionW = req->width;
    buf->regionH = req->height;
    return kReadCached;
  }
  if (ImageBufferAlloc(buf, req->width, req->height, std::max(in->channels, 1)) < kBlockNew) return kReadNoBuffer;
  return __cell_input_ReadBlock(in, buf, req);
}

// Reverses the bytes of each of n elements of `size` bytes (2, 4 or 8), in place.
static void swapElements(uint8_t* p, uint64_t n, uint64_t size) {
  for (uint64_t i = 0; i < n; ++i, p += size) {
    if (size == 2) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      v = __builtin_bswap16(v);
      std::memcpy(p, &v, 2);
    } else if (size == 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      v = __builtin_bswap32(v);
      std::memcpy(p, &v, 4);
    } else {
      uint64_t v;
      std::memcpy(&v, p, 8);
      v = __builtin_bswap64(v);
      std::memcpy(p, &v, 8);
    }
  }
}

int __io_InputReadStored(IOInput* in, CellDataBlock* buf, CellAreaRequest* req) {
  const FrmDescCore& c = in->desc.core;
  const DataTypeCode t = (in->readType ? in->readType : c.type) & kDtElemFullMask;
  const uint64_t size = __dtypeElemSize(t);
  if (!req || !(t & (kDtInt8 | kDtInt16 | kDtInt32 | kDtInt64)) || (t & (kDtFloatMask | kDtInt20 | kDtInt24)) ||
      size != static_cast<uint64_t>(in->elemBytes) || std::max(in->channels, 1) != 1) {
    if (req) req->clip |= kReadNoRow;
    return kReadNothing;
  }
  if (!clipRequest(req, c.sizeX, c.sizeY)) return kReadNothing;
  if (!buf) return kReadNoBuffer;
  uint64_t bytes = 0;
  if (!checkedMul3(static_cast<uint64_t>(req->width), static_cast<uint64_t>(req->height), size, bytes) ||
      bytes > kBlockMaxBytes || !__BlockEnsure(buf, bytes))
    return kReadNoBuffer;
  buf->ready = 0;
  buf->channels = 1;
  buf->width = req->width;
  buf->height = req->height;
  uint64_t start = 0;
  const int64_t block = __streamfile_BlockOffset(&c, in->curFrame);
  const bool ok = checkedMul(static_cast<uint64_t>(req->y), static_cast<uint64_t>(c.sizeX), start) &&
                  checkedAdd(start, static_cast<uint64_t>(req->x), start) && checkedMul(start, size, start) &&
                  checkedAdd(start, static_cast<uint64_t>(block), start);
  if (!in->file || !ok || start >= static_cast<uint64_t>(in->file->length)) {
    req->clip |= kReadBeyondFile;
    return kReadNothing;
  }
  const uint64_t w = static_cast<uint64_t>(req->width);
  const uint64_t rowBytes = w * size;
  const uint64_t pitchFile = static_cast<uint64_t>(c.sizeX) * size;
  auto* out = static_cast<uint8_t*>(buf->data);
  int32_t rows = 0;
  // Whole rows lie one after another in the file: read at once.
  const bool whole = req->width == c.sizeX;
  uint64_t pos = start;
  while (rows < req->height) {
    const uint64_t k = whole ? static_cast<uint64_t>(req->height - rows) : 1;
    uint8_t* dst = out + static_cast<uint64_t>(rows) * rowBytes;
    const int64_t got = __IOReadAt(in->file, dst, k * rowBytes, pos);
    const uint64_t g = got > 0 ? static_cast<uint64_t>(got) : 0;
    const uint64_t fullRows = g / rowBytes;
    rows += static_cast<int32_t>(fullRows);
    if (fullRows < k) {
      noteShrunk(in->file);
      // As for doubles: the whole elements of a cut row count, the rest of that row is zero.
      const uint64_t elems = (g - fullRows * rowBytes) / size;
      if (elems) {
        std::memset(dst + fullRows * rowBytes + elems * size, 0, rowBytes - elems * size);
        ++rows;
      }
      break;
    }
    pos += whole ? k * rowBytes : pitchFile;
  }
  if ((t & kDtSwapped) && size > 1) swapElements(out, static_cast<uint64_t>(rows) * w, size);
  const int r = delivered(buf, req, rows, 1, 1, 1);
  buf->type = (buf->type & ~kDtElemFullMask) | (t & ~kDtSwapped);
  buf->elemBytes = static_cast<uint32_t>(size);
  buf->pitch = static_cast<uint32_t>(rowBytes);
  // Not a block of doubles: never to be served again as one.
  buf->ready = 0;
  return r;
}

void __streamfile_BlocksAdjust(IOInput* in, int32_t N, int32_t O) {
  const int32_t L = in->lastFrame, F = in->firstFrame, C = in->curFrame, E = in->startFrame;
  if (N == O && L == N - 1) return;
  int32_t L2 = N - 1;
  if (O >= 1 && O != L + 1) {
    L2 = roundNearest(double(L + 1) * N / O) - 1;
    if (L2 < 1 || L2 > N - 1) L2 = N - 1;
  }
  if (N <= 0) L2 = 0;
  int32_t F2 = 0;
  if (F > 0) F2 = std::max(roundNearest(double(F + 1) * (L2 + 1) / (L + 1)) - 1, 0);
  if (F2 >= L2) F2 = L2 > 0 ? L2 - 1 : 0;
  const int32_t S = L - F + 1;
  int32_t C2 = F2, E2 = F2;
  if (S > 0 && N > 0) {
    const double scale = double(L2 - F2 + 1) / S;
    auto move = [&](int32_t m) {
      if (m <= F) return F2;
      const int32_t v = F2 + roundNearest((m - F + 1) * scale) - 1;
      return (v < F2 || v > L2) ? F2 : v;
    };
    C2 = move(C);
    E2 = move(E);
  }
  in->lastFrame = L2;
  in->firstFrame = F2;
  in->curFrame = C2;
  in->startFrame = E2;
}

void __io_InputSetInfo(IOInput* in, const FrmDescCore* core, int64_t available) {
  FrmDescCore c = *core;
  const int32_t count = available > 0 ? __streamfile_BlockCount(&c, available) : 1;
  __streamfile_BlocksAdjust(in, count, in->desc.core.frames);
  c.frames = count;
  in->desc.core = c;
}

int __io_InputRefit(IOInput* in, DataTypeCode value, int op, FrmDescCore* out) {
  if (!in || !out) return 0;
  FrmDataDesc& d = in->desc;
  FrmDescCore core = d.core;
  const DataTypeCode kinds = core.type & ~kDtElemFullMask;
  auto takeType = [&](DataTypeCode elem) {
    DataTypeCode t = (elem & kDtElemFullMask) | kinds;
    if ((t & (kDtComplex | kDtFurie | kDtSpectr)) && !(t & kDtFloat64)) t &= ~(kDtComplex | kDtFurie | kDtSpectr);
    if (t & kDtFloatMask) t &= ~kDtUnsigned;
    if (t & kDtInt8) t &= ~kDtSwapped;
    core.type = t;
    core.bits = __frm_DefaultBits(t);
    core.swap = (t & kDtSwapped) ? 1 : 0;
  };
  switch (op) {
    case 1: {
      const RawKeys* k = d.keys;
      if (k && (k->flags & kSetType)) {
        takeType(k->type);
      } else if (k && (k->flags & kSetByteOrder) && !(core.type & kDtInt8)) {
        takeType((core.type & ~kDtSwapped) | (k->type & kDtSwapped));
      }
      d.edited = 0;
      break;
    }
    case 0:
      takeType((core.type & ~kDtElemMask) | (value & kDtElemMask));
      d.edited = 0;
      break;
    case 7:
    case 8:
      core = op == 7 ? d.validatedCore : d.panelCore;
      takeType(core.type);
      d.edited = 0;
      break;
    case 2: case 3: case 4: case 5: case 6:
      d.edited = 1;
      break;
    default:
      return 0;
  }
  FrmSizes sizes{};
  const int how = __DescSizesForOp(&sizes, &core, &d, op);
  __DescRefit(&core, &d, &sizes, how);
  *out = core;
  return 1;
}

void __io_InputRereadInfo(IOInput* in) {
  if (__cell_input_SampleSize(in)) {
    in->readType = in->desc.core.type;
    __io_InputReadInfo(in);
  } else {
    __DConvSelectDefault(&in->conv);
  }
}
