// What the program knows about itself: its platform family, its own folder and base name,
// and the viewer process it started on its log.
#pragma once

#include <cstddef>

#include "plat/core/process.h"

// The platform family of the version query: 0 Win32s, 1 Windows 95 family, 2 NT family.
// This system always answers 2.
constexpr int kSysPlatformNt = 2;
int __sysPlatformId();

// Folder of the program file (read from /proc/self/exe), or of the loaded module that
// contains the address `module`, with its trailing '/'. buffer has kPathMax bytes. Returns
// buffer, or null when the name can't be had or has no folder.
char* __sysModuleDir(char* buffer, const void* module);

// The module file's name without extension, as a pointer into buffer (kPathMax bytes),
// which holds the whole path. An instance number above 1 (at most 100) is appended in
// decimal: "name2" for instance 2. Null when the name can't be had or has no folder.
char* __sysModuleBaseName(char* buffer, const void* module, int instance);

// Copies a module information record of size bytes (a module's description is filled from a
// default this way); nothing for a null record.
void __moduleInfoCopy(void* to, const void* from, size_t size);

// A viewer that the program started (plat::viewerStart), remembered by the title its window
// is known by, so it can be closed by that title at exit.
void __sysViewerRemember(const char* title, const plat::Viewer& viewer);

// Closes the viewer remembered under exactly this title with plat::viewerClose (SIGTERM to
// its group, SIGKILL after the grace time, reaped) and forgets it. 1 when one was closed,
// else 0. Nothing but the group we started is ever signalled.
int __sysCloseWindowByTitle(const char* title);
