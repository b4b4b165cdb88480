#include "sobj/draw/stat_text.h"

#include "gw/font.h"

int __stat_TextUpdate(const gwFont* font, StatTextPage* page, const SliceStatValues* values) {
  if (!page || !values || !page->lines || page->count < kStatLines) return 0;
  for (uint32_t i = 0; i < kStatLines; ++i) {
    StatTextLine& line = page->lines[i];
    char text[32];  // the line formats cut their texts at 18 characters
    __stat_FormatLine(values, i, text, sizeof text);
    __xstrAssign(&line.text.str, text);
    line.width = font ? gWgtTextLayout(font, &line.text, line.outer, line.size) : 0.0f;
  }
  return 1;
}
