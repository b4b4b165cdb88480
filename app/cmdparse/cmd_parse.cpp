// Reading a command line: segments, words and typed arguments.
//
// A slash starts a segment only at the start of a word, outside quotes, and only when the
// keyword after it is the name of a registered command, so that paths ("/home/u/a.fits",
// "data/a.fits") stay arguments. Quotes are read the same way everywhere in a line: a word that
// starts with a double or single quote runs to the next quote of either kind. A process's words
// are never read for quotes: each is one word as it stands.
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <climits>

#include "app/cmdparse/cmd_parse.h"
#include "util/log.h"
#include "util/numconv.h"
#include "util/text.h"

// 1 when the slash at p starts a segment of the line: at the start of a word (the line's start
// or after a blank) with a keyword that a registered command has as a name. Quotes are the
// caller's: its walk never asks inside them.
static int __CmdIsSegmentStart(const char* line, const char* p);

namespace {

bool isBlank(char c) { return __chrIsSpace(c); }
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
  return static_cast<int>(std::strlen(name)) == len && __strCaseCmpN(name, word, static_cast<size_t>(len)) == 0;
}

// A heap copy of an 8-byte value.
CmdValue* newValue(CmdValue v) {
  auto* p = static_cast<CmdValue*>(std::malloc(sizeof(CmdValue)));
  if (p) *p = v;
  return p;
}

// The C library's atoi of a 32-bit system: a value beyond the range saturates.
int32_t readInt(const char* word) { return satNarrow<int32_t>(std::strtol(word, nullptr, 10)); }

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

void __CmdCleanupNone(CmdRecord*) {}
int __CmdHandlerNone(CmdRecord*, CmdArgs*, CmdHandlerIO*) { return 0; }

int __CmdNamesMatch(const char* names, const char* word, int len) {
  if (!word) return 0;
  int tried = 0;
  for (const char* name = __CmdNameNext(names, nullptr); name && tried < kCmdNamesMax;
       name = __CmdNameNext(names, name), ++tried)
    if (nameEquals(name, word, len)) return 1;
  return 0;
}

const CmdRecord* __CmdFindByName(const char* word, int len) {
  if (!word || len <= 0) return nullptr;
  for (ListNode* n = __CmdGroups(); n; n = n->next) {
    auto* group = static_cast<CmdGroup*>(n->data);
    if (!group || !group->cmds) continue;
    for (CmdRecord* const* c = group->cmds; *c; ++c)
      if (__CmdNamesMatch((*c)->names, word, len)) return *c;
  }
  return nullptr;
}

int __CmdIsKeyword(const char* word, int len) { return __CmdFindByName(word, len) ? 1 : 0; }

static int __CmdIsSegmentStart(const char* line, const char* p) {
  if (!p || *p != '/') return 0;
  if (line && p > line && !isBlank(p[-1])) return 0;
  const char* kw = p + 1;
  return __CmdIsKeyword(kw, static_cast<int>(keywordEnd(kw) - kw));
}

void __CmdSegmentStart(CmdSegment* seg, const CmdInput& input) {
  std::memset(seg, 0, sizeof *seg);
  seg->line = input.text;
  seg->cursor = input.text;
  if (!input.words) return;
  // A segment counts its bytes in 32 bits; no process's argv comes near that.
  if (input.words > static_cast<size_t>(INT32_MAX)) {
    __clibLog("%s", kMsgCmdLineBig);
    seg->cursor = nullptr;
    return;
  }
  seg->end = input.text + input.words;
}

namespace {

// The word after the one at w (words each ended by its NUL).
const char* nextWord(const char* w) { return w + std::strlen(w) + 1; }

// A word of a process's command line names a command when it is a slash and a registered
// command name, as a whole.
bool commandWord(const char* w) {
  if (w[0] != '/') return false;
  const size_t n = strnlen(w + 1, kCmdKeywordMax + 1);
  return n <= kCmdKeywordMax && __CmdIsKeyword(w + 1, static_cast<int>(n));
}

// A segment of words: a command word and the words up to the next one (at most as many as the
// command takes; the others make a segment without a command name), or the words up to the
// next command word.
void nextWordSegment(CmdSegment* seg, const char* p) {
  const char* end = seg->end;
  if (p >= end) return;
  const CmdRecord* cmd = nullptr;
  if (commandWord(p)) {
    seg->kw = p + 1;
    seg->kwLen = static_cast<int32_t>(std::strlen(seg->kw));
    cmd = __CmdFindByName(seg->kw, seg->kwLen);
    p = nextWord(p);
  }
  const char* first = p;
  for (int64_t taken = 0; p < end && !commandWord(p); ++taken) {
    if (cmd && cmd->argCount >= 0 && taken == cmd->argCount) break;
    p = nextWord(p);
  }
  if (p > first) {
    seg->args = first;
    seg->argLen = static_cast<int32_t>(p - first);
  }
  if (p < end) seg->cursor = p;
}

}  // namespace

