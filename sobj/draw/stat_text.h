// The statistics lines of an average object in a draw cell's statistics list: each row's value
// text is written from the values record and measured again against the list's font.
#pragma once

#include <cstdint>

#include "proc/slice/slice_stat.h"

struct gWgt;

// Writes the 25 value texts into the value column of a multi-line list; a list of fewer rows
// is left alone (0). 1 when written.
int __stat_TextUpdate(gWgt* list, const SliceStatValues* values);
