// The calculator's token reader and grammar: evaluates while it parses. An error leaves
// through a long jump back to calc(); the evaluation frames below hold only plain data.
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "util/calc.h"
#include "util/log.h"
#include "util/numconv.h"
#include "util/text.h"

namespace {

// Characters that start an operator token. Any character outside this set, the end marks and the
// starts of names or numbers is rejected by __calcToken.
constexpr const char* kOpChars = "+-*/%^()=!~&|><";
// These pairs are read as one Op2 token and are tried before any single-character reading, so "**"
// is never two '*'.
constexpr const char* kTwoCharOps[] = {"**", "==", "!=", ">=", "<=", "||", "&&", ">>", "<<"};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

// Jumps back to the setjmp in evaluate. A null text keeps any message already recorded. Nothing is
// unwound on the way, so the frames between must not own resources.
[[noreturn]] void errorExit(CalcContext* c, const char* text) {
  if (text) c->errorText = text;
  std::longjmp(c->jump, 1);
}

[[noreturn]] void errorExitCode(CalcContext* c, int32_t code, const char* text) {
  c->error = code;
  errorExit(c, text);
}

// n must be below kCalcTokenSize; name tokens are cut to fit before they get here.
void setToken(CalcContext* c, int32_t kind, const char* text, size_t n) {
  c->tokenKind = kind;
  std::memcpy(c->token, text, n);
  c->token[n] = 0;
}

// Reads one token at c->cursor into c->token and c->tokenKind and moves the cursor past it. The
// grammar keeps one token of lookahead: each grammar function leaves the token after its own text
// current.
int32_t __calcToken(CalcContext* c) {
  const int32_t prev = c->tokenKind;
  // afterOp is true at the start and after an operator, the only places where unary ! and ~ may
  // stand.
  const bool afterOp = c->tokenCount == 0 || prev == kCalcTokOp1 || prev == kCalcTokOp2;
  ++c->tokenCount;
  const char* s = c->cursor;
  while (isBlank(*s)) ++s;
  c->cursor = s;
  if (!*s) {
    setToken(c, kCalcTokEnd, "", 0);
    return c->tokenKind;
  }
  if (isDigit(*s) || *s == '.' || *s == ',') {
    const char* end = s;
    const int code = __calcParseNumber(s, &end, c->token, kCalcTokenSize);
    // The cursor always moves at least one character, so a character the number scanner rejects
    // cannot stall the reader.
    c->cursor = end > s ? end : s + 1;
    if (code <= 0) {
      setToken(c, kCalcTokBad, "", 0);
    } else {
      // Scanner codes 1 to 4 are integer forms and higher codes are decimal forms. Any code other
      // than 1 and 5 leaves its warning in c->note, and the token still counts.
      c->tokenKind = code <= 4 ? kCalcTokInt : kCalcTokFloat;
      if (code != 1 && code != 5) __calcNumberWarning(code, &c->note);
    }
    return c->tokenKind;
  }
  if (std::strchr(kOpChars, *s)) {
    const char pair[3] = {s[0], s[1], 0};
    for (const char* op : kTwoCharOps) {
      if (std::strcmp(pair, op) == 0) {
        c->cursor = s + 2;
        setToken(c, kCalcTokOp2, pair, 2);
        return c->tokenKind;
      }
    }
    // "//" ends the input at that point, as ';', '#' and '@' do below.
    if (s[1] && (std::strcmp(pair, "//") == 0)) {
      c->cursor = s + 2;
      setToken(c, kCalcTokEnd, "", 0);  // the rest of the line is a comment
      return c->tokenKind;
    }
    // These doubled or mixed pairs are rejected as one bad token.
    if (std::strcmp(pair, "%%") == 0 || std::strcmp(pair, "^^") == 0 || std::strcmp(pair, "<>") == 0 ||
        std::strcmp(pair, "><") == 0) {
      c->cursor = s + 2;
      setToken(c, kCalcTokBad, "", 0);
      return c->tokenKind;
    }
    c->cursor = s + 1;
    // A ! or ~ right after a value, as in "3!", cannot act as a binary operator, so it becomes a
    // bad token.
    if ((*s == '!' || *s == '~') && !afterOp) {
      c->note = kCalcTextNotCorrect;
      setToken(c, kCalcTokBad, "", 0);
      return c->tokenKind;
    }
    setToken(c, kCalcTokOp1, s, 1);
    return c->tokenKind;
  }
  if (*s == ';' || *s == '#' || *s == '@') {
    setToken(c, kCalcTokEnd, "", 0);
    return c->tokenKind;
  }
  if (isNameStart(*s)) {
    const char* e = s;
    while (isNameChar(*e)) ++e;
    const size_t n = static_cast<size_t>(e - s);
    // Names longer than the buffer are cut, so a long name is looked up by its first
    // kCalcTokenSize - 1 characters.
    setToken(c, kCalcTokName, s, n < kCalcTokenSize - 1 ? n : kCalcTokenSize - 1);
    c->cursor = e;
    return c->tokenKind;
  }
  // Any other character becomes a bad token with errorText set, and the cursor still moves past
  // it.
  c->cursor = s + 1;
  c->errorText = kCalcTextNotCorrect;
  setToken(c, kCalcTokBad, "", 0);
  return c->tokenKind;
}

// The operator code of the current token, or -1 when it cannot continue a term.
int32_t termOperator(const CalcContext* c) {
  if (c->tokenKind == kCalcTokOp2) {
    static constexpr struct {
      const char* text;
      int32_t code;
    } kOps[] = {{"**", kCalcOpPow}, {"<=", kCalcOpLe}, {">=", kCalcOpGe}, {"==", kCalcOpEq}, {"!=", kCalcOpNe},
                {"&&", kCalcOpAnd}, {"||", kCalcOpOr}, {"<<", kCalcOpShl}, {">>", kCalcOpShr}};
    for (const auto& op : kOps)
      if (std::strcmp(c->token, op.text) == 0) return op.code;
    return -1;
  }
  if (c->tokenKind != kCalcTokOp1) return -1;
  // All these operators bind at one level, left to right, and tighter than + and -. 2*3<7 is
  // (2*3)<7, giving 1, and 2*3^1 is 6 xor 1, giving 7; '^' is xor and power is '**'.
  switch (c->token[0]) {
    case '*': return kCalcOpMul;
    case '(': return kCalcOpMul;  // implied multiplication: 2(3+4)
    case '/': return kCalcOpDiv;
    case '%': return kCalcOpRem;
    case '<': return kCalcOpLt;
    case '>': return kCalcOpGt;
    case '|': return kCalcOpBitOr;
    case '&': return kCalcOpBitAnd;
    case '^': return kCalcOpXor;
    default: return -1;
  }
}

void __calcApplyOp(CalcContext* c, CalcValue* left, int32_t op) {
  // Routes by code value: codes from kCalcOpBitOr up go to the integer bit operators. Codes
  // between kCalcOpPow and those are comparisons and logic, whose status is not checked. The rest
  // are arithmetic, whose status is checked.
  if (op >= kCalcOpBitOr) {
    __calcIntOp(left, &c->value, op);
    return;
  }
  if (op > kCalcOpPow) {
    __calcEvalOp(left, &c->value, op);
    return;
  }
  CalcStatus st = __calcEvalOp(left, &c->value, op);
  // A float result that came out infinite or NaN without a status counts as status 2.
  if (st <= 0 && left->type == kDtFloat64 && !std::isfinite(left->f)) st = 2;
  if (st > 0) {
    c->failedOp = op;
    const char* text = nullptr;
    __calcStatusText(st, &text);
    // The failing operator is kept in c->failedOp beside the status text.
    errorExitCode(c, kCalcErrArith, text);
  }
  // A result at the largest double is a power that ran out of range.
  if (st == 0 && left->type == kDtFloat64 && std::fabs(left->f) == 1.7976931348623157e308)
    __calcStatusText(-1, &c->note);
  else if (st < 0)
    __calcStatusText(st, &c->note);
}

void expression(CalcContext* c);

// Exact, case-sensitive match against every alias of every function; the first entry with the name
// wins.
const CalcFunction* findFunction(const char* name) {
  for (const CalcFunction* f = kCalcFunctions; f->names; ++f)
    for (const char* const* n = f->names; **n; ++n)
      if (std::strcmp(*n, name) == 0) return f;
  return nullptr;
}

// A function name followed by digits: sin30 is the sine of 30.
const CalcFunction* findFunctionWithDigits(const char* name, const char** digits) {
  // For "sin30" the digits start at "30", and the prefix "sin" must equal a whole alias.
  const char* d = __calcTrailingDigits(name);
  if (!d) return nullptr;
  const size_t n = static_cast<size_t>(d - name);
  for (const CalcFunction* f = kCalcFunctions; f->names; ++f)
    for (const char* const* a = f->names; **a; ++a)
      if (std::strlen(*a) == n && std::strncmp(*a, name, n) == 0) {
        *digits = d;
        return f;
      }
  return nullptr;
}

// A handler that returns 0 has already set errorText, and c->error becomes a syntax error. A
// non-finite float result is reported with the function's first name in c->note.
void callFunction(CalcContext* c, const CalcFunction* f) {
  if (!f->fn(c)) errorExitCode(c, kCalcErrSyntax, nullptr);
  if (c->value.type == kDtFloat64 && !std::isfinite(c->value.f)) {
    c->note = f->names[0];
    errorExitCode(c, kCalcErrFunction, "infinite or nan");
  }
}

void primary(CalcContext* c) {
  // depth counts nested primary calls. Each normal exit decrements it; after an error it stays
  // until the next __calcInit.
  if (++c->depth > kCalcMaxDepth) {
    // Deeper input would exhaust the stack; it is refused like any other evaluation fault.
    __clibError("calc", kClibException);
    errorExitCode(c, kCalcErrException, kCalcTextException);
  }
  // primary reads its own first token, and when it returns the next token is already current.
  const int32_t kind = __calcToken(c);
  switch (kind) {
    case kCalcTokInt: {
      const char* end = c->token;
      const int saved = errno;
      // Base 0 lets the text choose: 0x for hex, a leading 0 for octal. An out-of-range value
      // saturates, and the ERANGE it would leave in errno is undone.
      const int64_t v = __strToInt64Base(c->token, &end, 0, 0);
      errno = saved;
      // If nothing was read, the type stays 0, which calc reports as a syntax error.
      c->value.type = end != c->token ? kDtInt64 : 0;
      c->value.i = v;
      __calcToken(c);
      break;
    }
    case kCalcTokFloat: {
      char* end = nullptr;
      // The number scanner wrote any decimal comma as a point, so strtod can read the token.
      const double v = std::strtod(c->token, &end);
      if (std::isinf(v)) errorExit(c, kCalcTextBadValue);
      c->value.type = end != c->token ? kDtFloat64 : 0;
      c->value.f = v;
      __calcToken(c);
      break;
    }
    case kCalcTokName: {
      static constexpr struct {
        const char* name;
        double value;
      } kConstants[] = {{"pi", 3.141592653589793},
                        {"e", 2.718281828459045},
                        {"gamma", 0.5772156649015329},
                        {"twopi", 6.283185307179586}};
      // Constants are checked before function names. A constant is a complete primary and returns
      // early with its own depth decrement.
      for (const auto& k : kConstants) {
        if (__strCaseCmp(c->token, k.name) == 0) {
          c->value.type = kDtFloat64;
          c->value.f = k.value;
          __calcToken(c);
          --c->depth;
          return;
        }
      }
      if (const CalcFunction* f = findFunction(c->token)) {
        // The argument is a single primary, not a whole expression: sin 2*3 is sin(2)*3, and
        // sin(2*3) needs the parentheses.
        primary(c);
        callFunction(c, f);
        break;
      }
      const char* digits = nullptr;
      if (const CalcFunction* f = findFunctionWithDigits(c->token, &digits)) {
        // sin30 takes the integer 30 as its argument, and the token after the name is read only
        // after the call.
        c->value.type = kDtInt64;
        c->value.i = __strToInt64Base(digits, nullptr, 10, 0);
        callFunction(c, f);
        __calcToken(c);
        break;
      }
      errorExit(c, kCalcTextBadExpression);
    }
    case kCalcTokOp1:
      switch (c->token[0]) {
        case '(':
          expression(c);
          // expression stops at ')' because it continues neither a term nor a sum, so the current
          // token must be that parenthesis.
          if (c->tokenKind != kCalcTokOp1 || c->token[0] != ')') errorExit(c, kCalcTextParen);
          __calcToken(c);
          break;
        case '-':
          // Unary minus applies to one primary, so -2**2 is (-2)**2 = 4. Integers negate with
          // wrap-around.
          primary(c);
          if (c->value.type == kDtFloat64)
            c->value.f = -c->value.f;
          else if (c->value.type == kDtInt64)
            c->value.i = static_cast<int64_t>(0 - static_cast<uint64_t>(c->value.i));
          break;
        case '+':
          primary(c);
          break;
        case '!':
          primary(c);
          if (c->value.type == kDtFloat64)
            c->value.f = c->value.f == 0.0 ? 1.0 : 0.0;
          else if (c->value.type == kDtInt64)
            c->value.i = c->value.i == 0 ? 1 : 0;
          break;
        case '~':
          primary(c);
          if (c->value.type == kDtFloat64) {
            // The complement of a float works on its truncated integer, so ~2.7 is ~2 = -3.
            c->value.i = ~truncInt64Hw(c->value.f);
            c->value.type = kDtInt64;
          } else if (c->value.type == kDtInt64) {
            c->value.i = ~c->value.i;
          }
          break;
        default:
          errorExit(c, kCalcTextBadOperator);
      }
      break;
    case kCalcTokOp2: errorExit(c, kCalcTextBadOperator);
    case kCalcTokBad: errorExit(c, kCalcTextNotCorrect);
    // End of input where a value is needed keeps any errorText already set, and calc then sets the
    // syntax error code.
    case kCalcTokEnd: errorExit(c, nullptr);
    default: errorExit(c, kCalcTextNoExpression);
  }
  --c->depth;
}

void term(CalcContext* c) {
  primary(c);
  for (;;) {
    const int32_t op = termOperator(c);
    if (op < 0) return;
    // The parenthesis of an implied multiplication is read again by the next primary.
    if (c->tokenKind == kCalcTokOp1 && c->token[0] == '(') --c->cursor;
    // left is copied because primary overwrites c->value with the right operand; the result is
    // copied back afterwards.
    CalcValue left = c->value;
    primary(c);
    __calcApplyOp(c, &left, op);
    c->value = left;
  }
}

void expression(CalcContext* c) {
  term(c);
  // The loop stops at any token that does not start with + or -, such as ')' or the end, and
  // leaves it current for the caller.
  while (c->token[0] == '+' || c->token[0] == '-') {
    const int32_t op = c->token[0] == '+' ? kCalcOpAdd : kCalcOpSub;
    CalcValue left = c->value;
    term(c);
    __calcApplyOp(c, &left, op);
    c->value = left;
  }
}

// Runs the evaluation; 1 when it ended normally. Kept apart from calc() so that no local
// of the caller lives across the jump.
int evaluate(CalcContext* c) {
  if (setjmp(c->jump) != 0) return 0;
  expression(c);
  return 1;
}

}  // namespace

