#include "proc/geom/bspline.h"

void __bspline_tables_init() {}
