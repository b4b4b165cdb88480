// The calculator's named functions and its special functions (gamma, modified Bessel I0).
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "util/calc.h"

namespace {

// file-local: the calculator's double pi
constexpr double kPi = 3.14159265358979323846;

// Integer values become doubles in place so that every float-only function below can read
// c->value.f; a value of any other type is left as it is.
void toFloat(CalcContext* c) {
  if (c->value.type == kDtInt64) {
    c->value.f = static_cast<double>(c->value.i);
    c->value.type = kDtFloat64;
  }
}

// Records the text and returns 0, which callFunction in the parser turns into a syntax error.
// c->value stays as the function left it.
int fail(CalcContext* c, const char* text) {
  c->errorText = text;
  return 0;
}

// Applies f to the value as a float.
template <double (*F)(double)>
int unary(CalcContext* c) {
  toFloat(c);
  c->value.f = F(c->value.f);
  return 1;
}

// As unary, but a result that is not finite is the function's own failure.
template <double (*F)(double)>
int unaryFinite(CalcContext* c, const char* text) {
  toFloat(c);
  const double r = F(c->value.f);
  // NaN and both infinities fail here. Gamma at a pole returns NaN, so it reports its own text
  // instead of callFunction's generic "infinite or nan".
  if (!std::isfinite(r)) return fail(c, text);
  c->value.f = r;
  return 1;
}

double dSin(double x) { return std::sin(x); }
double dCos(double x) { return std::cos(x); }
double dSinh(double x) { return std::sinh(x); }
double dCosh(double x) { return std::cosh(x); }
double dExp(double x) { return std::exp(x); }
double dTanh(double x) { return std::tanh(x); }
// j0, j1, y0 and y1 are the POSIX Bessel functions from the C library's global namespace; they are
// not in std.
double dJ0(double x) { return ::j0(x); }
double dJ1(double x) { return ::j1(x); }
double dY0(double x) { return ::y0(x); }
double dY1(double x) { return ::y1(x); }

int fAbs(CalcContext* c) {
  if (c->value.type == kDtInt64) {
    // Negation goes through uint64_t so it is defined for every input; for -5, 0 - (2^64 - 5)
    // wraps to 5.
    if (c->value.i < 0) c->value.i = static_cast<int64_t>(0 - static_cast<uint64_t>(c->value.i));
  } else {
    // Floats take fabs, which also clears the sign of -0.0 and of a NaN.
    c->value.f = std::fabs(c->value.f);
  }
  return 1;
}

// Zero counts as positive, so sign(0) is 1 in both types, and a float NaN also gives 1.0; zsign
// below is the form that gives 0.
int fSign(CalcContext* c) {
  if (c->value.type == kDtInt64)
    c->value.i = c->value.i < 0 ? -1 : 1;
  else
    c->value.f = c->value.f < 0.0 ? -1.0 : 1.0;
  return 1;
}

// Three-way sign in the value's own type. For a float NaN both comparisons are false, so it gives
// 0.0.
int fZsign(CalcContext* c) {
  if (c->value.type == kDtInt64)
    c->value.i = c->value.i < 0 ? -1 : c->value.i > 0 ? 1 : 0;
  else
    c->value.f = c->value.f < 0.0 ? -1.0 : c->value.f > 0.0 ? 1.0 : 0.0;
  return 1;
}

int fSin(CalcContext* c) { return unary<dSin>(c); }
int fCos(CalcContext* c) { return unary<dCos>(c); }
int fSinh(CalcContext* c) { return unary<dSinh>(c); }
int fCosh(CalcContext* c) { return unary<dCosh>(c); }
int fExp(CalcContext* c) { return unary<dExp>(c); }

int fSinc(CalcContext* c) {
  toFloat(c);
  const double x = c->value.f;
  // The gap at 0 is filled with the limit 1; any other x, however close to zero, divides directly.
  c->value.f = x == 0.0 ? 1.0 : std::sin(x) / x;
  return 1;
}

// Rounding functions keep integers as they are.
template <double (*F)(double)>
int rounding(CalcContext* c) {
  // Int64 values and any non-float type pass through unchanged, so round(7) stays the integer 7
  // and later operators keep integer rules.
  if (c->value.type == kDtFloat64) c->value.f = F(c->value.f);
  return 1;
}
double dCeil(double x) { return std::ceil(x); }
double dFloor(double x) { return std::floor(x); }
double dTrunc(double x) { return std::trunc(x); }
// Halves go away from zero: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3.
double dRound(double x) { return x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }
int fCeil(CalcContext* c) { return rounding<dCeil>(c); }
int fFloor(CalcContext* c) { return rounding<dFloor>(c); }
int fTrunc(CalcContext* c) { return rounding<dTrunc>(c); }
int fRound(CalcContext* c) { return rounding<dRound>(c); }

int fSqrt(CalcContext* c) {
  toFloat(c);
  // The check comes after the conversion, so the integer -4 fails too. -0.0 is not less than zero,
  // so it passes and gives -0.0.
  if (c->value.f < 0.0) return fail(c, "argument of sqrt is < zero");
  c->value.f = std::sqrt(c->value.f);
  return 1;
}

// num(x) / den(x); a denominator within 1e-307 of zero is the function's own failure.
template <double (*Num)(double), double (*Den)(double)>
int quotient(CalcContext* c, const char* text) {
  toFloat(c);
  const double den = Den(c->value.f);
  // Both bounds are open, so a denominator of exactly ±1e-307 is used. sin(0) is exactly 0, so
  // ctang(0) fails with its text.
  if (den > -1e-307 && den < 1e-307) return fail(c, text);
  c->value.f = Num(c->value.f) / den;
  return 1;
}

// tang divides sin by cos, and ctang divides cos by sin; quotient checks each denominator before
// dividing.
int fTang(CalcContext* c) { return quotient<dSin, dCos>(c, "can't calculate tang"); }
// The name is the Cyrillic abbreviation: 0xF1 is its first letter in the 8-bit text.
int fCtang(CalcContext* c) { return quotient<dCos, dSin>(c, "can't calculate \xF1tg"); }

int fTangh(CalcContext* c) { return unaryFinite<dTanh>(c, "can't calculate tanh"); }
int fJ0(CalcContext* c) { return unaryFinite<dJ0>(c, "can't calculate Bessel functions of the first kind: orders 0"); }
int fJ1(CalcContext* c) { return unaryFinite<dJ1>(c, "can't calculate Bessel functions of the first kind: orders 1"); }
int fY0(CalcContext* c) { return unaryFinite<dY0>(c, "can't calculate Bessel functions of the second kind: orders 0"); }
int fY1(CalcContext* c) { return unaryFinite<dY1>(c, "can't calculate Bessel functions of the second kind: orders 1"); }
// I0 and gamma are the series and rational approximations at the end of this file; their NaN or
// infinite results become these texts.
int fI0(CalcContext* c) { return unaryFinite<__calcBesselI0>(c, "can't calculate modified Bessel"); }
int fGamma(CalcContext* c) { return unaryFinite<__calcGamma>(c, "can't calculate gamma functions"); }

// DBL_EPSILON is about 2.2e-16, so ln(1e-20) fails as "<= zero" even though its argument is
// positive.
constexpr double kLogFloor = DBL_EPSILON;  // smaller arguments count as zero

// f of an argument at least kLogFloor; a smaller one is the function's own failure.
template <double (*F)(double)>
int ofPositive(CalcContext* c, const char* text) {
  toFloat(c);
  // NaN compares false here and reaches F, which returns NaN; callFunction then reports the result
  // as not finite.
  if (c->value.f < kLogFloor) return fail(c, text);
  c->value.f = F(c->value.f);
  return 1;
}

// f of an argument in [-1, 1]; any other (NaN too) is the function's own failure.
template <double (*F)(double)>
int ofUnitRange(CalcContext* c, const char* text) {
  toFloat(c);
  // The negated form makes NaN fail as well, since both comparisons are false for it.
  if (!(c->value.f >= -1.0 && c->value.f <= 1.0)) return fail(c, text);
  c->value.f = F(c->value.f);
  return 1;
}

double dLn(double x) { return std::log(x); }
double dLg2(double x) { return std::log(x) * 1.4426950408889634; }
double dLg10(double x) { return std::log10(x); }
double dAsin(double x) { return std::asin(x); }
double dAcos(double x) { return std::acos(x); }

int fLn(CalcContext* c) { return ofPositive<dLn>(c, "argument of log is <= zero"); }
int fLg2(CalcContext* c) { return ofPositive<dLg2>(c, "argument of log2 is <= zero"); }
int fLg10(CalcContext* c) { return ofPositive<dLg10>(c, "argument of log10 is <= zero"); }
int fAsin(CalcContext* c) { return ofUnitRange<dAsin>(c, "argument of asin() is out of ranges"); }
int fAcos(CalcContext* c) { return ofUnitRange<dAcos>(c, "argument of acos() is out of ranges"); }

// Each name list ends with an empty string, and both lookup loops in the parser stop at the first
// name whose first character is zero. The first name is the one callFunction reports.
constexpr const char* nAbs[] = {"abs", ""};
constexpr const char* nSign[] = {"sign", ""};
constexpr const char* nZsign[] = {"zsign", ""};
// "Sin" is a second alias for fSin. Lookup uses strcmp, so "SIN" matches nothing.
constexpr const char* nSin[] = {"sin", "Sin", ""};
constexpr const char* nCos[] = {"cos", ""};
constexpr const char* nSinh[] = {"sinh", ""};
constexpr const char* nSinc[] = {"sinc", ""};
constexpr const char* nCosh[] = {"cosh", ""};
constexpr const char* nCeil[] = {"ceil", ""};
constexpr const char* nFloor[] = {"floor", ""};
constexpr const char* nTrunc[] = {"truncate", ""};
constexpr const char* nRound[] = {"round", ""};
constexpr const char* nSqrt[] = {"sqrt", ""};
constexpr const char* nExp[] = {"exp", ""};
constexpr const char* nTang[] = {"tang", ""};
constexpr const char* nCtang[] = {"ctang", ""};
constexpr const char* nTangh[] = {"tangh", ""};
constexpr const char* nJ0[] = {"j0", ""};
constexpr const char* nJ1[] = {"j1", ""};
constexpr const char* nY0[] = {"y0", ""};
constexpr const char* nY1[] = {"y1", ""};
constexpr const char* nI0[] = {"i0", "mbes", ""};
constexpr const char* nGamma[] = {"gamma", ""};
constexpr const char* nLn[] = {"ln", "log", ""};
constexpr const char* nLg2[] = {"lg2", "log2", ""};
constexpr const char* nLg10[] = {"lg10", "log10", ""};
constexpr const char* nAsin[] = {"asin", ""};
constexpr const char* nAcos[] = {"acos", ""};

// Stirling's formula with the Cephes correction series, for x > 33.
double stirling(double x) {
  // Coefficients of a polynomial in 1/x, highest power first, as Horner's rule below needs them.
  constexpr double kStir[] = {7.87311395793093628397e-04, -2.29549961613378126380e-04, -2.68132617805781232825e-03,
                              3.47222221605458667310e-03, 8.33333333333482257126e-02};
  constexpr double kMaxStir = 143.01608;
  double w = 1.0 / x;
  double s = kStir[0];
  // After the loop s = k0/x^4 + k1/x^3 + k2/x^2 + k3/x + k4, and the next line makes w = 1 + s/x.
  for (int i = 1; i < 5; ++i) s = s * w + kStir[i];
  w = 1.0 + w * s;
  double y = std::exp(x);
  if (x > kMaxStir) {
    // Split so that x^(x-0.5) does not overflow on its own.
    const double v = std::pow(x, 0.5 * x - 0.25);
    // v * v equals x^(x-0.5). Dividing one factor by e^x before multiplying keeps the partial
    // product in range.
    y = v * (v / y);
  } else {
    y = std::pow(x, x - 0.5) / y;
  }
  // Multiplies by the formula's constant factor and by the correction w.
  return 2.5066282746310007 * y * w;
}

}  // namespace

