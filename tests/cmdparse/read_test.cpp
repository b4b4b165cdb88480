// The command language's reader alone: how a line falls into segments at the registered
// keywords, and how a word is read from a segment's argument text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/cmdparse/cmd_parse.h"
#include "support_log.h"

namespace {

CmdRecord gOpen = {.title = "Open", .names = "open\0", .argCount = kCmdArgsAny};
CmdRecord gExit = {.title = "Exit", .names = "exit\0"};
CmdRecord gSwitch = {.title = "Switch", .names = "exitdlg\0", .argCount = 1};
CmdRecord* const gCmds[] = {&gOpen, &gExit, &gSwitch, nullptr};
CmdGroup gGroup = {.tag = {'T', 'S', 'T', '0'}, .shortName = "test", .cmds = gCmds};

// The segments of a line as "keyword|argument text" (without the blanks before the next one).
std::vector<std::string> segments(const std::string& line) {
  std::vector<std::string> got;
  __CmdSegmentsWalk(line.c_str(), [&](CmdSegment* seg) {
    std::string args(seg->args ? seg->args : "", seg->argLen);
    args.erase(args.find_last_not_of(' ') + 1);
    got.push_back(std::string(seg->kw ? seg->kw : "", seg->kwLen) + "|" + args);
    return false;
  });
  return got;
}

class CmdSegments : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(__CmdGroupRegister(&gGroup), 1); }
  void TearDown() override { __CmdGroupsFree(); }
};

// A slash starts a segment only at the start of a word, outside quotes, before a registered
// keyword; words beyond what a command takes make a segment of their own.
TEST_F(CmdSegments, ASlashStartsOneOnlyAtARegisteredKeyword) {
  using Segs = std::vector<std::string>;
  struct Case {
    const char* line;
    Segs want;
  };
  const Case cases[] = {
      {"/open /home/u/a.fits", {"open|/home/u/a.fits"}},
      {"/OPEN a", {"OPEN|a"}},
      {"data/a.fits", {"|data/a.fits"}},
      {"'/exit'", {"|'/exit'"}},
      {"\"a /exit\" b", {"|\"a /exit\" b"}},
      {"/foo a", {"|/foo a"}},
      {"x/exit", {"|x/exit"}},
      {"a /exit b", {"|a", "exit|", "|b"}},
      {"/exitdlg off a.fits /open b.fits", {"exitdlg|off", "|a.fits", "open|b.fits"}},
      {"/exitdlg on /exit", {"exitdlg|on", "exit|"}},
      {"/open", {"open|"}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(segments(c.line), c.want) << c.line;
  EXPECT_TRUE(__CmdIsKeyword("EXITDLG", 7));
  EXPECT_FALSE(__CmdIsKeyword("exitdl", 6));
}

// A line is read up to 1024 segments; the rest is dropped with one line in the log.
TEST_F(CmdSegments, ALineOfMoreThan1024IsCut) {
  std::string line;
  for (int i = 0; i < kCmdSegmentsMax + 6; ++i) line += "/exit ";
  zolktest::LogCapture log;
  EXPECT_EQ(segments(line).size(), static_cast<size_t>(kCmdSegmentsMax));
  EXPECT_NE(log.text().find(kMsgCmdLineBig), std::string::npos) << log.text();
}

TEST(CmdRead, WordsAreReadWithEitherQuoteAndCut) {
  struct Case {
    const char* text;
    const char* word;
    int used;
  };
  const Case cases[] = {
      {"  abc def", "abc", 5}, {"\"a b\" c", "a b", 5}, {"'a b\" c", "a b", 5}, {"\"abc", "abc", 4},
      {"", "", 0},             {"   ", "", 0},         {"ab\"c d\"", "ab", 2}, {"\"\" x", "", 2},
  };
  char buf[kCmdWordSize];
  for (const Case& c : cases) {
    const char* end = c.text + std::strlen(c.text);
    EXPECT_EQ(__CmdReadWord(c.text, end, buf, kCmdWordSize), c.used) << c.text;
    EXPECT_STREQ(buf, c.word) << c.text;
  }
  // A path of 300 characters is read whole; a word longer than a path can be is cut in the
  // buffer, and its whole length told.
  const std::string longWord(300, 'w');
  const std::string text = longWord + " next";
  int length = 0;
  EXPECT_EQ(__CmdReadWord(text.c_str(), text.c_str() + text.size(), buf, kCmdWordSize, &length), 300);
  EXPECT_EQ(std::string(buf), longWord);
  EXPECT_EQ(length, 300);
  const std::string hugeWord(kCmdWordSize + 10, 'h');
  EXPECT_EQ(__CmdReadWord(hugeWord.c_str(), hugeWord.c_str() + hugeWord.size(), buf, kCmdWordSize, &length),
            kCmdWordSize + 10);
  EXPECT_EQ(length, kCmdWordSize + 10);
}

}  // namespace
