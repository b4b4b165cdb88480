// The toolkit's start, its interface table and its message loop.
#pragma once

#include <cstdint>

#include "util/log.h"

struct gwWindow;

// The interface table the application drives the toolkit through: eleven slots.
struct gwObject {
  // x, y, width, height, parent or null, user parameter, style word -> the window or null.
  gwWindow* (*windowCreate)(int32_t x, int32_t y, int32_t width, int32_t height, gwWindow* parent, void* user,
                            uint32_t style);
  // window, title or null, style word (0 keeps) -> 1 shown, 0 failed.
  int (*windowOpen)(gwWindow* window, const char* title, uint32_t style);
  // 0: blocking message loop; 1: also renders the animated window while idle.
  void (*mainLoop)(int mode);
  void* empty[6];
  // window, or null for every window -> 1 done, 0 nothing found.
  int (*windowClose)(gwWindow* window);
  int (*exit)();
};

constexpr const char* kMsgGwClassFailed = "RegisterClass() failed:  Can`t register window class.";

// Starts the toolkit once per process; a second call returns the same table. Null when the
// utility library or the toolkit cannot start.
gwObject* gwInit(ClibLogOpenFn logOpen);
gwObject* gwInitEx(ClibErrPrinterFn printer, ClibLogOpenFn logOpen);
void gwMainLoop(int mode);
// Destroys every window and frees the table; gwInit may start again afterwards. Returns 0.
int gwExit();
