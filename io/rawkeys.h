// Raw-data keywords (KEY=value items of service, script and text files) and the SPLIT
// column pattern of text tables.
#pragma once

#include "io/desc.h"

// One item handed to a keyword table: the text at its key and the record it fills.
struct RawKeyItem {
  const char* text;
  int keyLength;
  RawKeys* keys;
};

// Parse one item with the service-file or the text-table table: the handler's result (1
// stored, -1 bad value); 0 when the text is empty or no "=" follows the key; -1 for a key
// that the table lacks. The value ends at ';' or a line end.
int __rawkeys_SvcParse(RawKeyItem* item);
int __rawkeys_TextParse(RawKeyItem* item);
int __rawkeys_SvcInit();
int __rawkeys_TextInit();

// The SPLIT pattern: 1 done (stored when it has data columns), 0 refused.
int __rawkeys_Split(const char* pattern, RawKeys* keys);

// Symbols of a SPLIT pattern.
constexpr uint32_t kSplitX = 'X', kSplitY = 'Y', kSplitZ = 'Z', kSplitV = 'V', kSplitS = 'S', kSplitN = 'N';
