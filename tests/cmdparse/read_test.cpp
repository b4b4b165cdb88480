// The command language's reader alone: how a line falls into segments at the registered
// keywords, how a word is read from a segment's argument text, and how the words become the
// typed arguments a command's descriptors ask for.
#include <gtest/gtest.h>

#include <algorithm>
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

// A word as long as the buffer, or longer, is cut with its terminator inside the buffer, quoted
// with either quote or not, and its whole length is told.
TEST(CmdRead, AWordAtTheBuffersLengthEndsInsideIt) {
  constexpr int kSize = 16;
  for (const std::string quote : {"\"", "'", ""})
    for (int length : {kSize - 2, kSize - 1, kSize, kSize + 1}) {
      const std::string word(static_cast<size_t>(length), 'p');
      const std::string text = quote + word + quote + " next";
      const std::string what = text.substr(0, text.size() - 5);
      std::vector<char> buf(kSize + 1, '#');  // the byte past the buffer, watched
      int told = 0;
      EXPECT_EQ(__CmdReadWord(text.c_str(), text.c_str() + text.size(), buf.data(), kSize, &told),
                static_cast<int>(what.size()))
          << what;
      EXPECT_EQ(told, length) << what;
      EXPECT_EQ(buf[kSize], '#') << what;
      EXPECT_EQ(std::string(buf.data(), strnlen(buf.data(), kSize)), word.substr(0, kSize - 1)) << what;
    }
}

// Only the first 100 names of a command are tried: the 101st is not its keyword.
TEST(CmdNames, TheFirstHundredNamesAreTried) {
  std::string names;
  for (int i = 1; i <= kCmdNamesMax + 1; ++i) names += "n" + std::to_string(i) + '\0';
  struct Case {
    const char* word;
    int match;
  };
  const Case cases[] = {{"n1", 1}, {"N100", 1}, {"n101", 0}, {"n10", 1}, {"n1000", 0}, {"n", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(__CmdNamesMatch(names.c_str(), c.word, static_cast<int>(std::strlen(c.word))), c.match) << c.word;
  CmdRecord many = {.title = "Many", .names = names.c_str()};
  CmdRecord* const cmds[] = {&many, nullptr};
  CmdGroup group = {.tag = {'T', 'S', 'T', '2'}, .shortName = "many", .cmds = cmds};
  ASSERT_EQ(__CmdGroupRegister(&group), 1);
  EXPECT_EQ(__CmdFindByName("n100", 4), &many);
  EXPECT_EQ(__CmdFindByName("n101", 4), nullptr);
  __CmdGroupsFree();
}

// Each word becomes the argument its descriptor asks for: integers saturate to 32 bits, ranged
// values are held to both ends of their range, reals that are not finite, keywords no
// alternative names and 64-bit integers are dropped.
TEST(CmdArgs, WordsAreTypedByTheirDescriptors) {
  static const CmdArgKey kOnOff[] = {
      {.names = "on\0yes\0", .type = kCmdArgInt, .value = {.i = 1}},
      {.names = "half\0", .type = kCmdArgReal, .value = {.r = 0.5}},
      {},
  };
  static const CmdArgRange kInts = {.type = kCmdArgInt, .min = {.i = -5}, .max = {.i = 10}};
  static const CmdArgRange kReals = {.type = kCmdArgReal, .min = {.r = -1.0}, .max = {.r = 1.0}};
  static const CmdArgDesc kArgs[] = {{kCmdArgInt, nullptr},    {kCmdArgReal, nullptr},   {kCmdArgRanged, &kInts},
                                     {kCmdArgRanged, &kReals}, {kCmdArgKeyword, kOnOff}, {kCmdArgInt64, nullptr}};
  CmdRecord cmd = {.title = "Typed", .names = "typed\0", .argCount = kCmdArgsAny, .args = kArgs};
  // Each parsed value as "i:N", "r:X" or "s:TEXT".
  auto parse = [&](int32_t argCount, const std::string& args) {
    cmd.argCount = argCount;
    CmdSegment seg;
    __CmdSegmentStart(&seg, args.c_str());
    seg.args = args.c_str();
    seg.argLen = static_cast<int32_t>(args.size());
    std::vector<std::string> got;
    if (__CmdParsingArg(&cmd, &seg))
      for (CmdArgNode* n = seg.parsed.list; n && got.size() < static_cast<size_t>(seg.parsed.count); n = n->next) {
        const auto* v = static_cast<const CmdValue*>(n->value);
        got.push_back(n->kind == kCmdArgString ? "s:" + std::string(static_cast<const char*>(n->value))
                      : n->kind == kCmdArgInt  ? "i:" + std::to_string(v->i)
                                               : "r:" + std::to_string(v->r));
      }
    __CmdSegmentFree(&seg);
    return got;
  };
  using Got = std::vector<std::string>;
  struct Case {
    int32_t argCount;
    const char* args;
    Got want;
  };
  const Case cases[] = {
      {6, "42 2.5 7 0.25 on 9", {"i:42", "r:2.500000", "i:7", "r:0.250000", "i:1"}},
      // Ranges hold at both ends.
      {6, "1 1 11 1.5 half", {"i:1", "r:1.000000", "i:10", "r:1.000000", "r:0.500000"}},
      {6, "1 1 -6 -1.5 yes", {"i:1", "r:1.000000", "i:-5", "r:-1.000000", "i:1"}},
      {6, "1 1 10 -1 YES", {"i:1", "r:1.000000", "i:10", "r:-1.000000", "i:1"}},
      // 32-bit saturation before the range, then the range.
      {6, "4294967296 1 4294967296 0 off", {"i:2147483647", "r:1.000000", "i:10", "r:0.000000"}},
      {6, "-4294967296 inf -4294967296 nan maybe", {"i:-2147483648", "i:-5"}},
      // Descriptors only where the command takes a count of words; past the count: not its own.
      {kCmdArgsAny, "1 2.5 seven", {"s:1", "s:2.5", "s:seven"}},
      {2, "1 2 3", {"i:1", "r:2.000000"}},
      {0, "a b", {"s:a", "s:b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.argCount, c.args), c.want) << c.args;

  // At most 1025 words of an argument text; a word longer than a path is left out.
  std::string many;
  for (int i = 0; i < kCmdWordsMax + 5; ++i) many += " w";
  {
    zolktest::LogCapture log;
    cmd.args = nullptr;
    EXPECT_EQ(parse(kCmdArgsAny, many).size(), static_cast<size_t>(kCmdWordsMax));
    EXPECT_NE(log.text().find(kMsgCmdWordOvercount), std::string::npos) << log.text();
  }
  {
    zolktest::LogCapture log;
    EXPECT_EQ(parse(kCmdArgsAny, "a " + std::string(kCmdWordSize, 'x') + " b"), (Got{"s:a", "s:b"}));
    EXPECT_NE(log.text().find("a word of 4096 characters is longer than the 4095 a path may have"), std::string::npos)
        << log.text();
    EXPECT_EQ(parse(kCmdArgsAny, std::string(kCmdWordSize - 1, 'x')).size(), 1u);
  }
  {
    zolktest::LogCapture log;
    EXPECT_EQ(parse(kCmdArgsAny, "   "), Got{});
    EXPECT_NE(log.text().find(kMsgCmdNoArg), std::string::npos);
  }
}

}  // namespace
