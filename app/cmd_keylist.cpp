// The command list file "cmdlist.txt": every registered group with its commands, keys,
// argument counts and types, and a usage line.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/cmd.h"
#include "graph/board.h"
#include "util/log.h"
#include "util/name_marks.h"

namespace {

constexpr int kRuleLength = 61;

// Writes and remembers whether every write went through.
class ListWriter {
 public:
  explicit ListWriter(FILE* f) : f_(f) {}
  void text(const char* s) {
    if (ok_ && std::fputs(s, f_) < 0) ok_ = false;
  }
  // At most kCmdListTextMax characters of s.
  void cut(const char* s) {
    if (ok_ && std::fprintf(f_, "%.*s", kCmdListTextMax, s ? s : "") < 0) ok_ = false;
  }
  void number(const char* fmt, int v) {
    if (ok_ && std::fprintf(f_, fmt, v) < 0) ok_ = false;
  }
  void rule() {
    text(std::string(kRuleLength, '-').c_str());
    text("\n");
  }
  bool ok() const { return ok_; }
  void reset() { ok_ = true; }

 private:
  FILE* f_;
  bool ok_ = true;
};

// After "string:", each alternative follows a blank, as " [name] [name]", with "  Or"
// between two of them: "string:  [disable] [off]  Or  [enable] [on]".
void writeKeywordAlternatives(ListWriter& w, const CmdArgKey* keys) {
  if (!keys || !keys->names) {
    w.text(" any");
    return;
  }
  for (const CmdArgKey* k = keys; k->names; ++k) {
    if (k != keys) w.text("  Or");
    w.text(" ");
    const char* name = __CmdNameNext(k->names, nullptr);
    if (!name) w.text("any");
    for (; name; name = __CmdNameNext(k->names, name)) {
      w.text(" [");
      w.text(name);
      w.text("]");
    }
  }
}

void writeCommand(ListWriter& w, const CmdRecord* cmd) {
  w.cut(cmd->title);
  w.text(":\n");
  w.text("\tKey:");
  const char* first = __CmdNameNext(cmd->names, nullptr);
  if (first) {
    int listed = 0;
    for (const char* name = first; name && listed < kCmdNamesMax; name = __CmdNameNext(cmd->names, name), ++listed) {
      w.text(" [");
      w.text("/");
      w.cut(name);
      w.text("]");
    }
    w.text("\n");
    w.text("\tCount arg:");
    if (cmd->argCount > 0) {
      w.number(" %d\n", cmd->argCount);
    } else if (cmd->argCount < 0) {
      w.text(" any\n");
    } else {
      w.text(" [none]\n");
    }
    const int shown = cmd->argCount < kCmdListTextMax ? cmd->argCount : kCmdListTextMax;
    if (cmd->args) {
      for (int i = 1; i <= shown; ++i) {
        const CmdArgDesc& d = cmd->args[i - 1];
        w.number("\tArg%d type ", i);
        switch (d.type) {
          case kCmdArgKeyword:
            w.text("string:");
            writeKeywordAlternatives(w, static_cast<const CmdArgKey*>(d.alts));
            break;
          case kCmdArgInt: w.text("int"); break;
          case kCmdArgInt64: w.text("int64"); break;
          case kCmdArgReal: w.text("real"); break;
          default: break;
        }
        w.text("\n");
      }
    }
    w.text("\t");
    w.text(kCmdProgramName);
    w.text(" ");
    w.text("/");
    w.cut(first);
    if (cmd->argCount > 0) {
      for (int i = 1; i <= shown; ++i) w.number(" arg%d", i);
      w.text("\n");
    } else if (cmd->argCount < 0) {
      w.text(" name1 ...\n");
    } else {
      w.text("\n");
    }
  } else if (cmd->names) {
    w.text(" ");
    w.text("/");
    w.text("\n\t");
    w.text(kCmdProgramName);
    w.text(" - <");
    w.text(" name1 ...\n");
  } else {
    w.text(" [none]\n");
    w.text("\t");
    w.text(kCmdProgramName);
    w.text(" name1 ...\n");
  }
  w.rule();
}

// A message of two texts, whatever their length.
std::string said(const char* format, const std::string& a, const std::string& b) {
  std::string line(std::strlen(format) + a.size() + b.size(), '\0');
  line.resize(static_cast<size_t>(std::snprintf(line.data(), line.size(), format, a.c_str(), b.c_str())));
  return line;
}

}  // namespace

int __CmdKeyListWrite(const char* folder) {
  if (!folder) return 0;
  // Opened as the log is: never through a link at its name, never a file of another account's;
  // where it can't be beside the program it is written in the user's state folder.
  const AppKeptFile kept = AppKeptFileOpen(folder, {kCmdListFile}, false);
  FILE* f = kept.fd >= 0 ? fdopen(kept.fd, "w") : nullptr;
  if (!f) {
    if (kept.fd >= 0) close(kept.fd);
    // Said where the user looks: the command was asked for and nothing came of it.
    StatusLogError(said(kMsgCmdListNotWritten, kept.besideWhy, kept.stateWhy).c_str());
    return 0;
  }
  // Written, but not where the user would look for it first.
  if (!kept.besideWhy.empty())
    StatusLogKeep(said(kMsgCmdListElsewhere, __nameMarked(kept.path), kept.besideWhy).c_str());
  ListWriter w(f);
  w.text("KEY LIST:\n");
  for (ListNode* n = __CmdGroups(); n; n = n->next) {
    auto* group = static_cast<const CmdGroup*>(n->data);
    if (!group) continue;
    w.reset();  // a failed write ends only the group it happened in
    const bool any = group->cmds && group->cmds[0];
    if (group->longName && any) {
      w.text("\t\t\t");
      w.text(group->longName);
      w.text(":\n");
      w.rule();
    }
    for (CmdRecord* const* c = group->cmds; c && *c && w.ok(); ++c) writeCommand(w, *c);
  }
  w.reset();
  w.text("END LIST\n");
  std::fclose(f);
  return 1;
}
