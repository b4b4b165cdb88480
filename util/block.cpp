#include "util/block.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "util/checked.h"
#include "util/log.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Chooses the plain or the non-temporal copy by size.
static void __BlockCopyAuto(void* dst, const void* src, size_t bytes);

namespace {

constexpr const char* kNameAlloc = "Alloc";

// A request of 0 bytes still gets a block: a success never leaves data null.
void* rawAlloc(uint64_t bytes, bool zero) {
  const size_t n = bytes ? static_cast<size_t>(bytes) : 1;
  return zero ? std::calloc(1, n) : std::malloc(n);
}

// Shared step of the reserve family. size is the 64-bit byte count or an overflow.
int reserve(DataBlock* b, bool overflow, uint64_t size, bool zero, bool alwaysNew, const char* name) {
  if (overflow || size > kBlockMaxBytes) {
    __clibError(name, kClibLargeSize);
    return kBlockTooLarge;
  }
  if (!alwaysNew && b->base && size <= b->capacity) {
    b->data = b->base;
    return kBlockReused;
  }
  std::free(b->base);
  b->base = rawAlloc(size, zero);
  if (!b->base) {
    b->data = nullptr;
    b->capacity = 0;
    return kBlockNoMemory;
  }
  b->data = b->base;
  b->capacity = static_cast<uint32_t>(size);
  return kBlockNew;
}

// The block takes p (of `bytes` bytes) as its owned base and data, freeing its old base.
void adopt(DataBlock* b, void* p, uint64_t bytes) {
  std::free(b->base);
  b->data = b->base = p;
  b->capacity = static_cast<uint32_t>(bytes);
}

bool tooLarge(uint64_t bytes) {
  if (bytes <= kBlockMaxBytes) return false;
  __clibError(kNameAlloc, kClibLargeSize);
  return true;
}

// Elements of `unit` bytes that fit a block of `bytes` beside `perElemExtra` bytes each
// (`areas` main-sized areas side by side). A unit too large to compute fits no element.
uint64_t fitCount(uint64_t bytes, uint64_t unit, uint64_t areas, uint64_t perElemExtra) {
  uint64_t per;
  if (!checkedMul(unit, areas, per) || !checkedAdd(per, perElemExtra, per)) return 0;
  return per ? bytes / per : 0;
}

// Element size x width: two 32-bit words never overflow 64 bits (twice that can).
uint64_t unitOf(const DataBlockE* b, uint32_t width) { return uint64_t{b->elemSize} * width; }

// Bytes of the owned block from p to its end; `fallback` when p lies outside it.
uint64_t bytesFrom(const DataBlock* b, const void* p, uint64_t fallback) {
  const auto base = reinterpret_cast<uintptr_t>(b->base);
  const auto q = reinterpret_cast<uintptr_t>(p);
  if (!base || q < base || q - base > b->capacity) return fallback;
  return b->capacity - (q - base);
}

// At most `want` bytes, and never past the end of the old block when p lies in it.
uint64_t readable(const DataBlock* b, const void* p, uint64_t want) {
  const uint64_t left = bytesFrom(b, p, want);
  return want < left ? want : left;
}

// Bytes of the elements in use (count x unit) that fit a new block of `room` bytes.
uint64_t inUse(const DataBlock* b, uint64_t unit, uint64_t room) {
  uint64_t keep;
  if (!checkedMul(b->count, unit, keep) || keep > room) keep = room;
  return keep;
}

}  // namespace

int __DataAlloc(DataBlockSized* b, uint32_t n) {
  if (!b) return kBlockNoMemory;
  if (n == 0) return kBlockReused;
  uint64_t size = 0;
  bool ok = checkedMul3(n, b->elemSize, b->channels, size);
  if (ok && b->extra) ok = checkedMul(size, uint64_t{1} + b->extra, size);
  return reserve(b, !ok, size, true, false, "__DataAlloc");
}

