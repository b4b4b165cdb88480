// The command language: where segments start, how words and typed arguments are read, what
// each command of the two groups receives, and the texts it logs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/cmd_groups.h"
#include "graph/services.h"
#include "graph/status_codes.h"
#include "plat/dialog.h"
#include "support_app.h"
#include "support_locale.h"
#include "support_log.h"
#include "support_users.h"
#include "util/name_marks.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> gCalls;

std::string describe(const CmdRecord* cmd, const CmdArgs* args) {
  std::string s = cmd->title ? cmd->title : "";
  if (!args) return s;
  int i = 0;
  for (const CmdArgNode* n = args->list; n && i < args->count; n = n->next, ++i) {
    if (n->kind == kCmdArgString) {
      s += "|s:" + std::string(static_cast<const char*>(n->value));
    } else if (n->kind == kCmdArgReal) {
      s += "|r:" + std::to_string(static_cast<const CmdValue*>(n->value)->r);
    } else {
      s += "|i:" + std::to_string(static_cast<const CmdValue*>(n->value)->i);
    }
  }
  return s;
}

void record(const CmdRecord* cmd, const CmdArgs* args, const CmdHandlerIO*, int) {
  gCalls.push_back(describe(cmd, args));
}

using apptest::hasLine;

int countLines(const std::vector<std::string>& lines, const std::string& want) {
  int n = 0;
  for (const auto& l : lines)
    if (l == want) ++n;
  return n;
}

// The application's context and the board's, as the program has them once it runs.
class ShellCmd : public testing::Test {
 protected:
  void SetUp() override {
    dialogs_.install();
    log_ = std::make_unique<zolktest::LogCapture>();
    ASSERT_EQ(AppInit(&AppState.ctx), 1);
    gCmdNewInst.disabled = 1;
    gCalls.clear();
    __CmdTraceSet(record);
  }
  void TearDown() override {
    __CmdTraceSet(__CmdTraceStandIn());
    AppCleanup();
    log_.reset();
  }
  std::vector<std::string> calls(const std::string& line) {
    gCalls.clear();
    __CmdLineExec(&AppState.ctx, line.c_str());
    return gCalls;
  }
  // The same for a process's words, as the program gets them.
  std::vector<std::string> wordCalls(const std::vector<std::string>& words) {
    gCalls.clear();
    const std::string packed = packWords(words);
    __CmdLineExec(&AppState.ctx, CmdInput::Words(packed));
    return gCalls;
  }
  static std::string packWords(const std::vector<std::string>& words) {
    std::vector<char*> argv{const_cast<char*>("zolk32")};
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    return AppCommandWords(static_cast<int>(argv.size()), argv.data());
  }
  apptest::RuntimeDir runtime_;
  plat::ScriptedDialogs dialogs_;
  std::unique_ptr<zolktest::LogCapture> log_;
};

using Calls = std::vector<std::string>;

// What reaches the board's status line (code, text) while `run` runs with the windows believed up.
using Shown = std::pair<int, std::string>;
std::vector<Shown> gShown;
void recordStatus(int, int code, int, const char* text) { gShown.emplace_back(code, text ? text : ""); }
template <typename F>
std::vector<Shown> statusOf(F run) {
  const GraphShellServices saved = __graphServices().shell;
  GraphShellServices shell = saved;
  shell.statusSet = recordStatus;
  gShown.clear();
  EXPECT_EQ(__graphServicesSet(shell), 1);
  AppGuiRunning = 1;
  run();
  AppGuiRunning = 0;
  __graphServicesSet(saved);
  return gShown;
}