// Resets the context. ctx->token must be null or a kCalcTokenSize buffer from an earlier init,
// because it is kept across the memset and allocated only when null.
int __calcInit(CalcContext* ctx) {
  if (!ctx) return 0;
  char* token = ctx->token;
  std::memset(static_cast<void*>(ctx), 0, sizeof(*ctx));
  if (!token) {
    token = static_cast<char*>(std::calloc(kCalcTokenSize, 1));
    if (!token) {
      ctx->error = kCalcErrNoMemory;
      return 0;
    }
  } else {
    std::memset(token, 0, kCalcTokenSize);
  }
  ctx->token = token;
  return 1;
}

// Frees the token buffer and zeroes the context, so the next __calcInit allocates a fresh buffer.
void __calcFree(CalcContext* ctx) {
  if (!ctx) return;
  std::free(ctx->token);
  std::memset(static_cast<void*>(ctx), 0, sizeof(*ctx));
}

int calc(CalcContext* ctx, const char* text) {
  if (!ctx) return 0;
  // Every call starts from a reset context and reuses its token buffer.
  if (!__calcInit(ctx)) return 0;
  if (!text || !*text) {
    ctx->error = kCalcErrEmpty;
    return 0;
  }
  ctx->start = text;
  ctx->cursor = text;
  int ok = 0;
  // Access faults are not caught: the input is bounded instead (token buffer, nesting depth).
  // What is left to catch is an exception thrown on the way.
  try {
    ok = evaluate(ctx);
  } catch (const std::exception&) {
    __clibError("calc", kClibException);
    ctx->error = kCalcErrException;
    ctx->errorText = kCalcTextException;
    ok = 0;
  }
  if (!ok) {
    // A long jump with no error code set, such as a malformed expression, becomes a syntax error,
    // and the result is cleared.
    if (ctx->error == 0) ctx->error = kCalcErrSyntax;
    ctx->result = CalcValue{};
    return 0;
  }
  // A value of type 0 here means a number token could not be read.
  if (ctx->error == 0 && ctx->value.type != 0) {
    ctx->result = ctx->value;
    // A non-finite final float clears the result and sets kCalcErrNotFinite.
    if (ctx->result.type == kDtFloat64 && !std::isfinite(ctx->result.f)) {
      ctx->result.f = 0.0;
      ctx->result.type = 0;
      ctx->error = kCalcErrNotFinite;
    }
    return 1;
  }
  if (ctx->error == 0) ctx->error = kCalcErrSyntax;
  ctx->result = CalcValue{};
  return 0;
}
