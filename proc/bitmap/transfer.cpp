/*
 * Holds the transfer functions that turn a source row into the doubles the palettes colour, and
 * switches between them for a RangeState. The data functions read the range through Affine and
 * their parameters s1, s2, shift and mask from the state, writing into rowBuf; the test functions
 * only fill rowBuf. __range_transfer_select finds the list for the state's channel count, saves
 * the outgoing function's parameters and loads the incoming one's, so each function keeps its own
 * settings across switches.
 */
#include "proc/bitmap/transfer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "proc/stage_io.h"
#include "util/numconv.h"

namespace {

constexpr uint32_t kRowsNone = 0;
constexpr uint32_t kRowsS1 = kTransferRowS1;
constexpr uint32_t kRowsS12 = kTransferRowS1 | kTransferRowS2;
constexpr uint32_t kRowsAll = kTransferRowS1 | kTransferRowS2 | kTransferRowShift | kTransferRowMask;

// Range(v) times s, as v × (factor × s) − (offset × factor) × s with both products per row.
// The two products round apart, so a value at the minimum could land a few ulps off 0 (and
// the logarithm would then show it far below 0); the minimum itself maps to 0 exactly.
struct Affine {
  double a, b, off;
  // For example minimum 2, factor 0.25 and s = 1 map 6 to 6 · 0.25 − 0.5 = 1.
  Affine(const RangeState* r, double s) : a(r->factor * s), b((r->offset * r->factor) * s), off(r->offset) {}
  double operator()(double v) const { return v == off ? 0.0 : v * a - b; }
};

double* rowOut(RangeState* r) { return static_cast<double*>(r->rowBuf.data); }

// The data functions share the loop: the exclusion value always becomes 0.
template <class F>
void dataRow(const double* src, uint32_t count, RangeState* r, F f) {
  double* out = rowOut(r);
  if (!out || !src) return;
  for (uint32_t i = 0; i < count; ++i) out[i] = src[i] == kExcludeValue ? 0.0 : f(src[i]);
}

}  // namespace

void __conv1d_range(const double* src, uint32_t count, RangeState* r) {
  const Affine s1(r, r->s1);
  dataRow(src, count, r, [&](double v) { return s1(v); });
}

void __conv1d_bits_shift(const double* src, uint32_t count, RangeState* r) {
  const Affine s2(r, r->s2);
  const uint32_t shift = r->shift, mask = r->mask;
  // The result is scaled back by 2^(shift + 1), with the exponent capped so ldexp stays small.
  const double scale = std::ldexp(1.0, static_cast<int>(std::min<uint32_t>(shift, 31) + 1)), s1 = r->s1;
  dataRow(src, count, r, [&](double v) {
    // With the defaults (shift 2, mask 0xFF, s1 = s2 = 1), a range value of 1 gives t = 255, q =
    // 255 and m = 63, and 63 · 8 / 255 is about 1.98.
    const double t = 255.0 * s2(v);
    uint32_t q;
    if (t > 4294967295.0)
      q = 0xFFFFFFFFu;
    else if (t >= 2.220446049250313e-16)
      q = satRoundEven<uint32_t>(t);
    else
      return 0.0;
    // Shifting a 32-bit value by 32 or more is undefined in C++, so those shifts give 0.
    const uint32_t m = shift < 32 ? (q >> shift) & mask : 0;
    return static_cast<double>(m) * scale * s1 / 255.0;
  });
}

void __conv1d_exp(const double* src, uint32_t count, RangeState* r) {
  const Affine s2(r, r->s2);
  const double s1 = r->s1;
  // The limit keeps s1 · u finite and is not used when s1 is at most 1. The defaults map a range
  // value of 1 to 0.02 · (e^9.14 − 1), about 186.
  const double limit = s1 > 1.0 ? DBL_MAX / s1 : 0.0;
  dataRow(src, count, r, [&](double v) {
    const double t = s2(v);
    if (t <= 0.0) return 0.0;
    const double u = std::exp(t) - 1.0;
    if (s1 > 1.0 && u >= limit) return 2147483647.0;
    return s1 * u;
  });
}

