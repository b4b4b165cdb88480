#include "io/collect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "io/datafit.h"
#include "io/iofile.h"
#include "io/kinds.h"
#include "io/registry.h"
#include "io/request.h"
#include "util/path.h"

namespace {

int collectAttach(void* context, IORequest* req) {
  auto* out = static_cast<std::vector<IODataSet>*>(context);
  IODataSet set{};
  set.desc = *req->desc;
  set.format = req->format;
  if (FrmHeader* h = req->header) {
    const size_t bytes = h->bytes ? h->bytes : sizeof(FrmHeader);
    set.header = static_cast<FrmHeader*>(std::malloc(bytes));
    if (!set.header) return -8;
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
    return -8;
  }
  return 2;
}

int tryFormat(const IOFormatIface* f, IORequest* req) {
  if (!f || !f->read) return -1;
  req->format = f;
  req->desc = nullptr;
  req->header = nullptr;
  const int r = f->read(req);
  __cell_input_OpenCtxReset(req);
  __IOFileRelease(&req->file);
  return r;
}

bool endsProbing(int r) { return r >= 2 || r == 0 || r == -7 || r == -2; }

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
  const IOAttachHook* previous = __cell_input_AttachHook();
  const IOAttachHook saved = previous ? *previous : IOAttachHook{};
  const IOAttachHook hook{collectAttach, out};
  __cell_input_SetAttachHook(&hook);
  IORequest req{};
  req.flags = flags ? flags : kOpenDefault;
  req.path = path;
  int r = -7;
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
  __cell_input_SetAttachHook(previous ? &saved : nullptr);
  return r;
}

namespace {

// One pass per element type; Store applies the scaling while the value is in a register.
template <typename Store>
void elemsTo(const void* src, uint64_t count, DataTypeCode type, double* dst, Store put) {
  const auto* b = static_cast<const uint8_t*>(src);
  const bool sw = (type & kDtSwapped) != 0;
  const bool un = (type & kDtUnsigned) != 0;
  if (type & kDtInt8) {
    if (un) for (uint64_t i = 0; i < count; ++i) put(dst[i], b[i]);
    else for (uint64_t i = 0; i < count; ++i) put(dst[i], static_cast<int8_t>(b[i]));
  } else if (type & kDtInt16) {
    for (uint64_t i = 0; i < count; ++i) {
      uint16_t v;
      std::memcpy(&v, b + 2 * i, 2);
      if (sw) v = __builtin_bswap16(v);
      put(dst[i], un ? static_cast<double>(v) : static_cast<double>(static_cast<int16_t>(v)));
    }
  } else if (type & (kDtInt20 | kDtInt24)) {
    const int bits = (type & kDtInt20) ? 20 : 24;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* p = b + 3 * i;
      uint32_t v = sw ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
      v &= (1u << bits) - 1;
      int32_t s = static_cast<int32_t>(v);
      if (!un && (v >> (bits - 1))) s -= 1 << bits;
      put(dst[i], un ? static_cast<double>(v) : static_cast<double>(s));
    }
  } else if (type & kDtInt32) {
    for (uint64_t i = 0; i < count; ++i) {
      uint32_t v;
      std::memcpy(&v, b + 4 * i, 4);
      if (sw) v = __builtin_bswap32(v);
      put(dst[i], un ? static_cast<double>(v) : static_cast<double>(static_cast<int32_t>(v)));
    }
  } else if (type & kDtFloat32) {
    for (uint64_t i = 0; i < count; ++i) {
      uint32_t v;
      std::memcpy(&v, b + 4 * i, 4);
      if (sw) v = __builtin_bswap32(v);
      float f;
      std::memcpy(&f, &v, 4);
      put(dst[i], f);
    }
  } else if (type & kDtFloat64) {
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t v;
      std::memcpy(&v, b + 8 * i, 8);
      if (sw) v = __builtin_bswap64(v);
      double d;
      std::memcpy(&d, &v, 8);
      put(dst[i], d);
    }
  } else if (type & kDtInt64) {
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t v;
      std::memcpy(&v, b + 8 * i, 8);
      if (sw) v = __builtin_bswap64(v);
      put(dst[i], un ? static_cast<double>(v) : static_cast<double>(static_cast<int64_t>(v)));
    }
  } else {
    for (uint64_t i = 0; i < count; ++i) put(dst[i], 0.0);
  }
}

}  // namespace

void __io_ElemsToF64(const void* src, uint64_t count, DataTypeCode type, double* dst, double scale, double zero) {
  if (scale == 1.0 && zero == 0.0)
    elemsTo(src, count, type, dst, [](double& d, double v) { d = v; });
  else
    elemsTo(src, count, type, dst, [scale, zero](double& d, double v) { d = v * scale + zero; });
}

int64_t __io_FrameReadF64(const IODataSet& set, int32_t frame, std::vector<double>* out) {
  const FrmDescCore& c = set.desc.core;
  if (!set.file || frame < 0 || frame >= c.frames) return -1;
  const uint32_t eb = __frm_ElemBytes(c.type, c.bits);
  if (!eb || c.sizeX <= 0) return -1;
  uint64_t count = static_cast<uint64_t>(c.sizeX) * static_cast<uint64_t>(std::max(c.sizeY, 1));
  for (int32_t f : {c.sizeZ, c.channels, c.layers})
    if (f >= 2 && __builtin_mul_overflow(count, static_cast<uint64_t>(f), &count)) return -1;
  const int64_t start = __streamfile_BlockOffset(&c, frame);
  const int64_t end = c.available > 0 ? c.available : set.file->length;
  if (start >= end) return 0;
  const uint64_t maxElems = static_cast<uint64_t>(end - start) / eb;
  if (count > maxElems) count = maxElems;
  try {
    out->resize(count);
  } catch (...) {
    return -1;
  }
  constexpr uint64_t kChunk = 1 << 22;
  std::vector<uint8_t> buf(std::min<uint64_t>(count * eb, kChunk));
  const uint64_t perChunk = buf.size() / eb;
  uint64_t done = 0;
  while (done < count) {
    const uint64_t want = std::min(perChunk, count - done);
    const int64_t got = __IOReadAt(set.file, buf.data(), want * eb, static_cast<uint64_t>(start) + done * eb);
    if (got <= 0) break;
    const uint64_t elems = static_cast<uint64_t>(got) / eb;
    double* dst = out->data() + done;
    __io_ElemsToF64(buf.data(), elems, c.type, dst, c.scale, c.zero);
    done += elems;
    if (elems < want) break;
  }
  out->resize(done);
  return static_cast<int64_t>(done);
}
