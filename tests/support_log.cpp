/*
 * Sends the library's log to a temporary file for one test. The constructor creates the file,
 * stores its name in a file-static path, and hands the library openCapture, which reopens that
 * path for writing. The destructor resets the library and deletes the file. lines() and text()
 * read the file back.
 */
#include "support_log.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "util/log.h"

namespace zolktest {

// Holds the path of the most recent LogCapture, because openCapture takes no arguments and can
// only find the path here.
static std::string gPath;

static FILE* openCapture() { return std::fopen(gPath.c_str(), "w"); }

LogCapture::LogCapture() {
  char tmpl[] = "/tmp/zolk-log-XXXXXX";
  // mkstemp fills in the XXXXXX and creates the file. Only the name is kept, so the descriptor is
  // closed at once and openCapture opens the file again.
  int fd = mkstemp(tmpl);
  if (fd >= 0) close(fd);
  path_ = tmpl;
  gPath = path_;
  // Resetting first makes the init below start from scratch, so the log goes to the new capture
  // file.
  __clibReset();
  __clibInit(nullptr, openCapture);
}

LogCapture::~LogCapture() {
  __clibReset();
  std::remove(path_.c_str());
}

std::vector<std::string> LogCapture::lines() const {
  std::vector<std::string> out;
  std::ifstream in(path_);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

std::string LogCapture::text() const {
  std::ifstream in(path_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zolktest
