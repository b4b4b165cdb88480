// The test helpers that own a folder put back the current folder: a test that lets a file
// dialog move it must not leave the next test of the same process in a removed folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support_tmpdir.h"

namespace fs = std::filesystem;

TEST(TempDirCwd, TheCurrentFolderComesBackAfterTheScope) {
  const fs::path before = fs::current_path();
  zolktest::TempDir elsewhere;
  ASSERT_FALSE(elsewhere.path().empty());
  struct Case {
    const char* what;
    bool keeper;  // a CwdKeeper alone, or a TempDir that is moved into
  };
  for (const Case& c : {Case{"TempDir", false}, Case{"CwdKeeper", true}}) {
    SCOPED_TRACE(c.what);
    std::string moved;
    {
      std::unique_ptr<zolktest::CwdKeeper> keeper;
      std::unique_ptr<zolktest::TempDir> dir;
      if (c.keeper) {
        keeper = std::make_unique<zolktest::CwdKeeper>();
      } else {
        dir = std::make_unique<zolktest::TempDir>();
      }
      ASSERT_EQ(chdir((c.keeper ? elsewhere.path() : dir->path()).c_str()), 0);
      moved = fs::current_path().string();
    }
    EXPECT_NE(moved, before.string());
    std::error_code ec;
    EXPECT_EQ(fs::current_path(ec), before) << ec.message();
    ASSERT_EQ(chdir(before.c_str()), 0);  // the next case starts where this one did
  }
}
