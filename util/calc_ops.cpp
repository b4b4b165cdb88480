// The calculator's operators: integer and float rules, status codes, powers.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "util/calc.h"
#include "util/numconv.h"

namespace {

constexpr double kTinyDivisor = 1e-307;  // divisors closer to zero than this count as zero

// file-local: the calculator's result texts
constexpr const char* kStatusTexts[] = {
    "possible owerflow",                                          // -1
    nullptr,                                                      // 0
    "div zero",                                                   // 1
    "infinite or nan",                                            // 2
    "owerflow",                                                   // 3
    "Raising zero into y that is not greater than 0",             // 4
    "Raising number, that is less than zero into not integer y",  // 5
};

// Integer arithmetic wraps as the machine's does; unsigned arithmetic makes that defined.
int64_t wrapAdd(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t wrapSub(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t wrapMul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }
int64_t wrapNeg(int64_t a) { return static_cast<int64_t>(0 - static_cast<uint64_t>(a)); }

// Reads either kind of value as a double, so an int combined with a float is computed in float.
double asDouble(const CalcValue& v) { return v.type == kDtFloat64 ? v.f : static_cast<double>(v.i); }

void setInt(CalcValue* v, int64_t i) {
  v->type = kDtInt64;
  v->i = i;
}

void setFloat(CalcValue* v, double f) {
  v->type = kDtFloat64;
  v->f = f;
}

// Comparisons and logical operators read the same for both kinds of value (a NaN operand
// counts as non-zero, as the comparison with 0 says).
template <typename T>
void compareOp(CalcValue* left, T a, T b, int32_t op) {
  // Every outcome is an Int64 0 or 1, even for float operands. Any operator not listed leaves left
  // unchanged.
  switch (op) {
    case kCalcOpLt: setInt(left, a < b); break;
    case kCalcOpLe: setInt(left, a <= b); break;
    case kCalcOpGt: setInt(left, a > b); break;
    case kCalcOpGe: setInt(left, a >= b); break;
    case kCalcOpEq: setInt(left, a == b); break;
    case kCalcOpNe: setInt(left, a != b); break;
    case kCalcOpAnd: setInt(left, a != 0 && b != 0); break;
    case kCalcOpOr: setInt(left, a != 0 || b != 0); break;
    default: break;
  }
}

CalcStatus floatOp(CalcValue* left, double a, double b, int32_t op) {
  switch (op) {
    case kCalcOpAdd: setFloat(left, a + b); return 0;
    case kCalcOpSub: setFloat(left, a - b); return 0;
    case kCalcOpMul: setFloat(left, a * b); return 0;
    case kCalcOpDiv:
      // Division and remainder report status 1 for any divisor within 1e-307 of zero, so 1 /
      // 1e-308 fails even though the divisor is not zero.
      if (b > -kTinyDivisor && b < kTinyDivisor) return 1;
      setFloat(left, a / b);
      return 0;
    case kCalcOpRem:
      if (b > -kTinyDivisor && b < kTinyDivisor) return 1;
      // A dividend within 1e-307 of zero gives exactly 0.0. Otherwise fmod keeps the dividend's
      // sign, so -7 % 3 gives -1.
      setFloat(left, (a > -kTinyDivisor && a < kTinyDivisor) ? 0.0 : std::fmod(a, b));
      return 0;
    case kCalcOpPow: {
      CalcStatus st = 0;
      // The power's status passes through to the caller, and left takes __calcPow's result,
      // including the 0.0 it returns on failure.
      const double r = __calcPow(a, b, &st);
      setFloat(left, r);
      return st;
    }
    default: compareOp(left, a, b, op); return 0;
  }
}

CalcStatus intOp(CalcValue* left, int64_t a, int64_t b, int32_t op) {
  switch (op) {
    case kCalcOpAdd: setInt(left, wrapAdd(a, b)); return 0;
    case kCalcOpSub: setInt(left, wrapSub(a, b)); return 0;
    case kCalcOpMul: setInt(left, wrapMul(a, b)); return 0;
    case kCalcOpDiv:
      if (b == 0) return 1;
      // Dividing the most negative value by -1 traps on the machine: negation wraps instead.
      setInt(left, b == 1 ? a : b == -1 ? wrapNeg(a) : a / b);
      return 0;
    case kCalcOpRem:
      if (b == 0) return 1;
      // Remainder by ±1 is 0 without dividing, for the same trap as above. Otherwise % truncates
      // toward zero, so -7 % 3 is -1.
      setInt(left, (a == 0 || b == -1 || b == 1) ? 0 : a % b);
      return 0;
    case kCalcOpPow: {
      CalcStatus st = 0;
      // Integer powers run in double and always leave a float: 2 ** 3 gives 8.0, and 2 ** -1 gives
      // 0.5.
      const double r = __calcPowInt(static_cast<double>(a), &st, b);
      setFloat(left, r);
      return st;
    }
    default: compareOp(left, a, b, op); return 0;
  }
}

// Floats become integers by truncation; NaN and values out of range give the machine's
// "integer indefinite".
int64_t asInt(const CalcValue& v) { return v.type == kDtFloat64 ? truncInt64Hw(v.f) : v.i; }

}  // namespace

// Returns the operator's status: 0 when fine, positive on failure. A null pointer or an absent
// right value (type 0) leaves left unchanged with status 0.
CalcStatus __calcEvalOp(CalcValue* left, const CalcValue* right, int32_t op) {
  if (!left || !right || right->type == 0) return 0;
  if (left->type == kDtFloat64 || right->type == kDtFloat64)
    return floatOp(left, asDouble(*left), asDouble(*right), op);
  return intOp(left, left->i, right->i, op);
}

void __calcIntOp(CalcValue* left, const CalcValue* right, int32_t op) {
  if (!left || !right || right->type == 0) return;
  const int64_t a = asInt(*left);
  const int64_t b = asInt(*right);
  int64_t r = 0;
  switch (op) {
    case kCalcOpBitOr: r = a | b; break;
    case kCalcOpBitAnd: r = a & b; break;
    case kCalcOpXor: r = a ^ b; break;
    case kCalcOpShl:
    case kCalcOpShr: {
      // Shift counts are clamped to [-63, 63] so the shift is defined. A negative count shifts
      // left to 0 and right to all sign bits, so -8 >> -5 is -1.
      const int64_t n = b < -63 ? -63 : b > 63 ? 63 : b;
      if (op == kCalcOpShl)
        r = n < 0 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(a) << n);
      else
        r = n < 0 ? (a < 0 ? -1 : 0) : (a >> n);
      break;
    }
    default: return;
  }
  setInt(left, r);
}

