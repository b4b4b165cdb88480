#include "io/collect.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "dconv/dconv.h"
#include "io/datafit.h"
#include "io/iocodes.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "io/registry.h"
#include "io/request.h"
#include "util/path.h"

namespace {

int collectAttach(void* context, IORequest* req) {
  if (req->flags & kOpenTestOnly) return kIoDone;
  auto* out = static_cast<std::vector<IODataSet>*>(context);
  IODataSet set{};
  set.desc = *req->desc;
  set.format = req->format;
  if (FrmHeader* h = req->header) {
    const size_t bytes = h->bytes ? h->bytes : sizeof(FrmHeader);
    set.header = static_cast<FrmHeader*>(std::malloc(bytes));
    if (!set.header) return kIoNoMemory;
    std::memcpy(static_cast<void*>(set.header), h, bytes);
    req->header = nullptr;  // the copy owns the cards now
  }
  set.file = req->file;
  ++set.file->refs;
  req->desc->keys = nullptr;
  req->desc = nullptr;
  try {
    out->push_back(set);
  } catch (...) {
    __io_DataSetFree(&set);
    return kIoNoMemory;
  }
  return kIoDone;
}

int tryFormat(const IOFormatIface* f, IORequest* req) {
  if (!f || !f->read) return kIoBadArgument;
  req->format = f;
  req->desc = nullptr;
  req->header = nullptr;
  __cell_input_RefusalTake(nullptr, 0);
  const int r = f->read(req);
  __cell_input_OpenCtxReset(req);
  __IOFileRelease(&req->file);
  return r;
}

// Whether the trial's result ends the probing: a reader that knew the file and refused it
// (its reason is in the log) ends it too.
bool endsProbing(int r) {
  const bool refused = __cell_input_RefusalTake(nullptr, 0) && r < kIoDone;
  return refused || ioEndsProbing(r);
}

}  // namespace

void __io_DataSetFree(IODataSet* set) {
  if (!set) return;
  if (set->header) {
    if (set->format && set->format->release) set->format->release(set->header);
    else __frm_HeaderRelease(set->header);
    __hdr_ListFree(&set->header->cards);
    std::free(set->header);
    set->header = nullptr;
  }
  __rawkeys_Free(set->desc.keys);
  set->desc.keys = nullptr;
  __IOFileRelease(&set->file);
}

int __io_ProbeRead(const char* path, const IOFormatIface* format, uint32_t flags, std::vector<IODataSet>* out) {
  const IOAttachHook saved = __cell_input_AttachHook();
  __cell_input_AttachHookSet({collectAttach, out});
  IORequest req{};
  req.flags = flags ? flags : kOpenDefault;
  req.path = path;
  int r = kIoUnsupported;
  if (format) {
    r = tryFormat(format, &req);
  } else if (IOFormatCount() > 0) {
    std::vector<int> results(static_cast<size_t>(IOFormatCount()), 0);
    int len = 0;
    const int off = __pathNameOffset(path, &len);
    const char* dot = off >= 0 ? std::strrchr(path + off, '.') : nullptr;
    const char* ext = dot ? dot + 1 : "";
    bool done = false;
    for (int i = 0; i < IOFormatCount() && !done; ++i) {
      const IOFormatIface* f = IOFormatAt(i);
      if (!__frm_ExtListHas(f->extensions, ext)) continue;
      r = results[static_cast<size_t>(i)] = tryFormat(f, &req);
      if (results[static_cast<size_t>(i)] == 0) results[static_cast<size_t>(i)] = 1;
      done = endsProbing(r);
    }
    for (int i = 0; i < IOFormatCount() && !done; ++i) {
      const IOFormatIface* f = IOFormatAt(i);
      if (results[static_cast<size_t>(i)] || (f->flags & kFmtNoBlind)) continue;
      r = tryFormat(f, &req);
      done = endsProbing(r);
    }
  }
  __cell_input_AttachHookSet(saved);
  return r;
}

