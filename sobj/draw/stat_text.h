// The statistics lines of an average object in a draw cell's information view: each line's
// value text is written from the values record and laid out again against the page's font.
#pragma once

#include <cstdint>

#include "gw/wgt.h"
#include "proc/slice/slice_stat.h"

struct gwFont;

struct StatTextLine {
  gWgtText text;  // the value text and its layout
  float outer[2];
  float size[2];
  float width;    // of the laid-out text
};

// A page of the information view: its lines, the statistics' first.
struct StatTextPage {
  uint32_t count;
  StatTextLine* lines;
};

// Writes the 25 value texts; a page of fewer lines is left alone (0). 1 when written.
// Nothing calls it here: the draw cell sits below this library and shows the statistics in its
// own multi-line list, whose rows it writes from the same line formats (__stat_FormatLine).
int __stat_TextUpdate(const gwFont* font, StatTextPage* page, const SliceStatValues* values);
