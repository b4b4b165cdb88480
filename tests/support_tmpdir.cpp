/*
 * Stops tests from leaving things behind. CwdKeeper records the current folder and returns to it.
 * TempDir makes a uniquely named folder with mkdtemp and deletes it with everything inside, after
 * first returning to the folder its CwdKeeper recorded.
 */
#include "support_tmpdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace zolktest {

CwdKeeper::CwdKeeper() {
  std::error_code ec;
  saved_ = std::filesystem::current_path(ec);
  // On error current_path returns an empty path, so saved_ stays empty and restore() does nothing.
  if (ec) ADD_FAILURE() << "cannot get the current folder: " << ec.message();
}

void CwdKeeper::restore() const {
  if (saved_.empty()) return;
  std::error_code ec;
  // If the process is already in the saved folder, the chdir is skipped.
  if (std::filesystem::current_path(ec) == saved_ && !ec) return;
  std::filesystem::current_path(saved_, ec);
  if (ec) ADD_FAILURE() << "cannot go back to " << saved_ << ": " << ec.message();
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR falls back to /tmp, the same as an unset one.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zolk-test-XXXXXX";
  // mkdtemp rewrites the template in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) {
    path_ = buf.data();
  } else {
    ADD_FAILURE() << "mkdtemp failed under " << tmpl;
  }
}

TempDir::~TempDir() {
  cwd_.restore();  // before the removal: the folder may be the current one
  if (path_.empty()) return;
  std::error_code ec;
  // Errors are absorbed through ec, so a folder that cannot be removed does not fail the test.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace zolktest