namespace {

// Stored elements go through a small buffer that stays in the cache between the read and the
// conversion; one per thread, made on first use and kept.
constexpr uint64_t kStagingBytes = 256 * 1024;

uint8_t* staging() {
  thread_local std::unique_ptr<uint8_t[]> buf;
  if (!buf) buf.reset(new (std::nothrow) uint8_t[kStagingBytes]);
  return buf.get();
}

// Where block `frame` lies and how many elements of how many bytes it holds (cut at the end of
// the data); false for a request that cannot be read.
struct FramePlan {
  int64_t start = 0;
  uint64_t count = 0;
  uint32_t elemBytes = 0;
};

bool planFrame(const IODataSet& set, int32_t frame, FramePlan* p) {
  const FrmDescCore& c = set.desc.core;
  if (!set.file || frame < 0 || frame >= c.frames) return false;
  p->elemBytes = __frm_ElemBytes(c.type, c.bits);
  if (!p->elemBytes || c.sizeX <= 0) return false;
  uint64_t count = static_cast<uint64_t>(c.sizeX) * static_cast<uint64_t>(std::max(c.sizeY, 1));
  for (int32_t f : {c.sizeZ, c.channels, c.layers})
    if (f >= 2 && __builtin_mul_overflow(count, static_cast<uint64_t>(f), &count)) return false;
  p->start = __streamfile_BlockOffset(&c, frame);
  const int64_t end = c.available > 0 ? c.available : set.file->length;
  p->count = p->start >= end ? 0 : std::min(count, static_cast<uint64_t>(end - p->start) / p->elemBytes);
  return true;
}

// The 20- and 24-bit packed integers, which the converters do not have: three bytes each.
void packedToF64(const uint8_t* b, uint64_t count, DataTypeCode type, double* dst, double scale, double zero,
                 bool plain) {
  const bool sw = (type & kDtSwapped) != 0;
  const bool un = (type & kDtUnsigned) != 0;
  const int bits = (type & kDtInt20) ? 20 : 24;
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* p = b + 3 * i;
    uint32_t v = sw ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    v &= (1u << bits) - 1;
    int32_t s = static_cast<int32_t>(v);
    if (!un && (v >> (bits - 1))) s -= 1 << bits;
    const double x = un ? static_cast<double>(v) : static_cast<double>(s);
    dst[i] = plain ? x : x * scale + zero;
  }
}

// How the stored elements of a type become doubles.
struct Reading {
  enum Way { Convert, Copy, Packed, Zero } way = Zero;
  DConvCellFields cell{};
  bool swapped = false;  // Copy: 64-bit floats in the other byte order
  bool plain = true;     // scale 1 and zero 0
};

void chooseReading(const FrmDataDesc& d, Reading* r) {
  const FrmDescCore& c = d.core;
  r->plain = c.scale == 1.0 && c.zero == 0.0;
  if (c.type & (kDtInt20 | kDtInt24) && !(c.type & (kDtInt8 | kDtInt16))) {
    r->way = Reading::Packed;
    return;
  }
  if ((c.type & kDtFloat64) && !(c.type & (kDtInt8 | kDtInt16 | kDtInt32 | kDtFloat32)) && r->plain) {
    // The stored doubles as they are (a signalling NaN keeps its bits too).
    r->way = Reading::Copy;
    r->swapped = (c.type & kDtSwapped) != 0;
    return;
  }
  if (!(c.type & (kDtInt8 | kDtInt16 | kDtInt32 | kDtFloat32 | kDtFloat64 | kDtInt64))) return;
  __DConvInfoSelect(&r->cell, &r->cell.param, c.type, kDtFloat64);
  if (r->cell.convSrcType == 0) return;
  r->way = Reading::Convert;
  r->cell.param.scale = c.scale;
  // x * 1 + -0.0 is x itself, -0.0 included; + 0.0 would turn -0.0 into +0.0.
  r->cell.param.offset = r->plain ? -0.0 : c.zero;
  r->cell.param.validity = 0;
  r->cell.param.blankSet = __frm_BlankApplies(&d, r->cell.convSrcType) ? 1 : 0;
  r->cell.param.blank = d.blank;
}

// Turns n stored elements at src into doubles at dst. For the Copy and 64-bit ways src may be
// dst itself: every element is read before its place is written.
void toF64(Reading& r, const FrmDescCore& c, const uint8_t* src, uint64_t n, double* dst) {
  switch (r.way) {
    case Reading::Convert:
      r.cell.convert(src, static_cast<int>(n), &r.cell.param, dst);
      break;
    case Reading::Copy:
      if (r.swapped) {
        for (uint64_t i = 0; i < n; ++i) {
          uint64_t v;
          std::memcpy(&v, src + 8 * i, 8);
          v = __builtin_bswap64(v);
          std::memcpy(dst + i, &v, 8);
        }
      } else if (static_cast<const void*>(src) != dst) {
        std::memcpy(dst, src, 8 * n);
      }
      break;
    case Reading::Packed:
      packedToF64(src, n, c.type, dst, c.scale, c.zero, r.plain);
      break;
    case Reading::Zero:
      std::fill(dst, dst + n, 0.0);
      break;
  }
}

}  // namespace

