// The command line as the shell reads it: segments, words, typed arguments and keyword lists,
// over the program's own command groups. Their handlers that only set the environment run;
// those that would open, close or write files are stood in for by one that takes the line
// the same way and touches nothing. What every handler receives is checked.
// fuzz-link: zolk_app
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/cmd_groups.h"
#include "fuzz/fuzz_target.h"

namespace {

// A group of one argument kind each, so that the typed readers see fuzzed words too and what a
// handler gets can be checked whichever words were dropped.
const CmdArgRange kIntRange = {.type = kCmdArgInt, .min = {.i = -5}, .max = {.i = 5}};
const CmdArgRange kRealRange = {.type = kCmdArgReal, .min = {.r = -1.0}, .max = {.r = 1.0}};
const CmdArgKey kKeys[] = {
    {.names = "", .type = kCmdArgInt, .value = {.i = 7}},  // skipped: empty first name
    {.names = "on\0yes\0", .type = kCmdArgInt, .value = {.i = 1}},
    {.names = "half\0", .type = kCmdArgReal, .value = {.r = 0.5}},
    {},
};
const CmdArgDesc kInts[] = {{kCmdArgRanged, &kIntRange}, {kCmdArgRanged, &kIntRange}, {kCmdArgRanged, &kIntRange}};
const CmdArgDesc kReals[] = {{kCmdArgRanged, &kRealRange}, {kCmdArgRanged, &kRealRange}};
const CmdArgDesc kKeyArgs[] = {{kCmdArgKeyword, kKeys}, {kCmdArgKeyword, kKeys}};
const CmdArgDesc kPlain[] = {{kCmdArgInt, nullptr}, {kCmdArgReal, nullptr}, {kCmdArgInt64, nullptr}, {kCmdArgString, nullptr}};

// What an opening command hands back as the context of what it opened.
CmdContext gOpened = {nullptr};

// Takes what it gets, as a handler that opens, closes or writes files would, touching nothing.
int standIn(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io) {
  if (cmd->flags & kCmdResultIsContext) io->result = &gOpened;
  return args && args->count > 0;
}

CmdRecord gInts = {.title = "Ints", .names = "ints\0", .handler = standIn, .argCount = 3, .args = kInts};
CmdRecord gReals = {.title = "Reals", .names = "reals\0r\0", .handler = standIn, .argCount = 2, .args = kReals};
CmdRecord gKeys = {.title = "Keys", .names = "keys\0", .handler = standIn, .argCount = 2, .args = kKeyArgs};
CmdRecord gPlain = {.title = "Plain", .names = "plain\0", .handler = standIn, .argCount = 4, .args = kPlain};
CmdRecord* const gTypedCmds[] = {&gInts, &gReals, &gKeys, &gPlain, nullptr};
CmdGroup gTypedGroup = {.tag = {'F', 'Z', 'Z', '0'}, .shortName = "typed", .longName = "TYPED", .cmds = gTypedCmds};

bool touchesOnlyTheEnvironment(CmdHandlerFn fn) {
  return fn == __cmd_Exit || fn == __cmd_ExitDialog || fn == __cmd_NewInst;
}

// The program's groups with the stand-in where a handler would touch files, registered as
// the program registers them: "Global" on the application's context, "dsp" on the board.
constexpr int kGroupCmdsMax = 16;
struct Tables {
  CmdRecord records[2][kGroupCmdsMax];
  CmdRecord* lists[2][kGroupCmdsMax + 1] = {};
  CmdGroup groups[2];
  CmdRecord* newInst = nullptr;
  int32_t newInstFlag = 0;
};

void copyGroup(const CmdGroup& from, CmdGroup& to, CmdRecord* records, CmdRecord** list, Tables& t) {
  to = from;
  to.registered = 0;
  int n = 0;
  for (CmdRecord* const* c = from.cmds; *c; ++c, ++n) {
    if (n == kGroupCmdsMax) std::abort();
    records[n] = **c;
    if (!touchesOnlyTheEnvironment(records[n].handler)) records[n].handler = standIn;
    if (*c == &gCmdNewInst) {
      records[n].disabled = 0;
      records[n].user = &t.newInstFlag;
      t.newInst = &records[n];
    }
    list[n] = &records[n];
  }
  list[n] = nullptr;
  to.cmds = list;
}

bool isInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Every handler gets a count that matches its nodes, values of the kinds its descriptors read,
// words no longer than the reader keeps and numbers within their ranges.
void check(const CmdRecord* cmd, const CmdArgs* args, const CmdHandlerIO* io, int) {
  if (!cmd || !io || !io->env) std::abort();
  if (!args) return;
  if (args->count < 1 || args->count > kCmdWordsMax || (cmd->argCount > 0 && args->count > cmd->argCount)) std::abort();
  const CmdArgNode* n = args->list;
  for (int i = 0; i < args->count; ++i, n = n->next) {
    if (!n || !n->value) std::abort();
    const auto* v = static_cast<const CmdValue*>(n->value);
    switch (n->kind) {
      case kCmdArgString:
        if (cmd->args && cmd != &gPlain) std::abort();
        if (std::strlen(static_cast<const char*>(n->value)) >= static_cast<size_t>(kCmdWordSize)) std::abort();
        break;
      case kCmdArgInt:
        if (!cmd->args || !isInt32(v->i)) std::abort();
        if (cmd == &gInts && (v->i < kIntRange.min.i || v->i > kIntRange.max.i)) std::abort();
        if (cmd == &gKeys && v->i != 1) std::abort();
        if (cmd == &gReals) std::abort();
        break;
      case kCmdArgReal:
        if (!cmd->args || !std::isfinite(v->r)) std::abort();
        if (cmd == &gReals && (v->r < kRealRange.min.r || v->r > kRealRange.max.r)) std::abort();
        if (cmd == &gKeys && v->r != 0.5) std::abort();
        if (cmd == &gInts) std::abort();
        break;
      default:
        std::abort();
    }
  }
}

Tables& tables() {
  static Tables* t = [] {
    auto* t = new Tables;
    copyGroup(gCmdGroupGlobal, t->groups[0], t->records[0], t->lists[0], *t);
    copyGroup(gCmdGroupDsp, t->groups[1], t->records[1], t->lists[1], *t);
    if (!t->newInst) std::abort();
    __CmdInstanceInit(&AppState.ctx, &t->groups[0]);
    __CmdInstanceInit(&AppState.ctx, &gTypedGroup);
    __CmdInstanceInit(&AppState.board.commands, &t->groups[1]);
    __CmdTraceSet(check);
    return t;
  }();
  return *t;
}

// A word that the descriptor reads; the n-th of a command's words.
std::string word(const CmdArgDesc* d, int n) {
  switch (d ? d->type : kCmdArgString) {
    case kCmdArgKeyword: {
      std::vector<const char*> names;
      for (const auto* k = static_cast<const CmdArgKey*>(d->alts); k && k->names; ++k)
        if (k->names[0]) names.push_back(k->names);
      return names.empty() ? "any" : names[static_cast<size_t>(n) % names.size()];
    }
    case kCmdArgInt: return "-42";
    case kCmdArgInt64: return "4294967296";
    case kCmdArgReal: return "2.5e-1";
    case kCmdArgRanged: return n % 2 ? "-99" : "0.75";
    default: return n % 2 ? "\"m 31.fits\"" : "data/a.fits";
  }
}

// A line for every name of every registered command, with a word for each argument it takes,
// and lines of several segments, quotes and paths that look like keywords.
std::vector<std::string> seeds() {
  tables();
  std::vector<std::string> out;
  for (ListNode* g = __CmdGroups(); g; g = g->next) {
    for (CmdRecord* const* c = static_cast<const CmdGroup*>(g->data)->cmds; *c; ++c) {
      const CmdRecord* cmd = *c;
      std::string args;
      const int count = cmd->argCount < 0 ? 2 : cmd->argCount;
      for (int i = 0; i < count; ++i) args += " " + word(cmd->args ? &cmd->args[i] : nullptr, i);
      if (!cmd->names) out.push_back(args);
      for (const char* name = __CmdNameNext(cmd->names, nullptr); name; name = __CmdNameNext(cmd->names, name))
        out.push_back("/" + std::string(name) + args);
    }
  }
  out.insert(out.end(), {
                            "/o \"/tmp/x y/a.fits\" /exitdlg off /exit",
                            "a.fits /newinst 'b c.fits' /close a.fits /allclose",
                            "\"a /exit\" b x/exit /open/x",
                            "/ints 9 -9 x /reals nan 1e999 -0.5 /keys maybe YES",
                            "\"unterminated /exit",
                        });
  return out;
}

}  // namespace

ZOLK_FUZZ_TARGET(cmd, seeds) {
  Tables& t = tables();
  const auto line = zolkfuzz::cString(data, size);
  AppState.ctx.env = CmdEnv{};
  __CmdLineExec(&AppState.ctx, line.get());
  // A second start runs "newinstance" alone over its line first.
  __CmdLineExecOne(t.newInst, line.get(), &AppState.ctx);
}