void __CmdNextSegment(CmdSegment* seg) {
  const char* p = seg->cursor;
  seg->kwLen = 0;
  seg->argLen = 0;
  seg->kw = nullptr;
  seg->args = nullptr;
  seg->cursor = nullptr;
  seg->dropped = 0;
  if (!p) return;
  if (seg->end) {
    nextWordSegment(seg, p);
    return;
  }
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
  // Words beyond what the command takes are not its own: they make a segment without a
  // command name, which opens them as bare names do, rather than vanish.
  if (const CmdRecord* cmd = seg->kw ? __CmdFindByName(seg->kw, seg->kwLen) : nullptr; cmd && cmd->argCount >= 0) {
    const char* cut = p;
    char word[kCmdWordSize];
    for (int taken = 0; taken < cmd->argCount; ++taken) {
      const int used = __CmdReadWord(cut, end, word, kCmdWordSize);
      if (used <= 0) break;
      cut += used;
    }
    const char* rest = cut;
    while (rest < end && isBlank(*rest)) ++rest;
    if (rest < end) {
      if (cut > p) {
        seg->args = p;
        seg->argLen = static_cast<int32_t>(cut - p);
      }
      seg->cursor = rest;
      return;
    }
  }
  seg->args = p;
  seg->argLen = static_cast<int32_t>(end - p);
  if (*end) seg->cursor = end;
}

