// Reading a command line: segments, words and typed arguments.
//
// A slash starts a segment only at the start of a word, outside quotes, and only when the
// keyword after it is the name of a registered command, so that paths ("/home/u/a.fits",
// "data/a.fits") stay arguments. Quotes are read the same way everywhere: a word that starts
// with a double or single quote runs to the next quote of either kind.
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/cmd.h"
#include "util/log.h"

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isQuote(char c) { return c == '"' || c == '\''; }

// End of the keyword that starts at p: the next white space, slash or end.
const char* keywordEnd(const char* p) {
  while (*p && !isBlank(*p) && *p != '/') ++p;
  return p;
}

// The end of an argument text that starts at p: the slash of the next segment, or the end
// of the line. Quoted words are skipped whole.
const char* argumentEnd(const char* line, const char* p) {
  for (;;) {
    while (isBlank(*p)) ++p;
    if (!*p) return p;
    if (*p == '/' && __CmdIsSegmentStart(line, p)) return p;
    if (isQuote(*p)) {
      ++p;
      while (*p && !isQuote(*p)) ++p;
      if (*p) ++p;
      continue;
    }
    while (*p && !isBlank(*p) && !isQuote(*p)) ++p;
  }
}

bool nameEquals(const char* name, const char* word, int len) {
  return static_cast<int>(std::strlen(name)) == len && strncasecmp(name, word, static_cast<size_t>(len)) == 0;
}

// A heap copy of an 8-byte value.
CmdValue* newValue(CmdValue v) {
  auto* p = static_cast<CmdValue*>(std::malloc(sizeof(CmdValue)));
  if (p) *p = v;
  return p;
}

int32_t readInt(const char* word) { return static_cast<int32_t>(std::strtol(word, nullptr, 10)); }

// A real that a command can take: infinities and NaN are dropped.
bool readReal(const char* word, double* out) {
  const double v = std::strtod(word, nullptr);
  if (std::isinf(v) || std::isnan(v)) return false;
  *out = v;
  return true;
}

}  // namespace

const char* __CmdNameNext(const char* names, const char* name) {
  if (!names) return nullptr;
  const char* next = name ? name + std::strlen(name) + 1 : names;
  return *next ? next : nullptr;
}

int __CmdNamesMatch(const char* names, const char* word, int len) {
  if (!word) return 0;
  int tried = 0;
  for (const char* name = __CmdNameNext(names, nullptr); name && tried < kCmdNamesMax;
       name = __CmdNameNext(names, name), ++tried)
    if (nameEquals(name, word, len)) return 1;
  return 0;
}

int __CmdIsKeyword(const char* word, int len) {
  if (!word || len <= 0) return 0;
  for (ListNode* n = __CmdGroups(); n; n = n->next) {
    auto* group = static_cast<CmdGroup*>(n->data);
    if (!group || !group->cmds) continue;
    for (CmdRecord** c = group->cmds; *c; ++c)
      if (__CmdNamesMatch((*c)->names, word, len)) return 1;
  }
  return 0;
}

int __CmdIsSegmentStart(const char* line, const char* p) {
  if (!p || *p != '/') return 0;
  if (line && p > line && !isBlank(p[-1])) return 0;
  const char* kw = p + 1;
  return __CmdIsKeyword(kw, static_cast<int>(keywordEnd(kw) - kw));
}

void __CmdSegmentStart(CmdSegment* seg, const char* line) {
  std::memset(seg, 0, sizeof *seg);
  seg->line = line;
  seg->cursor = line;
}

void __CmdNextSegment(CmdSegment* seg) {
  const char* p = seg->cursor;
  seg->kwLen = 0;
  seg->argLen = 0;
  seg->kw = nullptr;
  seg->args = nullptr;
  seg->cursor = nullptr;
  if (!p) return;
  while (isBlank(*p)) ++p;
  if (!*p) return;
  if (*p == '/' && __CmdIsSegmentStart(seg->line, p)) {
    seg->kw = p + 1;
    p = keywordEnd(seg->kw);
    seg->kwLen = static_cast<int32_t>(p - seg->kw);
    while (isBlank(*p)) ++p;
    if (!*p) return;
    if (*p == '/' && __CmdIsSegmentStart(seg->line, p)) {
      seg->cursor = p;  // a keyword without arguments
      return;
    }
  }
  const char* end = argumentEnd(seg->line, p);
  seg->args = p;
  seg->argLen = static_cast<int32_t>(end - p);
  if (*end) seg->cursor = end;
}

int __CmdReadWord(const char* text, const char* end, char* buffer, int size) {
  if (!text || !buffer || size <= 0 || text >= end) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  const char* p = text;
  while (p < end && isBlank(*p)) ++p;
  int n = 0;
  // The argument text ends where the next segment starts, so a slash read here is a word.
  if (p >= end) {
    buffer[0] = '\0';
    return 0;
  }
  if (isQuote(*p)) {
    ++p;
    while (p < end && !isQuote(*p)) {
      if (n < size - 1) buffer[n++] = *p;
      ++p;
    }
    if (p < end) ++p;  // the closing quote
  } else {
    while (p < end && !isBlank(*p) && !isQuote(*p)) {
      if (n < size - 1) buffer[n++] = *p;
      ++p;
    }
  }
  buffer[n] = '\0';
  return static_cast<int>(p - text);
}

