#include "util/sys.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "util/path.h"


namespace {

TEST(Sys, PlatformAndModule) {
  EXPECT_EQ(__sysPlatformId(), 2);

  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  char buf[kPathMax];
  ASSERT_EQ(__sysModuleDir(buf, nullptr), buf);
  EXPECT_EQ(std::string(buf), exe.parent_path().string() + "/");

  // An address inside this program names the same file.
  ASSERT_NE(__sysModuleDir(buf, reinterpret_cast<const void*>(&__sysPlatformId)), nullptr);
  EXPECT_EQ(std::string(buf), exe.parent_path().string() + "/");

  struct Case {
    int instance;
    std::string suffix;
  };
  const Case cases[] = {{0, ""}, {1, ""}, {2, "2"}, {100, "100"}, {150, "100"}};
  for (const auto& c : cases) {
    const char* name = __sysModuleBaseName(buf, nullptr, c.instance);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), exe.stem().string() + c.suffix) << c.instance;
    EXPECT_EQ(std::string(buf), exe.parent_path().string() + "/" + name);  // the buffer holds the path
  }
  EXPECT_EQ(__sysModuleDir(nullptr, nullptr), nullptr);
}

// A viewer that sleeps: started the way the program starts its log viewer.
plat::Viewer startSleeper() {
  plat::viewerSetCommand({"sleep"});
  plat::Viewer v;
  plat::viewerStart(v, "30");
  plat::viewerSetCommand({});
  return v;
}

TEST(Sys, CloseViewerWeStarted) {
  const plat::Viewer v = startSleeper();
  const pid_t pid = v.pid;
  ASSERT_GT(pid, 0);
  __sysViewerRemember("zolk.log - Viewer", v);
  EXPECT_EQ(__sysCloseWindowByTitle("zolk.log - viewer"), 0);  // titles match exactly
  EXPECT_EQ(__sysCloseWindowByTitle("zolk.log - Viewer"), 1);
  // Ended and reaped: no longer our child.
  int status;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(__sysCloseWindowByTitle("zolk.log - Viewer"), 0);  // forgotten
}

TEST(Sys, NeverSignalsWhatIsNotOurRunningChild) {
  // A child that has ended and was reaped: its pid is not ours any more.
  const plat::Viewer v = startSleeper();
  const pid_t pid = v.pid;
  ASSERT_GT(pid, 0);
  kill(pid, SIGKILL);
  int status;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  __sysViewerRemember("gone", v);
  EXPECT_EQ(__sysCloseWindowByTitle("gone"), 0);
  EXPECT_EQ(__sysCloseWindowByTitle(nullptr), 0);
  __sysViewerRemember("bad", plat::Viewer{});
  EXPECT_EQ(__sysCloseWindowByTitle("bad"), 0);
}

}  // namespace