void __conv1d_log(const double* src, uint32_t count, RangeState* r) {
  const Affine s2(r, r->s2);
  const double s1 = r->s1;
  dataRow(src, count, r, [&](double v) {
    const double t = s2(v);
    // Non-positive and NaN arguments give 0. The defaults map a range value of 1 to 0.7 · log10
    // 24, about 0.97.
    return t > 0.0 ? s1 * std::log10(t) : 0.0;
  });
}

void __conv1d_byte_swap(const double* src, uint32_t count, RangeState* r) {
  const Affine s2(r, r->s2);
  const double f = r->s1 * 4.656612875245797e-10;
  dataRow(src, count, r, [&](double v) {
    const double t = std::min(s2(v), 1.0) * 2147483647.0;
    // The 32-bit conversion of the processor: out of range (and NaN) gives 0x80000000.
    const int64_t wide = truncInt64Hw(t);
    const uint32_t i = (wide < INT32_MIN || wide > INT32_MAX) ? 0x80000000u : static_cast<uint32_t>(wide);
    // Swaps the two bytes of each 16-bit half, so 0x11223344 becomes 0x22114433, which is then
    // read back as a signed 32-bit number.
    const uint32_t sw = ((i & 0x00FF00FFu) << 8) | ((i >> 8) & 0x00FF00FFu);
    int32_t si;
    std::memcpy(&si, &sw, sizeof si);
    return static_cast<double>(si) * f;
  });
}

void __conv1d_test_palette(const double*, uint32_t count, RangeState* r) {
  double* out = rowOut(r);
  if (!out) return;
  // A ramp from 0 at the first pixel to 1 at the last, ignoring the source; a single pixel gets 0.
  for (uint32_t i = 0; i < count; ++i) out[i] = count > 1 ? i / static_cast<double>(count - 1) : 0.0;
}

void __conv1d_gamma(const double*, uint32_t count, RangeState* r) {
  double* out = rowOut(r);
  if (!out) return;
  const double g = r->s1 > 0.0 ? r->s1 : 0.0;
  // The ramp raised to s1, with negatives taken as 0; the default 2 gives 0, 0.25 and 1 over three
  // pixels.
  for (uint32_t i = 0; i < count; ++i) out[i] = std::pow(count > 1 ? i / static_cast<double>(count - 1) : 0.0, g);
}

void __conv1d_test_box(const double*, uint32_t count, RangeState* r) {
  double* out = rowOut(r);
  if (!out) return;
  for (uint32_t i = 0; i < count; ++i) out[i] = 1.0;
}

// The values here are what a function starts from until its saved record exists.
constexpr TransferFunc kTransferFuncs[] = {
    {1.0, 1.0, 2, 0xFF, "s1 * Range( val )", __conv1d_range, nullptr, kRowsS1},
    {1.0, 1.0, 2, 0xFF, "s1 * BitsShift( s2 * Range(val) )", __conv1d_bits_shift, nullptr, kRowsAll},
    {0.02, 9.14, 2, 0xFF, "s1 * (Exp( s2 * Range(val) ) - 1)", __conv1d_exp, nullptr, kRowsS12},
    {0.7, 24.0, 2, 0xFF, "s1 * Log( s2 * Range(val) )", __conv1d_log, nullptr, kRowsS12},
    {1.0, 0.1, 2, 0xFF, "s1 * ByteSwap( s2 * Range(val) )", __conv1d_byte_swap, nullptr, kRowsS12},
    {1.0, 1.0, 2, 0xFF, "Test Palette", __conv1d_test_palette, nullptr, kRowsNone},
    {2.0, 1.0, 2, 0xFF, "Palette( gamma )", __conv1d_gamma, nullptr, kRowsS1},
    {1.0, 1.0, 2, 0xFF, "Test box", __conv1d_test_box, nullptr, kRowsNone},
};
constexpr int kTransferFuncCount = sizeof(kTransferFuncs) / sizeof(kTransferFuncs[0]);

