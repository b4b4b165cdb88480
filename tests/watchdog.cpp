// Built into every test program. ctest ends a test that runs out of its time without a word: a
// little before that (ZOLK_TEST_TIMEOUT, the test's TIMEOUT in seconds, which tests/CMakeLists.txt
// sets beside it) the test says which one it is and which waits hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support_wait.h"

namespace {

void watch(double timeout) {
  // Time enough to write the lines before ctest's end.
  const double margin = std::max(3.0, timeout / 20);
  std::this_thread::sleep_for(std::chrono::duration<double>(timeout - margin));
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : "(no test running)";
  std::fprintf(stderr, "\n== %s is about to run out of its %g s:\n%s", name.c_str(), timeout,
               zolktest::waitsNow().c_str());
  std::fflush(stderr);
}

const bool gWatched = [] {
  const char* given = std::getenv("ZOLK_TEST_TIMEOUT");
  const double timeout = given ? std::atof(given) : 0.0;
  if (timeout > 0) std::thread(watch, timeout).detach();
  return true;
}();

}  // namespace