int __BlockReserve8(DataBlockE* b, uint32_t n) {
  if (!b) return kBlockNoMemory;
  if (n == 0) return kBlockReused;
  uint64_t size = 0;
  const bool ok = checkedMul3(n, 8, b->elemSize, size);
  return reserve(b, !ok, size, false, false, kNameAlloc);
}

int __BlockReserve(DataBlockSized* b, uint32_t n) {
  if (!b) return kBlockNoMemory;
  if (n == 0) return kBlockReused;
  uint64_t size = 0;
  const bool ok = checkedMul3(n, b->channels, b->elemSize, size);
  return reserve(b, !ok, size, true, false, kNameAlloc);
}

int __BlockAllocZero(DataBlock* b, uint64_t bytes) {
  if (!b) return kBlockNoMemory;
  if (bytes == 0) return kBlockReused;
  return reserve(b, false, bytes, true, true, kNameAlloc);
}

int __BlockAlloc(DataBlock* b, uint64_t bytes) {
  if (!b || tooLarge(bytes)) return 0;
  void* p = rawAlloc(bytes, false);
  if (!p) return 0;
  adopt(b, p, bytes);
  return 1;
}

int __BlockEnsure(DataBlock* b, uint64_t bytes) {
  if (!b) return 0;
  if (b->base && b->capacity >= bytes) {
    b->data = b->base;
    return 1;
  }
  if (tooLarge(bytes)) return 0;
  void* p = rawAlloc(bytes, true);
  if (!p) {
    b->data = nullptr;
    return 0;
  }
  adopt(b, p, bytes);
  return 1;
}

int __BlockGrow(DataBlockE* b, uint64_t bytes, uint32_t width) {
  if (!b) return 0;
  if (b->count == 0) return __BlockAlloc(b, bytes);
  if (tooLarge(bytes)) return 0;
  void* p = rawAlloc(bytes, false);
  if (!p) return 0;
  if (b->data) __BlockCopyAuto(p, b->data, readable(b, b->data, inUse(b, unitOf(b, width), bytes)));
  adopt(b, p, bytes);
  return 1;
}

int __BlockGrowMask(DataBlockMask* b, uint64_t bytes, uint32_t width) {
  if (!b) return 0;
  if (b->count == 0) {
    // Every caller passes a width of 4; an empty record is laid out for it.
    if (!__BlockAlloc(b, bytes)) return 0;
    const uint64_t unit4 = uint64_t{b->elemSize} * 4;
    b->mask = static_cast<uint8_t*>(b->base) + unit4 * fitCount(b->capacity, unit4, 1, 1);
    return 1;
  }
  if (tooLarge(bytes)) return 0;
  const uint64_t unit = unitOf(b, width);
  const uint64_t n = fitCount(bytes, unit, 1, 1);
  void* p = rawAlloc(bytes, false);
  if (!p) return 0;
  const uint64_t keep = b->count < n ? b->count : n;
  uint8_t* newMask = static_cast<uint8_t*>(p) + n * unit;
  if (b->data) __BlockCopyAuto(p, b->data, readable(b, b->data, keep * unit));
  if (b->mask) std::memcpy(newMask, b->mask, readable(b, b->mask, keep));
  adopt(b, p, bytes);
  b->mask = newMask;
  return 1;
}

int __BlockGrow3(DataBlock3* b, uint64_t bytes, uint32_t width) {
  if (!b) return 0;
  const uint64_t unit = unitOf(b, width);
  if (b->count == 0) {
    if (!__BlockAlloc(b, bytes)) return 0;
    const uint64_t n = fitCount(b->capacity, unit, 2, 4);
    b->area2 = static_cast<uint8_t*>(b->base) + n * unit;
    b->area3 = static_cast<uint8_t*>(b->base) + 2 * n * unit;
    return 1;
  }
  if (tooLarge(bytes)) return 0;
  const uint64_t n = fitCount(bytes, unit, 2, 4);
  void* p = rawAlloc(bytes, false);
  if (!p) return 0;
  const uint64_t keep = b->count < n ? b->count : n;
  uint8_t* base = static_cast<uint8_t*>(p);
  if (b->data) __BlockCopyAuto(base, b->data, readable(b, b->data, keep * unit));
  if (b->area2) __BlockCopyAuto(base + n * unit, b->area2, readable(b, b->area2, keep * unit));
  if (b->area3) std::memcpy(base + 2 * n * unit, b->area3, readable(b, b->area3, keep * 4));
  adopt(b, p, bytes);
  b->area2 = base + n * unit;
  b->area3 = base + 2 * n * unit;
  return 1;
}

