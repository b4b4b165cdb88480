/*
 * Formats each of the kStatLines statistics texts into a local buffer and passes them to the list
 * in one call; returns 0 when the list has too few rows.
 */
#include "sobj/draw/stat_text.h"

#include "app/wgt/mlist.h"

int __stat_TextUpdate(gWgt* list, const SliceStatValues* values) {
  const wgtMListCtrl* c = wgtMListCtrlOf(list);
  if (!c || !values || !c->rows || c->rowCount < static_cast<int32_t>(kStatLines)) return 0;
  char texts[kStatLines][32];  // the line formats cut their texts at 18 characters
  const char* rows[kStatLines];
  for (uint32_t i = 0; i < kStatLines; ++i) {
    __stat_FormatLine(values, i, texts[i], sizeof texts[i]);
    rows[i] = texts[i];
  }
  return wgtMListSetRows(list, 1, rows, static_cast<int>(kStatLines));
}