const CmdArgKey* __CmdKeyFind(const char* word, int len, const CmdArgKey* keys) {
  if (!word || !keys) return nullptr;
  for (const CmdArgKey* k = keys; k->names; ++k) {
    if (!k->names[0]) continue;
    for (const char* name = __CmdNameNext(k->names, nullptr); name; name = __CmdNameNext(k->names, name))
      if (nameEquals(name, word, len)) return k;
  }
  return nullptr;
}

void __CmdSegmentFree(CmdSegment* seg) {
  CmdArgNode* n = seg->parsed.list;
  while (n) {
    CmdArgNode* next = n->next;
    std::free(n->value);
    std::free(n);
    n = next;
  }
  seg->parsed.list = nullptr;
  seg->parsed.count = 0;
}

int __CmdParsingArg(CmdRecord* cmd, CmdSegment* seg) {
  // Old nodes are kept for reuse, emptied.
  for (CmdArgNode* n = seg->parsed.list; n; n = n->next) {
    std::free(n->value);
    n->value = nullptr;
    n->kind = 0;
  }
  seg->parsed.count = 0;
  CmdArgNode* recycle = seg->parsed.list;
  CmdArgNode* last = nullptr;
  for (CmdArgNode* n = seg->parsed.list; n; n = n->next) last = n;

  const char* p = seg->args;
  const char* end = seg->args ? seg->args + seg->argLen : nullptr;
  char word[kCmdWordSize];
  int words = 0;
  for (;;) {
    if (words == kCmdWordsMax) {
      if (__CmdReadWord(p, end, word, kCmdWordSize) > 0) __clibLog("%s", kMsgCmdWordOvercount);
      break;
    }
    const int used = __CmdReadWord(p, end, word, kCmdWordSize);
    if (used <= 0) break;
    p += used;
    // Descriptors are read only where the command promises them: one per argument it takes.
    const CmdArgDesc* d = (cmd->args && cmd->argCount > 0 && words < cmd->argCount) ? &cmd->args[words] : nullptr;
    ++words;
    const int32_t type = d ? d->type : kCmdArgString;
    int32_t kind = 0;
    void* value = nullptr;
    bool keep = true;
    switch (type) {
      case kCmdArgString:
        kind = kCmdArgString;
        value = strdup(word);
        break;
      case kCmdArgKeyword: {
        const CmdArgKey* k = __CmdKeyFind(word, static_cast<int>(std::strlen(word)), static_cast<const CmdArgKey*>(d->alts));
        if (!k) {
          keep = false;
          break;
        }
        kind = k->type;
        value = newValue(k->value);
        break;
      }
      case kCmdArgInt:
        kind = kCmdArgInt;
        value = newValue(CmdValue{.i = readInt(word)});
        break;
      case kCmdArgReal: {
        double r;
        if (!readReal(word, &r)) {
          keep = false;
          break;
        }
        kind = kCmdArgReal;
        value = newValue(CmdValue{.r = r});
        break;
      }
      case kCmdArgRanged: {
        const auto* range = static_cast<const CmdArgRange*>(d->alts);
        if (range && range->type == kCmdArgInt) {
          int64_t v = readInt(word);
          if (v < range->min.i) v = range->min.i;
          if (v > range->max.i) v = range->max.i;
          kind = kCmdArgInt;
          value = newValue(CmdValue{.i = v});
        } else if (range && range->type == kCmdArgReal) {
          double r;
          if (!readReal(word, &r)) {
            keep = false;
            break;
          }
          if (r < range->min.r) r = range->min.r;
          if (r > range->max.r) r = range->max.r;
          kind = kCmdArgReal;
          value = newValue(CmdValue{.r = r});
        } else {
          keep = false;
        }
        break;
      }
      default:  // 64-bit integers and unknown types are not read
        keep = false;
        break;
    }
    if (keep && !value) {
      __clibError("__CmdParsingArg", kClibNoMemory);
      keep = false;
    }
    if (keep) {
      CmdArgNode* node = recycle;
      if (node) {
        recycle = node->next;
      } else {
        node = static_cast<CmdArgNode*>(std::calloc(1, sizeof(CmdArgNode)));
        if (!node) {
          __clibError("__ListPrevAppendData", kClibNoMemory);
          std::free(value);
          keep = false;
        } else {
          node->prev = last;
          if (last) {
            last->next = node;
          } else {
            seg->parsed.list = node;
          }
          last = node;
        }
      }
      if (keep) {
        node->kind = kind;
        node->value = value;
        ++seg->parsed.count;
      }
    }
    if (cmd->argCount > 0 && words == cmd->argCount) break;
  }
  if (seg->parsed.count == 0) {
    __clibLog("%s", kMsgCmdNoArg);
    return 0;
  }
  return 1;
}
