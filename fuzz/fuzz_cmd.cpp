// The command line as the reader takes it: segments, words, typed arguments and keyword lists,
// over groups shaped as the program's are (bare names that open, a keyword switch, commands
// without arguments) and a group of one argument kind each. Each segment goes to the first
// registered command that takes it, as the shell hands it on; what the reader gives that
// command is checked.
// fuzz-link: zolk_cmdparse
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/cmdparse/cmd_parse.h"
#include "fuzz/fuzz_target.h"

namespace {

// A group of one argument kind each, so that the typed readers see fuzzed words too and what a
// command gets can be checked whichever words were dropped.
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

CmdRecord gInts = {.title = "Ints", .names = "ints\0", .argCount = 3, .args = kInts};
CmdRecord gReals = {.title = "Reals", .names = "reals\0r\0", .argCount = 2, .args = kReals};
CmdRecord gKeys = {.title = "Keys", .names = "keys\0", .argCount = 2, .args = kKeyArgs};
CmdRecord gPlain = {.title = "Plain", .names = "plain\0", .argCount = 4, .args = kPlain};
CmdRecord* const gTypedCmds[] = {&gInts, &gReals, &gKeys, &gPlain, nullptr};
CmdGroup gTypedGroup = {.tag = {'F', 'Z', 'Z', '0'}, .shortName = "typed", .longName = "TYPED", .cmds = gTypedCmds};

// The program's shapes: a command found by its keyword only, a keyword switch, one without
// arguments, and opening by name or by bare words, whose result becomes the context.
const CmdArgKey kSwitchKeys[] = {
    {.names = "disable\0off\0", .type = kCmdArgInt, .value = {.i = 0}},
    {.names = "enable\0on\0", .type = kCmdArgInt, .value = {.i = 1}},
    {},
};
const CmdArgDesc kSwitchArgs[] = {{.type = kCmdArgKeyword, .alts = kSwitchKeys}};
CmdRecord gNewInst = {.title = "New", .names = "newinstance\0newinst\0"};
CmdRecord gSwitch = {.title = "Switch", .names = "exitdialog\0exitdlg\0", .argCount = 1, .args = kSwitchArgs};
CmdRecord gExit = {.title = "Exit", .names = "exit\0"};
CmdRecord* const gShellCmds[] = {&gNewInst, &gSwitch, &gExit, nullptr};
CmdGroup gShellGroup = {.tag = {'F', 'Z', 'Z', '1'}, .shortName = "shell", .longName = "SHELL", .cmds = gShellCmds};
CmdRecord gOpen = {.title = "Open", .names = "open\0o\0", .argCount = kCmdArgsAny, .flags = kCmdResultIsContext};
CmdRecord gOpenBare = {.title = "Open bare", .argCount = kCmdArgsAny, .flags = kCmdResultIsContext};
CmdRecord gClose = {.title = "Close", .names = "close\0", .argCount = kCmdArgsAny};
CmdRecord gAllClose = {.title = "All close", .names = "allclose\0"};
CmdRecord* const gDataCmds[] = {&gOpen, &gOpenBare, &gClose, &gAllClose, nullptr};
CmdGroup gDataGroup = {.tag = {'F', 'Z', 'Z', '2'}, .shortName = "data", .longName = "DATA", .cmds = gDataCmds};

void registerGroups() {
  static const bool registered = [] {
    for (CmdGroup* g : {&gShellGroup, &gTypedGroup, &gDataGroup})
      if (!__CmdGroupRegister(g)) std::abort();
    return true;
  }();
  (void)registered;
}

bool named(const CmdRecord* cmd) { return cmd->names && cmd->names[0]; }

// The first registered command that takes the segment: by its keyword, or the bare one.
CmdRecord* taker(const CmdSegment* seg) {
  for (ListNode* g = __CmdGroups(); g; g = g->next)
    for (CmdRecord* const* c = static_cast<const CmdGroup*>(g->data)->cmds; *c; ++c) {
      if (seg->kwLen > 0 ? named(*c) && __CmdNamesMatch((*c)->names, seg->kw, seg->kwLen) : !named(*c)) return *c;
    }
  return nullptr;
}

bool isInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// A segment lies in its line, and its keyword is a command's: anything else is an argument.
void checkSegment(const CmdSegment* seg, const char* line, size_t len) {
  const char* end = line + len;
  if (seg->kwLen < 0 || seg->argLen < 0) std::abort();
  if (seg->kwLen > 0 && (seg->kw <= line || seg->kw + seg->kwLen > end || seg->kw[-1] != '/' ||
                         !__CmdIsKeyword(seg->kw, seg->kwLen)))
    std::abort();
  if (seg->argLen > 0 && (seg->args < line || seg->args + seg->argLen > end)) std::abort();
  if (seg->cursor && (seg->cursor <= line || seg->cursor > end)) std::abort();
}

// A segment of a process's words: its keyword is a whole word after its slash, its arguments
// whole words, its next segment at a word's start, all within the words.
void checkWordSegment(const CmdSegment* seg, const char* words, size_t len) {
  const char* end = words + len;
  auto wordStart = [&](const char* p) { return p == words || (p > words && p <= end && p[-1] == 0); };
  if (seg->kwLen < 0 || seg->argLen < 0) std::abort();
  if (seg->kwLen > 0 && (seg->kw <= words || seg->kw + seg->kwLen >= end || !wordStart(seg->kw - 1) ||
                         seg->kw[-1] != '/' || seg->kw[seg->kwLen] != 0 || !__CmdIsKeyword(seg->kw, seg->kwLen)))
    std::abort();
  if (seg->argLen > 0 &&
      (seg->args < words || seg->args + seg->argLen > end || !wordStart(seg->args) || seg->args[seg->argLen - 1] != 0))
    std::abort();
  if (seg->cursor && (seg->cursor >= end || !wordStart(seg->cursor))) std::abort();
}

// Every command gets a count that matches its nodes, values of the kinds its descriptors read,
// words no longer than the reader keeps and numbers within their ranges.
void checkArgs(const CmdRecord* cmd, const CmdArgs* args) {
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
        if (cmd == &gSwitch && v->i != 0 && v->i != 1) std::abort();
        if (cmd == &gReals) std::abort();
        break;
      case kCmdArgReal:
        if (!cmd->args || !std::isfinite(v->r)) std::abort();
        if (cmd == &gReals && (v->r < kRealRange.min.r || v->r > kRealRange.max.r)) std::abort();
        if (cmd == &gKeys && v->r != 0.5) std::abort();
        if (cmd == &gInts || cmd == &gSwitch) std::abort();
        break;
      default:
        std::abort();
    }
  }
}