TEST_F(ShellCmd, SlashStartsASegmentOnlyAtARegisteredKeyword) {
  struct Case {
    const char* line;
    Calls want;
  };
  const std::string open = "Open (file) [opt.]";
  const std::string bare = "Open (file)";
  const std::string dlg = "Disable/enable exit dialog";
  const Case cases[] = {
      {"/open /home/u/a.fits", {open + "|s:/home/u/a.fits"}},
      {"data/a.fits", {bare + "|s:data/a.fits"}},
      {"a.fits b.fits", {bare + "|s:a.fits|s:b.fits"}},
      {"/OPEN a", {open + "|s:a"}},
      {"/O a", {open + "|s:a"}},
      // The global run comes first, then the board's.
      {"/o \"/tmp/x y/a.fits\" /exitdlg off", {dlg + "|i:0", open + "|s:/tmp/x y/a.fits"}},
      {"'/exit'", {bare + "|s:/exit"}},
      {"\"a /exit\" b", {bare + "|s:a /exit|s:b"}},
      {"\"unterminated /exit", {bare + "|s:unterminated /exit"}},
      {"/open/x", {open + "|s:/x"}},
      {"/foo a", {bare + "|s:/foo|s:a"}},
      {"x/exit", {bare + "|s:x/exit"}},
      {"/ a", {bare + "|s:/|s:a"}},
      {"/Exit", {"Exit"}},
      // Words beyond what a command takes are bare names.
      {"a /exit b", {"Exit", bare + "|s:a", bare + "|s:b"}},
      {"/exitdlg off /data/g1.fits", {dlg + "|i:0", bare + "|s:/data/g1.fits"}},
      {"/exitdlg off a.fits 'b c.raw'", {dlg + "|i:0", bare + "|s:a.fits|s:b c.raw"}},
      {"/exitdlg off a.fits /open b.fits", {dlg + "|i:0", bare + "|s:a.fits", open + "|s:b.fits"}},
      {"/exitdlg on /exit", {dlg + "|i:1", "Exit"}},
      {"it's", {bare + "|s:it|s:s"}},
      {"   ", {}},
      {"/open", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(calls(c.line), c.want) << c.line;
}

// A process's words reach the commands each as it stands: quotes, blanks, tabs, line ends, ';'
// and '#' are bytes of a name. A word is a command only when it is a slash and a command name.
TEST_F(ShellCmd, EachWordOfTheProcessIsOneWordWhateverItHolds) {
  struct Case {
    std::vector<std::string> words;
    Calls want;
  };
  const std::string open = "Open (file) [opt.]";
  const std::string bare = "Open (file)";
  const std::string dlg = "Disable/enable exit dialog";
  const Case cases[] = {
      {{"/tmp/d/it's.fits"}, {bare + "|s:/tmp/d/it's.fits"}},
      {{"John's frame.fits", "say \"hi\" there.fits"}, {bare + "|s:John's frame.fits|s:say \"hi\" there.fits"}},
      {{"/open", "q\"uote.fits", "'both\" kinds'"}, {open + "|s:q\"uote.fits|s:'both\" kinds'"}},
      {{"a;b#c.fits", "tab\there", "new\nline", " lead"}, {bare + "|s:a;b#c.fits|s:tab\there|s:new\nline|s: lead"}},
      {{"/exitdlg", "off", "a b.fits"}, {dlg + "|i:0", bare + "|s:a b.fits"}},
      {{"/exitdlg", "on", "/exit"}, {dlg + "|i:1", "Exit"}},
      {{"/EXIT"}, {"Exit"}},
      {{"/home/u/a.fits", "/open/x", "/exit off", "'/exit'", "/"}, {bare + "|s:/home/u/a.fits|s:/open/x|s:/exit off|s:'/exit'|s:/"}},
      {{"a", "/open", "b"}, {bare + "|s:a", open + "|s:b"}},
      {{""}, {bare + "|s:"}},
      {{"/open"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wordCalls(c.words), c.want) << ::testing::PrintToString(c.words);
}

// Under a Turkish locale, as GTK leaves the program after its first dialog, the C library's
// tolower('I') is not 'i': names of commands and of keyword arguments still match in any
// letter case, and so does the keyword that makes a slash start a segment.
TEST_F(ShellCmd, NamesMatchInAnyLetterCaseUnderATurkishLocale) {
  ZOLK_SKIP_WITHOUT_LOCALE(zolktest::kLocaleTurkish);
  zolktest::LocaleScope turkish(zolktest::kLocaleTurkish);
  ASSERT_TRUE(turkish.active());
  const std::string open = "Open (file) [opt.]";
  const std::string bare = "Open (file)";
  const std::string dlg = "Disable/enable exit dialog";
  const struct {
    const char* line;
    Calls want;
  } cases[] = {
      {"/EXIT", {"Exit"}},
      {"/Open a.fits", {open + "|s:a.fits"}},
      {"a.fits /EXIT", {"Exit", bare + "|s:a.fits"}},
      {"/EXITDLG DISABLE", {dlg + "|i:0"}},
      {"/ExitDialog ON /O b.fits", {dlg + "|i:1", open + "|s:b.fits"}},
  };
  for (const auto& c : cases) EXPECT_EQ(calls(c.line), c.want) << c.line;
  EXPECT_EQ(wordCalls({"/EXIT"}), Calls{"Exit"});
  EXPECT_NE(std::tolower('I'), 'i');  // the locale that breaks a C library fold
}

TEST_F(ShellCmd, GlobalCommandsSetTheEnvironment) {
  CmdEnv& env = AppState.ctx.env;
  EXPECT_EQ(env.exitDialog, 1);
  EXPECT_EQ(env.dosUnix, 2);
  EXPECT_EQ(env.ieeeExclude, 1);
  EXPECT_EQ(env.serviceDosExt, 1);
  calls("/exitdlg off");
  EXPECT_EQ(env.exitDialog, 0);
  calls("/EXITDIALOG Enable");
  EXPECT_EQ(env.exitDialog, 1);
  EXPECT_EQ(env.quit, 0);
  calls("/EXIT");
  EXPECT_EQ(env.exitDialog, 0);
  EXPECT_EQ(env.quit, 1);
  EXPECT_EQ(env.close, 1);
}

TEST_F(ShellCmd, FailuresAreLoggedWithTheDocumentedTexts) {
  calls("/open");
  calls("/exitdialog maybe");
  calls("/exitdialog");
  const auto lines = log_->lines();
  EXPECT_TRUE(hasLine(lines, "Line 1 error: empty arg: cmd [Open (file) [opt.]]:\tcount args -1 Any"));
  EXPECT_TRUE(hasLine(lines, "CMDLINE:__CmdParsingArg(): none arg..."));
  EXPECT_TRUE(hasLine(lines, "Line 1 error: call cmd [Disable/enable exit dialog]"));
  EXPECT_TRUE(hasLine(lines, "Line 1 error: empty arg: cmd [Disable/enable exit dialog]:\tcount args 1 "));
  EXPECT_EQ(AppState.ctx.env.exitDialog, 1);
}

TEST_F(ShellCmd, NewInstanceIsFoundByItsKeywordOnly) {
  gCmdNewInst.disabled = 0;
  struct Case {
    const char* line;
    int32_t want;
  };
  const Case cases[] = {
      {"/newinst", 1},          {"/NEWINSTANCE /open a.fits", 1}, {"a.fits /newinstance", 1},
      {"newinst", 0},           {"\"/newinst\"", 0},              {"/newinstances", 0},
      {"/open /newinstance", 1}, {"", 0},
  };
  for (const Case& c : cases) {
    int32_t flag = 0;
    gCmdNewInst.user = &flag;
    __CmdLineExecOne(&gCmdNewInst, c.line, &AppState.ctx);
    EXPECT_EQ(flag, c.want) << c.line;
  }
  // A process's words: the keyword is a word of its own.
  const struct {
    std::vector<std::string> words;
    int32_t want;
  } wordCases[] = {{{"a.fits", "/NEWINST"}, 1}, {{"/newinst a.fits"}, 0}, {{"\"/newinst\""}, 0}, {{"x/newinst"}, 0}};
  for (const auto& c : wordCases) {
    int32_t flag = 0;
    gCmdNewInst.user = &flag;
    const std::string packed = packWords(c.words);
    __CmdLineExecOne(&gCmdNewInst, CmdInput::Words(packed), &AppState.ctx);
    EXPECT_EQ(flag, c.want) << ::testing::PrintToString(c.words);
  }
  gCmdNewInst.user = nullptr;
  // Disabled, it takes nothing.
  int32_t flag = 0;
  gCmdNewInst.user = &flag;
  gCmdNewInst.disabled = 1;
  __CmdLineExecOne(&gCmdNewInst, "/newinst", &AppState.ctx);
  EXPECT_EQ(flag, 0);
  gCmdNewInst.user = nullptr;
}

// The reader's own word rules are tested headless (tests/cmdparse); here what a command gets.
TEST_F(ShellCmd, AQuotedWordKeepsItsBlankAndAPathLongerThanAllowedIsLeftOut) {
  const std::string longWord(300, 'w');
  const std::string hugeWord(kCmdWordSize + 10, 'h');
  // Through a command, a quoted word keeps its blank and a long one stays whole; one longer than
  // a path is left out with the limit in the log, never cut to the name of another file.
  EXPECT_EQ(calls("/open \"m 31.fits\" " + longWord), (Calls{"Open (file) [opt.]|s:m 31.fits|s:" + longWord}));
  EXPECT_EQ(calls("/open a.fits " + hugeWord + " b.fits"), (Calls{"Open (file) [opt.]|s:a.fits|s:b.fits"}));
  EXPECT_NE(log_->text().find("a word of " + std::to_string(kCmdWordSize + 10) + " characters is longer than the " +
                            std::to_string(kCmdWordSize - 1) + " a path may have"),
            std::string::npos)
      << log_->text();

  // The refusal is on the status line too, in the error colour, as other refused words are; the
  // log has it once.
  const std::string said = "CMDLINE: a word of " + std::to_string(kCmdWordSize) + " characters is longer than the " +
                           std::to_string(kCmdWordSize - 1) + " a path may have: it is not taken";
  const std::vector<Shown> shown = statusOf([&] { calls("/open " + std::string(kCmdWordSize, 'p')); });
  EXPECT_NE(std::find(shown.begin(), shown.end(), Shown{-3, said}), shown.end());
  EXPECT_EQ(countLines(log_->lines(), said), 1) << log_->text();
}

// "/keylist" where its file can't be had beside the program (a link, a folder or a pipe at its
// name, another account's file) writes the list in the user's state folder and says where on the
// status line; where it can be had nowhere, it says why in the error colour: the user asked for
// the list and nothing came. What a link leads to keeps its text; another account's file keeps its
// text and mode.
TEST_F(ShellCmd, AKeyListThatCannotBeBesideTheProgramSaysWhereItIs) {
  const std::string folder = runtime_.path().string() + "/";
  const std::string list = folder + "cmdlist.txt", victim = folder + "victim.txt";
  const std::string elsewhere = runtime_.state().string() + "/zolk32/cmdlist.txt";
  std::string syspath = folder;
  char* const saved = AppState.syspath;
  AppState.syspath = syspath.data();
  zolktest::OtherUser other;
  std::string skipped;
  const bool withOther = zolktest::otherUser(&other, &skipped, "another account's key list at the name");
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* why;
    bool needsOther = false;
  };
  const Case cases[] = {
      {"a link", [&] { ASSERT_EQ(symlink(victim.c_str(), list.c_str()), 0); }, "a link there is not followed"},
      {"a folder", [&] { ASSERT_TRUE(fs::create_directory(list)); }, "Is a directory"},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(list.c_str(), 0600), 0); }, "not a regular file"},
      {"another account's file",
       [&] {
         std::ofstream(list) << "somebody's file";
         ASSERT_EQ(chown(list.c_str(), other.uid, other.gid), 0);
         ASSERT_EQ(chmod(list.c_str(), 0666), 0);
       },
       "not this user's own file", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsOther && !withOther) {
      std::printf("%s\n", skipped.c_str());
      continue;
    }
    { std::ofstream(victim) << "somebody's file"; }
    c.plant();
    const std::vector<Shown> shown = statusOf([&] { calls("/keylist"); });
    const std::string said = "the key list is \"" + elsewhere + "\" (\"" + list + "\": " + c.why + ")";
    const std::string shownSaid =
        "the key list is \"" + __nameMarked(elsewhere) + "\" (\"" + __nameMarked(list) + "\": " + c.why + ")";
    EXPECT_EQ(shown, (std::vector<Shown>{{kStatusPlainText, shownSaid}}));
    EXPECT_EQ(countLines(log_->lines(), said), 1) << log_->text();
    EXPECT_EQ(apptest::readFile(elsewhere).rfind("KEY LIST:\n", 0), 0u);
    EXPECT_EQ(apptest::readFile(victim), "somebody's file");
    if (c.needsOther) {
      EXPECT_EQ(apptest::readFile(list), "somebody's file");
      struct stat st;
      ASSERT_EQ(stat(list.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666u);
    }
    fs::remove(list);
    fs::remove(elsewhere);
  }

  // Nowhere: the state folder is a file.
  const std::string notFolder = runtime_.path().string() + "/state-file";
  std::ofstream(notFolder) << "x";
  setenv("XDG_STATE_HOME", notFolder.c_str(), 1);
  ASSERT_EQ(symlink(victim.c_str(), list.c_str()), 0);
  const std::vector<Shown> shown = statusOf([&] { calls("/keylist"); });
  const std::string said = "***can`t write the key list: \"" + list + "\": a link there is not followed; \"" +
                           notFolder + "/zolk32\": Not a directory...";
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, kStatusError);
  EXPECT_EQ(__nameMarksResolved(shown[0].second), said);
  EXPECT_EQ(countLines(log_->lines(), said), 1) << log_->text();
  EXPECT_EQ(apptest::readFile(victim), "somebody's file");
  setenv("XDG_STATE_HOME", runtime_.state().c_str(), 1);
  AppState.syspath = saved;
}