namespace {

// The one-channel list, ended by an empty slot.
constexpr const TransferFunc* kListMono[] = {&kTransferFuncs[0], &kTransferFuncs[1], &kTransferFuncs[2],
                                             &kTransferFuncs[3], &kTransferFuncs[4], &kTransferFuncs[5],
                                             &kTransferFuncs[6], &kTransferFuncs[7], nullptr};

struct TransferList {
  uint32_t channels;
  const TransferFunc* const* list;
};
// Searched by channel count up to the entry with a null list; only one-channel data has functions.
constexpr TransferList kTransferLists[] = {
    {1, kListMono},
    {0, nullptr},
};

// Data of a channel count without a list shows the test ramp.
constexpr const TransferFunc* kTransferNoList = &kTransferFuncs[5];

int32_t listLen(const TransferFunc* const* list) {
  int32_t n = 0;
  while (n < 256 && list[n]) ++n;
  // As with the palette count, a scan that reaches 255 gives 0, which is treated as no list.
  return n == 255 ? 0 : n;
}

void loadDefaults(RangeState* r, const TransferFunc* f) {
  r->s1 = f->s1, r->s2 = f->s2, r->shift = f->shift, r->mask = f->mask;
}

}  // namespace

const TransferFunc* __range_transfer_list(RangeState* r, int32_t* index) {
  const TransferFunc* const* list = nullptr;
  for (const TransferList* l = kTransferLists; l->list; ++l) {
    if (l->channels == r->channels) {
      list = l->list;
      break;
    }
  }
  const int32_t len = list ? listLen(list) : 0;
  if (len == 0) {
    *index = 0;
    return kTransferNoList;
  }
  // Records are grown to the list length with the new ones zeroed, so they are not yet valid. If
  // realloc fails, the old block and count stay.
  if (r->savedCount < static_cast<uint32_t>(len)) {
    auto* grown = static_cast<TransferSaved*>(std::realloc(r->saved, sizeof(TransferSaved) * len));
    if (grown) {
      std::memset(grown + r->savedCount, 0, sizeof(TransferSaved) * (len - r->savedCount));
      r->saved = grown;
      r->savedCount = len;
    }
  }
  *index = std::clamp(*index, 0, len - 1);
  return list[*index];
}

int32_t __range_transfer_select(RangeState* r, int32_t index) {
  if (!r) return 0;
  const int32_t old = r->funcIndex;
  const TransferFunc* f = __range_transfer_list(r, &index);
  r->func = f;
  r->funcIndex = index;
  // Without a record for this index, the function's defaults load straight into the state.
  if (!r->saved || static_cast<uint32_t>(index) >= r->savedCount) {
    loadDefaults(r, f);
    return index;
  }
  TransferSaved& rec = r->saved[index];
  // The order matters: the incoming record is filled first, then the outgoing parameters are
  // stored, then the incoming ones are loaded. For example, after s1 is edited to 3 under function
  // 0, switching to 2 loads 0.02 and 9.14, and switching back restores 3.
  if (!rec.valid) rec = {1, f->s1, f->s2, f->shift, f->mask};
  if (index != old && old >= 0 && static_cast<uint32_t>(old) < r->savedCount)
    r->saved[old] = {1, r->s1, r->s2, r->shift, r->mask};
  r->s1 = rec.s1, r->s2 = rec.s2, r->shift = rec.shift, r->mask = rec.mask;
  return index;
}

void __range_transfer_select_index(RangeState* r, int32_t index) {
  if (!r) return;
  if (index < 0) index = 0;
  // Negative indices count as 0, and only a change of index triggers a reselection.
  if (index != r->funcIndex) __range_transfer_select(r, index);
}