void __BlockFree(DataBlock* b) {
  if (b && b->base) std::free(b->base);
}

void __BlockFreeClear(DataBlock* b) {
  if (!b) return;
  std::free(b->base);
  b->data = b->base = nullptr;
  b->capacity = 0;
}

void __BlockFreeBase(DataBlock* b) {
  if (!b) return;
  std::free(b->base);
  b->base = nullptr;
  b->capacity = 0;
}

namespace {

// Frees the owned base and clears every field of the block's form.
template <typename Block>
void freeZero(Block* b) {
  if (!b) return;
  std::free(b->base);
  *b = Block{};
}

}  // namespace

void __BlockFreeZero16(DataBlock* b) { freeZero(b); }
void __BlockFreeZero20(DataBlockE* b) { freeZero(b); }
void __BlockFreeZero24(DataBlockMask* b) { freeZero(b); }
void __BlockFreeZero28(DataBlock3* b) { freeZero(b); }

void __BlockCopy(void* dst, const void* src, size_t bytes) {
  if (bytes) std::memcpy(dst, src, bytes);
}

void __BlockCopyNT(void* dst, const void* src, size_t bytes) {
  if (!bytes) return;
#if defined(__SSE2__)
  auto* d = static_cast<uint8_t*>(dst);
  auto* s = static_cast<const uint8_t*>(src);
  // Bring the destination to a 16-byte boundary; streaming stores need it.
  size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
  if (head > bytes) head = bytes;
  std::memcpy(d, s, head);
  d += head, s += head, bytes -= head;
  for (; bytes >= 64; d += 64, s += 64, bytes -= 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), e);
  }
  std::memcpy(d, s, bytes);
  _mm_sfence();
#else
  std::memcpy(dst, src, bytes);
#endif
}

static void __BlockCopyAuto(void* dst, const void* src, size_t bytes) {
  if (bytes >= kBlockCopyNTFrom)
    __BlockCopyNT(dst, src, bytes);
  else
    __BlockCopy(dst, src, bytes);
}

void __DataCopyScaled(DataBlockSized* dst, const DataSeries* src, double offset, double scale) {
  if (!dst || !src || !dst->data) return;
  const uint32_t perDst = dst->elemSize;
  if (perDst != 1 && perDst != 2) return;
  const bool complex = (src->type & kDtComplex) != 0;
  const uint32_t perSrc = src->perElem == 2 ? 2 : 1;
  auto* out = static_cast<double*>(dst->data);
  const uint64_t dstBytesLeft = bytesFrom(dst, dst->data, uint64_t{dst->count} * perDst * 8);

  uint32_t n = dst->count < src->count ? dst->count : src->count;
  if (uint64_t{n} * perDst * 8 > dstBytesLeft) n = static_cast<uint32_t>(dstBytesLeft / (perDst * 8));
  if (dst->count > src->count) {
    // Rows beyond the source are cleared, as far as the block reaches.
    const uint64_t row = uint64_t{8} * perDst * (uint64_t{1} + dst->extra);
    const uint64_t start = uint64_t{n} * perDst * 8;
    uint64_t len = uint64_t{dst->count - src->count} * row;
    if (start < dstBytesLeft) {
      if (len > dstBytesLeft - start) len = dstBytesLeft - start;
      std::memset(reinterpret_cast<uint8_t*>(out) + start, 0, len);
    }
  }
  if (!src->data) return;

  auto scaled = [offset, scale](double x) {
    const double v = (x - offset) * scale;
    return std::isfinite(v) ? v : 0.0;
  };
  const double* in = src->data;
  if (perDst == 1) {
    const uint32_t step = (perSrc == 1 ? 1u : 2u) * (complex ? 2u : 1u);
    for (uint32_t i = 0; i < n; ++i) out[i] = scaled(in[uint64_t{i} * step]);
    return;
  }
  if (perSrc == 1 && !complex) {
    for (uint32_t i = 0; i < n; ++i) {
      out[2 * uint64_t{i}] = scaled(in[i]);
      out[2 * uint64_t{i} + 1] = 0.0;
    }
  } else if (perSrc == 2 && complex) {
    // Groups of four doubles: the real part first, the imaginary part last.
    for (uint32_t i = 0; i < n; ++i) {
      out[2 * uint64_t{i}] = scaled(in[4 * uint64_t{i}]);
      out[2 * uint64_t{i} + 1] = scaled(in[4 * uint64_t{i} + 3]);
    }
  } else {
    for (uint32_t i = 0; i < n; ++i) {
      out[2 * uint64_t{i}] = scaled(in[2 * uint64_t{i}]);
      out[2 * uint64_t{i} + 1] = scaled(in[2 * uint64_t{i} + 1]);
    }
  }
}