// A command with every argument type, registered like a group of the program.
int gTypedResult = 1;
int typedHandler(CmdRecord*, CmdArgs*, CmdHandlerIO*) { return gTypedResult; }
int gCleanups = 0;
void countCleanup(CmdRecord*) { ++gCleanups; }

const CmdArgKey kOnOff[] = {
    {.names = "", .type = kCmdArgInt, .value = {.i = 7}},  // skipped: empty first name
    {.names = "on\0yes\0", .type = kCmdArgInt, .value = {.i = 1}},
    {.names = "half\0", .type = kCmdArgReal, .value = {.r = 0.5}},
    {},
};
const CmdArgRange kIntRange = {.type = kCmdArgInt, .min = {.i = 0}, .max = {.i = 10}};
const CmdArgRange kRealRange = {.type = kCmdArgReal, .min = {.r = -1.0}, .max = {.r = 1.0}};
const CmdArgDesc kTypedArgs[] = {
    {kCmdArgInt, nullptr},         {kCmdArgReal, nullptr}, {kCmdArgRanged, &kIntRange},
    {kCmdArgRanged, &kRealRange},  {kCmdArgInt64, nullptr}, {kCmdArgKeyword, kOnOff},
};
CmdRecord gTyped = {
    .title = "Typed", .names = "typed\0", .handler = typedHandler, .cleanup = countCleanup, .argCount = 6, .args = kTypedArgs};
