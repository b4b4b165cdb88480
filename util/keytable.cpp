/*
 * Dispatches text holding a key, '=' and a value to the handler of the table entry whose length
 * and name match the key, compared by __strCaseCmpN. __KeyTableInit fills those lengths once.
 */
#include "util/keytable.h"

#include <cstring>

#include "util/text.h"

namespace {

bool isBlank(char c) { return __chrIsSpace(c); }

}  // namespace

int __KeyTableInit(KeyTableEntry* table) {
  if (!table || !table[0].name || table[0].len) return 1;
  for (KeyTableEntry* e = table; e->name; ++e) {
    if (!e->name[0]) {
      table[0].len = 0;  // a later call tries again
      return 0;
    }
    e->len = static_cast<int32_t>(std::strlen(e->name));
  }
  return 1;
}

int __KeyTableCall(KeyTableEntry* table, KeyCursor* cursor) {
  if (!table || !table[0].name || !cursor || !cursor->text) return kKeyTableNoKey;
  const char* p = cursor->text + cursor->keyLen;
  while (isBlank(*p)) ++p;
  if (*p != '=') return kKeyTableNoEquals;
  ++p;
  while (isBlank(*p)) ++p;
  // Nothing after the blanks passes a null value; a matching entry without a handler returns 0.
  const char* value = *p ? p : nullptr;
  for (KeyTableEntry* e = table; e->name; ++e) {
    if (e->len != cursor->keyLen) continue;
    if (__strCaseCmpN(e->name, cursor->text, static_cast<size_t>(e->len)) == 0)
      return e->handler ? e->handler(value, cursor) : 0;
  }
  return kKeyTableNoKey;
}