void __calcStatusText(CalcStatus status, const char** text) {
  // Status -1 maps to the first text and 5 to the last; status 0 sets *text to null. Values
  // outside that range leave *text untouched.
  if (!text || status < -1 || status > 5) return;
  *text = kStatusTexts[status + 1];
}

double __calcPowInt(double x, CalcStatus* status, int64_t n) {
  CalcStatus st = 0;
  double r;
  if (x == 0.0) {
    r = 0.0;
    if (n <= 0) st = 4;
  } else {
    // The magnitude is taken in unsigned arithmetic, so the most negative n works too.
    uint64_t m = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    double base = x;
    r = 1.0;
    // Square and multiply: for x = 3 and n = 5 (bits 101), r is multiplied by 3 and then by 81,
    // giving 243.
    while (m) {
      if (m & 1) r *= base;
      m >>= 1;
      // Squaring after the last bit would go unused and could overflow for no reason.
      if (m) base *= base;
    }
    if (n < 0) r = 1.0 / r;
    // An infinite result is clamped to ±DBL_MAX with status 0; __calcApplyOp in the parser turns
    // that exact value into the possible-overflow note.
    if (std::isinf(r)) r = std::signbit(r) ? -DBL_MAX : DBL_MAX;
  }
  if (status) *status = st;
  return r;
}

double __calcPow(double x, double y, CalcStatus* status) {
  CalcStatus st = 0;
  double r;
  constexpr double kIntLimit = 4503599627370496.0;  // 2^52: beyond it every double is an integer
  // The order of the cases matters: zero bases first, then the exact shortcuts, then integral
  // exponents, then the real-power path. 0 ** -2 gives status 4.
  if (x == 0.0 && y <= 0.0) {
    st = 4;
    r = 0.0;
  } else if (x == 0.0) {
    r = 0.0;
  } else if (x == 1.0 || y == 0.0) {
    r = 1.0;
  } else if (y == 1.0) {
    r = x;
  } else if (y == -1.0) {
    r = 1.0 / x;
  } else if (y >= -kIntLimit && y <= kIntLimit && y == std::trunc(y)) {
    r = __calcPowInt(x, &st, truncInt64Hw(y));
  } else if (x < 0.0) {
    st = 5;
    r = 0.0;
  } else {
    // Above the fixed threshold the power is exp(y ln x), below it std::pow. 2 ** 0.5 = exp(0.5 *
    // 0.6931...), about 1.41421.
    r = x > 1.1920928955078125e-07 ? std::exp(y * std::log(x)) : std::pow(x, y);
    // Overflow or NaN gives status 2 with a result of 0.0.
    if (!std::isfinite(r)) {
      st = 2;
      r = 0.0;
    }
  }
  if (status) *status = st;
  return r;
}