// The parser scans this table in order, and the entry with null names ends it, so new entries must
// go before it. Each handler works on CalcContext::value and returns 0 after setting errorText.
const CalcFunction kCalcFunctions[] = {
    {nAbs, fAbs},     {nSign, fSign},   {nZsign, fZsign}, {nSin, fSin},     {nCos, fCos},     {nSinh, fSinh},
    {nSinc, fSinc},   {nCosh, fCosh},   {nCeil, fCeil},   {nFloor, fFloor}, {nTrunc, fTrunc}, {nRound, fRound},
    {nSqrt, fSqrt},   {nExp, fExp},     {nTang, fTang},   {nCtang, fCtang}, {nTangh, fTangh}, {nJ0, fJ0},
    {nJ1, fJ1},       {nY0, fY0},       {nY1, fY1},       {nI0, fI0},       {nGamma, fGamma}, {nLn, fLn},
    {nLg2, fLg2},     {nLg10, fLg10},   {nAsin, fAsin},   {nAcos, fAcos},   {nullptr, nullptr},
};

double __calcGamma(double x) {
  constexpr double kP[] = {1.60119522476751861407e-4, 1.19135147006586384913e-3, 1.04213797561761569935e-2,
                           4.76367800457137231464e-2, 2.07448227648435975150e-1, 4.94214826801497100753e-1,
                           9.99999999999999996796e-1};
  constexpr double kQ[] = {-2.31581873324120129819e-5, 5.39605580493303397842e-4, -4.45641913851797240494e-3,
                           1.18139785222060435552e-2,  3.58236398605498653373e-2, -2.34591795718243348568e-1,
                           7.14304917030273074085e-2,  1.0};
  constexpr double kEuler = 0.5772156649015329;
  // NaN is returned unchanged, and the unaryFinite wrapper then rejects it.
  if (std::isnan(x)) return x;
  const double q = std::fabs(x);
  // Large positive arguments go straight to Stirling. Large negative ones use the reflection
  // formula through Gamma(q) with q = |x|.
  if (q > 33.0) {
    if (x >= 0.0) return stirling(x);
    double p = std::floor(q);
    if (p == q) return NAN;  // poles at the negative integers
    // Gamma is positive on (-n-1, -n) for odd n.
    const bool negative = std::fmod(p, 2.0) == 0.0;
    double z = q - p;
    // Folding z into [-0.5, 0.5] only flips the sign of sin(pi z), which fabs removes, and it
    // keeps the sine's argument small.
    if (z > 0.5) {
      p += 1.0;
      z = q - p;
    }
    z = std::fabs(q * std::sin(kPi * z));
    if (z == 0.0) return negative ? -INFINITY : INFINITY;
    z = kPi / (z * stirling(q));
    return negative ? -z : z;
  }
  double z = 1.0;
  // The recurrence Gamma(x) = (x-1) Gamma(x-1) brings x down into [2, 3) and gathers the factors
  // in z. For 4.5 this leaves x = 2.5 and z = 3.5 * 2.5 = 8.75.
  while (x >= 3.0) {
    x -= 1.0;
    z *= x;
  }
  // Gamma(x) = Gamma(x+1) / x moves a negative x up one step at a time. Within 1e-9 below zero,
  // the small-argument form takes over.
  while (x < 0.0) {
    if (x > -1e-9) goto small;
    z /= x;
    x += 1.0;
  }
  // The same step for x below 2. An x within 1e-9 of zero, including one reached from a negative
  // input near an integer, jumps to the small-argument form.
  while (x < 2.0) {
    if (x < 1e-9) goto small;
    z /= x;
    x += 1.0;
  }
  // Gamma(2) is 1, so z is already the answer.
  if (x == 2.0) return z;
  {
    // Rational approximation P(t)/Q(t) with t = x - 2 in [0, 1); both polynomials are evaluated by
    // Horner's rule.
    x -= 2.0;
    double p = kP[0];
    for (int i = 1; i < 7; ++i) p = p * x + kP[i];
    double d = kQ[0];
    for (int i = 1; i < 8; ++i) d = d * x + kQ[i];
    return z * p / d;
  }
small:
  // Exact zero is a pole. Otherwise, for tiny x, Gamma(x) is about 1 / (x (1 + Euler's constant
  // times x)), divided into the factors gathered in z.
  if (x == 0.0) return NAN;
  return z / ((1.0 + kEuler * x) * x);
}

double __calcBesselI0(double x) {
  // Very small |x| returns 1, the first series term, without summing.
  if (std::fabs(x) < 2.1e-08) return 1.0;
  // The series converges after about |x| terms; a value that overflows stops it early.
  constexpr int kMaxTerms = 5000;
  // Sums q^k / (k!)^2 with q = x^2/4, each term being the previous one times q/k^2. For x = 2, q =
  // 1, so the terms are 1, 1, 1/4, 1/36 and the sum is about 2.2796.
  const double q = x * x * 0.25;
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k <= kMaxTerms; ++k) {
    term *= q / (static_cast<double>(k) * static_cast<double>(k));
    if (!std::isfinite(term) || !std::isfinite(sum)) return INFINITY;
    // The negated test also ends on a NaN term; otherwise the sum so far is returned once a term
    // is at most 1e-33.
    if (!(term > 1e-33)) return sum;
    sum += term;
  }
  // Reached only when 5000 terms were not enough; the NaN makes unaryFinite fail.
  return NAN;
}