// As the shell hands a segment on: a command that takes arguments but got none is not read.
bool offer(CmdRecord* cmd, CmdSegment* seg) {
  if (!cmd || cmd->argCount == 0 || seg->argLen == 0) return cmd != nullptr;
  if (__CmdParsingArg(cmd, seg)) checkArgs(cmd, &seg->parsed);
  return true;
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
  registerGroups();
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
                            // As a process's words: each NUL ends one.
                            std::string("/open\0it's.fits\0say \"hi\" there.fits\0/exitdlg\0off\0a b", 52),
                            std::string("/ints\0 9\0/open/x\0\0/newinst\0/", 28),
                        });
  // Quoted words and a bare one at the reader's word buffer: one short of it (taken whole), as
  // long as it and one longer (cut, the terminator still inside).
  for (const int length : {kCmdWordSize - 1, kCmdWordSize, kCmdWordSize + 1}) {
    const std::string w(static_cast<size_t>(length), 'p');
    out.push_back("/open \"" + w + "\" b.fits");
    out.push_back("/plain 1 2 3 '" + w + "' /exit");
    out.push_back(w + " /close");
  }
  return out;
}

}  // namespace

ZOLK_FUZZ_TARGET(cmd, seeds) {
  registerGroups();
  const auto line = zolkfuzz::cString(data, size);
  const size_t len = std::strlen(line.get());
  __CmdSegmentsWalk(line.get(), [&](CmdSegment* seg) {
    checkSegment(seg, line.get(), len);
    offer(taker(seg), seg);
    return false;
  });
  // A second start runs one command alone over its line: the first segment it takes.
  __CmdSegmentsWalk(line.get(), [&](CmdSegment* seg) { return taker(seg) == &gNewInst && offer(&gNewInst, seg); });
  // The same bytes as a process's words, each ended by its NUL (the last one added).
  std::string words(reinterpret_cast<const char*>(data), size);
  words += '\0';
  __CmdSegmentsWalk(CmdInput::Words(words), [&](CmdSegment* seg) {
    checkWordSegment(seg, words.data(), words.size());
    offer(taker(seg), seg);
    return false;
  });
}
