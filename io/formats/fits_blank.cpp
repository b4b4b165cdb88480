// BLANK of integer FITS data: the stored value that marks a pixel without a value.
#include <cstdint>

#include "io/formats/fits.h"
#include "io/request.h"
#include "util/name_marks.h"
#include "util/text.h"

namespace {

// A whole number, sign allowed, nothing after it; false on anything else or beyond 64 bits.
bool wholeNumber(const char* text, int64_t* out) {
  const char* p = text;
  const bool minus = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!__chrIsDigit(*p)) return false;
  // Gathered negative: the lowest 64-bit number has no positive twin.
  int64_t v = 0;
  for (; __chrIsDigit(*p); ++p)
    if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, *p - '0', &v)) return false;
  while (*p == ' ') ++p;
  if (*p) return false;
  if (!minus && __builtin_sub_overflow(int64_t{0}, v, &v)) return false;
  *out = v;
  return true;
}

}  // namespace

void __frm_FitsBlankTake(const FitsHeader* h, FrmDataDesc* d, const char* path) {
  d->blank = 0;
  d->blankBytes = 0;
  const HdrCard* c = __hdr_Find(&h->cards, "BLANK");
  // The standard gives BLANK to integer data only; on floats NaN marks the undefined values.
  if (!c || !c->value || (h->type & kDtFloatMask)) return;
  if (h->bits != 8 && h->bits != 16 && h->bits != 32 && h->bits != 64) return;
  int64_t v = 0;
  bool ok = wholeNumber(c->value.c_str(), &v);
  // Bytes are stored unsigned, wider integers signed.
  if (ok && h->bits == 8) ok = v >= 0 && v <= 255;
  else if (ok && h->bits < 64) ok = v >= -(int64_t{1} << (h->bits - 1)) && v < (int64_t{1} << (h->bits - 1));
  // The pixels it was meant to mark show as numbers: said where the user looks.
  if (!ok) {
    __cell_input_Status("\"%s\": BLANK = %s is no stored value of BITPIX %d: no pixel is taken as undefined",
                        __nameMarked(path).c_str(), __nameMarksDefused(c->value.c_str()).c_str(), h->bits);
    return;
  }
  d->blank = v;
  d->blankBytes = h->bits / 8;
}