// The 16-bit converters and statistics read swapped sources as they stand rather than swap
// them here in place, so that one block can be read twice alike (dconv/dconv.h).
void __BlockSwap16(void* buffer, size_t bytes) {
  if (!buffer || bytes < 2) return;
  auto* p = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const uint8_t t = p[i];
    p[i] = p[i + 1];
    p[i + 1] = t;
  }
}

void __sincosExact(double* s, double* c, double degrees) {
  double sv, cv;
  if (degrees == 0.0) {
    sv = 0.0, cv = 1.0;
  } else if (degrees == 180.0 || degrees == -180.0) {
    sv = 0.0, cv = -1.0;
  } else if (degrees == 90.0 || degrees == -270.0) {
    sv = 1.0, cv = 0.0;
  } else if (degrees == -90.0 || degrees == 270.0) {
    sv = -1.0, cv = 0.0;
  } else {
    const double r = degrees * 0.017453292519943295;
    sv = std::sin(r), cv = std::cos(r);
  }
  if (s) *s = sv;
  if (c) *c = cv;
}

// Aligned blocks keep two words before the pointer: the raw block and the size asked for,
// so that a reallocation copies exactly the bytes that belong to the old block.
namespace {
struct AlignedHead {
  void* raw;
  size_t size;
};

void* alignedAllocImpl(size_t size, size_t alignment, bool zero) {
  if (alignment < 4) alignment = 4;
  if (alignment & (alignment - 1)) return nullptr;
  uint64_t total;
  if (!checkedAdd(size, alignment, total) || !checkedAdd(total, sizeof(AlignedHead), total)) return nullptr;
  void* raw = zero ? std::calloc(1, total) : std::malloc(total);
  if (!raw) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(AlignedHead);
  const uintptr_t p = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
  const AlignedHead head{raw, size};
  std::memcpy(reinterpret_cast<void*>(p - sizeof(AlignedHead)), &head, sizeof head);
  return reinterpret_cast<void*>(p);
}

AlignedHead headOf(void* p) {
  AlignedHead h;
  std::memcpy(&h, static_cast<uint8_t*>(p) - sizeof(AlignedHead), sizeof h);
  return h;
}
}  // namespace

void* __alignedAlloc(size_t size, size_t alignment) { return alignedAllocImpl(size, alignment, false); }

void* __alignedRealloc(void* p, size_t size, size_t alignment) {
  if (!p) return alignedAllocImpl(size, alignment, true);
  void* q = alignedAllocImpl(size, alignment, false);
  if (!q) return nullptr;
  const AlignedHead old = headOf(p);
  const size_t keep = old.size < size ? old.size : size;
  std::memcpy(q, p, keep);
  std::memset(static_cast<uint8_t*>(q) + keep, 0, size - keep);
  std::free(old.raw);
  return q;
}

void __alignedFree(void* p) {
  if (p) std::free(headOf(p).raw);
}
