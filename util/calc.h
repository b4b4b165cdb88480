// The expression calculator behind numeric edit fields: evaluates while it parses, keeps
// integers exact while both operands are integers, and leaves through one error exit with
// a code and a message in its context.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>

#include "util/dtype.h"

// A typed value: only the member named by the type is meaningful.
struct CalcValue {
  DataTypeCode type;  // kDtInt64, kDtFloat64 or 0 for no value
  double f;
  int64_t i;
};

constexpr int kCalcTokenSize = 257;  // the token buffer; 256 characters are kept

// Token kinds.
enum : int32_t {
  kCalcTokNone = 0,   // nothing read yet
  kCalcTokFloat = 2,  // a real number
  kCalcTokInt = 3,    // a whole number
  kCalcTokOp1 = 4,    // a one-character operator or parenthesis
  kCalcTokOp2 = 5,    // a two-character operator ("<=", "<<", "&&" ...)
  kCalcTokName = 6,   // a function name
  kCalcTokEnd = 8,    // the end of the text, or of its part before a comment
  kCalcTokBad = 9,    // text that starts no token
};

// Operator codes, numbered from 0 in this order: the evaluator's argument and the failing
// operator of an error. 0..13 work on either kind of value, 14..18 on integers only.
// clang-format off
enum : int32_t {
  kCalcOpAdd, kCalcOpSub, kCalcOpMul, kCalcOpDiv, kCalcOpRem, kCalcOpPow,  // 0..5
  kCalcOpLt, kCalcOpLe, kCalcOpGt, kCalcOpGe, kCalcOpEq, kCalcOpNe,        // 6..11
  kCalcOpAnd, kCalcOpOr,                                                    // 12, 13
  kCalcOpBitOr, kCalcOpBitAnd, kCalcOpShl, kCalcOpShr, kCalcOpXor,          // 14..18
};
// clang-format on
static_assert(kCalcOpOr == 13 && kCalcOpXor == 18);

// Error codes of the context.
enum : int32_t {
  kCalcErrSyntax = 1,      // no correct expression, or a function refused its argument
  kCalcErrArith = 2,       // an operator failed (its code is in failedOp)
  kCalcErrFunction = 3,    // a function gave infinity or NaN
  kCalcErrException = 4,   // the evaluation threw
  kCalcErrNoMemory = 5,    // no token buffer
  kCalcErrNotFinite = 9,   // the value is not finite
  kCalcErrEmpty = 10,      // no text
};

struct CalcContext {
  int32_t tokenKind;
  char* token;          // owned, kCalcTokenSize bytes
  const char* cursor;   // reading position
  const char* start;    // the expression text
  int32_t tokenCount;
  int32_t error;
  int32_t failedOp;
  CalcValue value;      // the value being built
  CalcValue result;     // set by a successful evaluation
  const char* errorText;
  const char* note;     // a warning, or the name of a function that gave a non-finite value
  jmp_buf jump;         // the error exit; evaluation frames hold no objects with destructors
  int32_t depth;        // nesting of primaries, bounded so that input cannot exhaust the stack
};

// Arithmetic status of the evaluator.
using CalcStatus = int32_t;

// Fixed texts.
constexpr const char* kCalcTextNoExpression = "No Expression";
constexpr const char* kCalcTextParen = ") expected";
constexpr const char* kCalcTextBadOperator = "Incorrect operator";
constexpr const char* kCalcTextBadExpression = "Incorrect expression";
constexpr const char* kCalcTextNotCorrect = "There is no correct expression";
constexpr const char* kCalcTextBadValue = "bad value";
constexpr const char* kCalcTextException = "calc error: exeption";

// Deeper nesting of parentheses, signs or function calls than this is refused.
constexpr int32_t kCalcMaxDepth = 256;

// Evaluates text; 1 with the value in ctx->result, or 0 with ctx->error and ctx->errorText.
int calc(CalcContext* ctx, const char* text);
int __calcInit(CalcContext* ctx);
void __calcFree(CalcContext* ctx);

// Operators (operand codes 0..13 and 14..18).
CalcStatus __calcEvalOp(CalcValue* left, const CalcValue* right, int32_t op);
void __calcIntOp(CalcValue* left, const CalcValue* right, int32_t op);
void __calcStatusText(CalcStatus status, const char** text);

// Number scanner of the token reader and its warnings.
int __calcParseNumber(const char* text, const char** end, char* buffer, int bufferSize);
void __calcNumberWarning(int code, const char** text);
const char* __calcTrailingDigits(const char* name);

// Integer readers. Flags: 1 unsigned (overflow gives all bits set), 16 a digit beyond the
// base counts as base - 1.
int32_t __strToInt32Base(const char* text, const char** end, int base, unsigned flags);
int64_t __strToInt64Base(const char* text, const char** end, int base, unsigned flags);

// Special functions.
double __calcPow(double x, double y, CalcStatus* status);
double __calcPowInt(double x, CalcStatus* status, int64_t n);
double __calcGamma(double x);
double __calcBesselI0(double x);

// The named functions: each works in place on ctx->value and returns 1, or 0 with the
// context's error text set.
using CalcFn = int (*)(CalcContext* ctx);
struct CalcFunction {
  const char* const* names;  // first is the main name; ends with an empty text
  CalcFn fn;
};
// The table in search order, ended by a row with null names.
extern const CalcFunction kCalcFunctions[];
