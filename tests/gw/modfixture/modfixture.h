// A toolkit module for the tests. The full variant answers as its configuration says; the
// test sets it through modfixture_set while it holds the library open.
#pragma once

#include <cstdint>

#include "gw/module.h"

struct ModFixtureConfig {
  int32_t infoResult;  // what gwModuleGetInfo returns
  gwModuleDesc info;   // copied into the description, status included
  int32_t stepResult[2];
  const gwModuleDef* table[2];
  int throwAt;  // 0 never, 1 in gwModuleGetInfo, 2 in handler step 0, 3 in step 1
};

using ModFixtureSetFn = void (*)(const ModFixtureConfig* config);
constexpr const char* kModFixtureSetName = "modfixture_set";

// What the library answers before any modfixture_set: a valid module.
constexpr uint32_t kModFixtureId = 0x4D4F4431;
constexpr uint32_t kModFixtureFlags = 0x00010001;
constexpr const char* kModFixtureName = "fixture module";