CmdRecord gTwo = {.title = "Two", .names = "two\0", .handler = typedHandler, .argCount = 2};
CmdRecord gAny = {.title = "Any", .names = "any\0", .handler = typedHandler, .argCount = kCmdArgsAny};
const CmdArgDesc kRealArg[] = {{kCmdArgReal, nullptr}};
CmdRecord gReal = {.title = "Real", .names = "real\0", .handler = typedHandler, .argCount = 1, .args = kRealArg};
CmdRecord* const gTestCmds[] = {&gTyped, &gTwo, &gAny, &gReal, nullptr};
CmdGroup gTestGroup = {.tag = {'T', 'S', 'T', '0'}, .shortName = "test", .longName = "TEST", .cmds = gTestCmds};

TEST_F(ShellCmd, ArgumentsAreTypedByTheirDescriptors) {
  gCleanups = 0;
  __CmdInstanceInit(&AppState.ctx, &gTestGroup);
  struct Case {
    const char* line;
    Calls want;
  };
  const Case cases[] = {
      {"/typed 42 2.5 99 -3.5 7 YES", {"Typed|i:42|r:2.500000|i:10|r:-1.000000|i:1"}},
      {"/typed -5 x -5 0.25 1 half", {"Typed|i:-5|r:0.000000|i:0|r:0.250000|r:0.500000"}},
      {"/typed 1 inf 3 nan 5 maybe", {"Typed|i:1|i:3"}},
      {"/typed x", {"Typed|i:0"}},
      {"/two a b c", {"Two|s:a|s:b", "Open (file)|s:c"}},
      {"/typed 1 2 3 4 5 on extra", {"Typed|i:1|r:2.000000|i:3|r:1.000000|i:1", "Open (file)|s:extra"}},
      // Integers beyond 32 bits saturate, as the C library's atoi does, before a range clamps them.
      {"/typed 4294967295 1 4294967297 0 0 on", {"Typed|i:2147483647|r:1.000000|i:10|r:0.000000|i:1"}},
      {"/typed -4294967295 1 -4294967297 0 0 on", {"Typed|i:-2147483648|r:1.000000|i:0|r:0.000000|i:1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(calls(c.line), c.want) << c.line;

  // Nothing kept: the handler gets no arguments, and its failure is logged.
  gTypedResult = 0;
  EXPECT_EQ(calls("/real 1e999"), (Calls{"Real"}));
  gTypedResult = 1;
  EXPECT_TRUE(hasLine(log_->lines(), "Line 1 error: call cmd [Real]"));

  // At most 1025 words are read, of a line and of a process's words alike; the status line
  // then says how many were not taken, after the command's own "Ready", and keeps it.
  std::string many = "/any";
  std::vector<std::string> manyWords{"/any"};
  for (int i = 0; i < 1100; ++i) {
    many += " w";
    manyWords.push_back("w" + std::to_string(i));
  }
  const std::string dropped = "75 names were not taken: one command takes at most 1025";
  for (const bool words : {false, true}) {
    SCOPED_TRACE(words ? "words" : "line");
    Calls got;
    const std::vector<Shown> shown = statusOf([&] { got = words ? wordCalls(manyWords) : calls(many); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::count(got[0].begin(), got[0].end(), '|'), 1025);
    if (words) {
      EXPECT_NE(got[0].find("|s:w1024"), std::string::npos);
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().second, dropped);
    EXPECT_EQ(countLines(log_->lines(), dropped), words ? 2 : 1) << log_->text();
  }
  EXPECT_TRUE(hasLine(log_->lines(), "CMDLINE:__CmdParsingArg(): word owercount"));
  // One word too many is said as one.
  const std::vector<Shown> one = statusOf([&] { calls(many.substr(0, 4 + 2 * 1026)); });
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one.back().second, "1 name was not taken: one command takes at most 1025");

  // The context's list is freed with each command's clean-up.
  __CmdListFree(&AppState.ctx);
  EXPECT_EQ(gCleanups, 1);
}

int gContextTarget = 0;
int contextHandler(CmdRecord*, CmdArgs*, CmdHandlerIO* io) {
  io->result = &gContextTarget;
  return 1;
}

CmdRecord gFlagged = {.title = "Ctx", .names = "ctx\0", .handler = contextHandler, .flags = kCmdResultIsContext};
CmdRecord gPlain = {.title = "Plain", .names = "plain\0", .handler = contextHandler};
CmdRecord* const gCtxCmds[] = {&gFlagged, &gPlain, nullptr};
CmdGroup gCtxGroup = {.tag = {'T', 'S', 'T', '1'}, .shortName = "ctx", .cmds = gCtxCmds};

TEST_F(ShellCmd, AFlaggedHandlersResultBecomesTheCurrentContext) {
  CmdContext scratch{nullptr};
  __CmdInstanceInit(&scratch, &gCtxGroup);
  AppState.ctx.current = nullptr;
  __CmdLineExecOne(&gPlain, "/plain", &AppState.ctx);
  EXPECT_EQ(AppState.ctx.current, nullptr);
  __CmdLineExecOne(&gFlagged, "/ctx", &AppState.ctx);
  EXPECT_EQ(static_cast<void*>(AppState.ctx.current), static_cast<void*>(&gContextTarget));
  __CmdListFree(&scratch);
}

TEST_F(ShellCmd, ALineOfMoreThan1024SegmentsIsCut) {
  std::string line;
  for (int i = 0; i < 1030; ++i) line += "/exit ";
  EXPECT_EQ(calls(line).size(), 1024u);
  EXPECT_EQ(countLines(log_->lines(), "Line error: is big"), 2);  // once per run
}

TEST_F(ShellCmd, GroupsAreRegisteredOnceInOrder) {
  ListNode* n = __CmdGroups();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(static_cast<CmdGroup*>(n->data), &gCmdGroupGlobal);
  ASSERT_NE(n->next, nullptr);
  EXPECT_EQ(static_cast<CmdGroup*>(n->next->data), &gCmdGroupDsp);
  EXPECT_EQ(n->next->next, nullptr);
  EXPECT_EQ(std::memcmp(gCmdGroupGlobal.tag, "BLG0", 4), 0);
  EXPECT_EQ(std::memcmp(gCmdGroupDsp.tag, "DRB0", 4), 0);
  // A second registration adds the commands to the context, not the group to the list.
  __CmdInstanceInit(&AppState.ctx, &gCmdGroupGlobal);
  EXPECT_EQ(n->next->next, nullptr);
  EXPECT_TRUE(__CmdIsKeyword("KEY", 3));
  EXPECT_TRUE(__CmdIsKeyword("allclose", 8));
  EXPECT_FALSE(__CmdIsKeyword("allclos", 7));
  EXPECT_FALSE(__CmdIsKeyword("home", 4));
}

}  // namespace
