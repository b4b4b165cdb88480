/*
 * These tests drive the expression evaluator calc, which fills a CalcContext with a typed result
 * (int64 or float64), an error code and text, a note and the operator that failed. show turns that
 * context into one comparable line, and eval wraps a single evaluation in a fresh context. Further
 * tests reach the helpers calc is built on directly: the status and warning texts, the number
 * scanner, the base-N integer readers, the power, gamma and Bessel routines. A context may be
 * reused across calls and is released by __calcFree.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "support_log.h"
#include "util/calc.h"

namespace {

// The result as the edit fields and zprobe show it.
std::string show(CalcContext& ctx, int ok) {
  // A failed call, or a success whose type is neither of these two, falls through to the error
  // line, with an empty text when errorText is null.
  if (ok && ctx.error == 0 && ctx.result.type == kDtInt64) return "int " + std::to_string(ctx.result.i);
  if (ok && ctx.error == 0 && ctx.result.type == kDtFloat64) {
    char buf[64];
    // to_chars without a precision gives the shortest text that reads back to the same double, so
    // values such as 3.141592653589793 compare exactly.
    auto r = std::to_chars(buf, buf + sizeof buf, ctx.result.f);
    return "float " + std::string(buf, r.ptr);
  }
  return "error " + std::to_string(ctx.error) + ": " + (ctx.errorText ? ctx.errorText : "");
}

// Each expression gets a zero-filled context, so no error or note carries over, and the text is
// built before __calcFree runs.
std::string eval(const std::string& text) {
  CalcContext ctx{};
  const int ok = calc(&ctx, text.c_str());
  std::string s = show(ctx, ok);
  __calcFree(&ctx);
  return s;
}

struct Case {
  const char* expr;
  const char* want;
};

// Worked examples: "1<2+3" evaluates 1<2 to 1, then adds 3 for 4; "2*3**2" goes left to right, 6
// squared is 36; "2^10" is exclusive-or, 0b0010 ^ 0b1010 = 8. "gamma5" with trailing digits calls
// the function, Γ(5) = 24, while "gamma(5)" multiplies the constant by 5, 0.5772... × 5 =
// 2.886..., as "2(3+4)" does. "1e30|0" shows 1e30 becoming INT64_MIN, so "~1e30" is INT64_MAX.
const Case kCases[] = {
    // integers stay exact while both operands are integers
    {"7/2", "int 3"},
    {"7/2.0", "float 3.5"},
    {"-7%3", "int -1"},
    {"2(3+4)", "int 14"},
    {"(1+2", "error 1: ) expected"},
    // one precedence level for all two-operand operators but + and -
    {"1<2+3", "int 4"},
    {"1+2<3", "int 2"},
    {"3 == 3 && 2", "int 1"},
    {"2*3**2", "float 36"},
    {"2**3*2", "float 16"},
    {"-2**2", "float 4"},
    {"2**10", "float 1024"},
    {"2^10", "int 8"},
    {"3 & 5", "int 1"},
    {"3 | 4", "int 7"},
    {"1 && 0", "int 0"},
    {"0 || 0.5", "int 1"},
    {"2.5 < 3", "int 1"},
    // number reading
    {"0x1F", "int 31"},
    {"017", "int 15"},
    {",5", "float 0.5"},
    {"1,5", "float 1.5"},
    {"1.5e3", "float 1500"},
    {"9223372036854775808", "int 9223372036854775807"},
    {"1e999", "error 1: bad value"},
    // what ends an expression
    {"5 // comment", "int 5"},
    {"5;6", "int 5"},
    {"5#x", "int 5"},
    {"5)", "int 5"},
    {"5 $", "int 5"},
    {"1 <> 2", "int 1"},
    // arithmetic failures
    {"1/0", "error 2: div zero"},
    {"1/1e-308", "error 2: div zero"},
    {"7 % 0.0", "error 2: div zero"},
    {"7 % 0", "error 2: div zero"},
    {"0 % 5.5", "float 0"},
    {"2 ** -1", "float 0.5"},
    {"0 ** 0", "error 2: Raising zero into y that is not greater than 0"},
    {"(-8) ** 0.5", "error 2: Raising number, that is less than zero into not integer y"},
    {"(-2) ** 3", "float -8"},
    {"1e308*10", "error 2: infinite or nan"},
    {"10**400.5", "error 2: infinite or nan"},
    {"2**1024", "float 1.7976931348623157e+308"},
    // unary operators
    {"~5", "int -6"},
    {"!5", "int 0"},
    {"!0.0", "float 1"},
    {"~2.7", "int -3"},
    {"5-~3", "int 9"},
    {"--5", "int 5"},
    {"+5", "int 5"},
    // names
    {"pi", "float 3.141592653589793"},
    {"PI", "float 3.141592653589793"},
    {"twopi", "float 6.283185307179586"},
    {"e", "float 2.718281828459045"},
    {"gamma", "float 0.5772156649015329"},
    {"gamma5", "float 24"},
    {"gamma(5)", "float 2.886078324507664"},
    {"sin30", "float -0.9880316240928618"},
    {"sin(1)", "float 0.8414709848078965"},
    {"sin 1", "float 0.8414709848078965"},
    {"sin -1", "float -0.8414709848078965"},
    {"Sin(1)", "float 0.8414709848078965"},
    {"SIN(1)", "error 1: Incorrect expression"},
    {"foo", "error 1: Incorrect expression"},
    {"sinc(0)", "float 1"},
    {"abs(-3)", "int 3"},
    {"abs(-2.5)", "float 2.5"},
    {"sign(0)", "int 1"},
    {"sign(-0.5)", "float -1"},
    {"zsign(0)", "int 0"},
    {"zsign(-2.5)", "float -1"},
    {"round(2.5)", "float 3"},
    {"round(-2.5)", "float -3"},
    {"truncate(-2.7)", "float -2"},
    {"floor 5", "int 5"},
    {"ceil(1.2)", "float 2"},
    {"lg10(1000)", "float 3"},
    {"log2(8)", "float 2.9999999999999996"},  // ln(x) times 1/ln 2, not the runtime log2
    // function failures
    {"sqrt(-1)", "error 1: argument of sqrt is < zero"},
    {"ln(1e-20)", "error 1: argument of log is <= zero"},
    {"log2(0)", "error 1: argument of log2 is <= zero"},
    {"log10(-1)", "error 1: argument of log10 is <= zero"},
    {"asin(2)", "error 1: argument of asin() is out of ranges"},
    {"acos(-1.5)", "error 1: argument of acos() is out of ranges"},
    {"ctang(0)", "error 1: can't calculate \xF1tg"},
    {"y0(0)", "error 1: can't calculate Bessel functions of the second kind: orders 0"},
    {"y1(-1)", "error 1: can't calculate Bessel functions of the second kind: orders 1"},
    {"mbes(1000)", "error 1: can't calculate modified Bessel"},
    {"i0(1000)", "error 1: can't calculate modified Bessel"},
    {"gamma200", "error 1: can't calculate gamma functions"},
    {"exp(1000)", "error 3: infinite or nan"},
    {"sinh 1000", "error 3: infinite or nan"},
    // syntax
    {"", "error 10: "},
    {"   ", "error 1: "},
    {"5 + *", "error 1: Incorrect operator"},
    {"5 + **", "error 1: Incorrect operator"},
    {"<> 2", "error 1: There is no correct expression"},
    {"$", "error 1: There is no correct expression"},
    {"5 -", "error 1: "},
    // machine edge cases: defined results instead of traps
    {"(-9223372036854775807-1)/-1", "int -9223372036854775808"},
    {"(-9223372036854775807-1)%-1", "int 0"},
    {"abs(-9223372036854775807-1)", "int -9223372036854775808"},
    {"-(-9223372036854775807-1)", "int -9223372036854775808"},
    {"~1e30", "int 9223372036854775807"},
    {"1e30|0", "int -9223372036854775808"},
    {"(0/0.5-1e300*1e300)|0", "error 2: infinite or nan"},
    {"1<<70", "int -9223372036854775808"},
    {"1<<-1", "int 0"},
    {"-8>>-1", "int -1"},
    {"-8>>1", "int -4"},
};

TEST(Calc, Table) {
  // Each row is evaluated on its own; the streamed expression names the failing row.
  for (const auto& c : kCases) EXPECT_EQ(eval(c.expr), c.want) << c.expr;
}

// Every comparison and logical operator on integers and on floats, each on both sides of its
// boundary: the result is always an integer 0 or 1.
TEST(Calc, ComparisonsAndLogicOnBothKinds) {
  struct Row {
    const char* op;
    const char* want;  // for less, equal, greater; logic: for 0 and x, x and 0, x and x, 0 and 0
  };
  // Each want string is indexed by the pair: "<=" with "110" reads 1<=2 is 1, 2<=2 is 1, 3<=2 is
  // 0.
  const Row compare[] = {{"<", "100"}, {"<=", "110"}, {">", "001"}, {">=", "011"}, {"==", "010"}, {"!=", "101"}};
  // For "&&" with "0010" only the third pair, where both operands are nonzero, gives 1; "||" gives
  // 0 only for the last, 0 and 0.
  const Row logic[] = {{"&&", "0010"}, {"||", "1110"}};
  for (const char* kind : {"int", "float"}) {
    const bool f = kind[0] == 'f';
    const char* const pairs[][2] = {{"1", "2"}, {"2", "2"}, {"3", "2"}};
    // The float pairs sit around 2.5 in the same order as the integer pairs around 2, so one want
    // string serves both kinds.
    const char* const fpairs[][2] = {{"1.5", "2.5"}, {"2.5", "2.5"}, {"3.5", "2.5"}};
    for (const Row& r : compare)
      for (int i = 0; i < 3; ++i) {
        const std::string e = std::string(f ? fpairs[i][0] : pairs[i][0]) + " " + r.op + " " + (f ? fpairs[i][1] : pairs[i][1]);
        // Float operands still give an "int" result.
        EXPECT_EQ(eval(e), std::string("int ") + r.want[i]) << e;
      }
    const char* const lpairs[][2] = {{"0", "2"}, {"2", "0"}, {"2", "2"}, {"0", "0"}};
    // 0.5 is nonzero and 0.0 is zero, so these pairs mirror the integer ones.
    const char* const flpairs[][2] = {{"0.0", "0.5"}, {"0.5", "0.0"}, {"0.5", "0.5"}, {"0.0", "0.0"}};
    for (const Row& r : logic)
      for (int i = 0; i < 4; ++i) {
        const std::string e = std::string(f ? flpairs[i][0] : lpairs[i][0]) + " " + r.op + " " + (f ? flpairs[i][1] : lpairs[i][1]);
        EXPECT_EQ(eval(e), std::string("int ") + r.want[i]) << e;
      }
  }
}

TEST(Calc, NotesAndFailingOperator) {
  // One context serves every call below without being freed in between.
  CalcContext ctx{};
  EXPECT_EQ(calc(&ctx, "2**1024"), 1);
  EXPECT_STREQ(ctx.note, "possible owerflow");
  // The scanner stops at the second point, so the call succeeds with 1.2 and only a note reports
  // the rest.
  EXPECT_EQ(calc(&ctx, "1.2.3"), 1);
  EXPECT_EQ(show(ctx, 1), "float 1.2");
  EXPECT_STREQ(ctx.note, "repeating symbol");
  EXPECT_EQ(calc(&ctx, "09"), 1);
  EXPECT_STREQ(ctx.note, "bad digit found: here OCT: [0,7]; 10: [0,,9]; HEX: [0,F]");
  // A failing function call returns 0 and the note names the function.
  EXPECT_EQ(calc(&ctx, "exp(1000)"), 0);
  EXPECT_STREQ(ctx.note, "exp");
  EXPECT_EQ(calc(&ctx, "3 + 4 / 0"), 0);
  // The division is the operator that failed, and the result type is cleared to 0.
  EXPECT_EQ(ctx.failedOp, kCalcOpDiv);
  EXPECT_EQ(ctx.result.type, 0u);
  // The context is usable again at once.
  EXPECT_EQ(calc(&ctx, "3 + 4"), 1);
  EXPECT_EQ(ctx.error, 0);
  EXPECT_EQ(ctx.note, nullptr);
  EXPECT_EQ(show(ctx, 1), "int 7");
  // A null text returns 0 with kCalcErrEmpty.
  EXPECT_EQ(calc(&ctx, nullptr), 0);
  EXPECT_EQ(ctx.error, kCalcErrEmpty);
  __calcFree(&ctx);
  EXPECT_EQ(ctx.token, nullptr);
}

// The fixed texts of the arithmetic statuses and of the number scanner's warnings, spelled as
// the program shows them; codes without a text leave the field alone.
TEST(Calc, StatusAndWarningTexts) {
  const std::pair<CalcStatus, const char*> statuses[] = {
      {-1, "possible owerflow"},
      {1, "div zero"},
      {2, "infinite or nan"},
      {3, "owerflow"},
      {4, "Raising zero into y that is not greater than 0"},
      {5, "Raising number, that is less than zero into not integer y"},
  };
  // Each text starts as "unset", so a call that writes nothing shows through.
  for (auto [status, want] : statuses) {
    const char* text = "unset";
    __calcStatusText(status, &text);
    EXPECT_STREQ(text, want) << status;
  }
  const char* none = "unset";
  // Status 0 writes a null pointer rather than leaving the field alone.
  __calcStatusText(0, &none);
  EXPECT_EQ(none, nullptr);

  // Codes 2 and 6 share one text.
  const std::pair<int, const char*> warnings[] = {
      {2, "very big string"},
      {6, "very big string"},
      {3, "symbol not digit: here [0,F]"},
      {4, "bad digit found: here OCT: [0,7]; 10: [0,,9]; HEX: [0,F]"},
      {7, "repeating symbol"},
      {8, "bad symbol: here [0,9] [.,eE+-]"},
      {1, "unset"},
      {5, "unset"},
      {0, "unset"},
  };
  for (auto [code, want] : warnings) {
    const char* text = "unset";
    __calcNumberWarning(code, &text);
    EXPECT_STREQ(text, want) << code;
  }
}

TEST(Calc, DeepNestingIsAnErrorNotACrash) {
  zolktest::LogCapture cap;
  // Each of the three 1000-deep inputs, parentheses, minus signs and abs calls, is refused with
  // error 4 and logs exactly one line, which is why three lines are counted.
  const std::string deep = std::string(1000, '(') + "1" + std::string(1000, ')');
  EXPECT_EQ(eval(deep), "error 4: calc error: exeption");
  EXPECT_EQ(eval(std::string(1000, '-') + "1"), "error 4: calc error: exeption");
  std::string calls;
  for (int i = 0; i < 1000; ++i) calls += "abs ";
  EXPECT_EQ(eval(calls + "1"), "error 4: calc error: exeption");
  EXPECT_EQ(cap.lines().size(), 3u);
  EXPECT_EQ(cap.lines()[0], "@ calc(): expection");
  // Nesting that people type still works.
  EXPECT_EQ(eval(std::string(100, '(') + "2" + std::string(100, ')')), "int 2");
}

TEST(Calc, BesselI0StopsPromptly) {
  // An unbounded series would hang here; the test's time limit catches that, no clock needed.
  EXPECT_FALSE(std::isfinite(__calcBesselI0(1000.0)));
  EXPECT_FALSE(std::isfinite(__calcBesselI0(1e300)));
  EXPECT_FALSE(std::isfinite(__calcBesselI0(NAN)));
  // At 1e-9 the first term past 1, x²/4 = 2.5e-19, is below half a unit of 1.0, so the sum is
  // exactly 1.0.
  EXPECT_EQ(__calcBesselI0(1e-9), 1.0);
  for (double x : {0.1, 1.0, -2.5, 10.0, 50.0, 300.0, 700.0}) {
    // I0 is even, so a negative x is checked against the value at |x|; the ratio allows a relative
    // error of 1e-13.
    const double want = std::cyl_bessel_i(0.0, std::fabs(x));
    EXPECT_NEAR(__calcBesselI0(x) / want, 1.0, 1e-13) << x;
  }
}

TEST(Calc, Gamma) {
  double f = 1.0;
  // f holds (n-1)! when it is checked, so Γ(n) = (n-1)! must be exact: n = 4 expects 6.
  for (int n = 1; n <= 20; ++n) {
    EXPECT_EQ(__calcGamma(n), f) << n;
    f *= n;
  }
  // Zero and negative integers are poles and give a non-finite value.
  EXPECT_FALSE(std::isfinite(__calcGamma(-40.0)));
  EXPECT_FALSE(std::isfinite(__calcGamma(-3.0)));
  EXPECT_FALSE(std::isfinite(__calcGamma(0.0)));
  // Values on both sides of the poles and near the top of the double range are compared with
  // tgamma as a ratio.
  for (double x : {0.5, 1.5, 2.25, 2.75, -0.5, -2.5, -3.3, 7.7, 33.5, 40.2, 150.5, 170.5, -33.7, -34.2, -40.5, -150.3}) {
    const double want = std::tgamma(x);
    EXPECT_NEAR(__calcGamma(x) / want, 1.0, 1e-13) << x;
  }
}

TEST(Calc, Powers) {
  // The status starts at -9 so a call that never writes it would show.
  CalcStatus st = -9;
  EXPECT_EQ(__calcPowInt(2.0, &st, 10), 1024.0);
  EXPECT_EQ(st, 0);
  // INT64_MIN is even, so -1 raised to it gives 1.
  EXPECT_EQ(__calcPowInt(-1.0, &st, INT64_MIN), 1.0);
  // An overflowing power is clamped to the largest double, and an odd exponent keeps the negative
  // sign.
  EXPECT_EQ(__calcPowInt(10.0, &st, 400), 1.7976931348623157e308);
  EXPECT_EQ(__calcPowInt(-10.0, &st, 401), -1.7976931348623157e308);
  // Zero to a negative power gives 0 and status 4.
  EXPECT_EQ(__calcPowInt(0.0, &st, -2), 0.0);
  EXPECT_EQ(st, 4);
  // Each call overwrites the status: it is back to 0 after the 4 above.
  EXPECT_EQ(__calcPow(4.0, 0.5, &st), 2.0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(__calcPow(1e-10, 0.5, &st), std::pow(1e-10, 0.5));
  // A negative base with a non-integer exponent gives 0 and status 5.
  EXPECT_EQ(__calcPow(-8.0, 1.0 / 3, &st), 0.0);
  EXPECT_EQ(st, 5);
}

TEST(Calc, IntegerReaders) {
  const char* end = nullptr;
  errno = 0;
  // With flags 0 this is a plain read: "101" in base 2 is 5.
  EXPECT_EQ(__strToInt32Base("101", &end, 2, 0), 5);
  // With flag 16 a digit the base does not have counts as its highest digit: "2" in base 2 reads
  // as 1, and "1021" as 1011, which is 11.
  EXPECT_EQ(__strToInt32Base("2", &end, 2, 16), 1);
  EXPECT_EQ(__strToInt32Base("1021", &end, 2, 17), 11);
  EXPECT_EQ(errno, 0);
  // An overflowing read clamps to INT32_MAX and sets ERANGE; errno is reset before the checks that
  // expect 0.
  EXPECT_EQ(__strToInt32Base("99999999999", &end, 10, 0), 2147483647);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(__strToInt32Base("-2147483648", &end, 10, 0), INT32_MIN);
  EXPECT_EQ(errno, 0);
  EXPECT_EQ(__strToInt32Base("-2147483649", &end, 10, 0), INT32_MIN);
  EXPECT_EQ(errno, ERANGE);
  // With flag 1, "ffffffff" comes back as -1, and the larger "1ffffffff" also gives -1.
  EXPECT_EQ(__strToInt32Base("ffffffff", &end, 16, 1), -1);
  EXPECT_EQ(__strToInt32Base("1ffffffff", &end, 16, 1), -1);
  errno = 0;
  // Base 0 takes the blanks, the sign and the 0x prefix, and stops at z.
  EXPECT_EQ(__strToInt64Base("  -0x10z", &end, 0, 0), -16);
  EXPECT_STREQ(end, "z");
  // A leading 0 in base 0 means octal: 0777 is 511.
  EXPECT_EQ(__strToInt64Base("0777", &end, 0, 0), 511);
  EXPECT_EQ(__strToInt64Base("0", &end, 0, 0), 0);
  EXPECT_STREQ(end, "");
  const char* text = "xyz";
  // With no digit the value is 0 and end stays at the text's start.
  EXPECT_EQ(__strToInt64Base(text, &end, 10, 0), 0);
  EXPECT_EQ(end, text);
  EXPECT_EQ(__strToInt64Base("12", &end, 37, 0), 0);
  // "zz" in base 36 is 35 × 36 + 35 = 1295.
  EXPECT_EQ(__strToInt64Base("zz", &end, 36, 0), 35 * 36 + 35);
  // The 64-bit unsigned maximum with flag 1 comes back as -1.
  EXPECT_EQ(__strToInt64Base("18446744073709551615", &end, 10, 1), -1);
  EXPECT_EQ(__strToInt64Base("-9223372036854775808", &end, 10, 0), INT64_MIN);
  EXPECT_EQ(errno, 0);
}

// Where each reader stops: a prefix, a sign or blanks without a digit after them read nothing and
// leave the end at the text's start; a digit the base refuses ends the number.
TEST(Calc, IntegerReadersEndAfterTheirLastDigitOrAtTheStart) {
  struct Case {
    const char* text;
    int base;
    unsigned flags;
    int64_t value;
    int used;  // characters taken; 0 = end at the start
  };
  // Worked examples: "0x" in base 10 reads the 0 and stops at x (used 1), while base 0 reads
  // nothing; "08" in base 0 is octal and stops at 8; "0xg" with flag 16 counts g as f, 15 over
  // three characters.
  const Case cases[] = {
      {"0x", 0, 0, 0, 0},   {"0X", 0, 0, 0, 0},     {"0x", 16, 0, 0, 0},        {"  -0x", 0, 0, 0, 0},
      {"+0xg", 0, 0, 0, 0}, {"0xg", 16, 16, 15, 3}, {"0x1f", 0, 0, 31, 4},      {"0X1Fz", 16, 0, 31, 4},
      {"0", 0, 0, 0, 1},    {"08", 0, 0, 0, 1},     {"0x", 10, 0, 0, 1},        {"0x", 8, 0, 0, 1},
      {"", 0, 0, 0, 0},     {"-", 10, 0, 0, 0},     {" \t ", 10, 0, 0, 0},      {"12", 1, 0, 0, 0},
      {"12", 37, 0, 0, 0},  {"2", 2, 16, 1, 1},     {" -12abc", 10, 0, -12, 4}, {"z", 36, 0, 35, 1},
  };
  // Both readers must give the same value and end on every row.
  for (const Case& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(__strToInt64Base(c.text, &end, c.base, c.flags), c.value) << '"' << c.text << "\" base " << c.base;
    EXPECT_EQ(end - c.text, c.used) << '"' << c.text << "\" base " << c.base;
    end = nullptr;
    EXPECT_EQ(__strToInt32Base(c.text, &end, c.base, c.flags), c.value) << '"' << c.text << "\" base " << c.base;
    EXPECT_EQ(end - c.text, c.used) << '"' << c.text << "\" base " << c.base;
  }
}

TEST(Calc, NumberScanner) {
  struct Scan {
    const char* text;
    int code;
    const char* token;
    const char* rest;
  };
  // Codes follow the warning table above: 7 for a repeated point or exponent, 8 for "1e" with no
  // exponent digit, 4 for "09" and "0x1Fz"; 1 marks an integer and 5 a number with a point or
  // exponent. A comma is written into the token as a point.
  const Scan cases[] = {
      {"123+", 1, "123", "+"},      {"0x1Fz", 4, "0x1F", "z"},  {"1.5)", 5, "1.5", ")"},
      {",25", 5, ".25", ""},        {"1e5", 5, "1e5", ""},      {"1e-5*", 5, "1e-5", "*"},
      {"1e", 8, "1e", ""},          {"1.2.3", 7, "1.2", ".3"},  {"1e5e", 7, "1e5", "e"},
      {"09", 4, "0", "9"},          {"12 e", 1, "12", " e"},    {".x", -2, "", ".x"},
      {"-5", 1, "-5", ""},          {"0xg", 0, "", "0xg"},
  };
  for (const auto& c : cases) {
    char buf[kCalcTokenSize];
    const char* end = nullptr;
    EXPECT_EQ(__calcParseNumber(c.text, &end, buf, sizeof buf), c.code) << c.text;
    EXPECT_STREQ(buf, c.token) << c.text;
    EXPECT_STREQ(end, c.rest) << c.text;
  }
  // A full buffer ends the number.
  const std::string big(300, '7');
  char buf[kCalcTokenSize];
  const char* end = nullptr;
  // The token takes 256 characters of the 300 and returns 2; with "1." in front it returns 6.
  EXPECT_EQ(__calcParseNumber(big.c_str(), &end, buf, sizeof buf), 2);
  EXPECT_EQ(std::strlen(buf), 256u);
  EXPECT_EQ(__calcParseNumber(("1." + big).c_str(), &end, buf, sizeof buf), 6);
  // The result points into the given text; the first character never counts, so "12" yields "2"
  // and "7" yields null.
  EXPECT_STREQ(__calcTrailingDigits("sin30"), "30");
  EXPECT_EQ(__calcTrailingDigits("7"), nullptr);
  EXPECT_EQ(__calcTrailingDigits("sin"), nullptr);
  EXPECT_STREQ(__calcTrailingDigits("12"), "2");
}

}  // namespace
