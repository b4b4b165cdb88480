// The software renderer's driver loads ahead of the first context, on a thread of its own.
#include <GL/gl.h>
#include <dlfcn.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "plat/gl.h"
#include "support_wait.h"

namespace {

bool renderNode() {
  glob_t found{};
  const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

// Mesa's software driver beside the GL library this process runs with.
std::string softwareDriver() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&glGetString), &info) || !info.dli_fname) return "";
  std::string lib(info.dli_fname);
  return lib.substr(0, lib.rfind('/')) + "/dri/swrast_dri.so";
}

bool loaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

TEST(GlDriver, TheSoftwareDriverLoadsAheadWithoutAGpu) {
  if (renderNode()) GTEST_SKIP() << "a GPU render node: its own driver serves the context";
  if (getenv("LIBGL_DRIVERS_PATH")) GTEST_SKIP() << "drivers from elsewhere";
  const std::string driver = softwareDriver();
  if (driver.empty() || access(driver.c_str(), R_OK) != 0) GTEST_SKIP() << "no software driver at " << driver;
  // No display and no context in this process: nothing else loads it.
  ASSERT_FALSE(loaded(driver));
  plat::glDriverPreload();
  EXPECT_TRUE(zolktest::waitUntil([&] { return loaded(driver); }, 30000, 5));
}

}  // namespace
