// The statistics lines of an average object in a draw cell's statistics list: each row's value
// text is written from the values record and measured again against the list's font.
#pragma once

#include <cstdint>

#include "proc/slice/slice_stat.h"

struct gWgt;

// Writes the 25 value texts into the value column of a multi-line list; a list of fewer rows
// is left alone (0). 1 when written. No layout context (font) is passed beside the list: the
// list measures its rows with its own font, and a second one could only disagree with it; the
// list's row data is reached through the list widget for the same reason.
int __stat_TextUpdate(gWgt* list, const SliceStatValues* values);
