/*
 * Drives the log module through its C entry points and checks what reaches the log, the message
 * hooks and standard error. Error reports become lines of the form "@ name(): text". A budget of
 * 100 report lines marks its last line with "@!". The closing call __clibLog(nullptr) gives a
 * notice only after an error was reported and a log was kept. The hooks record into shared
 * globals, so each test sets its hooks and zeroes the counter before the calls it counts;
 * __clibInit fills only what is still unset.
 */
#include <gtest/gtest.h>

#include "support_log.h"
#include "util/log.h"

namespace {

int gBoxCalls;
std::string gBoxText;
int countingBox(void*, const char* text, const char*, unsigned) {
  ++gBoxCalls;
  gBoxText = text ? text : "";
  return 1;
}

// 101 reports against a budget of 100: the first 99 lines are plain, the hundredth carries "@!",
// and the 101st is dropped.
TEST(Log, ReportBudgetEndsWithMarkedLine) {
  zolktest::LogCapture cap;
  for (int i = 0; i < 101; ++i) __clibError("x", -2);
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 100u);
  for (int i = 0; i < 99; ++i) EXPECT_EQ(lines[i], "@ x(): error");
  EXPECT_EQ(lines[99], "@! x(): error");
}

TEST(Log, CodeTexts) {
  struct Case {
    int code;
    const char* text;
  };
  // Each code has a fixed text, compared exactly as stored; -2 and an unlisted code such as 0 both
  // fall back to the plain "error".
  const Case cases[] = {{-3, "can`t alloc memory"}, {-4, "fatal error"}, {-5, "expection"},
                        {-6, "unknow type"},        {-7, "memory leak"}, {-8, "there is no data access"},
                        {-9, "large size"},         {-2, "error"},       {0, "error"}};
  zolktest::LogCapture cap;
  for (const auto& c : cases) __clibError("op", c.code);
  // A null name prints as nothing between "@ " and "()".
  __clibError(nullptr, -3);
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(lines[i], std::string("@ op(): ") + cases[i].text);
  EXPECT_EQ(lines.back(), "@ (): can`t alloc memory");
}

TEST(Log, OutsideTextIsNeverAFormat) {
  zolktest::LogCapture cap;
  __clibError("%s%n%s", -3);
  // Only the first argument of __clibLog is a format; the inserted "50% %d", like the report name
  // above, comes out unchanged.
  __clibLog("%s", "50% %d");
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "@ %s%n%s(): can`t alloc memory");
  EXPECT_EQ(lines[1], "50% %d");
}

// Plain lines never count as errors: the closing call reaches the hook only in the second block,
// once, with the fixed notice text.
TEST(Log, ClosingShowsMessageOnlyAfterErrors) {
  {
    zolktest::LogCapture cap;
    __clibSetMsgHooks(countingBox, countingBox);
    gBoxCalls = 0;
    __clibLog("line");
    __clibLog(nullptr);
    EXPECT_EQ(gBoxCalls, 0);
  }
  {
    zolktest::LogCapture cap;
    __clibSetMsgHooks(countingBox, countingBox);
    gBoxCalls = 0;
    __clibError("f", -4);
    __clibLog(nullptr);
    EXPECT_EQ(gBoxCalls, 1);
    EXPECT_EQ(gBoxText, "accepted of errors in the application: please check log file...");
  }
}

