/*
 * Each node's record is one calloc'd StrListItem that owns a strdup'd copy of the text. Adding
 * allocates both before appending and frees both if any step fails; ListDataStringFree releases
 * the same pair.
 */
#include "util/strlist.h"

#include <cstdlib>
#include <cstring>

#include "util/log.h"

StrListItem* __ListDataStringAdd(ListHT* list, const char* text, uint32_t flags, uint32_t extra) {
  auto* item = static_cast<StrListItem*>(std::calloc(1, sizeof(StrListItem)));
  if (item && text) item->text = strdup(text);
  // A null text is refused here as well and logged with the out-of-memory line.
  if (!item || !text || !item->text || !ListBeginAppendData(list, item)) {
    __clibLog("%s", kMsgStrListNoMem);
    if (item) std::free(item->text);
    std::free(item);
    return nullptr;
  }
  item->flags = flags;
  item->extra = extra;
  return item;
}

void ListDataStringFree(void* record) {
  auto* item = static_cast<StrListItem*>(record);
  if (!item) return;
  std::free(item->text);
  std::free(item);
}