int __CmdReadWord(const char* text, const char* end, char* buffer, int size, int* length) {
  if (!text || !buffer || size <= 0 || text >= end) {
    if (buffer && size > 0) buffer[0] = '\0';
    if (length) *length = 0;
    return 0;
  }
  if (length) *length = 0;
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
      if (length) ++*length;
      ++p;
    }
    if (p < end) ++p;  // the closing quote
  } else {
    while (p < end && !isBlank(*p) && !isQuote(*p)) {
      if (n < size - 1) buffer[n++] = *p;
      if (length) ++*length;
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

namespace {

// One parsed value: its kind and a heap copy (char* for a string, else CmdValue*).
struct ArgValue {
  int32_t kind = 0;
  void* value = nullptr;
};

// A number clamped into a ranged argument's range.
template <typename T>
T clampToRange(T v, T lo, T hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// Reads one word by its descriptor (null: a string). False when the word is dropped: a
// keyword no alternative names, a real that is not finite, a type that is not read.
bool decodeWord(const CmdArgDesc* d, const char* word, ArgValue* out) {
  const int32_t type = d ? d->type : kCmdArgString;
  switch (type) {
    case kCmdArgString:
      *out = {kCmdArgString, strdup(word)};
      return true;
    case kCmdArgKeyword: {
      const auto* keys = static_cast<const CmdArgKey*>(d->alts);
      const CmdArgKey* k = __CmdKeyFind(word, static_cast<int>(std::strlen(word)), keys);
      if (!k) return false;
      *out = {k->type, newValue(k->value)};
      return true;
    }
    case kCmdArgInt:
      *out = {kCmdArgInt, newValue(CmdValue{.i = readInt(word)})};
      return true;
    case kCmdArgReal: {
      double r;
      if (!readReal(word, &r)) return false;
      *out = {kCmdArgReal, newValue(CmdValue{.r = r})};
      return true;
    }
    case kCmdArgRanged: {
      const auto* range = static_cast<const CmdArgRange*>(d->alts);
      if (range && range->type == kCmdArgInt) {
        const int64_t v = clampToRange<int64_t>(readInt(word), range->min.i, range->max.i);
        *out = {kCmdArgInt, newValue(CmdValue{.i = v})};
        return true;
      }
      double r;
      if (!range || range->type != kCmdArgReal || !readReal(word, &r)) return false;
      *out = {kCmdArgReal, newValue(CmdValue{.r = clampToRange(r, range->min.r, range->max.r)})};
      return true;
    }
    default:  // 64-bit integers and unknown types are not read
      return false;
  }
}

// The segment's argument list, kept from the last parse so that its nodes are used again:
// values are stored into the old nodes first, new nodes are appended behind them.
class ArgListWriter {
 public:
  explicit ArgListWriter(CmdSegment* seg) : seg_(seg) {
    for (CmdArgNode* n = seg->parsed.list; n; n = n->next) {
      std::free(n->value);
      n->value = nullptr;
      n->kind = 0;
      last_ = n;
    }
    seg->parsed.count = 0;
    recycle_ = seg->parsed.list;
  }

  // Takes over the value; false (value freed) when no node could be had.
  bool store(const ArgValue& v) {
    CmdArgNode* node = recycle_ ? recycle_ : appendNode();
    if (!node) {
      std::free(v.value);
      return false;
    }
    if (node == recycle_) recycle_ = node->next;
    node->kind = v.kind;
    node->value = v.value;
    ++seg_->parsed.count;
    return true;
  }

 private:
  CmdArgNode* appendNode() {
    auto* node = static_cast<CmdArgNode*>(std::calloc(1, sizeof(CmdArgNode)));
    if (!node) {
      __clibError("__ListPrevAppendData", kClibNoMemory);
      return nullptr;
    }
    node->prev = last_;
    if (last_)
      last_->next = node;
    else
      seg_->parsed.list = node;
    last_ = node;
    return node;
  }

  CmdSegment* seg_;
  CmdArgNode* recycle_ = nullptr;  // the next old node to use
  CmdArgNode* last_ = nullptr;
};

}  // namespace

namespace {

// The words of a segment's arguments, one by one: read from a line by the quoting rule, or
// taken whole from a process's words.
class ArgWords {
 public:
  explicit ArgWords(const CmdSegment* seg)
      : p_(seg->args), end_(seg->args ? seg->args + seg->argLen : nullptr), whole_(seg->end != nullptr) {}

  // The next word and its whole length; null at the end. A line's word is cut to the buffer.
  const char* next(int64_t* length) {
    if (whole_) {
      if (!p_ || p_ >= end_) return nullptr;
      const char* w = p_;
      *length = static_cast<int64_t>(std::strlen(w));
      p_ = nextWord(w);
      return w;
    }
    int n = 0;
    const int used = __CmdReadWord(p_, end_, word_, kCmdWordSize, &n);
    if (used <= 0) return nullptr;
    p_ += used;
    *length = n;
    return word_;
  }

 private:
  const char* p_;
  const char* end_;
  bool whole_;
  char word_[kCmdWordSize];
};

}  // namespace

int __CmdParsingArg(CmdRecord* cmd, CmdSegment* seg, void (*say)(const char* text)) {
  ArgListWriter list(seg);
  ArgWords words(seg);
  seg->dropped = 0;
  for (int taken = 0;; ++taken) {
    int64_t length = 0;
    const char* word = words.next(&length);
    if (!word) break;
    if (taken == kCmdWordsMax) {
      // The rest is counted, so that the user learns how many names were not taken; the input
      // itself is bounded (a line, a hand-over, the system's argv).
      __clibLog("%s", kMsgCmdWordOvercount);
      int32_t dropped = 1;
      while (words.next(&length)) dropped = dropped < INT32_MAX ? dropped + 1 : dropped;
      seg->dropped = dropped;
      break;
    }
    if (length >= kCmdWordSize) {
      char line[160];
      std::snprintf(line, sizeof line, kMsgCmdWordTooLong, satNarrow<int>(length), kCmdWordSize - 1);
      if (say) say(line);
      else __clibLog("%s", line);
      if (cmd->argCount > 0 && taken + 1 == cmd->argCount) break;
      continue;
    }
    // Descriptors are read only where the command promises them: one per argument it takes.
    const CmdArgDesc* d = (cmd->args && cmd->argCount > 0 && taken < cmd->argCount) ? &cmd->args[taken] : nullptr;
    ArgValue v;
    if (decodeWord(d, word, &v)) {
      if (v.value)
        list.store(v);
      else
        __clibError("__CmdParsingArg", kClibNoMemory);
    }
    if (cmd->argCount > 0 && taken + 1 == cmd->argCount) break;
  }
  if (seg->parsed.count == 0) {
    __clibLog("%s", kMsgCmdNoArg);
    return 0;
  }
  return 1;
}
