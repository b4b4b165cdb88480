// Toolkit modules: shared libraries named *.w that export "gwModuleGetInfo" and
// "gwModuleHandler", describe themselves and hand over two tables of definitions.
// The program never scans for modules itself; the toolkit's exit releases what was loaded.
#pragma once

#include <cstdint>

#include "util/list.h"

// Values a definition may carry; the fifth and sixth must be at least -5.0.
struct gwModuleDefValue {
  float values[6];
};

// One definition. A table is an array of chain heads that ends at a head whose id is 0;
// each chain goes on through next.
struct gwModuleDef {
  uint32_t id;
  gwModuleDef* next;
  uint32_t kind;                  // below kGwModuleKinds
  const gwModuleDefValue* value;  // or null
};

// What a module tells about itself through "gwModuleGetInfo".
struct gwModuleDesc {
  int32_t status;   // starts at 1; below 1 refuses the load
  int32_t version;  // at most kGwModuleVersion
  uint32_t id;
  uint32_t flags;
  int32_t type;  // kGwModuleType
  const char* name;
};

// The toolkit's record of a module.
struct gwModuleInfo {
  uint32_t id;
  char* name;  // heap copy of the module's name, or null
  uint32_t flags;
  const gwModuleDef* defs1;  // handed over by handler step 1
  const gwModuleDef* defs0;  // handed over by handler step 0 (checked)
  void* library;             // held only when loaded for use
  char* path;                // heap copy of the library's file path
  uintptr_t spare;
};

// The module's exports. getInfo fills a zeroed description whose status is 1 and returns
// 1 or more when it agrees to load. The handler writes the table of a step (0, then 1) and
// returns 4 when it has nothing to hand over for that step.
using gwModuleGetInfoFn = int32_t (*)(gwModuleDesc* info);
using gwModuleHandlerFn = int32_t (*)(int32_t step, const gwModuleDef** table);

constexpr const char* kGwModuleGetInfoName = "gwModuleGetInfo";
constexpr const char* kGwModuleHandlerName = "gwModuleHandler";

constexpr int32_t kGwModuleVersion = 1;
constexpr int32_t kGwModuleType = 2;
constexpr uint32_t kGwModuleKinds = 4;
constexpr int kGwModuleChainMax = 1024;  // entries of one chain, its head included
constexpr float kGwModuleValueMin = -5.0f;
constexpr uint32_t kGwModuleFlagMask = 0x001F001Fu;
constexpr int kGwModuleVisitMax = 512;    // folders one scan visits
constexpr int kGwModuleEntryMax = 65535;  // entries listed in one folder

enum gwModuleMode : int32_t {
  kGwModuleUse = 1,      // keep the library and the tables
  kGwModuleInspect = 2,  // read the description, then free the library
};

enum gwModuleStatus : int32_t {
  kGwModuleAccepted = 1,
  kGwModuleNothing = 4,         // the library did not load, or mode 1 got no table
  kGwModuleTooNew = -2,         // version above kGwModuleVersion
  kGwModuleFlagsNegative = -3,  // flag bit 31
  kGwModuleInvalid = -4,        // an export missing, a bad description or definition
  kGwModuleException = -5,      // a module call threw
  kGwModuleNoRecord = -9,
  kGwModuleNoPath = -10,      // no path, or a bare name (never searched for)
  kGwModulePathFailed = -12,  // the loaded library's path could not be read
};

// Loads the library at path (which must contain a '/') into the zeroed record. Returns a
// status above; 0 for a mode other than 1 or 2, checked before anything is loaded so that no
// library is left loaded for nobody. On any status but 1 the library is freed and the record
// left zeroed; a module call that throws ends the load with -5.
int32_t gwModuleLoad(gwModuleInfo* record, const char* path, int32_t mode);

// Frees the two texts, frees the library when held, zeroes the record.
void gwModuleRelease(gwModuleInfo* record);

// The flag checks alone: 1 when a module may carry these flags, else -3 or -4.
int32_t __gwModuleFlagsCheck(uint32_t flags);

// The definition-table check alone: 1, or -4 at the first invalid entry.
int32_t __gwModuleDefsCheck(const gwModuleDef* table);

// Fills a description with the defaults (status 1, type 2, bit 28 of the flags clear).
void gwModuleInfoDefault(gwModuleDesc* info);

// Scans the tree under an absolute folder for modules and appends a copy of the record of
// each one that a mode-2 load accepts to the module list. Only folders and regular files
// owned by the user and not writable by group or others are used; symbolic links are
// never followed. Returns the number of modules appended, or -1 when the folder itself
// is refused.
int gwModuleScan(const char* folder);

// One folder level: path is a buffer of kPathMax bytes holding a folder ending in '/', grown
// in place for sub-folders; visits is shared by the whole scan. Returns the entries listed,
// or -1 when the folder is refused or the visit limit is reached.
int gwModuleScanDir(char* path, int* visits);

// The toolkit's module record and the module list (data words are gwModuleInfo copies).
gwModuleInfo* gwModuleToolkitRecord();
ListNode* gwModuleList();

// Appends a heap copy of a record to the module list: 1, or 0 after reporting.
int __gwModuleAppend(const gwModuleInfo* record);

// Called by the toolkit's exit: releases the toolkit's module record and frees the module list.
void __gwModulesRelease();
