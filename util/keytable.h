// Keyword tables: KEY=value texts (service files, raw-data keywords) dispatched to one
// handler per key, matched without regard to case.
#pragma once

#include <cstdint>

struct KeyCursor {
  const char* text;
  int32_t keyLen;
};
using KeyTableFn = int (*)(const char* value, KeyCursor* cursor);
struct KeyTableEntry {
  const char* name;
  int32_t len;
  KeyTableFn handler;
  uintptr_t spare;
};
int __KeyTableInit(KeyTableEntry* table);
int __KeyTableCall(KeyTableEntry* table, KeyCursor* cursor);
