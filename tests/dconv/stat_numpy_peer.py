#!/usr/bin/python3
"""numpy's statistics of stored elements (stat_test.cpp): for each input, its values read with the
numpy dtype, times scale plus offset; prints minimum, maximum, sum, sum of squares and count, one
line each. Arguments: (input dtype scale offset)..."""
import sys

import numpy as np

args = sys.argv[1:]
for k in range(0, len(args), 4):
    path, dtype, scale, offset = args[k], args[k + 1], float(args[k + 2]), float(args[k + 3])
    v = np.fromfile(path, dtype=dtype).astype(np.float64) * scale + offset
    print(repr(v.min()), repr(v.max()), repr(v.sum()), repr((v * v).sum()), len(v))
