// zprobe calc EXPR...: evaluates an expression with the edit fields' calculator.
#include <charconv>
#include <cstdio>
#include <string>

#include "tools/zprobe/zprobe.h"
#include "util/calc.h"

namespace {

int runCalc(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zprobe calc EXPR\n");
    return 2;
  }
  // Words are joined with blanks so that an unquoted expression still works.
  std::string text = argv[1];
  for (int i = 2; i < argc; ++i) text += std::string(" ") + argv[i];
  CalcContext ctx{};
  const int ok = calc(&ctx, text.c_str());
  if (ok && ctx.error == 0 && ctx.result.type == kDtInt64) {
    std::printf("int %lld\n", static_cast<long long>(ctx.result.i));
  } else if (ok && ctx.error == 0 && ctx.result.type == kDtFloat64) {
    char buf[64];
    // The shortest text that reads back as the same double.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, ctx.result.f);
    *r.ptr = 0;
    std::printf("float %s\n", buf);
  } else {
    std::printf("error %d: %s\n", ctx.error, ctx.errorText ? ctx.errorText : "");
  }
  if (ctx.note) std::printf("note=%s\n", ctx.note);
  __calcFree(&ctx);
  return ok ? 0 : 1;
}

}  // namespace

ZPROBE_COMMAND("calc", "EXPR  (prints int V, float V or error CODE: TEXT)", runCalc);
