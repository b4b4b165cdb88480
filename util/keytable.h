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
  uintptr_t spare;  // unused; the tables of io/ still fill it
};
// What __KeyTableCall returns besides the handler's own result.
constexpr int kKeyTableNoEquals = 0;  // no "=" after the key
constexpr int kKeyTableNoKey = -1;    // no entry has the key, or the table is empty

// 1 ready; 0 when an entry has an empty name (a later call tries again).
int __KeyTableInit(KeyTableEntry* table);
// The handler's result for the key at the cursor, kKeyTableNoEquals or kKeyTableNoKey.
int __KeyTableCall(KeyTableEntry* table, KeyCursor* cursor);