TEST(Log, ClosingNoticeCanGoToTheLogAndStandardErrorInstead) {
  zolktest::LogCapture cap;
  __clibSetMsgHooks(countingBox, countingBox);
  gBoxCalls = 0;
  // With the notice sent to the log, the closing call writes it as a log line and to standard
  // error with a newline, and calls no hook.
  __clibSetExitNoticeToLog(1);
  __clibError("f", -4);
  testing::internal::CaptureStderr();
  __clibLog(nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(gBoxCalls, 0);  // nothing waits for an answer
  const auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "@ f(): fatal error");
  EXPECT_EQ(lines[1], "accepted of errors in the application: please check log file...");
  EXPECT_EQ(err, "accepted of errors in the application: please check log file...\n");

  // Without errors there is nothing to say anywhere; back to the box, it is the box again.
  zolktest::LogCapture quiet;
  // The new capture starts with no error reported, so the closing call says nothing and the log
  // holds only "line". Switching the notice back to the box then makes the next error reach the
  // hook once.
  __clibSetMsgHooks(countingBox, countingBox);
  __clibSetExitNoticeToLog(1);
  __clibLog("line");
  testing::internal::CaptureStderr();
  __clibLog(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(quiet.lines().size(), 1u);
  __clibSetExitNoticeToLog(0);
  __clibError("g", -3);
  __clibLog(nullptr);
  EXPECT_EQ(gBoxCalls, 1);
}

int gOpens;
FILE* failingOpener() {
  ++gOpens;
  return nullptr;
}

TEST(Log, OpenerFailureDropsLineAndRetries) {
  __clibReset();
  gOpens = 0;
  __clibInit(nullptr, failingOpener);
  __clibLog("a");
  __clibLog("b");
  // Each line tries the opener again instead of giving up after the first failure.
  EXPECT_EQ(gOpens, 2);
  // Without any opener, reports still use the budget and set the flag.
  __clibReset();
  // With no opener, reports still count against the budget of 100 and set the errors-reported
  // flag.
  for (int i = 0; i < 100; ++i) __clibError("x", -3);
  EXPECT_EQ(__clibErrorsReported(), 1);
  zolktest::LogCapture cap;  // resets: budget back to 100
  __clibError("y", -3);
  EXPECT_EQ(cap.lines().size(), 1u);
}

// Where no log could be kept, the closing notice would send the user to nothing: neither the box
// nor standard error gives it.
TEST(Log, NoClosingNoticeWithoutALogKept) {
  // Each pass resets and installs everything again, so nothing from the other pass carries over.
  for (const int toLog : {0, 1}) {
    __clibReset();
    __clibInit(nullptr, failingOpener);
    __clibSetMsgHooks(countingBox, countingBox);
    __clibSetExitNoticeToLog(toLog);
    gBoxCalls = 0;
    __clibError("f", -4);
    testing::internal::CaptureStderr();
    __clibLog(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "notice to the log: " << toLog;
    EXPECT_EQ(gBoxCalls, 0) << "notice to the log: " << toLog;
  }
  // Put the notice back on the box and reset, so later tests start from the defaults.
  __clibSetExitNoticeToLog(0);
  __clibReset();
}

TEST(Log, SecondInitWithSameOpenerChangesNothing) {
  zolktest::LogCapture cap;
  // Both calls return 0; the capture's opener stays, so "kept" still lands in the capture.
  EXPECT_EQ(__clibInit(nullptr, nullptr), 0);
  EXPECT_EQ(__clibInit(nullptr, failingOpener), 0);  // an opener is already set: kept
  __clibLog("kept");
  EXPECT_EQ(cap.lines().size(), 1u);
}

int firstPrinter(const char*, ...) { return 1; }
int secondPrinter(const char*, ...) { return 2; }

TEST(Log, InitKeepsWhatIsAlreadySet) {
  __clibReset();
  EXPECT_EQ(__clibLogEnabled(), 0);
  // The toolkit's start brings a printer the application's start did not: it is taken.
  EXPECT_EQ(__clibInit(nullptr, failingOpener), 0);
  EXPECT_EQ(__clibLogEnabled(), 1);
  EXPECT_EQ(__clibErrPrinter(), nullptr);
  EXPECT_EQ(__clibInit(firstPrinter, nullptr), 0);
  EXPECT_EQ(__clibErrPrinter(), &firstPrinter);
  EXPECT_EQ(__clibInit(secondPrinter, nullptr), 0);  // one is set: kept
  EXPECT_EQ(__clibErrPrinter(), &firstPrinter);
  EXPECT_EQ(__clibSetErrPrinter(secondPrinter), 0);  // set outright
  EXPECT_EQ(__clibErrPrinter(), &secondPrinter);
  __clibLogSetOpen(nullptr);
  EXPECT_EQ(__clibLogEnabled(), 0);
  __clibReset();
}

TEST(Log, LogDouble) {
  zolktest::LogCapture cap;
  char buf[64];
  __clibLogDouble(buf, "Set default MAX", 0.1);
  EXPECT_STREQ(buf, "0.100000000000000005551115123126");
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "\t Set default MAX    \t0.100000000000000005551115123126");
}

}  // namespace
