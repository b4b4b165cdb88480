// The transfer stage's parameters as the "CONVERTOR 1D" panel edits them.
#include "proc/bitmap/transfer_params.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "flow/workbuf.h"
#include "proc/bitmap/transfer.h"

namespace {

constexpr double kEps = 2.220446049250313e-16;

double* realOf(RangeState* r, int row) { return row == kConv1dRowS1 ? &r->s1 : row == kConv1dRowS2 ? &r->s2 : nullptr; }

double realDefault(const TransferFunc* f, int row) { return row == kConv1dRowS1 ? f->s1 : f->s2; }

int store(double* slot, double v) {
  if (*slot == v) return 0;
  *slot = v;
  return 1;
}

int storeWord(uint32_t* slot, uint32_t v) {
  if (*slot == v) return 0;
  *slot = v;
  return 1;
}

int selectFunc(RangeState* r, int32_t index) {
  const int32_t old = r->funcIndex;
  __range_transfer_select_index(r, index);
  return r->funcIndex != old ? 1 : 0;
}

// A step that reaches the largest double stops there; one that falls below the smallest
// difference stops at 0. Only steps that end at neither limit are snapped to the 1e-4 grid.
double stepped(double v, double step, int up) {
  if (up) {
    const double sum = v + step;
    if (!(sum < DBL_MAX)) return DBL_MAX;
    double x = sum;
    ValueSnapDecimals(&x);
    return x;
  }
  if (!(v > 0.0)) return v;
  const double diff = v - step;
  if (diff < kEps) return 0.0;
  double x = diff;
  ValueSnapDecimals(&x);
  return x;
}

}  // namespace

int __conv1d_default(RangeState* r, int row) {
  if (!r || !r->func) return 0;
  const TransferFunc* f = r->func;
  switch (row) {
    case kConv1dRowFunc: return r->funcIndex != 0 ? selectFunc(r, 0) : 0;
    case kConv1dRowS1:
    case kConv1dRowS2: {
      double* v = realOf(r, row);
      const double d = realDefault(f, row);
      return std::fabs(*v - d) >= kEps ? store(v, d) : 0;
    }
    case kConv1dRowShift: return storeWord(&r->shift, f->shift);
    case kConv1dRowMask: return storeWord(&r->mask, f->mask);
    default: return 0;
  }
}

int __conv1d_step(RangeState* r, int row, int up, int ctrl, int shift) {
  if (!r || !r->func) return 0;
  switch (row) {
    case kConv1dRowFunc:
      if (up) {
        // At the last function the list clamps the index back to the current one; selecting
        // it again would reload its saved parameters over the ones being edited.
        int32_t next = r->funcIndex + 1;
        __range_transfer_list(r, &next);
        return next != r->funcIndex ? selectFunc(r, next) : 0;
      }
      return r->funcIndex > 0 ? selectFunc(r, r->funcIndex - 1) : 0;
    case kConv1dRowS1:
    case kConv1dRowS2: {
      const double step = ctrl ? (shift ? 0.01 : 0.001) : 0.1;
      double* v = realOf(r, row);
      return store(v, stepped(*v, step, up));
    }
    case kConv1dRowShift:
      if (up) return r->shift < kConv1dShiftMax ? storeWord(&r->shift, r->shift + 1) : 0;
      return r->shift > 0 ? storeWord(&r->shift, r->shift - 1) : 0;
    case kConv1dRowMask:
      if (up) return r->mask != kConv1dMaskAll ? storeWord(&r->mask, r->mask * 2u + 1u) : 0;
      return r->mask != 0 ? storeWord(&r->mask, r->mask >> 1) : 0;
    default: return 0;
  }
}

int __conv1d_enter(RangeState* r, int row, double value) {
  // An infinite parameter would carry infinities and NaNs into the palette's lookup.
  if (!r || !r->func || !std::isfinite(value)) return 0;
  switch (row) {
    case kConv1dRowS1: {
      const double v = value > 0.0 ? value : 0.0;
      return std::fabs(v - r->s1) >= kEps ? store(&r->s1, v) : 0;
    }
    case kConv1dRowS2: return store(&r->s2, value);
    case kConv1dRowShift: {
      const double c = value < 0.0 ? 0.0 : value > kConv1dShiftMax ? kConv1dShiftMax : value;
      return storeWord(&r->shift, static_cast<uint32_t>(c));
    }
    default: return 0;
  }
}

uint32_t __conv1d_rows(const RangeState* r) { return r && r->func ? r->func->rows : 0; }

const char* __conv1d_name(const RangeState* r) {
  return r && r->func && r->func->name && *r->func->name ? r->func->name : "[noname]";
}

void __conv1d_shift_text(const RangeState* r, char* out, size_t size) {
  if (out && size) std::snprintf(out, size, "%u", r ? r->shift : 0u);
}

void __conv1d_mask_text(const RangeState* r, char* out, size_t size) {
  if (out && size) std::snprintf(out, size, "0x%X", r ? r->mask : 0u);
}
