// The command language's reader: a line is a run of segments, each a slash and a keyword
// followed by arguments. Command groups are registered here, so that the reader knows which
// keywords are commands; running a segment's command is the shell's (app/cmd.h). Headless: it
// needs nothing above the utility library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/list.h"
#include "util/log.h"

struct CmdRecord;
struct CmdArgNode;
struct CmdEnv;  // the caller's environment, the shell's

// Limits of the reader.
constexpr int kCmdWordSize = 4096;       // word buffer: a path of PATH_MAX with its terminator
constexpr int kCmdSegmentsMax = 1024;    // segments of one line
constexpr int kCmdWordsMax = 1025;       // words of one argument text
constexpr int kCmdNamesMax = 100;        // names of one command tried / listed

// Log texts.
constexpr const char* kMsgCmdLineBig = "Line error: is big";
constexpr const char* kMsgCmdNoArg = "CMDLINE:__CmdParsingArg(): none arg...";
constexpr const char* kMsgCmdWordOvercount = "CMDLINE:__CmdParsingArg(): word owercount";
// A word longer than a path can be is never cut to another name: it is left out.
constexpr const char* kMsgCmdWordTooLong = "CMDLINE: a word of %d characters is longer than the %d a path may have: it is not taken";
// A word that could be a keyword: longer ones are arguments without a look at the command names.
constexpr size_t kCmdKeywordMax = 256;

// Argument value types (descriptors) and parsed value kinds.
constexpr int32_t kCmdArgString = 1;
constexpr int32_t kCmdArgKeyword = 2;
constexpr int32_t kCmdArgRanged = 3;
constexpr int32_t kCmdArgInt = 4;
constexpr int32_t kCmdArgInt64 = 5;
constexpr int32_t kCmdArgReal = 6;

// Command flag bit 0: the handler's result becomes the calling context's current context.
constexpr uint32_t kCmdResultIsContext = 1;

// An 8-byte value: a 32-bit integer kept sign-extended, or a double.
union CmdValue {
  int64_t i;
  double r;
};

// One alternative of a keyword argument. Arrays end with an entry whose names are null; an
// entry with an empty first name is skipped.
struct CmdArgKey {
  const char* names = nullptr;  // NUL-separated, ending with an empty name
  int32_t type = 0;             // kCmdArgInt or kCmdArgReal
  CmdValue value{};
};

// The range of a ranged argument.
struct CmdArgRange {
  int32_t type = 0;  // kCmdArgInt or kCmdArgReal
  CmdValue min{};
  CmdValue max{};
};

struct CmdArgDesc {
  int32_t type = 0;
  const void* alts = nullptr;  // kCmdArgKeyword: const CmdArgKey[]; kCmdArgRanged: const CmdArgRange*
};

// One parsed argument.
struct CmdArgNode {
  int32_t kind;   // kCmdArgString (value is a heap copy of the word), else a number kind
  void* value;    // char* or CmdValue*, heap; null in a recycled node
  CmdArgNode* next;
  CmdArgNode* prev;
};

// What a handler gets: the count and the list of parsed arguments.
struct CmdArgs {
  int32_t count;
  CmdArgNode* list;
};

struct CmdHandlerIO {
  void* result;  // starts null; the handler may store a context
  CmdEnv* env;
};

using CmdHandlerFn = int (*)(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io);
using CmdCleanupFn = void (*)(CmdRecord* cmd);
// A command that holds nothing of its own to free.
void __CmdCleanupNone(CmdRecord* cmd);
// A command that does nothing when called: 0.
int __CmdHandlerNone(CmdRecord* cmd, CmdArgs* args, CmdHandlerIO* io);

// Argument counts of a command.
constexpr int32_t kCmdArgsAny = -1;
constexpr int32_t kCmdArgsNone = 0;

// A command. Tables write their rows with designated initialisers, naming only what the row
// sets: {.title = "Exit", .names = "exit\0", .handler = __cmd_Exit}.
struct CmdRecord {
  const char* title = nullptr;
  int32_t disabled = 0;              // non-zero: skipped
  const char* names = nullptr;       // NUL-separated, ending with an empty name; null: matches bare segments
  CmdHandlerFn handler = __CmdHandlerNone;
  CmdCleanupFn cleanup = __CmdCleanupNone;  // called when the context's list is freed
  int32_t argCount = kCmdArgsNone;   // kCmdArgsAny, kCmdArgsNone, or n > 0 at most n
  const CmdArgDesc* args = nullptr;  // may be null: every word is a string
  void* user = nullptr;
  uint32_t flags = 0;
};

