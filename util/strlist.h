// A list of strings with two words of attributes (the board's opened-file names).
#pragma once

#include <cstdint>

#include "util/list.h"

constexpr const char* kMsgStrListNoMem = "__ListDataStringAdd(): Can't alloc memory";

// The data of one node.
struct StrListItem {
  char* text;      // heap copy (owned)
  uint32_t flags;
  uint32_t extra;
};

// Appends a copy of the text; the new record, or null after logging (nothing left behind).
StrListItem* __ListDataStringAdd(ListHT* list, const char* text, uint32_t flags, uint32_t extra);
// Frees the text and the record (a ListDataFn for ListBeginFree).
void ListDataStringFree(void* record);
