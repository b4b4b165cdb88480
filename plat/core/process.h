// The program's own path, and a viewer program started on a file and closed again.
//
// The viewer is started with an argv (never through a shell): the viewer command, then the
// file. The command is `xdg-open` unless the environment variable ZOLK_VIEWER names another
// program (one program path, taken as it stands) or viewerSetCommand set one. It runs in a
// process group of its own, so closing it reaches what it started in that group too.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace plat {

constexpr const char* kViewerDefault = "xdg-open";
constexpr const char* kViewerEnv = "ZOLK_VIEWER";
constexpr int kViewerCloseWaitMs = 2000;  // after SIGTERM, before SIGKILL

// The program file (resolved /proc/self/exe) and its folder with a trailing '/'. 1/0.
int programPath(std::string& path);
int programFolder(std::string& folder);

// The viewer command: argv before the file name. Empty puts back the default choice.
void viewerSetCommand(std::vector<std::string> argv);
std::vector<std::string> viewerCommand();

// One started viewer. Its process id is also the id of its group, which stays ours while any
// member of the group lives (a launcher may exit and leave the program it started).
struct Viewer {
  pid_t pid = -1;
  bool reaped = false;   // the started process itself has ended and was reaped
};

// Starts the viewer on a file. Returns 1 and fills the record, or 0 when it cannot start.
int viewerStart(Viewer& viewer, const char* file);
// Whether the viewer we started (or anything left in its group) still runs; a finished
// process is reaped here.
bool viewerRunning(Viewer& viewer);
// Closes the viewer we started: SIGTERM to its group, reap it (SIGKILL to what is left after
// kViewerCloseWaitMs). Returns 1 when it was still running and was closed, else 0.
int viewerClose(Viewer& viewer);

}  // namespace plat