struct CmdGroup {
  char tag[4] = {};                    // "BLG0" or "DRB0"
  const char* shortName = nullptr;
  const char* longName = nullptr;
  int32_t registered = 0;              // set on the first registration
  CmdRecord* const* cmds = nullptr;    // null-ended
  int32_t heapOwned = 0;               // freed at shutdown when set
};

// What a run reads. Either a line of text, whose words are read by the quoting rule (either
// quote closes a quoted word), or the words of a process's command line as it got them (its
// argv, or such words handed over): each followed by its NUL and taken whole as one word, so
// that no blank, quote or slash inside a name makes it another. A word of the second form is a
// command when it is a slash and a registered command name, nothing more; any other word is
// an argument.
struct CmdInput {
  const char* text = "";  // the line, or the first word
  size_t words = 0;       // the words' bytes, their NULs included; 0 for a line

  CmdInput() = default;
  CmdInput(const char* line) : text(line ? line : "") {}  // NOLINT(google-explicit-constructor): a line reads as one
  // Words given each followed by its NUL (the form AppCommandWords makes).
  static CmdInput Words(const std::string& packed) {
    CmdInput in;
    in.text = packed.c_str();
    in.words = packed.empty() || packed.back() != 0 ? 0 : packed.size();
    return in;
  }
  bool empty() const { return words == 0 && !*text; }
};

// Parse state of one segment.
struct CmdSegment {
  int32_t kwLen;
  int32_t argLen;      // bytes of the argument text; of the words form, its words with their NULs
  const char* kw;
  const char* args;
  const char* cursor;  // start of the next segment, null at the end of the line
  CmdArgs parsed;
  const char* line;    // the line, so that a word's start can be told
  const char* end;     // the words form: the end of its words; null for a line
  int32_t dropped;     // words past kCmdWordsMax that the last parse did not take
};

// ---- The registered groups ----
// Adds the group to the registered ones once (a second registration leaves the list as it is);
// 0 when it could not be added.
int __CmdGroupRegister(CmdGroup* group);
// The registered groups in registration order (CmdGroup* nodes).
ListNode* __CmdGroups();
// Forgets every group (a static one registers again at the next start); frees those the heap owns.
void __CmdGroupsFree();

// ---- Reading ----
// Starts a segment walk over a line or words.
void __CmdSegmentStart(CmdSegment* seg, const CmdInput& input);
void __CmdNextSegment(CmdSegment* seg);
// Reads one word of [text, end) into buffer (size bytes, longer words are cut); returns the
// characters consumed, quotes and leading blanks included, 0 at the end. A segment's argument
// text ends where the next segment starts, so a slash inside it belongs to a word. *length, when
// given, receives the word's whole length, so that a caller can tell a cut word.
int __CmdReadWord(const char* text, const char* end, char* buffer, int size, int* length = nullptr);
const CmdArgKey* __CmdKeyFind(const char* word, int len, const CmdArgKey* keys);
// Parses the segment's words into typed arguments. A word left out for its length is said
// through `say` (the shell's status line; the log when none is given). Words past kCmdWordsMax
// are not taken: their number is left in seg->dropped.
int __CmdParsingArg(CmdRecord* cmd, CmdSegment* seg, void (*say)(const char* text) = nullptr);
// The first registered command that has the keyword as a name; null when none has.
const CmdRecord* __CmdFindByName(const char* word, int len);
// Frees the segment's argument nodes and values.
void __CmdSegmentFree(CmdSegment* seg);
// 1 when a registered command of any group has the name (ignoring case).
int __CmdIsKeyword(const char* word, int len);

// Names of a multi-string, in order; null after the last.
const char* __CmdNameNext(const char* names, const char* name);
// 1 when one of the first kCmdNamesMax names of a multi-string is the word (ignoring case).
int __CmdNamesMatch(const char* names, const char* word, int len);

// Hands each segment of the line (or words) that has a keyword or arguments to `offer`, until
// the input ends or offer returns true.
template <typename F>
void __CmdSegmentsWalk(const CmdInput& input, F offer) {
  CmdSegment seg;
  __CmdSegmentStart(&seg, input);
  for (int n = 0;; ++n) {
    if (n == kCmdSegmentsMax) {
      __clibLog("%s", kMsgCmdLineBig);
      break;
    }
    __CmdNextSegment(&seg);
    if ((seg.kwLen || seg.argLen) && offer(&seg)) break;
    if (!seg.cursor) break;
  }
  __CmdSegmentFree(&seg);
}