int64_t __io_FrameCount(const IODataSet& set, int32_t frame) {
  FramePlan p;
  return planFrame(set, frame, &p) ? static_cast<int64_t>(p.count) : kIoBadArgument;
}

int64_t __io_FrameReadF64Into(const IODataSet& set, int32_t frame, double* out, uint64_t room) {
  FramePlan p;
  if (!planFrame(set, frame, &p) || (!out && p.count)) return kIoBadArgument;
  const FrmDescCore& c = set.desc.core;
  const uint64_t count = std::min(p.count, room);
  Reading r;
  chooseReading(set.desc, &r);
  // Elements of 8 bytes are read straight into their place and converted there.
  const bool direct = p.elemBytes == 8;
  uint8_t* stage = direct ? nullptr : staging();
  if (!direct && !stage) return kIoBadArgument;
  const uint64_t perChunk = kStagingBytes / p.elemBytes;
  uint64_t done = 0;
  while (done < count) {
    const uint64_t want = std::min(perChunk, count - done);
    uint8_t* buf = direct ? reinterpret_cast<uint8_t*>(out + done) : stage;
    const int64_t got = __IOReadAt(set.file, buf, want * p.elemBytes, static_cast<uint64_t>(p.start) + done * p.elemBytes);
    if (got <= 0) break;
    const uint64_t elems = static_cast<uint64_t>(got) / p.elemBytes;
    toF64(r, c, buf, elems, out + done);
    done += elems;
    if (elems < want) break;
  }
  return static_cast<int64_t>(done);
}

int64_t __io_FrameReadF64(const IODataSet& set, int32_t frame, F64Frame* out) {
  const int64_t n = __io_FrameCount(set, frame);
  if (n < 0 || !out || !out->reserve(static_cast<uint64_t>(n))) return kIoBadArgument;
  const int64_t got = __io_FrameReadF64Into(set, frame, out->data(), static_cast<uint64_t>(n));
  out->setCount(got > 0 ? static_cast<uint64_t>(got) : 0);
  return got;
}

int64_t __io_FrameReadF64(const IODataSet& set, int32_t frame, std::vector<double>* out) {
  const int64_t n = __io_FrameCount(set, frame);
  if (n < 0 || !out) return kIoBadArgument;
  try {
    out->resize(static_cast<uint64_t>(n));
  } catch (...) {
    return kIoBadArgument;
  }
  const int64_t got = __io_FrameReadF64Into(set, frame, out->data(), static_cast<uint64_t>(n));
  out->resize(got > 0 ? static_cast<uint64_t>(got) : 0);
  return got;
}

// Blocks from 4 MiB on are mapped whole and offered huge pages: a read then faults in a few
// hundred pages instead of a hundred thousand.
constexpr uint64_t kMapFrom = 4 << 20;
constexpr uint64_t kHugePage = 2 << 20;

bool F64Frame::reserve(uint64_t n) {
  release();
  if (n > (UINT64_MAX >> 4)) return false;
  const uint64_t bytes = n * sizeof(double);
  if (bytes >= kMapFrom) {
    const uint64_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    const uint64_t len = rounded + kHugePage;  // room to start on a huge-page boundary
    void* m = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return false;
    const auto base = reinterpret_cast<uintptr_t>(m);
    const uintptr_t aligned = (base + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
#endif
    mapping_ = m;
    mapped_ = len;
    data_ = reinterpret_cast<double*>(aligned);
  } else {
    data_ = static_cast<double*>(std::malloc(bytes ? bytes : 1));
    if (!data_) return false;
  }
  count_ = n;
  return true;
}

void F64Frame::release() {
  if (mapping_) munmap(mapping_, mapped_);
  else std::free(data_);
  mapping_ = nullptr;
  mapped_ = 0;
  data_ = nullptr;
  count_ = 0;
}
